// The adjustment of pictures that are not 24-bit: paletted ones remap their colour table and keep
// their indices, 16- and 32-bit ones move each colour channel at its own precision and keep every
// other bit.

#include "Brightness.h"
#include "PixelConvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Offsets of 1 and -1 test the rounding: they move an 8-bit channel by one step but a 5-bit one by
// 31 / 255 = 0.12, which rounds to none.
constexpr int Offsets[] = {0, 1, -1, 37, 100, -100};

std::uint8_t Clamped(int V) {
  return static_cast<std::uint8_t>(V < 0 ? 0 : V > 255 ? 255 : V);
}

// Padding is included, so comparing two results also catches a stray write past the end of a row's
// pixels.
std::vector<std::uint8_t> BytesOf(const TBitmap& B) {
  return {B.Bits(), B.Bits() + B.BitsSize()};
}

// Every byte, padding included, differs from its neighbours.
void FillPattern(TBitmap& B) {
  for (std::size_t I = 0; I < B.BitsSize(); ++I)
    B.Bits()[I] = static_cast<std::uint8_t>(I * 151 + 17);
}

// Table ends with this call while the caller goes on to read the returned picture, so the result
// must not depend on that table staying alive. ScanRow is the caller's, which checks it
// afterwards.
TBitmap Adjusted(const TBitmap& Source, int Offset, std::uint8_t*& ScanRow) {
  TBitmap Out;
  TBrightnessTable Table;
  AdjustBrightness(Offset, Source, Out, Table, ScanRow);
  return Out;
}

class PalettedTest : public ::testing::TestWithParam<int> {};

TEST_P(PalettedTest, ColourTableIsRemappedAndIndicesKept) {
  const int Bits = GetParam();
  TBitmap Source;
  // Seven pixels leave padding at each of the four depths: they take 7, 14 or 28 bits of a 4-byte
  // row, or 7 bytes of an 8-byte one.
  Source.SetSize(7, 3, Bits);
  FillPattern(Source);
  // The table is full, 2 to 256 entries, so whatever index the byte pattern gives has a colour.
  // The casts wrap: entry 7 has blue 259 - 256 = 3. The reserved byte holds the entry's own
  // number, which shows if entries change places.
  for (int I = 0; I < 1 << Bits; ++I)
    Source.Palette.push_back({std::uint8_t(I * 37), std::uint8_t(255 - I * 11),
                              std::uint8_t(I * 5 + 120), std::uint8_t(I)});
  const auto Before = BytesOf(Source);
  const auto PaletteBefore = Source.Palette;
  for (const int D : Offsets) {
    std::uint8_t* ScanRow = nullptr;
    const TBitmap Out = Adjusted(Source, D, ScanRow);
    ASSERT_EQ(Out.BitCount(), Bits);
    EXPECT_EQ(BytesOf(Out), Before) << "indices and padding must stay";
    EXPECT_EQ(ScanRow, nullptr) << "no row is remapped in place";
    // The loop below indexes both tables by the old size, so a table of another length must end
    // the test here.
    ASSERT_EQ(Out.Palette.size(), PaletteBefore.size());
    for (std::size_t I = 0; I < PaletteBefore.size(); ++I) {
      const TRGBQuad& P = PaletteBefore[I];
      // Entry 1 is {37, 244, 125, 1}; offset 37 makes it {74, 255, 162, 1}, with green stopped at
      // 255 and the reserved byte kept.
      EXPECT_EQ(Out.Palette[I], (TRGBQuad{Clamped(P.Blue + D), Clamped(P.Green + D),
                                          Clamped(P.Red + D), P.Reserved}))
          << "entry " << I << ", offset " << D;
    }
    // The same as remapping every pixel's colour.
    std::vector<std::uint32_t> From(7), To(7);
    for (int Y = 0; Y < 3; ++Y) {
      ConvertRowToBgra(Source, Y, 0, 7, From.data());
      ConvertRowToBgra(Out, Y, 0, 7, To.data());
      for (int X = 0; X < 7; ++X) {
        // Converted pixels have red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, under
        // an alpha of 255.
        const std::uint32_t C = From[std::size_t(X)];
        const std::uint32_t Want =
            0xFF000000u | std::uint32_t(Clamped(int(C >> 16 & 0xFF) + D)) << 16 |
            std::uint32_t(Clamped(int(C >> 8 & 0xFF) + D)) << 8 | Clamped(int(C & 0xFF) + D);
        EXPECT_EQ(To[std::size_t(X)], Want) << "pixel " << X << "," << Y;
      }
    }
  }
  EXPECT_EQ(BytesOf(Source), Before);
  EXPECT_EQ(Source.Palette, PaletteBefore);
}

INSTANTIATE_TEST_SUITE_P(Depths, PalettedTest, ::testing::Values(1, 2, 4, 8),
                         [](const auto& Info) { return std::to_string(Info.param) + "Bits"; });

struct TMaskedCase {
  const char* Name;
  int Bits;
  // The order is red, green, blue, alpha.
  TBitFields Masks; // all zero: the default layout
};

void PrintTo(const TMaskedCase& C, std::ostream* Out) {
  *Out << C.Name;
}

// Puts the bytes together with the lowest first, as the picture stores them: 0x2C, 0x63 gives
// 0x632C. It works for whole-byte depths, here 16 and 32.
std::uint32_t PixelAt(const std::uint8_t* Row, int Bits, int X) {
  const std::uint8_t* P = Row + std::size_t(X) * std::size_t(Bits / 8);
  std::uint32_t V = 0;
  for (int K = Bits / 8 - 1; K >= 0; --K)
    V = V << 8 | P[K];
  return V;
}

// The channel under Mask moved by the nearest step to D 255ths of its range, clamped.
std::uint32_t MoveChannel(std::uint32_t Pixel, std::uint32_t Mask, int D) {
  if (Mask == 0)
    return Pixel;
  const TChannelField F = FieldOf(Mask);
  // The highest value the channel can hold, 2 to the power of its width, less 1: 31 for 5 bits,
  // 1023 for 10.
  const double Max = std::ldexp(1.0, int(F.Width)) - 1;
  const double V = double(Pixel >> F.Shift & std::uint32_t(Max));
  // In a 5-bit channel, offset -100 is -100 * 31 / 255 = -12.16, so 12 steps down: 31 becomes 19,
  // and 5 stops at 0.
  const double New = std::clamp(V + std::round(D * Max / 255.0), 0.0, Max);
  // Bits outside the mask are taken over from the pixel, which is how alpha and unused bits stay
  // in the expected value.
  return (Pixel & ~Mask) | std::uint32_t(New) << F.Shift;
}

// Its cases are registered as Layouts/MaskedTest, which leaves the plain name MaskedTest free for
// the TESTs further down.
class MaskedTest : public ::testing::TestWithParam<TMaskedCase> {};

TEST_P(MaskedTest, ChannelsMoveAtTheirOwnPrecisionOtherBitsStay) {
  const TMaskedCase& C = GetParam();
  // 256 x 256 16-bit pixels hold every value once; 32-bit ones get a spread of values.
  TBitmap Source;
  Source.SetSize(C.Bits == 16 ? 256 : 61, C.Bits == 16 ? 256 : 53, C.Bits);
  Source.BitFields = C.Masks;
  if (C.Bits == 16)
    for (std::size_t I = 0; I < Source.BitsSize(); I += 2) {
      // Pixel number I / 2 is stored as its own value, low byte first: at I = 1000, pixel 500 gets
      // 0xF4 and 0x01, which is 0x01F4.
      Source.Bits()[I] = static_cast<std::uint8_t>(I / 2);
      Source.Bits()[I + 1] = static_cast<std::uint8_t>(I / 512);
    }
  else
    FillPattern(Source);
  const auto Before = BytesOf(Source);
  // All-zero masks stand for the default layout, so the expected values need the masks really in
  // force, while the result must still carry the masks as they were given.
  const TBitFields M = EffectiveBitFields(Source);
  for (const int D : Offsets) {
    std::uint8_t* ScanRow = nullptr;
    const TBitmap Out = Adjusted(Source, D, ScanRow);
    ASSERT_EQ(Out.BitCount(), C.Bits);
    EXPECT_EQ(Out.BitFields, C.Masks);
    EXPECT_EQ(ScanRow, nullptr) << "no row is remapped in place";
    if (D == 0) {
      EXPECT_EQ(BytesOf(Out), Before) << "offset 0 must change nothing";
    }
    for (int Y = 0; Y < Source.Height(); ++Y)
      for (int X = 0; X < Source.Width(); ++X) {
        const std::uint32_t P = PixelAt(Source.ScanLine(Y), C.Bits, X);
        // The three masks of each layout do not overlap, so the order of the moves does not
        // matter. The alpha mask is never passed on, so alpha has to stay.
        const std::uint32_t Want =
            MoveChannel(MoveChannel(MoveChannel(P, M.Blue, D), M.Green, D), M.Red, D);
        // An ASSERT stops at the first wrong pixel; a 16-bit picture could otherwise report 65536
        // of them for one offset.
        ASSERT_EQ(PixelAt(Out.ScanLine(Y), C.Bits, X), Want)
            << std::hex << "pixel " << P << ", offset " << std::dec << D;
      }
  }
  EXPECT_EQ(BytesOf(Source), Before);
}

// The layouts include channels far from 8 bits. In Rgb1_9_2, offset 100 moves the 1-bit red by
// 0.39, so not at all, the 9-bit green by 200 steps and the 2-bit blue by 1.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MaskedTest,
    ::testing::Values(TMaskedCase{"Rgb555Default", 16, {}},
                      TMaskedCase{"Rgb565", 16, {0xF800, 0x07E0, 0x001F, 0}},
                      TMaskedCase{"Argb4444AlphaStays", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
                      TMaskedCase{"Rgb1_9_2", 16, {0x0800, 0x01FF, 0x0600, 0xF000}},
                      TMaskedCase{"Bgrx32FourthByteStays", 32, {}},
                      TMaskedCase{"Bgra32AlphaStays", 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
                      TMaskedCase{
                          "Xbgr32WholeBytesElsewhere", 32, {0xFF000000, 0xFF0000, 0xFF00, 0}},
                      TMaskedCase{"Rgb10_10_10", 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
                      TMaskedCase{"Rgb11_11_10AllBits", 32, {0xFFE00000, 0x001FFC00, 0x3FF, 0}},
                      TMaskedCase{"Rgb8BitsOffByteAt12", 32, {0xFF000000, 0xFF000, 0xFF, 0}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Some results written out, so that the rule itself is pinned and not only its restatement.
TEST(MaskedTest, KnownPixels) {
  struct {
    int Bits;
    TBitFields Masks;
    std::uint32_t Pixel;
    int Offset;
    std::uint32_t Want;
  } Rows[] = {
      {16, {0xF800, 0x07E0, 0x001F, 0}, 0x0000, 100, 0x632C}, // 12, 25, 12 of 31, 63, 31
      {16, {0xF800, 0x07E0, 0x001F, 0}, 0xFFFF, 100, 0xFFFF},
      {16, {0xF800, 0x07E0, 0x001F, 0}, 0xFFFF, -100, 0x9CD3}, // 19, 38, 19
      {16, {}, 0x8000, 100, 0xB18C},                           // the unused top bit stays
      {16, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0xA123, 17, 0xA234},
      {32, {}, 0x7F10F0FF, 20, 0x7F24FFFF},
      {32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}, 0xC0000000, 1, 0xC0401004}, // step 4 of 1023
  };
  for (const auto& R : Rows) {
    TBitmap B;
    B.SetSize(1, 1, R.Bits);
    B.BitFields = R.Masks;
    // Stores the pixel lowest byte first, the order in which PixelAt reads it back.
    for (int K = 0; K < R.Bits / 8; ++K)
      B.Bits()[K] = static_cast<std::uint8_t>(R.Pixel >> (8 * K));
    std::uint8_t* ScanRow = nullptr;
    const TBitmap Out = Adjusted(B, R.Offset, ScanRow);
    EXPECT_EQ(PixelAt(Out.ScanLine(0), R.Bits, 0), R.Want)
        << std::hex << R.Pixel << " by " << std::dec << R.Offset;
  }
}

// A 16-bit row of 3 pixels is 8 bytes: the last two are padding and stay.
TEST(MaskedTest, SixteenBitPaddingStays) {
  TBitmap B;
  B.SetSize(3, 2, 16);
  FillPattern(B);
  std::uint8_t* ScanRow = nullptr;
  const TBitmap Out = Adjusted(B, 60, ScanRow);
  for (int Y = 0; Y < 2; ++Y) {
    EXPECT_EQ(Out.ScanLine(Y)[6], B.ScanLine(Y)[6]);
    EXPECT_EQ(Out.ScanLine(Y)[7], B.ScanLine(Y)[7]);
    // The first byte must change, or the padding checks would also pass if nothing had been
    // adjusted: in the first stored row blue goes from 17 to 24.
    EXPECT_NE(Out.ScanLine(Y)[0], B.ScanLine(Y)[0]);
  }
}

} // namespace
