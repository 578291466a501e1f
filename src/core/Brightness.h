#pragma once

#include "Bitmap.h"

#include <cstdint>

// One entry per channel value; each entry holds the new value for the pixel's three byte positions.
using TBrightnessTable = std::uint8_t[256][3];

// Entry i becomes Offset + i clamped to 0..255, in all three columns.
void FillBrightnessTable(TBrightnessTable& Table, int Offset);

// Makes Adjusted an independent copy of Source with every colour channel moved by Offset.
// Table is filled anew and ScanRow left at the last row remapped, as the window keeps both.
void AdjustBrightness(int Offset, const TBitmap& Source, TBitmap& Adjusted,
                      TBrightnessTable& Table, std::uint8_t*& ScanRow);

// The same adjustment of 24-bit rows in its plain per-byte form, one table column per byte position.
void AdjustBrightnessScalar(int Offset, const TBitmap& Source, TBitmap& Adjusted,
                            TBrightnessTable& Table, std::uint8_t*& ScanRow);
