/*
 * Supplies the benchmark program's entry point and turns the active remap form into label text.
 */
#include "BenchLabels.h"
#include "Remap.h"

#include <benchmark/benchmark.h>

const char* RemapFormName() {
  switch (ActiveRemapPath()) {
  case TRemapPath::Avx512Vbmi:
    return "remap AVX-512 VBMI";
  case TRemapPath::Avx2:
    return "remap AVX2";
  case TRemapPath::Scalar:
    break;
  }
  return "remap scalar";
}

BENCHMARK_MAIN();
