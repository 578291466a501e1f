// Fuzz target: whatever loads must save, load back to the same picture, save to the same bytes,
// and adjust to a picture that saves the bytes of the adjustment made at once; whatever is
// refused must be refused with a known message. A thumbnail read of the same bytes must be
// refused alike, or be the nearest-sampled reduction.

#include "BmpReader.h"
#include "BmpThumbnail.h"
#include "BmpWriter.h"
#include "Brightness.h"
#include "EagerAdjustment.h"
#include "Exception.h"
#include "MemoryBmp.h"
#include "PixelConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Pictures past this are refused here with the system's out-of-memory error, so that a run stays
// fast and far inside the fuzzer's memory limit; the full cap is tested elsewhere.
constexpr std::uint64_t FuzzMaxPixelBytes = std::uint64_t(4) << 20;

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "BmpFuzzer: %s\n", What);
  std::abort();
}

bool IsReadMessage(const std::string& Message) {
  static const std::string OutOfMemory = OutOfMemoryMessage();
  return Message == "Bitmap image is not valid" || Message == "Stream read error" ||
         Message == OutOfMemory;
}

void ExpectSame(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height() || A.BitCount() != B.BitCount() ||
      A.TopDown() != B.TopDown())
    Fail("the shape changed through a save");
  if (A.Palette != B.Palette)
    Fail("the colour table changed through a save");
  if ((A.BitCount() == 16 || A.BitCount() == 32) && EffectiveBitFields(A) != EffectiveBitFields(B))
    Fail("the masks changed through a save");
  if (A.XPelsPerMeter != B.XPelsPerMeter || A.YPelsPerMeter != B.YPelsPerMeter)
    Fail("the resolution changed through a save");
  if (A.BitsSize() != B.BitsSize() ||
      (A.BitsSize() > 0 && std::memcmp(A.Bits(), B.Bits(), A.BitsSize()) != 0))
    Fail("the pixels changed through a save");
}

std::uint32_t Colour(const TBitmap& B, int X, int Y) {
  std::uint32_t Pixel = 0;
  ConvertRowToBgra(B, Y, X, 1, &Pixel);
  return Pixel & 0x00FFFFFF;
}

// Reads the thumbnail within bounds that vary with the input; on a refusal gives its message.
std::string ReadThumbnail(const std::uint8_t* Data, std::size_t Size, TBmpThumbnail& Thumbnail) {
  TMemoryInput Input(Data, Size);
  try {
    Thumbnail = ReadBmpThumbnail(Input, int(Size % 13) + 1, int(Size % 7) + 1, FuzzMaxPixelBytes);
  } catch (const Exception& E) {
    return E.Message();
  }
  return {};
}

// How much of picture pixel I (of Source) lies under thumbnail pixel T (of Target), in units where
// a picture pixel is Target long and a thumbnail pixel Source long.
std::int64_t Overlap(std::int64_t I, std::int64_t T, std::int64_t Source, std::int64_t Target) {
  return std::max<std::int64_t>(
      std::min((I + 1) * Target, (T + 1) * Source) - std::max(I * Target, T * Source), 0);
}

// Thumbnail pixel (X, Y) as the rounded mean of the picture pixels under it, worked out directly.
std::uint32_t AreaMean(const TBitmap& Full, int X, int Y, int TW, int TH) {
  const std::int64_t W = Full.Width(), H = Full.Height();
  double Sum[3] = {0, 0, 0};
  for (std::int64_t Sy = Y * H / TH; Sy < H && Sy <= (Y + 1) * H / TH; ++Sy)
    for (std::int64_t Sx = X * W / TW; Sx < W && Sx <= (X + 1) * W / TW; ++Sx) {
      const double Weight = double(Overlap(Sx, X, W, TW)) * double(Overlap(Sy, Y, H, TH));
      const std::uint32_t P = Colour(Full, int(Sx), int(Sy));
      for (int C = 0; C < 3; ++C)
        Sum[C] += Weight * double(P >> (8 * C) & 0xFF);
    }
  std::uint32_t Pixel = 0;
  for (int C = 0; C < 3; ++C)
    Pixel |= std::uint32_t(std::lround(Sum[C] / (double(W) * double(H)))) << (8 * C);
  return Pixel;
}

void ExpectReduction(const TBitmap& Full, const TBmpThumbnail& T) {
  if (T.Width != Full.Width() || T.Height != Full.Height())
    Fail("the thumbnail gives another picture size");
  const TBitmap& B = T.Bitmap;
  if (B.Empty() != Full.Empty())
    Fail("the thumbnail of a picture is empty, or that of an empty one is not");
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X)
      if (Colour(B, X, Y) != AreaMean(Full, X, Y, B.Width(), B.Height()))
        Fail("a thumbnail pixel is not the mean of the picture's pixels under it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TBitmap First;
  try {
    LoadBmpFromMemory(Data, Size, First, FuzzMaxPixelBytes);
  } catch (const Exception& E) {
    if (!IsReadMessage(E.Message()))
      Fail("refused with a message the reader must not give");
    TBmpThumbnail Thumbnail;
    if (ReadThumbnail(Data, Size, Thumbnail) != E.Message())
      Fail("the thumbnail read is not refused as the full read is");
    return 0;
  }
  TBmpThumbnail Thumbnail;
  if (!ReadThumbnail(Data, Size, Thumbnail).empty())
    Fail("the thumbnail read refuses a file that loads");
  ExpectReduction(First, Thumbnail);
  const std::vector<std::uint8_t> Saved = SaveBmpToMemory(First);
  if (First.Empty() != Saved.empty())
    Fail("an empty picture must save as an empty file and only then");
  TBitmap Second;
  try {
    LoadBmpFromMemory(Saved.data(), Saved.size(), Second);
  } catch (const Exception&) {
    Fail("a saved picture does not load");
  }
  ExpectSame(First, Second);
  if (SaveBmpToMemory(Second) != Saved)
    Fail("saving the reloaded picture gives other bytes");

  TBitmap Adjusted;
  TBrightnessTable Table;
  std::uint8_t* ScanRow = nullptr;
  AdjustBrightness(int(Size % 201) - 100, First, Adjusted, Table, ScanRow);
  if (Adjusted.BitsSize() != First.BitsSize() || Adjusted.BitCount() != First.BitCount())
    Fail("the adjusted picture has another shape");
  TBitmap Eager;
  AdjustBrightnessEagerly(int(Size % 201) - 100, First, Eager, Table, ScanRow);
  if (SaveBmpToMemory(Adjusted) != SaveBmpToMemory(Eager))
    Fail("the adjusted picture saves other bytes than the adjustment made at once");
  return 0;
}
