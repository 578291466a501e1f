#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <memory>

// One entry per channel value; each entry holds the new value for the pixel's three byte positions.
using TBrightnessTable = std::uint8_t[256][3];

// Entry i becomes Offset + i clamped to 0..255, in all three columns.
void FillBrightnessTable(TBrightnessTable& Table, int Offset);

// Makes Adjusted a copy of Source with every colour channel moved by Offset. The copy shares
// Source's pixels and reads them through the table (a paletted one remaps its colour table), so it
// costs nothing of the picture's size; writing into its rows first gives it rows of its own.
// Table is filled anew; ScanRow is left null, as no row is remapped in place.
void AdjustBrightness(int Offset, const TBitmap& Source, TBitmap& Adjusted,
                      TBrightnessTable& Table, std::uint8_t*& ScanRow);

// The transform that moves Source's 16-, 24- or 32-bit pixels by Offset: whole-byte channels
// through Table, others by Offset's step at their own precision. None for a paletted picture,
// whose colour table is remapped instead.
std::shared_ptr<const TPixelTransform> BrightnessTransform(const TBitmap& Source,
                                                           const TBrightnessTable& Table,
                                                           int Offset);

// Indices and depth stay; each colour table entry goes through the column of its byte position.
void RemapPalette(TBitmap& Bitmap, const TBrightnessTable& Table);
