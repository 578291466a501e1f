#include "BmpFormat.h"

#include "Exception.h"

#include <algorithm>
#include <limits>

namespace {

[[noreturn]] void NotValid() {
  throw Exception(BmpMessage::NotValid);
}

void ReadExact(TBmpInput& Input, std::uint64_t Position, void* Buffer, std::size_t Count) {
  if (Input.ReadAt(Position, Buffer, Count) != Count)
    throw Exception(BmpMessage::ReadError);
}

bool KnownHeaderSize(std::uint32_t Size) {
  using namespace BmpHeader;
  switch (Size) {
  case Os2V1Bytes:
  case Os2V2ShortBytes:
  case InfoBytes:
  case InfoV2Bytes:
  case InfoV3Bytes:
  case Os2V2Bytes:
  case V4Bytes:
  case V5Bytes:
    return true;
  default:
    return false;
  }
}

// The compressed (compression, bit count) pairs this reader decodes; uncompressed files may have
// any depth a bitmap holds, and every other pair is refused.
struct TLayoutRule {
  std::uint32_t Compression;
  unsigned BitCount;
  TBmpLayout Layout;
};

constexpr TLayoutRule LayoutRules[] = {
    {BmpCompression::Rle8, 8, TBmpLayout::Rle8},
    {BmpCompression::Rle4, 4, TBmpLayout::Rle4},
    {BmpCompression::BitFields, 16, TBmpLayout::BitFields},
    {BmpCompression::BitFields, 32, TBmpLayout::BitFields},
    {BmpCompression::AlphaBitFields, 16, TBmpLayout::BitFields},
    {BmpCompression::AlphaBitFields, 32, TBmpLayout::BitFields},
};

TBmpLayout LayoutFor(std::uint32_t Compression, unsigned BitCount, bool Os2V2) {
  // OS/2 2.x uses 3 and 4 for Huffman and RLE24, which are not decoded; it has no masks.
  if (Os2V2 && Compression > BmpCompression::Rle4)
    NotValid();
  if (Compression == BmpCompression::Rgb && TBitmap::IsSupportedBitCount(int(BitCount)))
    return BitCount <= 8 ? TBmpLayout::Indexed : TBmpLayout::Direct;
  for (const TLayoutRule& Rule : LayoutRules)
    if (Rule.Compression == Compression && Rule.BitCount == BitCount)
      return Rule.Layout;
  NotValid();
}

// Reads the masks of a BITFIELDS file, from inside a long header or from just after a 40-byte one
// into the room that a longer header would give them in Info.
void ReadMasks(TBmpInput& Input, std::uint8_t* Info, std::uint32_t Compression, TBmpDescription& D,
               std::uint64_t& HeadersEnd) {
  bool HasAlpha = D.HeaderSize >= BmpHeader::InfoV3Bytes;
  if (D.HeaderSize == BmpHeader::InfoBytes) {
    HasAlpha = Compression == BmpCompression::AlphaBitFields;
    const std::uint32_t Bytes = (HasAlpha ? 4 : 3) * BmpMaskBytes;
    ReadExact(Input, HeadersEnd, Info + BmpInfoField::RedMask.Offset, Bytes);
    HeadersEnd += Bytes;
  }
  // Bits above a 16-bit pixel can never be set, so they are dropped from its masks.
  const std::uint32_t Pixel = D.BitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  D.Masks.Red = GetField(Info, BmpInfoField::RedMask) & Pixel;
  D.Masks.Green = GetField(Info, BmpInfoField::GreenMask) & Pixel;
  D.Masks.Blue = GetField(Info, BmpInfoField::BlueMask) & Pixel;
  D.Masks.Alpha = HasAlpha ? GetField(Info, BmpInfoField::AlphaMask) & Pixel : 0;
  // Without a single colour bit there is no picture; the default layout would be a guess.
  if ((D.Masks.Red | D.Masks.Green | D.Masks.Blue) == 0)
    NotValid();
}

std::uint64_t SaturatingProduct(std::uint64_t A, std::uint64_t B) {
  std::uint64_t Product = 0;
  if (__builtin_mul_overflow(A, B, &Product))
    return std::numeric_limits<std::uint64_t>::max();
  return Product;
}

} // namespace

TBmpDescription ParseBmpHeaders(TBmpInput& Input) {
  TBmpDescription D;
  D.FileSize = Input.Size();
  if (D.FileSize == 0) {
    D.Empty = true;
    return D;
  }
  std::uint8_t File[BmpHeader::FileBytes];
  ReadExact(Input, 0, File, sizeof File);
  if (GetField(File, BmpFileField::Signature) != BmpSignature)
    NotValid();
  // The file size and the reserved words are ignored: writers fill them carelessly.
  const std::uint32_t OffBits = GetField(File, BmpFileField::PixelOffset);

  // Fields that a shorter header lacks read as 0.
  std::uint8_t Info[BmpHeader::LargestBytes] = {};
  constexpr std::uint32_t SizeBytes = BmpInfoField::HeaderSize.Bytes;
  ReadExact(Input, BmpHeader::FileBytes, Info, SizeBytes);
  D.HeaderSize = GetField(Info, BmpInfoField::HeaderSize);
  if (!KnownHeaderSize(D.HeaderSize))
    NotValid();
  ReadExact(Input, BmpHeader::FileBytes + SizeBytes, Info + SizeBytes, D.HeaderSize - SizeBytes);

  std::int64_t Width = 0, Height = 0;
  unsigned Planes = 0;
  std::uint32_t Compression = BmpCompression::Rgb;
  std::uint32_t ColoursUsed = 0;
  if (D.HeaderSize == BmpHeader::Os2V1Bytes) {
    Width = GetField(Info, BmpCoreField::Width);
    Height = GetField(Info, BmpCoreField::Height);
    Planes = GetField(Info, BmpCoreField::Planes);
    D.BitCount = GetField(Info, BmpCoreField::BitCount);
    D.PaletteEntryBytes = BmpCorePaletteEntryBytes;
  } else {
    Width = GetField(Info, BmpInfoField::Width);
    Height = GetField(Info, BmpInfoField::Height);
    Planes = GetField(Info, BmpInfoField::Planes);
    D.BitCount = GetField(Info, BmpInfoField::BitCount);
    Compression = GetField(Info, BmpInfoField::Compression);
    D.XPelsPerMeter = GetField(Info, BmpInfoField::XPelsPerMeter);
    D.YPelsPerMeter = GetField(Info, BmpInfoField::YPelsPerMeter);
    ColoursUsed = GetField(Info, BmpInfoField::ColoursUsed);
  }
  if (Planes != 1)
    NotValid();
  const bool Os2V2 =
      D.HeaderSize == BmpHeader::Os2V2ShortBytes || D.HeaderSize == BmpHeader::Os2V2Bytes;
  D.Layout = LayoutFor(Compression, D.BitCount, Os2V2);
  // A picture needs at least one column and one row; only an empty file is an empty picture.
  if (Width <= 0 || Height == 0)
    NotValid();
  // The magnitude of INT32_MIN does not fit the field it came from.
  if (Height == std::numeric_limits<std::int32_t>::min())
    NotValid();
  D.TopDown = Height < 0;
  // Run-length data is always stored bottom-up.
  if (D.TopDown && (D.Layout == TBmpLayout::Rle4 || D.Layout == TBmpLayout::Rle8))
    NotValid();
  D.Width = static_cast<std::int32_t>(Width);
  D.Height = static_cast<std::int32_t>(D.TopDown ? -Height : Height);

  std::uint64_t HeadersEnd = std::uint64_t(BmpHeader::FileBytes) + D.HeaderSize;
  if (D.Layout == TBmpLayout::BitFields)
    ReadMasks(Input, Info, Compression, D, HeadersEnd);

  // Pixels that would start inside the headers would decode the headers as pixels.
  if (OffBits < HeadersEnd)
    NotValid();
  D.PixelOffset = OffBits;
  D.PaletteOffset = HeadersEnd;
  const std::uint64_t Room = (D.PixelOffset - HeadersEnd) / D.PaletteEntryBytes;
  std::uint64_t Declared = 0;
  if (D.BitCount <= 8) {
    const std::uint64_t Full = std::uint64_t(1) << D.BitCount;
    Declared = ColoursUsed == 0 || ColoursUsed > Full ? Full : ColoursUsed;
  } else {
    Declared = std::min<std::uint64_t>(ColoursUsed, BmpMaxPaletteEntries);
  }
  D.PaletteEntries = static_cast<unsigned>(std::min(Declared, Room));

  D.Stride = TBitmap::StrideFor(std::uint64_t(D.Width), D.BitCount);
  D.PixelBytes = SaturatingProduct(D.Stride, std::uint64_t(D.Height));
  return D;
}

std::vector<TRGBQuad> ReadBmpPalette(TBmpInput& Input, const TBmpDescription& D) {
  const std::size_t Bytes = std::size_t(D.PaletteEntries) * D.PaletteEntryBytes;
  std::uint8_t Raw[BmpMaxPaletteEntries * BmpPaletteEntryBytes];
  ReadExact(Input, D.PaletteOffset, Raw, Bytes);
  std::vector<TRGBQuad> Palette(D.PaletteEntries);
  for (std::size_t I = 0; I < Palette.size(); ++I) {
    const std::uint8_t* E = Raw + I * D.PaletteEntryBytes;
    Palette[I] = {E[0], E[1], E[2], D.PaletteEntryBytes == BmpPaletteEntryBytes ? E[3] : std::uint8_t(0)};
  }
  // Every index a pixel can hold has an entry; those the file lacks are black.
  if (D.BitCount <= 8)
    Palette.resize(std::size_t(1) << D.BitCount);
  return Palette;
}
