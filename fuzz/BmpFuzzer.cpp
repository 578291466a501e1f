// Fuzz target: whatever loads must save, load back to the same picture, save to the same bytes,
// and adjust to a picture that saves the bytes of the adjustment made at once; whatever is
// refused must be refused with a known message. A thumbnail read of the same bytes must be
// refused alike, or be the nearest-sampled reduction.

#include "AreaMean.h"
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
