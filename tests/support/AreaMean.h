#pragma once

// The area average worked out directly, pixel by pixel, that the thumbnail reader's one pass is
// proved against by the tests and the fuzzer.

#include "Bitmap.h"

#include <cstdint>

// Pixel (X, Y) of B as 0x00RRGGBB, whatever its depth.
std::uint32_t Colour(const TBitmap& B, int X, int Y);

// How much of picture pixel I (of Source) lies under target pixel T (of Target), in units where a
// picture pixel is Target long and a target pixel Source long.
std::int64_t Overlap(std::int64_t I, std::int64_t T, std::int64_t Source, std::int64_t Target);

// Target pixel (X, Y) of Full reduced to TW x TH: the rounded mean of the picture pixels under it,
// each weighted by how much of it lies there.
std::uint32_t AreaMean(const TBitmap& Full, int X, int Y, int TW, int TH);
