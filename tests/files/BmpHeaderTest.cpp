// The header checks: every refused mutation of a small file sits beside a valid twin that a
// too strict check would also refuse, and each message is pinned.

#include "BmpTestSupport.h"
#ifdef _WIN32
#include "UnderWine.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

using namespace BmpTest;

// An 8-bit 3 x 2 picture with a colour table of 4 entries.
TBmpFields Base() {
  TBmpFields F;
  F.ColoursUsed = 4;
  F.Palette = PaletteOf(4);
  // Three 8-bit pixels take 3 bytes and a row is padded to a multiple of 4, so the last byte of
  // each group of four is padding. The bottom row is 0 1 2 and the top row 3 2 1.
  F.Pixels = {0, 1, 2, 0, 3, 2, 1, 0};
  return F;
}

// A 24-bit 3 x 2 picture without a colour table.
TBmpFields Rgb24() {
  TBmpFields F;
  F.BitCount = 24;
  // A row is 3 pixels of 3 bytes, 9 in all, padded to 12. The bottom row comes first and is filled
  // with 0x11, the top one with 0x22, so one byte tells a check which row it is looking at.
  F.Pixels = TBytes()
                 .Raw(std::vector<std::uint8_t>(12, 0x11))
                 .Raw(std::vector<std::uint8_t>(12, 0x22))
                 .Data;
  return F;
}

// A 16-bit 3 x 2 picture of 5-6-5 pixels.
TBmpFields Rgb565() {
  TBmpFields F;
  F.BitCount = 16;
  F.Compression = 3;
  F.Masks = {0xF800, 0x07E0, 0x001F};
  // Little-endian words, 3 pixels and 2 bytes of padding to a row: 0xFFFF, 0xF800 and 0x001F,
  // which are white, red and blue, then 0x07E0, green, and two black pixels.
  F.Pixels = {0xFF, 0xFF, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0xE0, 0x07, 0, 0, 0, 0, 0, 0};
  return F;
}

// A case is built in two stages. Fields changes values before BuildBmp lays out the file; Patch
// changes the finished bytes, so a single field can disagree with the rest of the file. Cases
// about truncation or a lying header need the second.
struct THeaderCase {
  const char* Name;
  std::function<TBmpFields()> Fields;
  std::function<void(std::vector<std::uint8_t>&)> Patch; // applied to the built bytes, if set
  const char* Expected;                                  // Loads, or the message
  std::function<void(const TBitmap&)> Check;             // on the loaded bitmap, if set
};

// GoogleTest finds this overload through the argument's type and shows the name in its messages.
void PrintTo(const THeaderCase& C, std::ostream* Out) {
  *Out << C.Name;
}

// Start is called when the case runs, not when the table is made, so a case changes its own fresh
// fields and cannot affect another. Change is called from a lambda that is not mutable, so it must
// be callable as const.
template <typename F> std::function<TBmpFields()> With(TBmpFields (*Start)(), F Change) {
  return [Start, Change] {
    TBmpFields Fields = Start();
    Change(Fields);
    return Fields;
  };
}

// Size counts from the start of the file: 14 bytes of file header, then 40 of information header,
// so 54 is where the pixels of Rgb24 start. It must not exceed the built size, since resize would
// then append zeros rather than cut.
std::function<void(std::vector<std::uint8_t>&)> CutTo(std::size_t Size) {
  return [Size](std::vector<std::uint8_t>& Data) { Data.resize(Size); };
}

// Names become test names, so they must be unique and hold only letters, digits and underscores. A
// refused case usually differs in one value from one that loads; keep both when changing either.
std::vector<THeaderCase> Cases() {
  const auto Same = [](TBmpFields&) {};
  return {
      {"Base", Base, nullptr, Loads,
       [](const TBitmap& B) {
         EXPECT_EQ(B.Width(), 3);
         EXPECT_EQ(B.Height(), 2);
         EXPECT_EQ(B.BitCount(), 8);
         EXPECT_FALSE(B.TopDown());
         // The two resolutions differ, so swapping the fields would be noticed.
         EXPECT_EQ(B.XPelsPerMeter, 2835);
         EXPECT_EQ(B.YPelsPerMeter, 1417);
         EXPECT_EQ(B.ScanLine(1)[1], 1); // the first row in the file is the bottom one
         EXPECT_EQ(B.ScanLine(0)[0], 3);
       }},
      // The file header.
      {"EmptyFileIsEmptyPicture", Base, CutTo(0), Loads,
       [](const TBitmap& B) { EXPECT_TRUE(B.Empty()); }},
      {"ShorterThanFileHeader", Base, CutTo(13), ReadError, nullptr},
      {"ShortTextFileIsReadError", Base,
       [](auto& D) {
         // Five bytes cannot hold the 14-byte file header, and that is reported ahead of the wrong
         // signature. With 14 bytes of text, two cases below, the signature is reached and the
         // message changes.
         D = {'h', 'e', 'l', 'l', 'o'};
       },
       ReadError, nullptr},
      {"SignatureBA", With(Base, [](TBmpFields& F) { F.Signature = 0x4142; }), nullptr, NotValid,
       nullptr},
      {"FourteenBytesOfTextAreNotValid", Base, [](auto& D) { D.assign(14, 'x'); }, NotValid,
       nullptr},
      {"FileSizeFieldIsIgnored", Base, [](auto& D) { PatchU32(D, 2, 0x7FFFFFFF); }, Loads, nullptr},
      {"ReservedWordsAreIgnored", Base, [](auto& D) { PatchU32(D, 6, 0x12345678); }, Loads,
       nullptr},
      // Header sizes.
      {"HeaderSize11", With(Base, Same), [](auto& D) { PatchU32(D, 14, 11); }, NotValid, nullptr},
      {"HeaderSize12Os2",
       With(Base,
            [](TBmpFields& F) {
              F.HeaderSize = 12;
              // After a 12-byte header a colour takes three bytes with no reserved one. The file
              // holds a single entry, 9 8 7, which must load with Reserved 0 and be followed by
              // black. This header has no resolution fields either, so XPelsPerMeter is 0.
              F.Palette = TBytes().U8(9).U8(8).U8(7).Data;
            }),
       nullptr, Loads,
       [](const TBitmap& B) {
         ASSERT_EQ(B.Palette.size(), 256u);
         EXPECT_EQ(B.Palette[0], (TRGBQuad{9, 8, 7, 0}));
         EXPECT_EQ(B.Palette[1], TRGBQuad{});
         EXPECT_EQ(B.XPelsPerMeter, 0);
       }},
      {"HeaderSize16Os2", With(Base, [](TBmpFields& F) { F.HeaderSize = 16; }), nullptr, Loads,
       [](const TBitmap& B) {
         // This pins four-byte entries after a 16-byte header: entry 3 starts at byte 12 of the
         // table. Stepping by three bytes as for the 12-byte header would start it at byte 9,
         // inside entry 2.
         EXPECT_EQ(B.Palette[3], (TRGBQuad{10, 17, 24, 0}));
       }},
      {"HeaderSize64Os2", With(Base, [](TBmpFields& F) { F.HeaderSize = 64; }), nullptr, Loads,
       nullptr},
      {"HeaderSize66", With(Base, [](TBmpFields& F) { F.HeaderSize = 66; }), nullptr, NotValid,
       nullptr},
      {"HeaderSize108", With(Base, [](TBmpFields& F) { F.HeaderSize = 108; }), nullptr, Loads,
       nullptr},
      {"HeaderSize124WithHugeProfileOffset", With(Base, [](TBmpFields& F) { F.HeaderSize = 124; }),
       [](auto& D) { PatchU32(D, 14 + 112, 0xFFFFFFF0); }, Loads, nullptr},
      {"HeaderSizePastTheFile", Base, [](auto& D) { PatchU32(D, 14, 124); }, ReadError, nullptr},
      {"EndsInsideInformationHeader", Base, CutTo(30), ReadError, nullptr},
      {"EndsInsideHeaderSize", Base, CutTo(16), ReadError, nullptr},
      // Planes and depths.
      {"PlanesZero", With(Base, [](TBmpFields& F) { F.Planes = 0; }), nullptr, NotValid, nullptr},
      {"PlanesTwo", With(Base, [](TBmpFields& F) { F.Planes = 2; }), nullptr, NotValid, nullptr},
      {"BitCount0", With(Base, [](TBmpFields& F) { F.BitCount = 0; }), nullptr, NotValid, nullptr},
      {"BitCount2", With(Base, [](TBmpFields& F) { F.BitCount = 2; }), nullptr, Loads,
       [](const TBitmap& B) { EXPECT_EQ(B.Palette.size(), 4u); }},
      {"BitCount3", With(Base, [](TBmpFields& F) { F.BitCount = 3; }), nullptr, NotValid, nullptr},
      {"BitCount32", With(Rgb24, [](TBmpFields& F) { F.BitCount = 32; }), nullptr, Loads, nullptr},
      {"BitCount64", With(Rgb24, [](TBmpFields& F) { F.BitCount = 64; }), nullptr, NotValid,
       nullptr},
      // Compression and depth must agree.
      {"Rle8At8Bits", With(Base, [](TBmpFields& F) { F.Compression = 1; }), nullptr, Loads,
       nullptr},
      {"Rle8At4Bits",
       With(Base,
            [](TBmpFields& F) {
              F.Compression = 1;
              F.BitCount = 4;
            }),
       nullptr, NotValid, nullptr},
      {"Rle4At4Bits",
       With(Base,
            [](TBmpFields& F) {
              // Base's pixel bytes now count as run data. They begin with 0 1, the end-of-bitmap
              // code, so the data is well formed without a buffer of its own.
              F.Compression = 2;
              F.BitCount = 4;
            }),
       nullptr, Loads, nullptr},
      {"BitFieldsAt16Bits", Rgb565, nullptr, Loads,
       [](const TBitmap& B) {
         EXPECT_EQ(B.BitFields, (TBitFields{0xF800, 0x07E0, 0x001F, 0}));
       }},
      {"BitFieldsAt24Bits", With(Rgb24, [](TBmpFields& F) { F.Compression = 3; }), nullptr,
       NotValid, nullptr},
      {"JpegInside", With(Rgb24, [](TBmpFields& F) { F.Compression = 4; }), nullptr, NotValid,
       nullptr},
      {"PngInside", With(Rgb24, [](TBmpFields& F) { F.Compression = 5; }), nullptr, NotValid,
       nullptr},
      {"CompressionUnknown", With(Rgb24, [](TBmpFields& F) { F.Compression = 7; }), nullptr,
       NotValid, nullptr},
      {"Os2HeaderCompression3IsHuffman", With(Rgb565, [](TBmpFields& F) { F.HeaderSize = 64; }),
       nullptr, NotValid, nullptr},
      {"Os2HeaderCompression4IsRle24",
       With(Rgb24,
            [](TBmpFields& F) {
              // The header size decides what a compression number means. Value 3 at 16 bits loads
              // with the default header but is refused with this one, and 4 is refused under both.
              F.HeaderSize = 64;
              F.Compression = 4;
            }),
       nullptr, NotValid, nullptr},
      // Dimensions.
      {"WidthZero", With(Base, [](TBmpFields& F) { F.Width = 0; }), nullptr, NotValid, nullptr},
      {"WidthNegative", With(Base, [](TBmpFields& F) { F.Width = -3; }), nullptr, NotValid,
       nullptr},
      {"WidthOne", With(Base, [](TBmpFields& F) { F.Width = 1; }), nullptr, Loads, nullptr},
      {"HeightZero", With(Base, [](TBmpFields& F) { F.Height = 0; }), nullptr, NotValid, nullptr},
      {"HeightNegativeIsTopDown", With(Base, [](TBmpFields& F) { F.Height = -2; }), nullptr, Loads,
       [](const TBitmap& B) {
         EXPECT_TRUE(B.TopDown());
         // The sign goes to TopDown and Height gives the magnitude. The smallest 32-bit integer
         // has no positive counterpart, so the next case expects it to be not valid, while the
         // value one above it gets as far as the size check.
         EXPECT_EQ(B.Height(), 2);
         EXPECT_EQ(B.ScanLine(0)[1], 1); // the first row in the file is now the top one
       }},
      {"HeightIntMin",
       With(Base, [](TBmpFields& F) { F.Height = std::numeric_limits<std::int32_t>::min(); }),
       nullptr, NotValid, nullptr},
      {"HeightMinusIntMax",
       With(Base, [](TBmpFields& F) { F.Height = -std::numeric_limits<std::int32_t>::max(); }),
       nullptr, OutOfMemory, nullptr},
      {"RleTopDown",
       With(Base,
            [](TBmpFields& F) {
              // A run-length picture and a negative height each load on their own; it is the pair
              // that is refused.
              F.Compression = 1;
              F.Height = -2;
            }),
       nullptr, NotValid, nullptr},
      {"HugeClaimInSixtyBytes",
       With(Rgb24,
            [](TBmpFields& F) {
              // 60000 rows of 180000 bytes come to 10.8 billion bytes. The message is about memory
              // although the pixel data is short too, which pins the size check ahead of reading
              // pixels.
              F.Width = F.Height = 60000;
              F.Pixels.resize(6);
            }),
       nullptr, OutOfMemory, nullptr},
      {"Width65535IsInsideTheCap",
       With(Rgb24,
            [](TBmpFields& F) {
              // 65535 pixels of 3 bytes are 196605 bytes, padded to a stride of 196608. The pixel
              // data is far shorter than that, which is no error.
              F.Width = 65535;
              F.Height = 1;
            }),
       nullptr, Loads, [](const TBitmap& B) { EXPECT_EQ(B.Stride(), 196608u); }},
      {"Width65536IsPastTheCap",
       With(Rgb24,
            [](TBmpFields& F) {
              // A row of 65536 pixels is exactly 196608 bytes, the same stride as in the case
              // above. So it is the width that is refused here, not the number of bytes.
              F.Width = 65536;
              F.Height = 1;
            }),
       nullptr, OutOfMemory, nullptr},
      {"WidthTimesBitsOverflows32Bits",
       With(Rgb24,
            [](TBmpFields& F) {
              // 2^30 pixels of 32 bits make 2^35 bits, whose low 32 bits are all zero. Computed in
              // 32 bits the row would seem to need no memory and would slip under a byte cap.
              F.BitCount = 32;
              F.Width = 0x40000000;
              F.Height = 4;
            }),
       nullptr, OutOfMemory, nullptr},
      // Where the pixels start.
      {"OffsetInsideHeaders", Rgb24, [](auto& D) { PatchU32(D, 10, 53); }, NotValid, nullptr},
      {"OffsetAtHeadersEnd", Rgb24, [](auto& D) { PatchU32(D, 10, 54); }, Loads, nullptr},
      {"OffsetInsideMasks", Rgb565, [](auto& D) { PatchU32(D, 10, 14 + 40 + 8); }, NotValid,
       nullptr},
      {"OffsetLeavesGapBeforePixels", With(Rgb24, [](TBmpFields& F) { F.OffBits = 60; }), nullptr,
       Loads, [](const TBitmap& B) { EXPECT_EQ(B.ScanLine(1)[0], 0x11); }},
      {"OffsetPastTheEndGivesZeroPixels", Rgb24, [](auto& D) { PatchU32(D, 10, 0xFFFFFFFF); },
       Loads,
       [](const TBitmap& B) {
         // An offset past the end loads because no colour table has to be read on the way there.
         // The count covers the whole buffer, padding included.
         EXPECT_EQ(std::count(B.Bits(), B.Bits() + B.BitsSize(), 0), long(B.BitsSize()));
       }},
      // The colour table.
      {"ColoursUsedZeroMeansAll", With(Base, [](TBmpFields& F) { F.ColoursUsed = 0; }), nullptr,
       Loads,
       [](const TBitmap& B) {
         // Zero stands for every colour the depth allows, 256 at 8 bits. The file holds four, so
         // entry 3 is the last one read and entry 4 must be black, not made from pixel bytes.
         ASSERT_EQ(B.Palette.size(), 256u);
         EXPECT_EQ(B.Palette[3], (TRGBQuad{10, 17, 24, 0}));
         EXPECT_EQ(B.Palette[4], TRGBQuad{});
       }},
      {"ColoursUsedZeroAt1Bit",
       With(Base,
            [](TBmpFields& F) {
              F.ColoursUsed = 0;
              F.BitCount = 1;
              F.Palette = PaletteOf(2);
            }),
       nullptr, Loads,
       [](const TBitmap& B) {
         // At 1 bit, zero colours used means 2.
         ASSERT_EQ(B.Palette.size(), 2u);
         EXPECT_EQ(B.Palette[1], (TRGBQuad{4, 7, 10, 0}));
       }},
      {"ColoursUsedHugeIsCappedByTheRoom",
       With(Base, [](TBmpFields& F) { F.ColoursUsed = 0x12341234; }), nullptr, Loads,
       [](const TBitmap& B) {
         ASSERT_EQ(B.Palette.size(), 256u);
         EXPECT_EQ(B.Palette[3], (TRGBQuad{10, 17, 24, 0}));
         EXPECT_EQ(B.Palette[4], TRGBQuad{});
       }},
      {"PaletteShorterThanDeclaredIsFilledBlack",
       With(Base,
            [](TBmpFields& F) {
              // Sixteen colours are declared but two are stored before the pixels. A table cut
              // short by the pixel offset is filled with black; one cut short by the end of the
              // file is a read error, as EndsInsidePalette shows.
              F.ColoursUsed = 16;
              F.Palette = PaletteOf(2);
            }),
       nullptr, Loads,
       [](const TBitmap& B) {
         // The size follows the depth, not the 16 declared.
         ASSERT_EQ(B.Palette.size(), 256u);
         EXPECT_EQ(B.Palette[1], (TRGBQuad{4, 7, 10, 0}));
         EXPECT_EQ(B.Palette[2], TRGBQuad{});
       }},
      {"PaletteReservedByteIsKept", Base, [](auto& D) { D[14 + 40 + 3] = 0x80; }, Loads,
       [](const TBitmap& B) { EXPECT_EQ(B.Palette[0].Reserved, 0x80); }},
      {"EndsInsidePalette", Base, CutTo(14 + 40 + 10), ReadError, nullptr},
      {"UnneededPaletteAt24BitsIsKept",
       With(Rgb24,
            [](TBmpFields& F) {
              F.ColoursUsed = 2;
              F.Palette = PaletteOf(2);
            }),
       nullptr, Loads,
       [](const TBitmap& B) {
         // Above 8 bits the size is the declared count. The pixel check shows that the 8 bytes of
         // table did not shift the rows.
         ASSERT_EQ(B.Palette.size(), 2u);
         EXPECT_EQ(B.ScanLine(1)[0], 0x11);
       }},
      // Masks.
      {"EndsInsideMasks", Rgb565, CutTo(14 + 40 + 6), ReadError, nullptr},
      {"MasksAllZero",
       With(Rgb565,
            [](TBmpFields& F) {
              F.Masks = {0, 0, 0};
            }),
       nullptr, NotValid, nullptr},
      {"OneMaskZeroIsAnEmptyChannel",
       With(Rgb565,
            [](TBmpFields& F) {
              // The two masks cover all 16 bits and leave the third channel none. One zero mask is
              // accepted; three, as in the case above, are not.
              F.Masks = {0xFF00, 0x00FF, 0};
            }),
       nullptr, Loads,
       [](const TBitmap& B) {
         EXPECT_EQ(B.BitFields, (TBitFields{0xFF00, 0x00FF, 0, 0}));
       }},
      {"MasksOnlyAbove16BitsAreNoMasks",
       With(Rgb565,
            [](TBmpFields& F) {
              // None of these has a bit among the low 16, so once cut to the pixel's width they
              // equal three zero masks and are refused the same way.
              F.Masks = {0xF0000, 0xF00000, 0xF000000};
            }),
       nullptr, NotValid, nullptr},
      {"MaskBitsAbove16BitsAreDropped",
       With(Rgb565,
            [](TBmpFields& F) {
              // Cut to 16 bits, 0x1F800 becomes 0xF800 and 0xF001F becomes 0x001F, which gives the
              // ordinary 5-6-5 masks.
              F.Masks = {0x1F800, 0x07E0, 0xF001F};
            }),
       nullptr, Loads,
       [](const TBitmap& B) {
         EXPECT_EQ(B.BitFields, (TBitFields{0xF800, 0x07E0, 0x001F, 0}));
       }},
      {"AlphaBitFieldsReadsFourMasks",
       With(Rgb565,
            [](TBmpFields& F) {
              F.Compression = 6;
              F.Masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
            }),
       nullptr, Loads,
       [](const TBitmap& B) {
         EXPECT_EQ(B.BitFields, (TBitFields{0x0F00, 0x00F0, 0x000F, 0xF000}));
       }},
      {"Header52HoldsThreeMasks",
       With(Rgb565,
            [](TBmpFields& F) {
              // 52 is 40 plus three masks of 4 bytes, so the masks lie inside the header.
              F.HeaderSize = 52;
              F.Masks = {0x0F00, 0x00F0, 0x000F};
            }),
       nullptr, Loads,
       [](const TBitmap& B) {
         EXPECT_EQ(B.BitFields, (TBitFields{0x0F00, 0x00F0, 0x000F, 0}));
       }},
      {"Header56HoldsAlphaMask",
       With(Rgb565,
            [](TBmpFields& F) {
              // Four more bytes hold the alpha mask. It is read although the compression is still
              // 3; with the default header a fourth mask takes compression 6.
              F.HeaderSize = 56;
              F.Masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
            }),
       nullptr, Loads,
       [](const TBitmap& B) {
         EXPECT_EQ(B.BitFields, (TBitFields{0x0F00, 0x00F0, 0x000F, 0xF000}));
       }},
      {"MasksOfARgbFileAreIgnored",
       With(Rgb24,
            [](TBmpFields& F) {
              F.BitCount = 32;
              F.HeaderSize = 124;
              F.Masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
            }),
       nullptr, Loads, [](const TBitmap& B) { EXPECT_EQ(B.BitFields, TBitFields{}); }},
      // Pixel data cut short keeps what was read; the rest starts at zero.
      {"EndsAtPixelOffset", Rgb24, CutTo(54), Loads,
       [](const TBitmap& B) { EXPECT_EQ(B.ScanLine(1)[0], 0); }},
      {"EndsInsidePixels", Rgb24, CutTo(54 + 13), Loads,
       [](const TBitmap& B) {
         // Of the 13 bytes kept, 12 are the whole bottom row and one belongs to the top row, so
         // the 0x22 is followed by zero.
         EXPECT_EQ(B.ScanLine(1)[11], 0x11);
         EXPECT_EQ(B.ScanLine(0)[0], 0x22);
         EXPECT_EQ(B.ScanLine(0)[1], 0);
       }},
      {"ImageSizeFieldIsIgnored", Rgb24, [](auto& D) { PatchU32(D, 14 + 20, 0x7F000000); }, Loads,
       nullptr},
  };
}

class HeaderTest : public ::testing::TestWithParam<THeaderCase> {};

TEST_P(HeaderTest, LoadsOrIsRefusedWithItsMessage) {
  const THeaderCase& C = GetParam();
  std::vector<std::uint8_t> Data = BuildBmp(C.Fields());
  if (C.Patch)
    C.Patch(Data);
  const TOutcome Out = LoadBytes(Data);
  // ASSERT rather than EXPECT, so that a wrong outcome ends the test before Check looks into a
  // bitmap that may not have the expected size.
  ASSERT_EQ(Gave(Out), C.Expected);
  if (C.Check && Out.Loaded)
    C.Check(Out.Bitmap);
}

// The prefix puts these cases in a suite called Mutations/HeaderTest. That keeps them apart from
// the plain TESTs below, which use the name HeaderTest with a different fixture, and GoogleTest
// does not allow two fixtures in one suite.
INSTANTIATE_TEST_SUITE_P(Mutations, HeaderTest, ::testing::ValuesIn(Cases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The system's own words for memory that cannot be had: errno's, or FormatMessageW's (Wine has
// words of its own).
TEST(HeaderTest, OutOfMemoryMessageIsTheSystemsOwn) {
#ifdef _WIN32
  EXPECT_EQ(OutOfMemoryMessage(),
            TestSupport::UnderWine()
                ? "System Error.  Code: 8.\nNot enough memory."
                : "System Error.  Code: 8.\nNot enough memory resources are available to process "
                  "this command.");
#else
  // 12 is ENOMEM on Linux, and the words are those of glibc.
  EXPECT_EQ(OutOfMemoryMessage(), "System Error.  Code: 12.\nCannot allocate memory");
#endif
}

// A failed load leaves the bitmap it was asked to fill as it was.
TEST(HeaderTest, FailedLoadLeavesBitmapUnchanged) {
  TBitmap B;
  const std::vector<std::uint8_t> Good = BuildBmp(Base());
  LoadBmpFromMemory(Good.data(), Good.size(), B);
  // A copy, since the bitmap's own buffer is what the failed loads might change.
  const std::vector<std::uint8_t> Before(B.Bits(), B.Bits() + B.BitsSize());
  std::vector<std::uint8_t> Bad = Good;
  // Offset 26 is the planes field, so this load fails in the header. The second one, cut to 60
  // bytes, fails later, 6 bytes into the colour table. Short pixel data would not do here, because
  // it loads.
  PatchU16(Bad, 14 + 12, 2);
  EXPECT_THROW(LoadBmpFromMemory(Bad.data(), Bad.size(), B), Exception);
  Bad = Good;
  Bad.resize(60);
  EXPECT_THROW(LoadBmpFromMemory(Bad.data(), Bad.size(), B), Exception);
  EXPECT_EQ(B.Width(), 3);
  EXPECT_EQ(std::vector<std::uint8_t>(B.Bits(), B.Bits() + B.BitsSize()), Before);
  EXPECT_EQ(B.Palette.size(), 256u);
}

// A cap lower than the bitmap's own refuses larger pictures the same way.
TEST(HeaderTest, LowerCapRefusesLargerPictures) {
  const std::vector<std::uint8_t> Data = BuildBmp(Rgb24());
  // Two rows of 12 bytes are exactly 24, and a picture equal to the cap is allowed. Padding
  // counts: the 18 bytes of bare pixels would fit under 23, yet that cap must refuse.
  EXPECT_TRUE(LoadBytes(Data, 24).Loaded);
  const TOutcome Out = LoadBytes(Data, 23);
  EXPECT_FALSE(Out.Loaded);
  EXPECT_EQ(Out.Message, OutOfMemoryMessage());
}

} // namespace
