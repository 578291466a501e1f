#pragma once

#include "Bitmap.h"
#include "BmpStream.h"

#include <cstdint>
#include <string>

// A picture read at a reduced size: each pixel is the mean of the picture's pixels under its area.
struct TBmpThumbnail {
  TBitmap Bitmap; // 32 bits a pixel, opaque; empty for an empty file
  int Width = 0;  // the picture's own size
  int Height = 0;
};

struct TThumbnailSize {
  int Width = 0;
  int Height = 0;
};

// The size a Width x Height picture takes inside MaxWidth x MaxHeight: its own when it fits, else
// scaled down to touch the bounds with its proportions kept (sides rounded down), at least 1 x 1.
TThumbnailSize ThumbnailSize(int Width, int Height, int MaxWidth, int MaxHeight);

// Reads every row once, in file order, into an area average at ThumbnailSize (TBoxReduction), so
// that thin lines survive as grey; run-length data is decoded in one pass through one row. Besides
// one picture row, its memory follows the thumbnail's size, never the picture's. Refuses every file
// that ReadBmp refuses, with the same message.
TBmpThumbnail ReadBmpThumbnail(TBmpInput& Input, int MaxWidth, int MaxHeight,
                               std::uint64_t MaxPixelBytes = TBitmap::MaxPixelBytes);

// Refuses a file that cannot be opened, or is not a regular file, with "Cannot open file <name>".
TBmpThumbnail LoadBmpThumbnailFromFile(const std::string& FileName, int MaxWidth, int MaxHeight);
