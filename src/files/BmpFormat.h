#pragma once

#include "Bitmap.h"
#include "BmpStream.h"

#include <cstdint>
#include <type_traits>
#include <vector>

// Sizes of the BMP headers, by the version that introduced them.
namespace BmpHeader {
inline constexpr std::uint32_t FileBytes = 14;
inline constexpr std::uint32_t Os2V1Bytes = 12;      // BITMAPCOREHEADER
inline constexpr std::uint32_t Os2V2ShortBytes = 16; // OS/2 2.x header cut after the bit count
inline constexpr std::uint32_t InfoBytes = 40;       // BITMAPINFOHEADER
inline constexpr std::uint32_t InfoV2Bytes = 52;     // with red, green and blue masks
inline constexpr std::uint32_t InfoV3Bytes = 56;     // with an alpha mask too
inline constexpr std::uint32_t Os2V2Bytes = 64;      // OS/2 2.x BITMAPINFOHEADER2
inline constexpr std::uint32_t V4Bytes = 108;        // BITMAPV4HEADER
inline constexpr std::uint32_t V5Bytes = 124;        // BITMAPV5HEADER
inline constexpr std::uint32_t LargestBytes = V5Bytes;
} // namespace BmpHeader

// A little-endian field of a header: where it starts in the header, and by its type how wide it is.
template <typename T> struct TBmpField {
  static constexpr std::uint32_t Bytes = sizeof(T);
  std::uint32_t Offset;
};

template <typename T> T GetField(const std::uint8_t* Header, TBmpField<T> Field) {
  std::uint32_t Value = 0;
  for (std::uint32_t I = 0; I < Field.Bytes; ++I)
    Value |= std::uint32_t(Header[Field.Offset + I]) << (8 * I);
  return static_cast<T>(Value);
}

template <typename T>
void PutField(std::uint8_t* Header, TBmpField<T> Field, std::type_identity_t<T> Value) {
  const auto Bits = static_cast<std::uint32_t>(Value);
  for (std::uint32_t I = 0; I < Field.Bytes; ++I)
    Header[Field.Offset + I] = static_cast<std::uint8_t>(Bits >> (8 * I));
}

// The file header (BITMAPFILEHEADER), from the start of the file.
namespace BmpFileField {
inline constexpr TBmpField<std::uint16_t> Signature{0};
inline constexpr TBmpField<std::uint32_t> FileSize{2};
inline constexpr TBmpField<std::uint16_t> Reserved1{6};
inline constexpr TBmpField<std::uint16_t> Reserved2{8};
inline constexpr TBmpField<std::uint32_t> PixelOffset{10};
} // namespace BmpFileField

// The OS/2 1.x information header (BITMAPCOREHEADER), from its start.
namespace BmpCoreField {
inline constexpr TBmpField<std::uint32_t> HeaderSize{0};
inline constexpr TBmpField<std::uint16_t> Width{4};
inline constexpr TBmpField<std::uint16_t> Height{6};
inline constexpr TBmpField<std::uint16_t> Planes{8};
inline constexpr TBmpField<std::uint16_t> BitCount{10};
} // namespace BmpCoreField

// The information header (BITMAPINFOHEADER) that every longer header starts with, from its start.
// The masks lie at the same place inside a longer header as just after a 40-byte one.
namespace BmpInfoField {
inline constexpr TBmpField<std::uint32_t> HeaderSize{0};
inline constexpr TBmpField<std::int32_t> Width{4};
inline constexpr TBmpField<std::int32_t> Height{8}; // negative for top-down rows
inline constexpr TBmpField<std::uint16_t> Planes{12};
inline constexpr TBmpField<std::uint16_t> BitCount{14};
inline constexpr TBmpField<std::uint32_t> Compression{16};
inline constexpr TBmpField<std::uint32_t> ImageSize{20};
inline constexpr TBmpField<std::int32_t> XPelsPerMeter{24};
inline constexpr TBmpField<std::int32_t> YPelsPerMeter{28};
inline constexpr TBmpField<std::uint32_t> ColoursUsed{32};
inline constexpr TBmpField<std::uint32_t> ColoursImportant{36};
inline constexpr TBmpField<std::uint32_t> RedMask{40};
inline constexpr TBmpField<std::uint32_t> GreenMask{44};
inline constexpr TBmpField<std::uint32_t> BlueMask{48};
inline constexpr TBmpField<std::uint32_t> AlphaMask{52};
inline constexpr TBmpField<std::uint32_t> ColourSpace{56}; // V4 and V5 only
} // namespace BmpInfoField

// Values of the compression field.
namespace BmpCompression {
inline constexpr std::uint32_t Rgb = 0;
inline constexpr std::uint32_t Rle8 = 1;
inline constexpr std::uint32_t Rle4 = 2;
inline constexpr std::uint32_t BitFields = 3;
inline constexpr std::uint32_t Jpeg = 4;
inline constexpr std::uint32_t Png = 5;
inline constexpr std::uint32_t AlphaBitFields = 6;
// An OS/2 2.x header gives 3 and 4 other meanings.
inline constexpr std::uint32_t Os2Huffman1D = 3;
inline constexpr std::uint32_t Os2Rle24 = 4;
} // namespace BmpCompression

// The "BM" that every file starts with, read as a little-endian word.
inline constexpr std::uint16_t BmpSignature = 0x4D42;
// The "sRGB" colour space tag of a V4 header.
inline constexpr std::uint32_t BmpColourSpaceSrgb = 0x73524742;
inline constexpr std::uint32_t BmpMaskBytes = 4;
inline constexpr unsigned BmpMaxPaletteEntries = 256;
// A colour table entry is blue, green, red and a reserved byte; OS/2 1.x leaves the last out.
inline constexpr unsigned BmpPaletteEntryBytes = 4;
inline constexpr unsigned BmpCorePaletteEntryBytes = 3;

// How the pixel data lies in the file.
enum class TBmpLayout {
  Indexed,   // 1, 2, 4 or 8 bits of colour table index
  BitFields, // 16 or 32 bits split by masks
  Direct,    // 24 bits, or 16 and 32 bits in the default layout
  Rle4,
  Rle8,
};

// Every header variant, checked and brought to one form.
struct TBmpDescription {
  bool Empty = false; // a file of 0 bytes
  std::uint32_t HeaderSize = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0; // rows, always positive
  bool TopDown = false;
  unsigned BitCount = 0;
  TBmpLayout Layout = TBmpLayout::Direct;
  TBitFields Masks; // all zero for the default layout
  std::uint64_t PaletteOffset = 0;
  unsigned PaletteEntryBytes = BmpPaletteEntryBytes;
  unsigned PaletteEntries = 0; // entries read from the file
  std::uint64_t PixelOffset = 0;
  std::uint64_t FileSize = 0;
  std::int32_t XPelsPerMeter = 0;
  std::int32_t YPelsPerMeter = 0;
  std::uint64_t Stride = 0;
  std::uint64_t PixelBytes = 0; // Stride * Height, as held in memory
};

// Reads and checks the file header, the information header and the masks; allocates nothing.
// Refuses with "Bitmap image is not valid" or, when the file ends inside them, "Stream read error".
TBmpDescription ParseBmpHeaders(TBmpInput& Input);

// Reads the colour table the description points to; paletted pictures get 2^bits entries, those
// the file lacks black. A table cut short is "Stream read error".
std::vector<TRGBQuad> ReadBmpPalette(TBmpInput& Input, const TBmpDescription& D);
