#pragma once

// The "Preview" window's smallest inside, in pixels at 96 dpi, on every platform: a tiny picture
// still gets a window whose caption can be read and caught.
constexpr int PreviewWindowMinWidth = 320;
constexpr int PreviewWindowMinHeight = 240;
