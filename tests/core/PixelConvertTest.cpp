/*
 * Checks the conversion of picture rows of various depths to 32-bit pixels with alpha in the top
 * byte, then red, green and blue. Small hand-written rows pin each layout, and wide rows are
 * converted from several start columns, with and without a brightness offset, against values
 * worked out byte by byte. The last test covers the mask fields that split a pixel into channels.
 */
#include "PixelConvert.h"
#include "Brightness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct TConvertCase {
  const char* Name;
  int BitCount;
  TBitFields Masks;
  std::vector<std::uint8_t> Row; // the first row's bytes
  // Its length also sets the picture's width, so it needs one value for each pixel that Row
  // describes.
  std::vector<std::uint32_t> Want;
};

void PrintTo(const TConvertCase& C, std::ostream* Out) {
  *Out << C.Name;
}

class ConvertTest : public ::testing::TestWithParam<TConvertCase> {};

TEST_P(ConvertTest, RowBecomesArgb) {
  const TConvertCase& C = GetParam();
  TBitmap B;
  B.SetSize(int(C.Want.size()), 1, C.BitCount);
  B.BitFields = C.Masks;
  // The table is set at each depth, though just the paletted cases use it. It has three entries,
  // so index 3 and above lie past its end; the 0x99 would show if the reserved byte were taken for
  // alpha.
  B.Palette = {{0x10, 0x20, 0x30, 0x99}, {0xFF, 0xFF, 0xFF, 0}, {1, 2, 3, 0}};
  std::copy(C.Row.begin(), C.Row.end(), B.ScanLine(0));
  std::vector<std::uint32_t> Got(C.Want.size());
  ConvertRowToBgra(B, 0, 0, int(Got.size()), Got.data());
  EXPECT_EQ(Got, C.Want);
}

// Paletted pixels are read from the high bits down: 0b00011011 holds indices 0, 1, 2, 3, and 0x1F
// holds 1 and 15. 16-bit pixels are stored low byte first: 0x1F, 0x7C is 0x7C1F, full red and blue
// without green.
INSTANTIATE_TEST_SUITE_P(
    Depths, ConvertTest,
    ::testing::Values(
        TConvertCase{"Palette1BitsMostSignificantFirst",
                     1,
                     {},
                     {0b10100000},
                     {0xFFFFFFFF, 0xFF302010, 0xFFFFFFFF, 0xFF302010}},
        TConvertCase{
            "Palette2Bits", 2, {}, {0b00011011}, {0xFF302010, 0xFFFFFFFF, 0xFF030201, 0xFF000000}},
        TConvertCase{"Palette4BitsIndexPastTableIsBlack", 4, {}, {0x1F}, {0xFFFFFFFF, 0xFF000000}},
        TConvertCase{"Palette8BitsReservedByteIsNotAlpha", 8, {}, {0, 2}, {0xFF302010, 0xFF030201}},
        TConvertCase{"Rgb555Default", 16, {}, {0x1F, 0x7C, 0xE0, 0x03}, {0xFFFF00FF, 0xFF00FF00}},
        TConvertCase{"Rgb565Masks",
                     16,
                     {0xF800, 0x07E0, 0x001F, 0},
                     {0xE0, 0x07, 0x00, 0xF8},
                     {0xFF00FF00, 0xFFFF0000}},
        TConvertCase{"Bgr24", 24, {}, {1, 2, 3, 4, 5, 6}, {0xFF030201, 0xFF060504}},
        TConvertCase{
            "Bgrx32IgnoresFourthByte", 32, {}, {1, 2, 3, 0, 4, 5, 6, 7}, {0xFF030201, 0xFF060504}},
        TConvertCase{"Bgra32WithAlphaMask",
                     32,
                     {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                     {1, 2, 3, 0x80},
                     {0x80030201}},
        TConvertCase{"TenBitChannelsKeepTheirTopBits",
                     32,
                     {0x3FF00000, 0x000FFC00, 0x000003FF, 0},
                     {0xFF, 0x03, 0x00, 0x00},
                     {0xFF0000FF}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Rows wider than one block of the conversion, read from several columns on, as they lie and
// through the brightness table.
TEST(ConvertWideTest, EveryColumnFromAnyStartIsItsOwnPixel) {
  for (int Bits : {24, 32}) {
    TBitmap Source;
    Source.SetSize(600, 2, Bits);
    // I * 7 alone would repeat every 256 bytes; I / 251 shifts the pattern, so pixels read 256
    // bytes too early or too late do not match.
    for (std::size_t I = 0; I < Source.BitsSize(); ++I)
      Source.Bits()[I] = static_cast<std::uint8_t>(I * 7 + I / 251);
    for (int Offset : {0, 70}) {
      TBitmap Adjusted;
      TBrightnessTable Table;
      std::uint8_t* ScanRow = nullptr;
      AdjustBrightness(Offset, Source, Adjusted, Table, ScanRow);
      // Just the upper limit is needed, as neither offset is negative: 200 + 70 gives 255.
      const auto Moved = [Offset](std::uint8_t V) {
        return std::uint32_t(std::min(V + Offset, 255));
      };
      for (int X0 : {0, 37, 300}) {
        // The buffer holds exactly the columns from X0 to the row's end, 563 of them for X0 = 37,
        // and entry 0 is column X0.
        std::vector<std::uint32_t> Got(std::size_t(600 - X0));
        ConvertRowToBgra(Adjusted, 1, X0, 600 - X0, Got.data());
        for (int X = X0; X < 600; ++X) {
          const std::uint8_t* P = Source.ScanLine(1) + std::size_t(X) * std::size_t(Bits / 8);
          const std::uint32_t Want =
              0xFF000000u | Moved(P[2]) << 16 | Moved(P[1]) << 8 | Moved(P[0]);
          ASSERT_EQ(Got[std::size_t(X - X0)], Want)
              << Bits << " bits, offset " << Offset << ", from " << X0 << ", column " << X;
        }
      }
    }
  }
}

// Width runs from the lowest set bit to the highest, gaps included: 0x0F0F counts as 12 bits. An
// empty mask gives 0 for both.
TEST(FieldTest, ShiftAndWidthComeFromTheMaskBits) {
  struct {
    std::uint32_t Mask;
    unsigned Shift, Width;
  } Rows[] = {{0, 0, 0},           {0x1F, 0, 5},        {0x7E0, 5, 6},
              {0x80000000, 31, 1}, {0xFFFFFFFF, 0, 32}, {0x0F0F, 0, 12}};
  for (const auto& R : Rows) {
    const TChannelField F = FieldOf(R.Mask);
    EXPECT_EQ(F.Shift, R.Shift) << std::hex << R.Mask;
    EXPECT_EQ(F.Width, R.Width) << std::hex << R.Mask;
  }
  EXPECT_EQ(FieldOf(0x1).Extract(1), 255);
  // Extract stretches a channel to the full 0 to 255: 16 of 31 is 131.6, so 132, where a plain
  // shift would give 128.
  EXPECT_EQ(FieldOf(0x1F).Extract(0x10), 132);
}

} // namespace
