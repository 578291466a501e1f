// Saving: the exact bytes written for small pictures, and load-save-load keeping every suite file
// that loads.

#include "BmpTestSupport.h"
#include "BmpWriter.h"
#include "Brightness.h"
#include "EagerAdjustment.h"
#include "PixelConvert.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace BmpTest;

// The file header and a 40-byte information header, as an independent statement of the layout.
TBytes Headers(std::uint32_t FileSize, std::uint32_t Offset, std::int32_t Width,
               std::int32_t Height, unsigned Bits, std::uint32_t Compression,
               std::uint32_t ImageSize, std::uint32_t ColoursUsed) {
  // Sizes and offsets come from the caller and are not worked out here, and the bytes are returned
  // open-ended so that masks, palette and pixels can be appended.
  TBytes B;
  B.U8('B').U8('M').U32(FileSize).U32(0).U32(Offset);
  // A negative height goes through the cast as two's complement, so -2 is written as FE FF FF FF.
  B.U32(40).U32(std::uint32_t(Width)).U32(std::uint32_t(Height)).U16(1).U16(Bits);
  // The two resolutions match those Picture sets. They differ from each other, so writing them in
  // the wrong order would show.
  B.U32(Compression).U32(ImageSize).U32(3780).U32(2835).U32(ColoursUsed).U32(0);
  return B;
}

// Pixels are the stored rows in memory order, padding included, and not pixels from the top left.
TBitmap Picture(int Width, int Height, int Bits, bool TopDown,
                const std::vector<std::uint8_t>& Pixels) {
  TBitmap B;
  // The size comes first, because Bits() has room for the copy only after it. The copy is not
  // checked, so Pixels must not be longer than the rows.
  B.SetSize(Width, Height, Bits, TopDown);
  B.XPelsPerMeter = 3780;
  B.YPelsPerMeter = 2835;
  std::copy(Pixels.begin(), Pixels.end(), B.Bits());
  return B;
}

struct TWriteCase {
  const char* Name;
  // Both functions are called in the test body, so no picture is built while the table is being
  // set up.
  std::function<TBitmap()> Make;
  std::function<std::vector<std::uint8_t>()> Expected;
};

void PrintTo(const TWriteCase& C, std::ostream* Out) {
  *Out << C.Name;
}

class WriteTest : public ::testing::TestWithParam<TWriteCase> {};

TEST_P(WriteTest, WritesTheseBytes) {
  const TWriteCase& C = GetParam();
  EXPECT_EQ(SaveBmpToMemory(C.Make()), C.Expected());
}

// Two rows of two 24-bit pixels: 6 bytes of colour and 2 of padding each. The padding is not zero,
// so a writer that cleared it would fail. With 54 bytes of headers the file is 70 bytes.
const std::vector<std::uint8_t> Rows24 = {1, 2, 3, 4,  5,  6,  0xA, 0xB,
                                          7, 8, 9, 10, 11, 12, 0xC, 0xD};

INSTANTIATE_TEST_SUITE_P(
    Pictures, WriteTest,
    ::testing::Values(
        TWriteCase{"Empty", [] { return TBitmap(); }, [] { return std::vector<std::uint8_t>(); }},
        TWriteCase{"Rgb24PaddingAsHeld", [] { return Picture(2, 2, 24, false, Rows24); },
                   [] { return Headers(70, 54, 2, 2, 24, 0, 16, 0).Raw(Rows24).Data; }},
        TWriteCase{"TopDownHasNegativeHeight", [] { return Picture(2, 2, 24, true, Rows24); },
                   [] { return Headers(70, 54, 2, -2, 24, 0, 16, 0).Raw(Rows24).Data; }},
        TWriteCase{"Palette1BitWritesAllEntries",
                   [] {
                     // The top three bits of 0xA0 are the pixels 1, 0, 1; the row is padded to 4
                     // bytes.
                     TBitmap B = Picture(3, 1, 1, false, {0xA0, 0, 0, 0});
                     // The fourth byte of an entry, 7 here, must be written as held.
                     B.Palette = {{1, 2, 3, 0}, {4, 5, 6, 7}};
                     return B;
                   },
                   [] {
                     // Two palette entries of 4 bytes move the pixels from 54 to 62, and one row
                     // of 4 bytes ends the file at 66.
                     return Headers(66, 62, 3, 1, 1, 0, 4, 2)
                         .Raw({1, 2, 3, 0, 4, 5, 6, 7})
                         .Raw({0xA0, 0, 0, 0})
                         .Data;
                   }},
        TWriteCase{"Rgb555HeldWithMasksIsPlainRgb",
                   [] {
                     TBitmap B = Picture(1, 1, 16, false, {0x1F, 0x7C, 0, 0});
                     // These are the masks a plain 16-bit file implies, so they need not be
                     // stored: compression is 0 and the pixels start at 54.
                     B.BitFields = {0x7C00, 0x03E0, 0x001F, 0};
                     return B;
                   },
                   [] {
                     return Headers(58, 54, 1, 1, 16, 0, 4, 0).Raw({0x1F, 0x7C, 0, 0}).Data;
                   }},
        TWriteCase{"Rgb565KeepsItsMasks",
                   [] {
                     TBitmap B = Picture(1, 1, 16, false, {0xE0, 0x07, 0, 0});
                     B.BitFields = {0xF800, 0x07E0, 0x001F, 0};
                     return B;
                   },
                   [] {
                     // Compression 3 puts three masks, 12 bytes, after the 40-byte header: the
                     // pixels start at 66 and the file ends at 70.
                     return Headers(70, 66, 1, 1, 16, 3, 4, 0)
                         .U32(0xF800)
                         .U32(0x07E0)
                         .U32(0x001F)
                         .Raw({0xE0, 0x07, 0, 0})
                         .Data;
                   }},
        TWriteCase{"Rgb32DefaultIsPlainRgb",
                   [] {
                     return Picture(1, 1, 32, false, {1, 2, 3, 4});
                   },
                   [] {
                     return Headers(58, 54, 1, 1, 32, 0, 4, 0).Raw({1, 2, 3, 4}).Data;
                   }},
        TWriteCase{"Rgb32WithAlphaGetsV4Header",
                   [] {
                     TBitmap B = Picture(1, 1, 32, false, {1, 2, 3, 4});
                     // The alpha mask is what sets this case apart from the one before. It has no
                     // place in the 40-byte header.
                     B.BitFields = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
                     return B;
                   },
                   [] {
                     // Headers cannot be used, as the information header is 108 bytes long: 14 +
                     // 108 gives the offset 122, and one pixel makes 126.
                     TBytes B;
                     B.U8('B').U8('M').U32(126).U32(0).U32(122);
                     B.U32(108).U32(1).U32(1).U16(1).U16(32).U32(3).U32(4).U32(3780).U32(2835);
                     B.U32(0).U32(0).U32(0x00FF0000).U32(0x0000FF00).U32(0x000000FF);
                     // The colour space tag is a little-endian number, so its letters lie in the
                     // file in reverse. The 48 zeros fill the header up to 108 bytes.
                     B.U32(0xFF000000).U8('B').U8('G').U8('R').U8('s').Zeros(48);
                     return B.Raw({1, 2, 3, 4}).Data;
                   }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Everything a load gives must come back from a save and a second load.
void ExpectSamePicture(const TBitmap& A, const TBitmap& B) {
  ASSERT_EQ(A.Width(), B.Width());
  ASSERT_EQ(A.Height(), B.Height());
  ASSERT_EQ(A.BitCount(), B.BitCount());
  EXPECT_EQ(A.TopDown(), B.TopDown());
  EXPECT_EQ(A.Palette, B.Palette);
  // The masks in effect are compared, not those held, since a save may leave out masks that equal
  // the default.
  if (A.BitCount() == 16 || A.BitCount() == 32) {
    EXPECT_EQ(EffectiveBitFields(A), EffectiveBitFields(B));
  }
  EXPECT_EQ(A.XPelsPerMeter, B.XPelsPerMeter);
  EXPECT_EQ(A.YPelsPerMeter, B.YPelsPerMeter);
  // std::equal takes its length from A alone, so the sizes must match first.
  ASSERT_EQ(A.BitsSize(), B.BitsSize());
  EXPECT_TRUE(std::equal(A.Bits(), A.Bits() + A.BitsSize(), B.Bits()));
  std::vector<std::uint32_t> RowA(std::size_t(A.Width())), RowB(RowA.size());
  // Equal bytes could still show differently if masks or palette were read in another way, so the
  // converted colours are compared too.
  for (int Y = 0; Y < A.Height(); ++Y) {
    ConvertRowToBgra(A, Y, 0, A.Width(), RowA.data());
    ConvertRowToBgra(B, Y, 0, B.Width(), RowB.data());
    ASSERT_EQ(RowA, RowB) << "row " << Y;
  }
}

class RoundTripTest : public ::testing::TestWithParam<TSuiteFile> {};

TEST_P(RoundTripTest, SaveThenLoadGivesTheSamePicture) {
  const TSuiteFile& F = GetParam();
  BMPTEST_REQUIRE_SUITE(F);
  const TOutcome First = LoadBytes(ReadFileBytes(F.Path()));
  ASSERT_TRUE(First.Loaded) << First.Message;
  // The first save is not compared with the suite file, whose headers may be laid out differently.
  // Only the second save must repeat the first.
  const std::vector<std::uint8_t> Saved = SaveBmpToMemory(First.Bitmap);
  const TOutcome Second = LoadBytes(Saved);
  ASSERT_TRUE(Second.Loaded) << Second.Message;
  ExpectSamePicture(First.Bitmap, Second.Bitmap);
  // A saved file is saved again byte for byte.
  EXPECT_EQ(SaveBmpToMemory(Second.Bitmap), Saved);
}

// The adjusted picture, which reads its rows through the table, saves and shows exactly what the
// adjustment made at once into rows of its own does, and so does it once its rows are written to.
void ExpectAdjustedLikeEager(const TBitmap& Source, const std::string& Name) {
  for (int Offset : {-100, -37, 0, 55, 100}) {
    TBitmap Adjusted, Eager;
    TBrightnessTable Table;
    std::uint8_t* ScanRow = nullptr;
    AdjustBrightness(Offset, Source, Adjusted, Table, ScanRow);
    AdjustBrightnessEagerly(Offset, Source, Eager, Table, ScanRow);
    const std::vector<std::uint8_t> Want = SaveBmpToMemory(Eager);
    // This save comes before ScanLine below, while the picture has not yet been asked for rows of
    // its own.
    ASSERT_EQ(SaveBmpToMemory(Adjusted), Want) << Name << " offset " << Offset;
    // Whole rows, and the part from a third of the width on, as a view clipped on the left reads.
    const int W = Source.Width(), X0 = W / 3;
    std::vector<std::uint32_t> Shown(static_cast<std::size_t>(W)), WantShown(Shown.size());
    for (int Y = 0; Y < Source.Height(); ++Y)
      for (int From : {0, X0}) {
        // With From above 0 only the first W - From entries are rewritten. The rest keep the
        // values of the pass from 0, already found equal, so whole vectors can be compared.
        ConvertRowToBgra(Adjusted, Y, From, W - From, Shown.data());
        ConvertRowToBgra(Eager, Y, From, W - From, WantShown.data());
        ASSERT_EQ(Shown, WantShown)
            << Name << " offset " << Offset << " row " << Y << " from " << From;
      }
    // An empty picture has no row 0 to ask for.
    if (!Source.Empty()) {
      // Asking for a writable row gives the picture rows of its own, made through the table.
      Adjusted.ScanLine(0);
      EXPECT_FALSE(Adjusted.Transformed());
      EXPECT_EQ(SaveBmpToMemory(Adjusted), Want) << Name << " offset " << Offset << ", written";
    }
  }
}

class AdjustedSaveTest : public ::testing::TestWithParam<TSuiteFile> {};

TEST_P(AdjustedSaveTest, SavesWhatTheEagerAdjustmentSaves) {
  const TSuiteFile& F = GetParam();
  BMPTEST_REQUIRE_SUITE(F);
  const TOutcome Loaded = LoadBytes(ReadFileBytes(F.Path()));
  ASSERT_TRUE(Loaded.Loaded) << Loaded.Message;
  // Taken before any adjustment, so the last check also catches a write to the adjusted picture
  // that reaches the rows of its source.
  const std::vector<std::uint8_t> Before = SaveBmpToMemory(Loaded.Bitmap);
  ExpectAdjustedLikeEager(Loaded.Bitmap, RowName(F));
  EXPECT_EQ(SaveBmpToMemory(Loaded.Bitmap), Before) << "the source was changed";
}

// Pictures the suite lacks: rows over the writer's chunk, many rows that lie end to end, and
// widths that leave padding at every depth.
TEST(AdjustedPictureTest, LargeAndOddPicturesSaveWhatTheEagerAdjustmentSaves) {
  struct TShape {
    const char* Name;
    int Width, Height, Bits;
    bool TopDown;
    TBitFields Masks;
  } Shapes[] = {
      {"24 bits, more rows than one chunk", 701, 700, 24, false, {}},
      {"24 bits, top-down, more rows than one chunk", 513, 1200, 24, true, {}},
      {"24 bits, rows end to end", 4, 3000, 24, false, {}},
      {"16 bits 5-6-5, odd width", 333, 41, 16, true, {0xF800, 0x07E0, 0x001F, 0}},
      {"32 bits with alpha, wide", 1025, 3, 32, false, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
      {"32 bits 10-10-10", 77, 9, 32, false, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
      {"2 bits", 13, 5, 2, false, {}},
  };
  for (const TShape& S : Shapes) {
    TBitmap Source;
    Source.SetSize(S.Width, S.Height, S.Bits, S.TopDown);
    Source.BitFields = S.Masks;
    // Of these shapes only the 2-bit one gets here, and four entries cover its indices. A deeper
    // palette shape would need more.
    if (S.Bits <= 8)
      Source.Palette = {{10, 120, 250, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}, {99, 1, 160, 7}};
    // The fill covers padding as well. Multiplying by 151, an odd number, runs through all 256
    // byte values before repeating, and I / 4093 shifts the pattern by one every 4093 bytes, so
    // distant rows do not simply repeat.
    for (std::size_t I = 0; I < Source.BitsSize(); ++I)
      Source.Bits()[I] = static_cast<std::uint8_t>(I * 151 + I / 4093);
    ExpectAdjustedLikeEager(Source, S.Name);
  }
}

// Every good file, and the other files that load.
std::vector<TSuiteFile> LoadingFiles() {
  std::vector<TSuiteFile> Rows;
  // Files of set "g" are kept without a trial load, so one that fails to load fails its tests and
  // does not drop out of the list. The others, unless their set is empty, must load to be kept.
  for (const TSuiteFile& F : SuiteRows({"g", "q", "b"}))
    if (F.Set.empty() || F.Set == "g" || LoadBytes(ReadFileBytes(F.Path())).Loaded)
      Rows.push_back(F);
  return Rows;
}

// The list is made before the tests run, and once more for the suite below.
INSTANTIATE_TEST_SUITE_P(SuiteFiles, RoundTripTest, ::testing::ValuesIn(LoadingFiles()),
                         [](const auto& Info) { return RowName(Info.param); });
INSTANTIATE_TEST_SUITE_P(SuiteFiles, AdjustedSaveTest, ::testing::ValuesIn(LoadingFiles()),
                         [](const auto& Info) { return RowName(Info.param); });

} // namespace
