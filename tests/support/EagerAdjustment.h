#pragma once

// The brightness adjustment made at once: the reference that the deferred adjustment and every
// faster remap are proved against.

#include "Bitmap.h"
#include "Brightness.h"

#include <cstdint>

// What AdjustBrightness gives, made at once into Adjusted's own rows, 24-bit rows in the plain
// per-byte form with one table column per byte position; ScanRow is left at the bottom row.
void AdjustBrightnessEagerly(int Offset, const TBitmap& Source, TBitmap& Adjusted,
                             TBrightnessTable& Table, std::uint8_t*& ScanRow);
