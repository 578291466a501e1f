#include "BenchLabels.h"
#include "Brightness.h"
#include "Remap.h"

#include <benchmark/benchmark.h>

#if HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

#include <cstring>
#include <map>
#include <string>

namespace {

struct TSize {
  const char* Name;
  int Width, Height;
};
constexpr TSize Sizes[] = {{"1MP", 1000, 1000}, {"12MP", 4000, 3000}, {"24MP", 6000, 4000}};
// Rows of 21 bytes and 3 of padding, remapped one by one, against rows of 24 bytes and none,
// which are remapped as one run.
constexpr TSize NarrowSizes[] = {{"7x65535", 7, 65535}, {"8x65535", 8, 65535}};

// One source a size for the whole run, so that repetitions do not fill 72 MB afresh.
const TBitmap& SourceFor(const TSize& Size) {
  static std::map<std::string, TBitmap> Sources;
  TBitmap& B = Sources[Size.Name];
  if (B.Empty()) {
    B.SetSize(Size.Width, Size.Height, 24);
    for (std::size_t I = 0; I < B.BitsSize(); ++I)
      B.Bits()[I] = static_cast<std::uint8_t>(I * 131 + 7);
  }
  return B;
}

// Steps through slider positions -100..100, so that every call fills a different table.
int NextOffset(int Offset) {
  return (Offset + 100 + 7) % 201 - 100;
}

void CountBytes(benchmark::State& State, const TBitmap& Source) {
  State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(Source.BitsSize()));
}

// Runs the adjustment with Path forced for the benchmark's span, the best form when Path is empty.
void RunAdjust(benchmark::State& State, const TSize& Size, const TRemapPath* Path) {
  const TRemapPath Previous = ActiveRemapPath();
  if (Path && !ForceRemapPath(*Path)) {
    State.SkipWithError("this processor cannot run that form");
    return;
  }
  const TBitmap& Source = SourceFor(Size);
  TBitmap Adjusted;
  TBrightnessTable Table;
  std::uint8_t* ScanRow = nullptr;
  // The adjusted picture reads its rows through the table; every row is read, as a save streams
  // them, into memory of the kind Memcpy's copy goes to and already touched, so that the whole
  // remap is timed.
  TPixelBuffer Rows;
  Rows.Allocate(Source.BitsSize());
  AdjustBrightness(0, Source, Adjusted, Table, ScanRow);
  Adjusted.CopyRows(0, Adjusted.Height(), Rows.Data());
  int Offset = 0;
  for (auto _ : State) {
    AdjustBrightness(Offset = NextOffset(Offset), Source, Adjusted, Table, ScanRow);
    Adjusted.CopyRows(0, Adjusted.Height(), Rows.Data());
    benchmark::DoNotOptimize(Rows.Data());
    benchmark::ClobberMemory();
  }
  State.SetLabel(RemapFormName());
  ForceRemapPath(Previous);
  CountBytes(State, Source);
}

void Adjust(benchmark::State& State, TSize Size) {
  RunAdjust(State, Size, nullptr);
}

void AdjustAvx2(benchmark::State& State, TSize Size) {
  const TRemapPath Path = TRemapPath::Avx2;
  RunAdjust(State, Size, &Path);
}

void AdjustScalar(benchmark::State& State, TSize Size) {
  const TRemapPath Path = TRemapPath::Scalar;
  RunAdjust(State, Size, &Path);
}

// The floor: a plain copy of the same bytes into memory already touched.
void Memcpy(benchmark::State& State, TSize Size) {
  const TBitmap& Source = SourceFor(Size);
  TBitmap Dest = Source;
  // Its own pages, touched before the timing starts.
  benchmark::DoNotOptimize(Dest.Bits());
  for (auto _ : State) {
    std::memcpy(Dest.Bits(), Source.Bits(), Source.BitsSize());
    benchmark::DoNotOptimize(Dest.Bits());
    benchmark::ClobberMemory();
  }
  CountBytes(State, Source);
}

#if HAVE_OPENCV
// The peer: OpenCV's table lookup over the same bytes into an output it reuses.
void RunCvLut(benchmark::State& State, const TSize& Size) {
  const TBitmap& Source = SourceFor(Size);
  const cv::Mat In(Source.Height(), int(Source.Stride()), CV_8UC1,
                   const_cast<std::uint8_t*>(Source.Bits()), Source.Stride());
  cv::Mat Lut(1, 256, CV_8UC1);
  cv::Mat Out;
  TBrightnessTable Table;
  cv::LUT(In, Lut, Out);
  int Offset = 0;
  for (auto _ : State) {
    FillBrightnessTable(Table, Offset = NextOffset(Offset));
    for (int I = 0; I < 256; ++I)
      Lut.data[I] = Table[I][0];
    cv::LUT(In, Lut, Out);
    benchmark::DoNotOptimize(Out.data);
    benchmark::ClobberMemory();
  }
  State.SetLabel(std::to_string(cv::getNumThreads()) + (cv::getNumThreads() == 1 ? " thread" : " threads"));
  CountBytes(State, Source);
}

void CvLut(benchmark::State& State, TSize Size) {
  RunCvLut(State, Size);
}

void CvLutOneThread(benchmark::State& State, TSize Size) {
  const int Previous = cv::getNumThreads();
  cv::setNumThreads(1);
  RunCvLut(State, Size);
  cv::setNumThreads(Previous);
}
#endif

void Register(const char* Name, void (*Function)(benchmark::State&, TSize), const TSize& Size) {
  benchmark::RegisterBenchmark((std::string(Name) + "/" + Size.Name).c_str(), Function, Size)
      ->Unit(benchmark::kMillisecond);
}

const bool Registered = [] {
  for (const TSize& S : Sizes) {
    Register("Adjust", Adjust, S);
    Register("AdjustAvx2", AdjustAvx2, S);
    Register("AdjustScalar", AdjustScalar, S);
    Register("Memcpy", Memcpy, S);
#if HAVE_OPENCV
    Register("CvLut", CvLut, S);
    Register("CvLutOneThread", CvLutOneThread, S);
#endif
  }
  for (const TSize& S : NarrowSizes) {
    Register("Adjust", Adjust, S);
    Register("Memcpy", Memcpy, S);
  }
  return true;
}();

} // namespace
