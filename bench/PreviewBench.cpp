// The open dialog's preview pane showing a picture file: the thumbnail read at the room the pane's
// box has in the dialog as it first opens, for a 1 MP, a 12 MP (4000 x 3000), a 100 MP and a 400 MP
// 24-bit file; every row is read, to be averaged. The files are in the page cache, as a file just
// picked in a folder listing usually is.

#include "FileFloor.h"
#include "Picture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The box's room inside its frame in the open dialog at its first size, under Xvfb.
constexpr int PaneWidth = 158;
constexpr int PaneHeight = 359;

struct TPreviewSize {
  const char* Name;
  int Width, Height;
};
constexpr TPreviewSize Sizes[] = {
    {"1MP", 1000, 1000}, {"12MP", 4000, 3000}, {"100MP", 10000, 10000}, {"400MP", 20000, 20000}};

void PutLe(std::vector<std::uint8_t>& Bytes, std::uint64_t Value, int Size) {
  for (int I = 0; I < Size; ++I)
    Bytes.push_back(static_cast<std::uint8_t>(Value >> (8 * I)));
}

// A bottom-up 24-bit file, its rows a repeating pattern, written without holding the picture.
void WritePicture(const std::string& FileName, int Width, int Height) {
  const std::uint64_t Stride = TBitmap::StrideFor(std::uint64_t(Width), 24);
  const std::uint64_t PixelBytes = Stride * std::uint64_t(Height);
  std::vector<std::uint8_t> Header{'B', 'M'};
  PutLe(Header, 54 + PixelBytes, 4);
  PutLe(Header, 0, 4);
  PutLe(Header, 54, 4);
  for (std::uint64_t Field : {std::uint64_t(40), std::uint64_t(Width), std::uint64_t(Height)})
    PutLe(Header, Field, 4);
  PutLe(Header, 1, 2);
  PutLe(Header, 24, 2);
  for (std::uint64_t Field : std::initializer_list<std::uint64_t>{0, PixelBytes, 2835, 2835, 0, 0})
    PutLe(Header, Field, 4);
  constexpr int Distinct = 64;
  std::vector<std::uint8_t> Rows(Stride * Distinct);
  for (std::size_t I = 0; I < Rows.size(); ++I)
    Rows[I] = static_cast<std::uint8_t>(I * 131 + I / Stride * 17 + 7);
  FileFloor::TPlainFile File(FileName);
  bool Written = File.Write(Header.data(), Header.size());
  for (int Y = 0; Written && Y < Height; Y += Distinct)
    Written =
        File.Write(Rows.data(), std::size_t(Stride) * std::size_t(std::min(Distinct, Height - Y)));
  if (!Written || !File.FlushAndClose())
    std::abort();
}

// The benchmark's files, made on first use and removed when the program ends.
class TPreviewFiles {
public:
  TPreviewFiles() : FDir(FileFloor::MakeFolder("previewbench-")) {
    for (const TPreviewSize& S : Sizes)
      WritePicture(File(S), S.Width, S.Height);
  }
  ~TPreviewFiles() { std::filesystem::remove_all(FDir); }
  std::string File(const TPreviewSize& S) const { return FDir + "/" + S.Name + ".bmp"; }

private:
  std::string FDir;
};

const TPreviewFiles& Files() {
  static const TPreviewFiles Instance;
  return Instance;
}

void Preview(benchmark::State& State, TPreviewSize Size) {
  const std::string FileName = Files().File(Size);
  for (auto _ : State) {
    const TBmpThumbnail Thumbnail = LoadPictureThumbnail(FileName, PaneWidth, PaneHeight);
    benchmark::DoNotOptimize(Thumbnail.Bitmap.Bits());
    if (Thumbnail.Width != Size.Width || Thumbnail.Bitmap.Width() != PaneWidth) {
      State.SkipWithError("the thumbnail is not the picture's at the pane's size");
      break;
    }
  }
}

const bool Registered = [] {
  for (const TPreviewSize& S : Sizes)
    benchmark::RegisterBenchmark((std::string("Preview/") + S.Name).c_str(), Preview, S)
        ->Unit(benchmark::kMicrosecond);
  return true;
}();

} // namespace
