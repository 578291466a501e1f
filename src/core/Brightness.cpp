#include "Brightness.h"

#include "Exception.h"
#include "Remap.h"

#include <algorithm>
#include <cstring>

namespace {

bool ColumnsAgree(const TBrightnessTable& Table) {
  for (const auto& Entry : Table)
    if (Entry[0] != Entry[1] || Entry[0] != Entry[2])
      return false;
  return true;
}

// Bytes of a row after its pixels, copied as they are.
void CopyPadding(const std::uint8_t* Source, std::uint8_t* Dest, std::size_t Used,
                 std::size_t Stride) {
  if (Stride > Used)
    std::memcpy(Dest + Used, Source + Used, Stride - Used);
}

// The per-byte form with one table column per byte position, walking rows top to bottom.
void Adjust24Columns(const TBitmap& Source, TBitmap& Adjusted, const TBrightnessTable& Table,
                     std::uint8_t*& ScanRow) {
  const std::size_t Used = std::size_t(Source.Width()) * 3;
  for (int R = 0; R < Source.Height(); ++R) {
    const std::uint8_t* From = Source.ScanLine(R);
    ScanRow = Adjusted.ScanLine(R);
    for (std::size_t J = 0; J < Used; J += 3) {
      ScanRow[J] = Table[From[J]][0];
      ScanRow[J + 1] = Table[From[J + 1]][1];
      ScanRow[J + 2] = Table[From[J + 2]][2];
    }
    CopyPadding(From, ScanRow, Used, Source.Stride());
  }
}

void Adjust24(const TBitmap& Source, TBitmap& Adjusted, TBrightnessTable& Table,
              std::uint8_t*& ScanRow, bool Scalar) {
  if (Scalar || !ColumnsAgree(Table)) {
    Adjust24Columns(Source, Adjusted, Table, ScanRow);
    return;
  }
  std::uint8_t Column[256];
  for (int I = 0; I < 256; ++I)
    Column[I] = Table[I][0];
  const int H = Source.Height();
  const std::size_t Used = std::size_t(Source.Width()) * 3;
  const std::size_t Stride = Source.Stride();
  const std::uint8_t* From = Source.Bits();
  std::uint8_t* To = Adjusted.Bits();
  if (Used == Stride) {
    // Rows without padding lie end to end, so one run spares narrow pictures a call per row.
    RemapBytes(Column, From, To, Used * std::size_t(H));
  } else {
    // Rows go in the order they lie in memory: walking them backwards defeats the prefetcher.
    for (int R = 0; R < H; ++R, From += Stride, To += Stride) {
      ScanRow = To;
      RemapBytes(Column, From, ScanRow, Used);
      CopyPadding(From, ScanRow, Used, Stride);
    }
  }
  // Left on the bottom row, as a walk from the top row down leaves it.
  ScanRow = Adjusted.ScanLine(H - 1);
}

void Adjust(int Offset, const TBitmap& Source, TBitmap& Adjusted, TBrightnessTable& Table,
            std::uint8_t*& ScanRow, bool Scalar) {
  // The copy and the remap are one pass, so only the shape is taken from the source here.
  Adjusted.SetShapeOf(Source);
  FillBrightnessTable(Table, Offset);
  if (Source.Empty())
    return;
  switch (Source.BitCount()) {
  case 24:
    Adjust24(Source, Adjusted, Table, ScanRow, Scalar);
    break;
  default:
    throw Exception("Bitmap image is not valid");
  }
}

} // namespace

void FillBrightnessTable(TBrightnessTable& Table, int Offset) {
  for (int I = 0; I < 256; ++I) {
    const auto V = static_cast<std::uint8_t>(std::clamp(Offset + I, 0, 255));
    Table[I][0] = Table[I][1] = Table[I][2] = V;
  }
}

void AdjustBrightness(int Offset, const TBitmap& Source, TBitmap& Adjusted,
                      TBrightnessTable& Table, std::uint8_t*& ScanRow) {
  Adjust(Offset, Source, Adjusted, Table, ScanRow, false);
}

void AdjustBrightnessScalar(int Offset, const TBitmap& Source, TBitmap& Adjusted,
                            TBrightnessTable& Table, std::uint8_t*& ScanRow) {
  Adjust(Offset, Source, Adjusted, Table, ScanRow, true);
}
