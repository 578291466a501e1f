#pragma once

// The remap form this run's adjustments take, as the benchmarks' labels name it.
const char* RemapFormName();
