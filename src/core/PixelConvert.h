#pragma once

#include "Bitmap.h"

#include <cstdint>

// Where one channel lies in a pixel: its lowest bit and how many bits it spans.
struct TChannelField {
  unsigned Shift = 0;
  unsigned Width = 0;
  // The channel of Pixel scaled to 0..255; a field of width 0 reads as Missing.
  std::uint8_t Extract(std::uint32_t Pixel, std::uint8_t Missing = 0) const;
};

// Finds shift and width of Mask by walking its bits; gaps inside the mask count as part of it.
TChannelField FieldOf(std::uint32_t Mask);

// The layout a 16- or 32-bit pixel has when no masks are given: 5-5-5, or 8-8-8 without alpha.
TBitFields DefaultBitFields(int BitCount);

// The masks a 16- or 32-bit bitmap's pixels follow: its own, or the format's default ones.
TBitFields EffectiveBitFields(const TBitmap& Bitmap);

// Count pixels of row Row from column X0 as 0xAARRGGBB; alpha is 0xFF unless an alpha mask is set.
// Indices past the colour table read as black; X0 + Count must not pass the width.
void ConvertRowToBgra(const TBitmap& Bitmap, int Row, int X0, int Count, std::uint32_t* Out);
