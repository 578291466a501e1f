/*
 * Checks that moving the brightness of a 24-bit picture gives the right bytes in a second picture
 * and leaves the first alone. Most tests fill a picture with a known byte pattern, call
 * AdjustBrightness with a table and a ScanRow pointer of their own, and compare what they read
 * back with values worked out here. Byte snapshots taken before a call show whether the source or
 * a copy changed. Later tests write to, replace or clear one of two related pictures and then read
 * the other, since the two may share pixels.
 */
#include "Brightness.h"
#include "EagerAdjustment.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A 24-bit picture whose bytes (pixels and padding) count up from Seed.
TBitmap MakePicture(int Width, int Height, unsigned Seed = 0) {
  TBitmap B;
  B.SetSize(Width, Height, 24);
  // 7 has no factor in common with 256, so the bytes run through all 256 values before they
  // repeat: from seed 3 they go 3, 10, 17 and so on.
  for (std::size_t I = 0; I < B.BitsSize(); ++I)
    B.Bits()[I] = static_cast<std::uint8_t>(Seed + I * 7);
  return B;
}

// The result is a copy in stored order, padding included, so a snapshot keeps its bytes when the
// picture is written later.
std::vector<std::uint8_t> BytesOf(const TBitmap& B) {
  return {B.Bits(), B.Bits() + B.BitsSize()};
}

std::uint8_t Clamped(int V) { return static_cast<std::uint8_t>(V < 0 ? 0 : V > 255 ? 255 : V); }

struct TAdjustCase {
  const char* Name;
  int Width, Height;
  // At least one offset is needed, because the test reads back().
  std::vector<int> Offsets; // applied in turn; the last one is checked
};

// GoogleTest finds this by its name and argument type and shows the case's name in failure
// messages, not the raw bytes of the struct.
void PrintTo(const TAdjustCase& C, std::ostream* Out) { *Out << C.Name; }

// The parameterized tests are registered as Cases/AdjustTest, so the plain TESTs below can use the
// suite name AdjustTest without a clash of fixtures.
class AdjustTest : public ::testing::TestWithParam<TAdjustCase> {};

// Every pixel byte must be its source byte moved by the last offset, every padding byte untouched.
TEST_P(AdjustTest, PixelsFollowLastOffsetAndPaddingIsKept) {
  const TAdjustCase& C = GetParam();
  const TBitmap Source = MakePicture(C.Width, C.Height, 3);
  const auto Before = BytesOf(Source);
  TBitmap Adjusted;
  TBrightnessTable Table;
  std::uint8_t* ScanRow = nullptr;
  // Each round starts from Source again while Adjusted, Table and ScanRow carry over, so offsets
  // must not add up: 100 and then 0 has to give the source's bytes, not bytes 100 brighter.
  for (int Offset : C.Offsets)
    AdjustBrightness(Offset, Source, Adjusted, Table, ScanRow);
  const int D = C.Offsets.back();

  // These are ASSERTs because the loops below index Adjusted by the source's rows and stride; a
  // wrong shape must stop the test before that.
  ASSERT_EQ(Adjusted.Width(), C.Width);
  ASSERT_EQ(Adjusted.Height(), C.Height);
  ASSERT_EQ(Adjusted.BitCount(), 24);
  ASSERT_EQ(Adjusted.BitsSize(), Source.BitsSize());
  EXPECT_EQ(BytesOf(Source), Before) << "the source was written to";
  const std::size_t Used = std::size_t(C.Width) * 3;
  for (int R = 0; R < C.Height; ++R)
    for (std::size_t J = 0; J < Source.Stride(); ++J) {
      const std::uint8_t From = Source.ScanLine(R)[J];
      // At width 5, Used is 15 and the stride 16, so byte 15 of each row must come through
      // unmoved. With D = 100, a pixel byte of 200 becomes 255.
      const std::uint8_t Want = J < Used ? Clamped(From + D) : From;
      ASSERT_EQ(Adjusted.ScanLine(R)[J], Want) << "row " << R << " byte " << J;
    }
  if (!Source.Empty()) {
    EXPECT_NE(Adjusted.Bits(), Source.Bits());
    EXPECT_EQ(ScanRow, nullptr) << "no row is remapped in place";
  }
  // The table is checked for pictures without pixels too: it must hold the last offset even when
  // there was no row to adjust.
  for (int I = 0; I < 256; ++I)
    for (int K = 0; K < 3; ++K)
      ASSERT_EQ(Table[I][K], Clamped(I + D));
}

// The last argument makes each case's name part of the test's name, so names must be unique and
// hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustTest,
    ::testing::Values(TAdjustCase{"ZeroIsIdentity", 7, 5, {0}},
                      TAdjustCase{"PlusHundredClampsAt255", 64, 4, {100}},
                      TAdjustCase{"MinusHundredClampsAt0", 64, 4, {-100}},
                      TAdjustCase{"PlusHundredThenZeroGivesSourceAgain", 9, 3, {100, 0}},
                      TAdjustCase{"ManyAdjustmentsLeaveSourceAlone", 13, 11, {5, -7, 100, -100, 42}},
                      TAdjustCase{"Width1KeepsItsFourthByte", 1, 6, {50}},
                      TAdjustCase{"Width5KeepsItsSixteenthByte", 5, 6, {-50}},
                      TAdjustCase{"EmptyPicture", 0, 0, {30}},
                      TAdjustCase{"WidthButNoRows", 8, 0, {30}},
                      TAdjustCase{"LargerThanAnySimdBlock", 301, 3, {77}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(AdjustTest, ReusedAdjustedPictureTakesTheNewShape) {
  TBitmap Adjusted;
  TBrightnessTable Table;
  std::uint8_t* ScanRow = nullptr;
  // The first source is a temporary that is gone after this statement, so the second call gets an
  // Adjusted whose source no longer exists.
  AdjustBrightness(10, MakePicture(40, 30), Adjusted, Table, ScanRow);
  const TBitmap Small = MakePicture(3, 2, 9);
  AdjustBrightness(0, Small, Adjusted, Table, ScanRow);
  EXPECT_EQ(Adjusted.Width(), 3);
  EXPECT_EQ(Adjusted.Height(), 2);
  EXPECT_EQ(BytesOf(Adjusted), BytesOf(Small));
}

TEST(ScanLineTest, RowsOutsideThePictureAreRefused) {
  TBitmap B = MakePicture(4, 3);
  // With three rows, -1 and 3 are the nearest indices outside the range and 0 and 2, tried below,
  // its two ends.
  for (int Row : {-1, 3, 1000}) {
    try {
      B.ScanLine(Row);
      ADD_FAILURE() << "row " << Row << " was given";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), "Scan line index out of range");
    }
  }
  EXPECT_NO_THROW(B.ScanLine(0));
  EXPECT_NO_THROW(B.ScanLine(2));
}

TEST(ScanLineTest, RowZeroIsTheTopRowInEitherStoredOrder) {
  TBitmap BottomUp;
  BottomUp.SetSize(1, 3, 24, false);
  // A bottom-up picture stores its last row first: with 3 rows of 4 bytes, the top row starts at
  // byte 8.
  EXPECT_EQ(BottomUp.ScanLine(0), BottomUp.Bits() + 2 * BottomUp.Stride());
  TBitmap TopDown;
  TopDown.SetSize(1, 3, 24, true);
  EXPECT_EQ(TopDown.ScanLine(0), TopDown.Bits());
}

TEST(CopyTest, AssignGivesAnIndependentCopy) {
  TBitmap Source = MakePicture(5, 4);
  Source.Palette = {{1, 2, 3, 0}};
  Source.XPelsPerMeter = 2835;
  TBitmap Copy;
  Copy.Assign(Source);
  EXPECT_EQ(BytesOf(Copy), BytesOf(Source));
  EXPECT_EQ(Copy.Palette, Source.Palette);
  EXPECT_EQ(Copy.XPelsPerMeter, 2835);
  Copy.ScanLine(0)[0] ^= 0xFF;
  EXPECT_NE(Copy.ScanLine(0)[0], Source.ScanLine(0)[0]);
}

// Copies share their pixels until written: whichever side is written, the other keeps its bytes.
TEST(CopyTest, WritingEitherSideLeavesTheOtherAlone) {
  for (bool WriteSource : {false, true}) {
    TBitmap Source = MakePicture(5, 4);
    const auto Before = BytesOf(Source);
    TBitmap Copy;
    Copy.Assign(Source);
    TBitmap& Written = WriteSource ? Source : Copy;
    // The side that must stay the same is read through a const reference, so the check itself asks
    // for no writable access to it.
    const TBitmap& Kept = WriteSource ? Copy : Source;
    for (int R = 0; R < 4; ++R)
      Written.ScanLine(R)[1] ^= 0xFF;
    EXPECT_EQ(BytesOf(Kept), Before) << (WriteSource ? "source written" : "copy written");
    EXPECT_NE(BytesOf(Written), Before);
  }
}

// The adjusted picture reads the source's pixels through the table: writing its rows, or
// replacing or clearing the source afterwards, changes neither picture's bytes.
TEST(AdjustTest, AdjustedAndSourceStayApartWhateverHappensToEither) {
  for (int Case = 0; Case < 3; ++Case) {
    TBitmap Source = MakePicture(7, 5, 4);
    const auto SourceBefore = BytesOf(Source);
    TBitmap Adjusted, Want;
    TBrightnessTable Table;
    std::uint8_t* ScanRow = nullptr;
    AdjustBrightness(40, Source, Adjusted, Table, ScanRow);
    // The same offset worked out by the eager version is the reference; its bytes are copied out
    // before either picture is touched.
    AdjustBrightnessEagerly(40, Source, Want, Table, ScanRow);
    auto WantBytes = BytesOf(Want);
    if (Case == 0) {
      Adjusted.ScanLine(2)[3] = 9; // a row asked for writing
      // Row 2 is the middle one of five, so it starts two strides into the bytes whichever way up
      // the rows are stored.
      WantBytes[std::size_t(2) * Adjusted.Stride() + 3] = 9;
      EXPECT_EQ(BytesOf(Source), SourceBefore);
    } else if (Case == 1) {
      Source = MakePicture(3, 3, 8); // a later Load
    } else {
      Source.Clear();
    }
    EXPECT_EQ(BytesOf(Adjusted), WantBytes) << "case " << Case;
  }
}

// A table whose columns differ sends each byte position through its own column, at every depth
// that reads the table.
TEST(TableColumnsTest, EachBytePositionGoesThroughItsOwnColumn) {
  TBrightnessTable Table;
  // Column 0 keeps a byte, column 1 inverts it and column 2 halves it: 11 gives 11, 244 or 5, so a
  // mixed-up column shows.
  for (int I = 0; I < 256; ++I) {
    Table[I][0] = static_cast<std::uint8_t>(I);
    Table[I][1] = static_cast<std::uint8_t>(255 - I);
    Table[I][2] = static_cast<std::uint8_t>(I / 2);
  }
  for (int Bits : {24, 32}) {
    TBitmap Source;
    Source.SetSize(5, 3, Bits);
    for (std::size_t I = 0; I < Source.BitsSize(); ++I)
      Source.Bits()[I] = static_cast<std::uint8_t>(11 + I * 37);
    TBitmap Adjusted;
    Adjusted.Assign(Source);
    // The transform is set directly because AdjustBrightness would fill the three columns alike.
    Adjusted.SetTransform(BrightnessTransform(Source, Table, 0));
    const int Bytes = Bits / 8;
    for (int Y = 0; Y < Source.Height(); ++Y)
      for (int X = 0; X < Source.Width() * Bytes; ++X) {
        const std::uint8_t From = Source.ScanLine(Y)[X];
        // The fourth byte of a 32-bit pixel is no colour and stays.
        const std::uint8_t Want = X % Bytes == 3 ? From : Table[From][X % Bytes];
        ASSERT_EQ(Adjusted.ScanLine(Y)[X], Want) << Bits << " bits, row " << Y << " byte " << X;
      }
  }
  TBitmap Paletted;
  Paletted.SetSize(2, 2, 8);
  // Entries are blue, green, red, reserved: 20 in the green column becomes 255 - 20 = 235, and the
  // reserved 7 is kept.
  Paletted.Palette = {{10, 20, 30, 7}, {200, 100, 50, 9}};
  RemapPalette(Paletted, Table);
  EXPECT_EQ(Paletted.Palette, (std::vector<TRGBQuad>{{10, 235, 15, 7}, {200, 155, 25, 9}}));
}

} // namespace
