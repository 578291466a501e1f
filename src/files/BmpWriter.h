#pragma once

#include "Bitmap.h"
#include "BmpStream.h"

#include <cstdint>
#include <string>

// Writes Bitmap as an uncompressed BMP: headers, its colour table, then its rows exactly as held.
// 16- and 32-bit pixels in other than the default layout carry their masks, so colours survive.
// An empty bitmap writes nothing.
void WriteBmp(const TBitmap& Bitmap, TBmpOutput& Output);

// Replaces FileName by a whole new file, or leaves it as it was.
void SaveBmpToFile(const TBitmap& Bitmap, const std::string& FileName);
