#pragma once

#include "Bitmap.h"
#include "BmpStream.h"

#include <cstdint>
#include <string>

// Reads a BMP file into Bitmap, which changes only when the whole read succeeds.
// A picture of more than MaxPixelBytes pixel bytes is refused as too large for this system.
void ReadBmp(TBmpInput& Input, TBitmap& Bitmap,
             std::uint64_t MaxPixelBytes = TBitmap::MaxPixelBytes);

// Refuses a file that cannot be opened, or is not a regular file, with "Cannot open file <name>".
void LoadBmpFromFile(const std::string& FileName, TBitmap& Bitmap);
