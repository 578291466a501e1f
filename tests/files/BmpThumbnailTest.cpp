// Thumbnails: each must equal the area average of the full decode, pixel for pixel (tolerance 0:
// every thumbnail pixel is the rounded mean of the picture pixels under its area, weighted by the
// part of each inside), for every layout and every cut of the file; thin lines survive as grey;
// every file the full reader refuses is refused with the same message; and a huge file is read
// once, row by row, in file order.

#include "AreaMean.h"
#include "BmpThumbnail.h"
#include "BmpTestSupport.h"
#include "PixelConvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace BmpTest;

// The size the thumbnail of a Width x Height picture takes inside the bounds.
struct TSizeCase {
  const char* Name;
  int Width, Height, MaxWidth, MaxHeight;
  TThumbnailSize Expected;
};

void PrintTo(const TSizeCase& C, std::ostream* Out) {
  *Out << C.Name;
}

class ThumbnailSizeTest : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(ThumbnailSizeTest, FitsWithoutGrowing) {
  const TSizeCase& C = GetParam();
  const TThumbnailSize Got = ThumbnailSize(C.Width, C.Height, C.MaxWidth, C.MaxHeight);
  EXPECT_EQ(Got.Width, C.Expected.Width);
  EXPECT_EQ(Got.Height, C.Expected.Height);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ThumbnailSizeTest,
    ::testing::Values(TSizeCase{"FitsAsItIs", 30, 20, 160, 160, {30, 20}},
                      TSizeCase{"ExactlyTheBounds", 160, 90, 160, 90, {160, 90}},
                      TSizeCase{"WideTouchesTheSides", 1200, 300, 160, 160, {160, 40}},
                      TSizeCase{"TallTouchesTopAndBottom", 300, 1200, 160, 160, {40, 160}},
                      TSizeCase{"SidesRoundDown", 1000, 333, 100, 100, {100, 33}},
                      TSizeCase{"HugeSquare", 20000, 20000, 197, 311, {197, 197}},
                      TSizeCase{"NeverBelowOnePixel", 65535, 1, 10, 10, {10, 1}},
                      TSizeCase{"NoRoomStillOnePixel", 50, 50, 0, 0, {1, 1}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Pixel bytes that differ from their neighbours in every row and column.
std::vector<std::uint8_t> Varied(std::size_t Count, unsigned Seed) {
  std::vector<std::uint8_t> Bytes(Count);
  for (std::size_t I = 0; I < Count; ++I)
    Bytes[I] = static_cast<std::uint8_t>(I * 131 + (I / 7) * 17 + Seed);
  return Bytes;
}

// Run-length data for Width x Height with runs, absolute runs, deltas and line ends, made
// repeatably from Seed; it ends with the end marker.
std::vector<std::uint8_t> RunLengthData(int Width, int Height, unsigned Bits, unsigned Seed) {
  TBytes D;
  unsigned State = Seed;
  const auto Next = [&State](unsigned Range) {
    State = State * 1103515245u + 12345u;
    return (State >> 16) % Range;
  };
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width;) {
      const unsigned Left = unsigned(Width - X);
      const unsigned Kind = Next(10);
      if (Kind < 5) {
        const unsigned Count = 1 + Next(std::min(Left, 9u));
        D.U8(Count).U8(Next(256));
        X += int(Count);
      } else if (Kind < 9 && Left >= 3) {
        const unsigned Count = 3 + Next(std::min(Left, 40u) - 2);
        const unsigned Bytes = Bits == 8 ? Count : (Count + 1) / 2;
        D.U8(0).U8(Count);
        for (unsigned I = 0; I < Bytes; ++I)
          D.U8(Next(256));
        if (Bytes % 2)
          D.U8(0);
        X += int(Count);
      } else {
        // A delta, now and then to a later row.
        const unsigned Right = Next(std::min(Left, 5u) + 1);
        const unsigned Down = Next(4) == 0 ? 1 : 0;
        D.U8(0).U8(2).U8(Right).U8(Down);
        X += int(Right);
        if (Down) {
          ++Y;
          if (Y >= Height)
            break;
        }
      }
    }
    D.U8(0).U8(0);
  }
  D.U8(0).U8(1);
  return D.Data;
}

struct TFixture {
  const char* Name;
  TBmpFields Fields;
};

void PrintTo(const TFixture& F, std::ostream* Out) {
  *Out << F.Name;
}

TBmpFields Uncompressed(int Width, int Height, unsigned Bits, unsigned Seed) {
  TBmpFields F;
  F.Width = Width;
  F.Height = Height;
  F.BitCount = std::uint16_t(Bits);
  if (Bits <= 8)
    F.Palette = PaletteOf(1u << Bits);
  const std::size_t Rows = std::size_t(Height < 0 ? -Height : Height);
  F.Pixels = Varied(std::size_t(TBitmap::StrideFor(std::uint64_t(Width), Bits)) * Rows, Seed);
  return F;
}

TBmpFields BitFields(TBmpFields F, std::vector<std::uint32_t> Masks) {
  F.Compression = 3;
  F.Masks = std::move(Masks);
  return F;
}

TBmpFields RunLength(int Width, int Height, unsigned Bits, unsigned Seed) {
  TBmpFields F;
  F.Width = Width;
  F.Height = Height;
  F.BitCount = std::uint16_t(Bits);
  F.Compression = Bits == 8 ? 1 : 2;
  F.Palette = PaletteOf(1u << Bits);
  F.Pixels = RunLengthData(Width, Height, Bits, Seed);
  return F;
}

std::vector<TFixture> Fixtures() {
  return {
      {"Paletted1", Uncompressed(37, 23, 1, 1)},
      {"Paletted2", Uncompressed(19, 11, 2, 2)},
      {"Paletted4", Uncompressed(29, 31, 4, 3)},
      {"Paletted8", Uncompressed(53, 41, 8, 4)},
      {"Rgb16", Uncompressed(45, 33, 16, 5)},
      {"BitFields565", BitFields(Uncompressed(45, 34, 16, 6), {0xF800, 0x07E0, 0x001F})},
      {"Rgb24", Uncompressed(61, 43, 24, 7)},
      {"Rgb24TopDown", Uncompressed(47, -29, 24, 8)},
      {"Paletted8TopDown", Uncompressed(33, -40, 8, 9)},
      {"Rgb32", Uncompressed(26, 25, 32, 10)},
      {"BitFields32",
       BitFields(Uncompressed(31, 22, 32, 11), {0x3FF00000, 0x000FFC00, 0x000003FF})},
      {"Rle8", RunLength(57, 39, 8, 12)},
      {"Rle4", RunLength(43, 37, 4, 13)},
      {"Rle8NoEndMarker",
       [] {
         TBmpFields F = RunLength(20, 30, 8, 14);
         F.Pixels.resize(F.Pixels.size() - 2);
         return F;
       }()},
  };
}

// What a thumbnail read gave: the thumbnail, or the message it was refused with.
struct TThumbnailOutcome {
  bool Loaded = false;
  std::string Message;
  TBmpThumbnail Thumbnail;
};

TThumbnailOutcome ThumbnailOf(const std::vector<std::uint8_t>& File, int MaxWidth, int MaxHeight,
                              std::uint64_t MaxPixelBytes = TBitmap::MaxPixelBytes) {
  TThumbnailOutcome Out;
  TMemoryInput Input(File.data(), File.size());
  try {
    Out.Thumbnail = ReadBmpThumbnail(Input, MaxWidth, MaxHeight, MaxPixelBytes);
    Out.Loaded = true;
  } catch (const Exception& E) {
    Out.Message = E.Message();
  }
  return Out;
}

// The thumbnail against the area average of the full decode, exactly.
void ExpectReduction(const TBitmap& Full, const TBmpThumbnail& T, int MaxWidth, int MaxHeight) {
  ASSERT_EQ(T.Width, Full.Width());
  ASSERT_EQ(T.Height, Full.Height());
  if (Full.Empty()) {
    EXPECT_TRUE(T.Bitmap.Empty());
    return;
  }
  const TThumbnailSize Size = ThumbnailSize(Full.Width(), Full.Height(), MaxWidth, MaxHeight);
  ASSERT_EQ(T.Bitmap.Width(), Size.Width);
  ASSERT_EQ(T.Bitmap.Height(), Size.Height);
  int Wrong = 0;
  for (int Y = 0; Y < Size.Height; ++Y)
    for (int X = 0; X < Size.Width; ++X) {
      const std::uint32_t Want = AreaMean(Full, X, Y, Size.Width, Size.Height);
      const std::uint32_t Got = Colour(T.Bitmap, X, Y);
      if (Got != Want && ++Wrong <= 5)
        ADD_FAILURE() << "thumbnail pixel " << X << "," << Y << " is " << std::hex << Got
                      << ", the mean of the picture's under it is " << Want;
    }
  EXPECT_EQ(Wrong, 0) << "of " << Size.Width * Size.Height << " thumbnail pixels";
}

// Bounds to read a picture at: one pixel, small, a part, its own size, and larger.
std::vector<std::pair<int, int>> BoundsFor(int Width, int Height) {
  return {{1, 1},
          {7, 5},
          {3, 1000},
          {Width / 2, Height / 3},
          {Width, Height},
          {Width - 1, Height},
          {Width + 10, Height + 10}};
}

// The full load and the thumbnail agree: both refuse with one message, or both read and the
// thumbnail is the reduction of the full picture.
void ExpectSameAsFullLoad(const std::vector<std::uint8_t>& File, int Width, int Height) {
  const TOutcome Full = LoadBytes(File);
  for (const auto& [MaxWidth, MaxHeight] : BoundsFor(Width, Height)) {
    SCOPED_TRACE("within " + std::to_string(MaxWidth) + " x " + std::to_string(MaxHeight));
    const TThumbnailOutcome Thumbnail = ThumbnailOf(File, MaxWidth, MaxHeight);
    ASSERT_EQ(Thumbnail.Loaded, Full.Loaded) << Full.Message << Thumbnail.Message;
    EXPECT_EQ(Thumbnail.Message, Full.Message);
    if (Full.Loaded)
      ExpectReduction(Full.Bitmap, Thumbnail.Thumbnail, MaxWidth, MaxHeight);
  }
}

class ThumbnailFixtureTest : public ::testing::TestWithParam<TFixture> {};

TEST_P(ThumbnailFixtureTest, IsTheReductionOfTheFullDecode) {
  const TBmpFields& F = GetParam().Fields;
  const std::vector<std::uint8_t> File = BuildBmp(F);
  ASSERT_TRUE(LoadBytes(File).Loaded);
  ExpectSameAsFullLoad(File, F.Width, std::abs(F.Height));
}

TEST_P(ThumbnailFixtureTest, EveryCutAgreesWithTheFullLoad) {
  const TBmpFields& F = GetParam().Fields;
  const std::vector<std::uint8_t> File = BuildBmp(F);
  for (std::size_t Size = 0; Size <= File.size(); Size += 1 + Size / 8) {
    SCOPED_TRACE("cut to " + std::to_string(Size) + " bytes");
    ExpectSameAsFullLoad(std::vector<std::uint8_t>(File.begin(), File.begin() + Size), F.Width,
                         std::abs(F.Height));
    if (HasFatalFailure())
      return;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ThumbnailFixtureTest, ::testing::ValuesIn(Fixtures()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class ThumbnailSuiteTest : public ::testing::TestWithParam<TSuiteFile> {};

// Suite files that load give their reduction; those refused are refused alike.
TEST_P(ThumbnailSuiteTest, AgreesWithTheFullLoad) {
  const TSuiteFile& F = GetParam();
  BMPTEST_REQUIRE_SUITE(F);
  const std::vector<std::uint8_t> File = ReadFileBytes(F.Path());
  const TOutcome Full = LoadBytes(File);
  const int Width = Full.Loaded ? Full.Bitmap.Width() : 40;
  const int Height = Full.Loaded ? Full.Bitmap.Height() : 40;
  ExpectSameAsFullLoad(File, Width, Height);
}

INSTANTIATE_TEST_SUITE_P(Suite, ThumbnailSuiteTest,
                         ::testing::ValuesIn(SuiteRows({"g", "q", "b", "x"})),
                         [](const auto& Info) { return RowName(Info.param); });

struct TRefusal {
  const char* Name;
  std::vector<std::uint8_t> File;
  std::uint64_t MaxPixelBytes = TBitmap::MaxPixelBytes;
};

void PrintTo(const TRefusal& R, std::ostream* Out) {
  *Out << R.Name;
}

std::vector<std::uint8_t> Mutated(void (*Change)(TBmpFields&)) {
  TBmpFields F = Uncompressed(9, 7, 8, 1);
  Change(F);
  return BuildBmp(F);
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> File, std::size_t Size) {
  File.resize(Size);
  return File;
}

std::vector<TRefusal> Refusals() {
  const std::vector<std::uint8_t> Good = Mutated([](TBmpFields&) {});
  return {
      {"NotBm", Mutated([](TBmpFields& F) { F.Signature = 0x4D43; })},
      {"TwoPlanes", Mutated([](TBmpFields& F) { F.Planes = 2; })},
      {"ZeroWidth", Mutated([](TBmpFields& F) { F.Width = 0; })},
      {"ZeroHeight", Mutated([](TBmpFields& F) { F.Height = 0; })},
      {"HeightIntMin",
       Mutated([](TBmpFields& F) { F.Height = std::numeric_limits<std::int32_t>::min(); })},
      {"UnknownHeaderSize", Mutated([](TBmpFields& F) { F.HeaderSize = 44; })},
      {"Rle24", Mutated([](TBmpFields& F) {
         F.BitCount = 24;
         F.Compression = 4;
       })},
      {"TopDownRle", Mutated([](TBmpFields& F) {
         F.Compression = 1;
         F.Height = -7;
       })},
      {"MasksAllZero", Mutated([](TBmpFields& F) {
         F = BitFields(Uncompressed(4, 4, 16, 1), {0, 0, 0});
       })},
      {"PixelsInsideTheHeaders", Mutated([](TBmpFields& F) { F.OffBits = 40; })},
      {"CutInsideTheFileHeader", Cut(Good, 9)},
      {"CutInsideTheInformationHeader", Cut(Good, 30)},
      {"CutInsideTheColourTable", Cut(Good, 14 + 40 + 100)},
      {"CutInsideTheMasks",
       Cut(BuildBmp(BitFields(Uncompressed(4, 4, 16, 1), {0xF800, 0x07E0, 0x001F})), 14 + 40 + 6)},
      {"OverThePixelCap", Mutated([](TBmpFields& F) {
         F.Width = 30000;
         F.Height = 30000;
         F.Pixels.clear();
       })},
      {"WiderThanTheCap", Mutated([](TBmpFields& F) {
         F.Width = 70000;
         F.Height = 1;
         F.Pixels.clear();
       })},
      {"OverTheCallersCap", Good, 62},
  };
}

class ThumbnailRefusalTest : public ::testing::TestWithParam<TRefusal> {};

TEST_P(ThumbnailRefusalTest, RefusedWithTheFullLoadsMessage) {
  const TRefusal& R = GetParam();
  const TOutcome Full = LoadBytes(R.File, R.MaxPixelBytes);
  ASSERT_FALSE(Full.Loaded) << "the full reader must refuse this file";
  const std::string Word = Gave(Full);
  ASSERT_TRUE(Word == NotValid || Word == ReadError || Word == OutOfMemory) << Full.Message;
  for (const auto& [MaxWidth, MaxHeight] : {std::pair{1, 1}, {160, 160}}) {
    const TThumbnailOutcome Thumbnail = ThumbnailOf(R.File, MaxWidth, MaxHeight, R.MaxPixelBytes);
    EXPECT_FALSE(Thumbnail.Loaded);
    EXPECT_EQ(Thumbnail.Message, Full.Message);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ThumbnailRefusalTest, ::testing::ValuesIn(Refusals()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A file that is never held in memory: its headers, then pixel bytes made from their offset.
class TMadeUpInput : public TBmpInput {
public:
  TMadeUpInput(std::vector<std::uint8_t> Headers, std::uint64_t PixelBytes)
      : FHeaders(std::move(Headers)), FSize(FHeaders.size() + PixelBytes) {}
  static std::uint8_t PixelByte(std::uint64_t Offset) {
    return static_cast<std::uint8_t>(Offset * 131 + Offset / 65521 * 29 + 7);
  }
  std::uint64_t Size() const override { return FSize; }
  std::size_t ReadAt(std::uint64_t Position, void* Buffer, std::size_t Count) override {
    auto* Out = static_cast<std::uint8_t*>(Buffer);
    const std::size_t Here =
        std::size_t(std::min<std::uint64_t>(Count, FSize - std::min(Position, FSize)));
    for (std::size_t I = 0; I < Here; ++I) {
      const std::uint64_t At = Position + I;
      Out[I] = At < FHeaders.size() ? FHeaders[At] : PixelByte(At - FHeaders.size());
    }
    return Here;
  }

private:
  std::vector<std::uint8_t> FHeaders;
  std::uint64_t FSize;
};

// Counts what is read through it.
class TCountingInput : public TBmpInput {
public:
  explicit TCountingInput(TBmpInput& Inner) : FInner(Inner) {}
  std::uint64_t Size() const override { return FInner.Size(); }
  std::size_t ReadAt(std::uint64_t Position, void* Buffer, std::size_t Count) override {
    const std::size_t Got = FInner.ReadAt(Position, Buffer, Count);
    BytesRead += Got;
    Largest = std::max(Largest, Got);
    return Got;
  }
  std::uint64_t BytesRead = 0;
  std::size_t Largest = 0;

private:
  TBmpInput& FInner;
};

// Records where each read starts.
class TOrderInput : public TCountingInput {
public:
  using TCountingInput::TCountingInput;
  std::size_t ReadAt(std::uint64_t Position, void* Buffer, std::size_t Count) override {
    InOrder = InOrder && Position >= Last;
    Last = Position;
    return TCountingInput::ReadAt(Position, Buffer, Count);
  }
  bool InOrder = true;
  std::uint64_t Last = 0;
};

// 4000 x 3000 at 24 bits, never held: every row is read once, in file order, one row at a time.
TEST(ThumbnailReadTest, LargePictureIsReadOnceRowByRowInFileOrder) {
  constexpr int Width = 4000, Height = 3000;
  TBmpFields F;
  F.Width = Width;
  F.Height = Height;
  F.BitCount = 24;
  const std::uint64_t Stride = TBitmap::StrideFor(Width, 24);
  const std::vector<std::uint8_t> Headers = BuildBmp(F);
  TMadeUpInput File(Headers, Stride * Height);
  TOrderInput Input(File);
  const TBmpThumbnail T = ReadBmpThumbnail(Input, 158, 359);
  ASSERT_EQ(T.Width, Width);
  ASSERT_EQ(T.Bitmap.Width(), 158);
  ASSERT_EQ(T.Bitmap.Height(), 118);
  EXPECT_TRUE(Input.InOrder);
  EXPECT_LE(Input.BytesRead, Headers.size() + Stride * Height);
  EXPECT_GE(Input.BytesRead, Stride * Height);
  EXPECT_LE(Input.Largest, std::max<std::size_t>(Stride, Headers.size()));
}

// Grey pictures given top row first, and the thumbnail worked out by hand, top row first.
struct TMeanCase {
  const char* Name;
  int Width, Height, MaxWidth, MaxHeight;
  std::vector<std::uint8_t> Picture;
  std::vector<std::uint8_t> Expected;
};

void PrintTo(const TMeanCase& C, std::ostream* Out) {
  *Out << C.Name;
}

// A bottom-up 24-bit file of grey values given top row first.
TBmpFields Grey24(int Width, int Height, const std::vector<std::uint8_t>& Values) {
  TBmpFields F;
  F.Width = Width;
  F.Height = Height;
  F.BitCount = 24;
  const std::size_t Stride = TBitmap::StrideFor(std::uint64_t(Width), 24);
  F.Pixels.assign(Stride * std::size_t(Height), 0);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X)
      for (int C = 0; C < 3; ++C)
        F.Pixels[std::size_t(Height - 1 - Y) * Stride + std::size_t(X) * 3 + std::size_t(C)] =
            Values[std::size_t(Y * Width + X)];
  return F;
}

class ThumbnailMeanTest : public ::testing::TestWithParam<TMeanCase> {};

TEST_P(ThumbnailMeanTest, IsTheMeanWorkedOutByHand) {
  const TMeanCase& C = GetParam();
  const TThumbnailOutcome Got =
      ThumbnailOf(BuildBmp(Grey24(C.Width, C.Height, C.Picture)), C.MaxWidth, C.MaxHeight);
  ASSERT_TRUE(Got.Loaded) << Got.Message;
  const TBitmap& B = Got.Thumbnail.Bitmap;
  std::vector<std::uint8_t> Values;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X) {
      const std::uint32_t P = Colour(B, X, Y);
      EXPECT_EQ(P, (P & 0xFF) * 0x010101u) << "grey stays grey at " << X << "," << Y;
      Values.push_back(std::uint8_t(P & 0xFF));
    }
  EXPECT_EQ(Values, C.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThumbnailMeanTest,
    ::testing::Values(
        // Each 2 x 2 block becomes its mean; 63.75 rounds to 64.
        TMeanCase{"FourByFourToTwoByTwo", 4, 4, 2, 2,
                  {0, 40, 100, 100, 80, 120, 100, 100, 255, 255, 0, 0, 255, 255, 0, 255},
                  {60, 100, 255, 64}},
        // Three pixels into two: the middle one counts half in each, (2a + b) / 3, (b + 2c) / 3.
        TMeanCase{"ThreeColumnsToTwo", 3, 1, 2, 1, {0, 90, 255}, {30, 200}},
        TMeanCase{"ThreeRowsToTwo", 1, 3, 1, 2, {0, 90, 255}, {30, 200}},
        // Five into two: (2a + 2b + c) / 5 and (c + 2d + 2e) / 5.
        TMeanCase{"FiveColumnsToTwo", 5, 1, 2, 1, {10, 20, 30, 40, 50}, {18, 42}},
        // A mean of one half rounds up.
        TMeanCase{"HalfRoundsUp", 2, 1, 1, 1, {0, 1}, {1}},
        // A picture that fits is left as it is.
        TMeanCase{"FitsUnchanged", 3, 2, 3, 2, {1, 2, 3, 250, 251, 252}, {1, 2, 3, 250, 251, 252}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// One colour, at 997 x 331 into 100 x 100 (an uneven ratio), in every kind of file.
std::vector<TFixture> SolidPictures() {
  const auto Filled = [](TBmpFields F, std::vector<std::uint8_t> Pixel) {
    const std::size_t Stride = TBitmap::StrideFor(std::uint64_t(F.Width), F.BitCount);
    F.Pixels.assign(Stride * std::size_t(std::abs(F.Height)), 0);
    for (std::size_t Row = 0; Row < std::size_t(std::abs(F.Height)); ++Row)
      for (std::size_t X = 0; X + Pixel.size() <= std::size_t(F.Width) * F.BitCount / 8;
           X += Pixel.size())
        std::copy(Pixel.begin(), Pixel.end(), F.Pixels.begin() + std::ptrdiff_t(Row * Stride + X));
    return F;
  };
  TBmpFields Rle = RunLength(997, 331, 8, 1);
  Rle.Pixels.clear();
  TBytes D;
  for (int Y = 0; Y < 331; ++Y) {
    for (int X = 0; X < 997; X += 255)
      D.U8(std::uint8_t(std::min(255, 997 - X))).U8(77);
    D.U8(0).U8(0);
  }
  D.U8(0).U8(1);
  Rle.Pixels = D.Data;
  return {
      {"Rgb24", Filled(Uncompressed(997, 331, 24, 1), {99, 200, 17})},
      {"Paletted8", Filled(Uncompressed(997, 331, 8, 1), {77})},
      {"Rgb16", Filled(Uncompressed(997, -331, 16, 1), {0x5A, 0x3D})},
      {"Rle8", Rle},
  };
}

class ThumbnailSolidTest : public ::testing::TestWithParam<TFixture> {};

TEST_P(ThumbnailSolidTest, OneColourStaysExact) {
  const std::vector<std::uint8_t> File = BuildBmp(GetParam().Fields);
  const TOutcome Full = LoadBytes(File);
  ASSERT_TRUE(Full.Loaded) << Full.Message;
  const std::uint32_t Want = Colour(Full.Bitmap, 500, 200);
  const TThumbnailOutcome Got = ThumbnailOf(File, 100, 100);
  ASSERT_TRUE(Got.Loaded) << Got.Message;
  const TBitmap& B = Got.Thumbnail.Bitmap;
  ASSERT_EQ(B.Width(), 100);
  ASSERT_EQ(B.Height(), 33);
  int Wrong = 0;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X)
      Wrong += Colour(B, X, Y) != Want;
  EXPECT_EQ(Wrong, 0) << "pixels other than " << std::hex << Want;
}

INSTANTIATE_TEST_SUITE_P(Layouts, ThumbnailSolidTest, ::testing::ValuesIn(SolidPictures()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// 4000 x 3000, white with black lines 4 pixels wide every 100 pixels, read into the open dialog's
// pane (158 x 359, so 158 x 118): every line must show as the grey its share of the area gives.
constexpr int LinesWidth = 4000, LinesHeight = 3000, LineEvery = 100, LineWidth = 4;

bool OnLine(int I) {
  return I % LineEvery < LineWidth;
}

struct TLinesCase {
  const char* Name;
  bool Across;           // the lines run across, one row each, rather than down
  TBmpFields (*Make)(); // made when the test runs: each picture is tens of megabytes
};

void PrintTo(const TLinesCase& C, std::ostream* Out) {
  *Out << C.Name;
}

// The lines picture at Bits bits, Black and White being the pixel values as stored.
TBmpFields Lines(unsigned Bits, bool Across, std::uint32_t Black, std::uint32_t White) {
  TBmpFields F;
  F.Width = LinesWidth;
  F.Height = LinesHeight;
  F.BitCount = std::uint16_t(Bits);
  if (Bits <= 8)
    F.Palette = {255, 255, 255, 0, 0, 0, 0, 0};
  const std::size_t Stride = TBitmap::StrideFor(LinesWidth, Bits);
  F.Pixels.assign(Stride * LinesHeight, 0);
  for (int Y = 0; Y < LinesHeight; ++Y) {
    std::uint8_t* Row = F.Pixels.data() + std::size_t(Y) * Stride;
    for (int X = 0; X < LinesWidth; ++X) {
      // Bottom-up rows: row Y of the file is picture row Height - 1 - Y.
      const std::uint32_t V = OnLine(Across ? LinesHeight - 1 - Y : X) ? Black : White;
      if (Bits == 1)
        Row[X / 8] = std::uint8_t(Row[X / 8] | V << (7 - X % 8));
      else
        for (unsigned B = 0; B < Bits / 8; ++B)
          Row[std::size_t(X) * (Bits / 8) + B] = std::uint8_t(V >> (8 * B));
    }
  }
  return F;
}

TBmpFields RunLengthLines() {
  TBmpFields F;
  F.Width = LinesWidth;
  F.Height = LinesHeight;
  F.BitCount = 8;
  F.Compression = 1;
  F.Palette = {255, 255, 255, 0, 0, 0, 0, 0};
  TBytes D;
  for (int Y = 0; Y < LinesHeight; ++Y) {
    for (int X = 0; X < LinesWidth; X += LineEvery)
      D.U8(LineWidth).U8(1).U8(LineEvery - LineWidth).U8(0);
    D.U8(0).U8(0);
  }
  D.U8(0).U8(1);
  F.Pixels = D.Data;
  return F;
}

class ThumbnailLinesTest : public ::testing::TestWithParam<TLinesCase> {};

TEST_P(ThumbnailLinesTest, ThinLinesShowAsTheirShareOfGrey) {
  const TLinesCase& C = GetParam();
  const TThumbnailOutcome Got = ThumbnailOf(BuildBmp(C.Make()), 158, 359);
  ASSERT_TRUE(Got.Loaded) << Got.Message;
  const TBitmap& B = Got.Thumbnail.Bitmap;
  ASSERT_EQ(B.Width(), 158);
  ASSERT_EQ(B.Height(), 118);
  const int Side = C.Across ? LinesHeight : LinesWidth, Target = C.Across ? 118 : 158;
  int Wrong = 0, Grey = 0;
  for (int T = 0; T < Target; ++T) {
    // Black's share of target pixel T, which is Side units long.
    std::int64_t Covered = 0;
    for (int I = int(std::int64_t(T) * Side / Target); I < Side && I <= (T + 1) * Side / Target; ++I)
      Covered += OnLine(I) ? Overlap(I, T, Side, Target) : 0;
    const auto Want = std::uint32_t(std::lround(255.0 * double(Side - Covered) / Side)) * 0x010101u;
    Grey += Want < 0xF0F0F0;
    for (int U = 0; U < (C.Across ? B.Width() : B.Height()); ++U) {
      const std::uint32_t P = C.Across ? Colour(B, U, T) : Colour(B, T, U);
      if (P != Want && ++Wrong <= 5)
        ADD_FAILURE() << "pixel " << T << " across the lines, " << U << " along them, is "
                      << std::hex << P << ", its share of the lines gives " << Want;
    }
  }
  EXPECT_EQ(Wrong, 0);
  EXPECT_GE(Grey, Side / LineEvery) << "every line leaves a grey stripe";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ThumbnailLinesTest,
    ::testing::Values(
        TLinesCase{"Rgb24Down", false, [] { return Lines(24, false, 0, 0xFFFFFF); }},
        TLinesCase{"Rgb24Across", true, [] { return Lines(24, true, 0, 0xFFFFFF); }},
        TLinesCase{"Paletted1Down", false, [] { return Lines(1, false, 1, 0); }},
        TLinesCase{"Paletted1Across", true, [] { return Lines(1, true, 1, 0); }},
        TLinesCase{"Rgb16Down", false, [] { return Lines(16, false, 0, 0x7FFF); }},
        TLinesCase{"Rle8Down", false, RunLengthLines}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Run-length data is read once, front to back, through a small window, however long it is.
TEST(ThumbnailReadTest, RunLengthDataIsReadOnceThroughAWindow) {
  const TBmpFields F = RunLength(1000, 800, 8, 21);
  const std::vector<std::uint8_t> File = BuildBmp(F);
  ASSERT_GT(F.Pixels.size(), std::size_t(3 * 64) << 10) << "several windows long";
  TMemoryInput Memory(File.data(), File.size());
  TCountingInput Counted(Memory);
  const TBmpThumbnail T = ReadBmpThumbnail(Counted, 50, 50);
  ASSERT_EQ(T.Bitmap.Width(), 50);
  EXPECT_LE(Counted.BytesRead, File.size());
  EXPECT_LE(Counted.Largest, std::size_t(64) << 10);
  const TOutcome Full = LoadBytes(File);
  ASSERT_TRUE(Full.Loaded);
  ExpectReduction(Full.Bitmap, T, 50, 50);
}

} // namespace
