/*
 * Works out one reduced pixel directly from the picture, in whole-number overlaps. A picture pixel
 * counts by its shared width times its shared height, and the weights under one target pixel add
 * up to W * H, which is therefore the divisor.
 */
#include "AreaMean.h"

#include "PixelConvert.h"

#include <algorithm>
#include <cmath>

std::int64_t Overlap(std::int64_t I, std::int64_t T, std::int64_t Source, std::int64_t Target) {
  const std::int64_t Lo = std::max(I * Target, T * Source);
  const std::int64_t Hi = std::min((I + 1) * Target, (T + 1) * Source);
  return std::max<std::int64_t>(Hi - Lo, 0);
}

std::uint32_t Colour(const TBitmap& B, int X, int Y) {
  std::uint32_t Pixel = 0;
  ConvertRowToBgra(B, Y, X, 1, &Pixel);
  return Pixel & 0x00FFFFFF;
}

std::uint32_t AreaMean(const TBitmap& Full, int X, int Y, int TW, int TH) {
  const std::int64_t W = Full.Width(), H = Full.Height();
  double Sum[3] = {0, 0, 0};
  // H = 5, TH = 2, Y = 0 visits rows 0 to 2, with row 2 half covered. The <= may reach a row with
  // overlap 0, which adds nothing.
  for (std::int64_t Sy = Y * H / TH; Sy < H && Sy <= (Y + 1) * H / TH; ++Sy)
    for (std::int64_t Sx = X * W / TW; Sx < W && Sx <= (X + 1) * W / TW; ++Sx) {
      const double Weight = double(Overlap(Sx, X, W, TW)) * double(Overlap(Sy, Y, H, TH));
      const std::uint32_t P = Colour(Full, int(Sx), int(Sy));
      for (int C = 0; C < 3; ++C)
        Sum[C] += Weight * double(P >> (8 * C) & 0xFF);
    }
  std::uint32_t Pixel = 0;
  for (int C = 0; C < 3; ++C)
    Pixel |= std::uint32_t(std::lround(Sum[C] / (double(W) * double(H)))) << (8 * C);
  return Pixel;
}
