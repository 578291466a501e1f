// Run-length decoding: runs, absolute runs with their padding, escapes, and data that leaves the
// picture or ends early. Pixels the data never reaches hold index 0, and neither the padding of a
// row nor anything past the last row is ever written.

#include "BmpTestSupport.h"
#include "FencedPixels.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

namespace {

using namespace BmpTest;

// One stream and the rows it must give. Only the run-length data is given here; the test builds
// the headers and the palette around it.
struct TRleCase {
  const char* Name;
  // Decides both the bit depth and the compression of the file that is built, so the two cannot
  // disagree.
  unsigned Bits; // 4 or 8
  int Width, Height;
  // In 8-bit data {2, 5} is two pixels of index 5, and a leading 0 is an escape: {0, 0} ends the
  // row, {0, 1} ends the picture, {0, 2, X, Y} moves, and {0, N} with N of 3 or more copies N
  // pixels.
  std::vector<std::uint8_t> Data;
  // Every byte of every stored row, padding included, bottom row first as the data gives them.
  std::vector<std::vector<std::uint8_t>> Stored;
};

void PrintTo(const TRleCase& C, std::ostream* Out) {
  *Out << C.Name;
}

// Rows are compared as text, so a failed case shows both whole rows as hex bytes.
std::string Hex(const std::uint8_t* Bytes, std::size_t Count) {
  std::ostringstream Out;
  // The width lasts for one output only and is set again for each byte. Without the cast to
  // unsigned a byte would print as a character.
  for (std::size_t I = 0; I < Count; ++I)
    Out << (I ? " " : "") << std::hex << std::setw(2) << std::setfill('0') << unsigned(Bytes[I]);
  return Out.str();
}

// A new fixture is made for each case, so the fence exists before the test body loads anything and
// lasts until the body is done.
class RleTest : public ::testing::TestWithParam<TRleCase> {
protected:
  // Data that leaves the last row faults on the page after it instead of passing unseen.
  TFencedPixels Fence;
};

TEST_P(RleTest, DecodesToTheseBytes) {
  const TRleCase& C = GetParam();
  TBmpFields F;
  F.Width = C.Width;
  F.Height = C.Height;
  F.BitCount = std::uint16_t(C.Bits);
  // 1 is 8-bit run-length coding and 2 is the 4-bit form.
  F.Compression = C.Bits == 8 ? 1 : 2;
  // Sixteen entries cover every 4-bit index, and the 8-bit cases store no index above 9.
  F.ColoursUsed = 16;
  F.Palette = PaletteOf(16);
  F.Pixels = C.Data;
  const TOutcome Out = LoadBytes(BuildBmp(F));
  // Cut or overlong data must still load, so a refusal fails the case. The checks below need the
  // bitmap.
  ASSERT_TRUE(Out.Loaded) << Out.Message;
  const TBitmap& B = Out.Bitmap;
  ASSERT_EQ(B.BitCount(), int(C.Bits));
  EXPECT_FALSE(B.TopDown());
  ASSERT_EQ(C.Stored.size(), std::size_t(C.Height));
  // The sizes must agree before rows are read at multiples of the stride. Five 4-bit pixels take 3
  // bytes, padded to a stride of 4.
  ASSERT_EQ(B.BitsSize(), C.Stored.size() * C.Stored[0].size());
  for (std::size_t Row = 0; Row < C.Stored.size(); ++Row)
    EXPECT_EQ(Hex(B.Bits() + Row * B.Stride(), B.Stride()),
              Hex(C.Stored[Row].data(), C.Stored[Row].size()))
        << "row " << Row << " from the bottom";
}

// In Rle8DeltaSkipsPixels one pixel moves the position to column 1, and the delta 2, 1 then puts
// index 5 in column 3 of the next row up. In Rle4AbsoluteFiveNeedsThreeBytesAndPad five pixels
// take 12 34 5F; the last F is dropped, and EE is skipped to reach an even offset before the next
// code. Pixels clipped at a row end do not carry over: {5, 3} at width 3 stores three.
INSTANTIATE_TEST_SUITE_P(
    Streams, RleTest,
    ::testing::Values(
        TRleCase{"Rle8RunsAndEndOfLine",
                 8,
                 4,
                 2,
                 {2, 5, 2, 6, 0, 0, 4, 7, 0, 1},
                 {{5, 5, 6, 6}, {7, 7, 7, 7}}},
        TRleCase{"Rle8AbsoluteOddCountIsPadded",
                 8,
                 4,
                 2,
                 {0, 3, 1, 2, 3, 0xEE, 0, 0, 1, 9, 0, 1},
                 {{1, 2, 3, 0}, {9, 0, 0, 0}}},
        TRleCase{"Rle8DeltaSkipsPixels",
                 8,
                 4,
                 3,
                 {1, 4, 0, 2, 2, 1, 1, 5, 0, 1},
                 {{4, 0, 0, 0}, {0, 0, 0, 5}, {0, 0, 0, 0}}},
        TRleCase{"Rle8RunPastRowEndIsClippedButConsumed",
                 8,
                 3,
                 2,
                 {5, 3, 0, 0, 1, 4, 0, 1},
                 {{3, 3, 3, 0}, {4, 0, 0, 0}}},
        TRleCase{"Rle8RunPastTopRowEndIsClipped",
                 8,
                 4,
                 2,
                 {0, 0, 6, 9, 0, 1},
                 {{0, 0, 0, 0}, {9, 9, 9, 9}}},
        TRleCase{"Rle8AbsolutePastRowEndIsClippedButConsumed",
                 8,
                 2,
                 2,
                 {0, 4, 1, 2, 3, 4, 0, 0, 1, 6},
                 {{1, 2, 0, 0}, {6, 0, 0, 0}}},
        TRleCase{"Rle8AbsolutePastTopRowEndIsClipped",
                 8,
                 4,
                 1,
                 {0, 6, 1, 2, 3, 4, 5, 6, 0, 1},
                 {{1, 2, 3, 4}}},
        TRleCase{"Rle8DeltaPastRightEdgeDropsRestOfRow",
                 8,
                 3,
                 2,
                 {1, 1, 0, 2, 200, 0, 2, 9, 0, 0, 1, 8},
                 {{1, 0, 0, 0}, {8, 0, 0, 0}}},
        TRleCase{"Rle8DeltaPastLastRowStops",
                 8,
                 2,
                 2,
                 {1, 1, 0, 2, 0, 250, 2, 9},
                 {{1, 0, 0, 0}, {0, 0, 0, 0}}},
        TRleCase{"Rle8MoreRowsThanHeightAreIgnored",
                 8,
                 2,
                 1,
                 {2, 1, 0, 0, 2, 2, 0, 0, 2, 3},
                 {{1, 1, 0, 0}}},
        TRleCase{"Rle8WithoutEndMarker", 8, 2, 2, {2, 1, 0, 0, 1, 2}, {{1, 1, 0, 0}, {2, 0, 0, 0}}},
        TRleCase{"Rle8EarlyEndLeavesZeros",
                 8,
                 2,
                 2,
                 {1, 3, 0, 1, 2, 4, 2, 4},
                 {{3, 0, 0, 0}, {0, 0, 0, 0}}},
        TRleCase{"Rle8CutInsideAbsoluteKeepsWhatWasThere", 8, 4, 1, {0, 4, 7, 8}, {{7, 8, 0, 0}}},
        TRleCase{"Rle8CutInsideDelta", 8, 2, 1, {1, 6, 0, 2, 1}, {{6, 0, 0, 0}}},
        TRleCase{"Rle4RunAlternatesNibbles", 4, 5, 1, {5, 0x12, 0, 1}, {{0x12, 0x12, 0x10, 0}}},
        TRleCase{"Rle4AbsoluteFiveNeedsThreeBytesAndPad",
                 4,
                 6,
                 2,
                 {0, 5, 0x12, 0x34, 0x5F, 0xEE, 0, 0, 1, 0x70, 0, 1},
                 {{0x12, 0x34, 0x50, 0}, {0x70, 0, 0, 0}}},
        TRleCase{"Rle4AbsoluteThreeNeedsTwoBytesNoPad",
                 4,
                 4,
                 1,
                 {0, 3, 0x9A, 0xBF, 2, 0xCD, 0, 1},
                 {{0x9A, 0xBC, 0, 0}}},
        TRleCase{"Rle4OddWidthRunClipped", 4, 3, 1, {6, 0xAB, 0, 1}, {{0xAB, 0xA0, 0, 0}}},
        TRleCase{
            "Rle4RunPastTopRowEndIsClipped", 4, 8, 1, {12, 0x12, 0, 1}, {{0x12, 0x12, 0x12, 0x12}}},
        TRleCase{"Rle4AbsolutePastRowEndIsClipped",
                 4,
                 3,
                 1,
                 {0, 8, 0x12, 0x34, 0x56, 0x78, 0, 1},
                 {{0x12, 0x30, 0, 0}}},
        TRleCase{"Rle4DeltaSkipsPixels",
                 4,
                 4,
                 1,
                 {1, 0x50, 0, 2, 2, 0, 1, 0x60, 0, 1},
                 {{0x50, 0x06, 0, 0}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
