#pragma once

// The pixels the window's benchmarks fill their pictures with.

#include "Bitmap.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Rows that differ from their neighbours, written into every page so that none is left unmapped.
inline void FillPattern(TBitmap& Bitmap) {
  const std::size_t Stride = Bitmap.Stride();
  std::vector<std::uint8_t> Pattern(Stride + 256);
  for (std::size_t I = 0; I < Pattern.size(); ++I)
    Pattern[I] = static_cast<std::uint8_t>(I * 131 + 7);
  for (int R = 0; R < Bitmap.Height(); ++R)
    std::memcpy(Bitmap.ScanLine(R), Pattern.data() + R % 256, Stride);
}
