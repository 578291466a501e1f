#include "EagerAdjustment.h"

#include <cstddef>
#include <cstring>

namespace {

// Everything of Source but its pixels, which start zeroed.
void TakeShape(const TBitmap& Source, TBitmap& Adjusted) {
  Adjusted.SetSize(Source.Width(), Source.Height(), Source.BitCount(), Source.TopDown());
  Adjusted.Palette = Source.Palette;
  Adjusted.BitFields = Source.BitFields;
  Adjusted.XPelsPerMeter = Source.XPelsPerMeter;
  Adjusted.YPelsPerMeter = Source.YPelsPerMeter;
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

} // namespace

void AdjustBrightnessEagerly(int Offset, const TBitmap& Source, TBitmap& Adjusted,
                             TBrightnessTable& Table, std::uint8_t*& ScanRow) {
  // The copy and the remap are one pass, so only the shape is taken from the source here.
  TakeShape(Source, Adjusted);
  FillBrightnessTable(Table, Offset);
  if (Source.Empty())
    return;
  if (Source.BitCount() == 24) {
    Adjust24Columns(Source, Adjusted, Table, ScanRow);
    return;
  }
  const auto Transform = BrightnessTransform(Source, Table, Offset);
  for (int R = 0; R < Source.Height(); ++R) {
    ScanRow = Adjusted.ScanLine(R);
    const std::uint8_t* From = Source.ScanLine(R);
    std::memcpy(ScanRow, From, Source.Stride());
    if (Transform)
      Transform->Apply(From, ScanRow, std::size_t(Source.Width()));
  }
  if (!Transform)
    RemapPalette(Adjusted, Table);
}
