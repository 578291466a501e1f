/*
 * Converts a run of pixels from one bitmap row into 32-bit values with alpha on top and blue
 * lowest. Depths up to 8 bits unpack indices and look them up in the palette; deeper ones go
 * through a block loop that splits each pixel by channel masks. The masks become shift and width
 * once per call, and each channel is then scaled to a byte.
 */
#include "PixelConvert.h"

#include <algorithm>

namespace {

std::uint32_t Pack(std::uint8_t A, std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  return std::uint32_t(A) << 24 | std::uint32_t(R) << 16 | std::uint32_t(G) << 8 | B;
}

std::uint32_t FromPalette(const TBitmap& Bitmap, unsigned Index) {
  if (Index >= Bitmap.Palette.size())
    return Pack(0xFF, 0, 0, 0);
  const TRGBQuad& Q = Bitmap.Palette[Index];
  return Pack(0xFF, Q.Red, Q.Green, Q.Blue);
}

} // namespace

TChannelField FieldOf(std::uint32_t Mask) {
  TChannelField F;
  // An empty mask must leave here, since the first loop below would never find a set bit. 0x03E0
  // gives shift 5, width 5.
  if (Mask == 0)
    return F;
  while (!(Mask & 1u)) {
    Mask >>= 1;
    ++F.Shift;
  }
  while (Mask) {
    Mask >>= 1;
    ++F.Width;
  }
  return F;
}

std::uint8_t TChannelField::Extract(std::uint32_t Pixel, std::uint8_t Missing) const {
  if (Width == 0)
    return Missing;
  // 64-bit arithmetic keeps the shift defined for a mask of all 32 bits.
  const std::uint64_t Max = (std::uint64_t(1) << Width) - 1;
  const std::uint64_t V = (std::uint64_t(Pixel) >> Shift) & Max;
  if (Width >= 8)
    return static_cast<std::uint8_t>(V >> (Width - 8));
  // Rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132, and the full value gives 255.
  return static_cast<std::uint8_t>((V * 255 + Max / 2) / Max);
}

TBitFields DefaultBitFields(int BitCount) {
  if (BitCount == 16)
    return {0x7C00, 0x03E0, 0x001F, 0};
  return {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
}

TBitFields EffectiveBitFields(const TBitmap& Bitmap) {
  const TBitFields& Own = Bitmap.BitFields;
  // Alpha is not tested, so an alpha mask alone still yields the defaults.
  if (Own.Red | Own.Green | Own.Blue)
    return Own;
  return DefaultBitFields(Bitmap.BitCount());
}

namespace {

// Pixels of 16, 24 or 32 bits, read where they lie or through the bitmap's transform.
void ConvertDirect(const TBitmap& Bitmap, int Row, int X0, int Count, std::uint32_t* Out) {
  const int Bits = Bitmap.BitCount();
  const TBitFields Masks = EffectiveBitFields(Bitmap);
  const TChannelField R = FieldOf(Masks.Red), G = FieldOf(Masks.Green), B = FieldOf(Masks.Blue),
                      A = FieldOf(Masks.Alpha);
  // Transformed pixels are made a block at a time on the stack.
  constexpr int Block = 256;
  std::uint8_t Buffer[Block * 4];
  for (int Done = 0; Done < Count; Done += Block) {
    const int N = std::min(Block, Count - Done);
    // P starts at column X0 + Done, so the loop below indexes from 0.
    const std::uint8_t* P = Bitmap.Pixels(Row, X0 + Done, N, Buffer);
    std::uint32_t* To = Out + Done;
    for (int I = 0; I < N; ++I) {
      const std::size_t X = std::size_t(I);
      if (Bits == 24) {
        To[I] = Pack(0xFF, P[X * 3 + 2], P[X * 3 + 1], P[X * 3]);
        continue;
      }
      const std::uint32_t Pixel =
          Bits == 16 ? std::uint32_t(P[X * 2] | P[X * 2 + 1] << 8)
                     : std::uint32_t(P[X * 4]) | std::uint32_t(P[X * 4 + 1]) << 8 |
                           std::uint32_t(P[X * 4 + 2]) << 16 | std::uint32_t(P[X * 4 + 3]) << 24;
      // Without an alpha mask the pixel comes out opaque; a missing colour reads as 0.
      To[I] = Pack(A.Extract(Pixel, 0xFF), R.Extract(Pixel), G.Extract(Pixel), B.Extract(Pixel));
    }
  }
}

} // namespace

void ConvertRowToBgra(const TBitmap& Bitmap, int Row, int X0, int Count, std::uint32_t* Out) {
  const int Bits = Bitmap.BitCount();
  switch (Bits) {
  case 1:
  case 2:
  case 4:
  case 8: {
    const std::uint8_t* Line = Bitmap.ScanLine(Row);
    const unsigned PerByte = 8 / unsigned(Bits);
    const unsigned Mask = (1u << Bits) - 1;
    for (int I = 0; I < Count; ++I) {
      const unsigned X = unsigned(X0 + I);
      // The leftmost pixel sits in the highest bits: at 1 bit, column 10 is byte 1, shift 5.
      const unsigned Shift = (PerByte - 1 - X % PerByte) * unsigned(Bits);
      Out[I] = FromPalette(Bitmap, (Line[X / PerByte] >> Shift) & Mask);
    }
    break;
  }
  case 16:
  case 24:
  case 32:
    ConvertDirect(Bitmap, Row, X0, Count, Out);
    break;
  // Out is left untouched at other depths.
  default:
    break;
  }
}
