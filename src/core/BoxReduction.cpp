#include "BoxReduction.h"

#include "Exception.h"
#include "PixelConvert.h"

#include <algorithm>
#include <cstring>

// In units where a picture pixel is Target long and a target pixel Source long, both sides span
// Source * Target units and every overlap is a whole number: the weights are exact.

namespace {

// Pixels converted at a time, so that no buffer follows the picture's width.
constexpr int Stretch = 1024;

} // namespace

TBoxReduction::TBoxReduction(int SourceWidth, int SourceHeight, int TargetWidth,
                             int TargetHeight, bool FromBottom, TBitmap& Out)
    : FSourceWidth(SourceWidth), FSourceHeight(SourceHeight), FTargetWidth(TargetWidth),
      FTargetHeight(TargetHeight), FFromBottom(FromBottom), FOut(Out) {
  if (TargetWidth < 1 || TargetHeight < 1 || TargetWidth > SourceWidth ||
      TargetHeight > SourceHeight || !TBitmap::WithinCaps(SourceWidth, SourceHeight, 1))
    RaiseOutOfMemory();
  FOut.SetSize(TargetWidth, TargetHeight, 32, true);
  FPixels.resize(std::size_t(std::min(SourceWidth, Stretch)));
  FColumns.resize(std::size_t(TargetWidth) * 4);
  FSums.resize(std::size_t(TargetWidth) * 4);
}

void TBoxReduction::SumColumns(const TBitmap& Row) {
  std::fill(FColumns.begin(), FColumns.end(), 0u);
  const std::int64_t PixelLength = FTargetWidth, TargetLength = FSourceWidth;
  std::int64_t At = 0, Edge = TargetLength;
  std::uint32_t* Sum = FColumns.data();
  const auto Add = [&Sum](std::uint32_t Pixel, std::uint32_t Weight) {
    Sum[0] += (Pixel & 0xFF) * Weight;
    Sum[1] += (Pixel >> 8 & 0xFF) * Weight;
    Sum[2] += (Pixel >> 16 & 0xFF) * Weight;
    Sum[3] += (Pixel >> 24) * Weight;
  };
  for (int X0 = 0; X0 < FSourceWidth; X0 += Stretch) {
    const int Count = std::min(Stretch, FSourceWidth - X0);
    ConvertRowToBgra(Row, 0, X0, Count, FPixels.data());
    for (int I = 0; I < Count; ++I) {
      const std::uint32_t Pixel = FPixels[std::size_t(I)];
      const std::int64_t End = At + PixelLength;
      if (End > Edge) {
        // The pixel straddles the edge between two target columns.
        Add(Pixel, std::uint32_t(Edge - At));
        Sum += 4;
        At = Edge;
        Edge += TargetLength;
      }
      Add(Pixel, std::uint32_t(End - At));
      At = End;
      if (At == Edge) {
        Sum += 4;
        Edge += TargetLength;
      }
    }
  }
}

void TBoxReduction::AddRows(const TBitmap& Row, int Count) {
  Count = std::min(Count, RowsLeft());
  if (Count <= 0)
    return;
  SumColumns(Row);
  const std::int64_t RowLength = FTargetHeight, TargetLength = FSourceHeight;
  std::int64_t At = std::int64_t(FTaken) * RowLength;
  const std::int64_t End = At + std::int64_t(Count) * RowLength;
  while (At < End) {
    const std::int64_t Edge = std::int64_t(FTargetRow + 1) * TargetLength;
    const std::int64_t Upto = std::min(End, Edge);
    const std::uint64_t Weight = std::uint64_t(Upto - At);
    for (std::size_t I = 0; I < FSums.size(); ++I)
      FSums[I] += FColumns[I] * Weight;
    At = Upto;
    if (At == Edge)
      PutRow();
  }
  FTaken += Count;
}

void TBoxReduction::PutRow() {
  // Every target pixel weighs its picture pixels by Source width x Source height units in all.
  const std::uint64_t Whole = std::uint64_t(FSourceWidth) * std::uint64_t(FSourceHeight);
  const int Y = FFromBottom ? FTargetHeight - 1 - FTargetRow : FTargetRow;
  auto* Out = reinterpret_cast<std::uint32_t*>(FOut.ScanLine(Y));
  for (int X = 0; X < FTargetWidth; ++X) {
    const std::uint64_t* Sum = &FSums[std::size_t(X) * 4];
    std::uint32_t Pixel = 0;
    for (int C = 0; C < 4; ++C)
      Pixel |= std::uint32_t((Sum[C] + Whole / 2) / Whole) << (8 * C);
    Out[X] = Pixel;
  }
  std::fill(FSums.begin(), FSums.end(), 0u);
  ++FTargetRow;
}
