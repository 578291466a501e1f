#include "Brightness.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

struct TSize {
  const char* Name;
  int Width, Height;
};
constexpr TSize Sizes[] = {{"1MP", 1000, 1000}, {"12MP", 4000, 3000}, {"24MP", 6000, 4000}};

TBitmap MakeSource(int Width, int Height) {
  TBitmap B;
  B.SetSize(Width, Height, 24);
  for (std::size_t I = 0; I < B.BitsSize(); ++I)
    B.Bits()[I] = static_cast<std::uint8_t>(I * 131 + 7);
  return B;
}

void Adjust(benchmark::State& State, TSize Size) {
  const TBitmap Source = MakeSource(Size.Width, Size.Height);
  TBitmap Adjusted;
  TBrightnessTable Table;
  std::uint8_t* ScanRow = nullptr;
  int Offset = 0;
  for (auto _ : State) {
    AdjustBrightness(Offset = (Offset + 7) % 201 - 100, Source, Adjusted, Table, ScanRow);
    benchmark::DoNotOptimize(Adjusted.Bits());
  }
  State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(Source.BitsSize()));
}

void Memcpy(benchmark::State& State, TSize Size) {
  const TBitmap Source = MakeSource(Size.Width, Size.Height);
  TBitmap Dest = Source;
  for (auto _ : State) {
    std::memcpy(Dest.Bits(), Source.Bits(), Source.BitsSize());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(Source.BitsSize()));
}

const bool Registered = [] {
  for (const TSize& S : Sizes) {
    benchmark::RegisterBenchmark((std::string("Adjust/") + S.Name).c_str(), Adjust, S)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Memcpy/") + S.Name).c_str(), Memcpy, S)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

} // namespace

BENCHMARK_MAIN();
