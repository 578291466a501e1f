#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <vector>

// Reduces a picture by area averaging (a box filter with fractional edge weights): each target
// pixel is the mean of the picture's pixels under its area, a pixel cut by the area's edge counting
// by the part of it inside. Rows come one at a time in either direction and are never kept, so the
// memory held follows the target's width, never the picture's size. At equal sizes every pixel
// stays exactly as it is.
class TBoxReduction {
public:
  // Out becomes TargetWidth x TargetHeight, 32 bits a pixel, top-down; the target sides must be
  // from 1 to the picture's. FromBottom: the rows come bottom row first.
  TBoxReduction(int SourceWidth, int SourceHeight, int TargetWidth, int TargetHeight,
                bool FromBottom, TBitmap& Out);

  // Takes the next Count picture rows, each equal to row 0 of Row, a bitmap of the picture's width
  // at any depth; a run of equal rows costs one row.
  void AddRows(const TBitmap& Row, int Count);
  // Rows still to come.
  int RowsLeft() const noexcept { return FSourceHeight - FTaken; }

private:
  void SumColumns(const TBitmap& Row);
  void PutRow();

  int FSourceWidth, FSourceHeight, FTargetWidth, FTargetHeight;
  bool FFromBottom;
  TBitmap& FOut;
  int FTaken = 0;     // picture rows taken so far
  int FTargetRow = 0; // the target row being summed, counted in the rows' own direction
  std::vector<std::uint32_t> FPixels;  // a stretch of one row as 0xAARRGGBB
  std::vector<std::uint32_t> FColumns; // the row's weighted sums, four channels a target column
  std::vector<std::uint64_t> FSums;    // the target row's weighted sums so far
};
