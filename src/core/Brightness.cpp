#include "Brightness.h"

#include "Exception.h"
#include "PixelConvert.h"
#include "Remap.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// Rows copied as they are, ScanRow walking them as the 24-bit remap does.
void CopyRows(const TBitmap& Source, TBitmap& Adjusted, std::uint8_t*& ScanRow) {
  for (int R = 0; R < Source.Height(); ++R) {
    ScanRow = Adjusted.ScanLine(R);
    std::memcpy(ScanRow, Source.ScanLine(R), Source.Stride());
  }
}

// Indices and depth stay; each colour table entry goes through the column of its byte position.
void AdjustPaletted(const TBitmap& Source, TBitmap& Adjusted, const TBrightnessTable& Table,
                    std::uint8_t*& ScanRow) {
  CopyRows(Source, Adjusted, ScanRow);
  for (TRGBQuad& Entry : Adjusted.Palette) {
    Entry.Blue = Table[Entry.Blue][0];
    Entry.Green = Table[Entry.Green][1];
    Entry.Red = Table[Entry.Red][2];
  }
}

// A channel of a 16- or 32-bit pixel and the step it moves by at its own precision.
struct TChannelStep {
  TChannelField Field;
  std::uint64_t Max = 0;
  std::int64_t Step = 0;
};

// A clamped shift moves 0 up or 255 down by its offset, so a column's ends give the offset.
int ColumnOffset(const TBrightnessTable& Table, int Column) {
  return Table[0][Column] > 0 ? Table[0][Column] : Table[255][Column] - 255;
}

// The channel's nearest step to Offset 255ths of its range, so that 0 moves nothing.
TChannelStep StepFor(std::uint32_t Mask, int Offset) {
  TChannelStep S;
  S.Field = FieldOf(Mask);
  if (S.Field.Width == 0)
    return S;
  S.Max = (std::uint64_t(1) << S.Field.Width) - 1;
  const std::int64_t Scaled = std::int64_t(Offset) * std::int64_t(S.Max);
  S.Step = (Scaled + (Scaled >= 0 ? 127 : -127)) / 255;
  return S;
}

// Bits outside the colour masks (alpha, unused) are kept.
std::uint32_t MovePixel(std::uint32_t Pixel, const TChannelStep (&Steps)[3]) {
  std::uint64_t Out = Pixel;
  for (const TChannelStep& S : Steps) {
    if (S.Step == 0)
      continue;
    const auto V = std::int64_t((Pixel >> S.Field.Shift) & S.Max);
    const std::int64_t New = std::clamp<std::int64_t>(V + S.Step, 0, std::int64_t(S.Max));
    Out = (Out & ~(S.Max << S.Field.Shift)) | std::uint64_t(New) << S.Field.Shift;
  }
  return static_cast<std::uint32_t>(Out);
}

void StepsFor(const TBitmap& Source, const TBrightnessTable& Table, TChannelStep (&Steps)[3]) {
  const TBitFields Masks = EffectiveBitFields(Source);
  Steps[0] = StepFor(Masks.Blue, ColumnOffset(Table, 0));
  Steps[1] = StepFor(Masks.Green, ColumnOffset(Table, 1));
  Steps[2] = StepFor(Masks.Red, ColumnOffset(Table, 2));
}

// Every 16-bit value is looked up once, so the rows cost one lookup a pixel.
void Adjust16(const TBitmap& Source, TBitmap& Adjusted, const TBrightnessTable& Table,
              std::uint8_t*& ScanRow) {
  TChannelStep Steps[3];
  StepsFor(Source, Table, Steps);
  std::vector<std::uint16_t> Moved(65536);
  for (std::uint32_t P = 0; P < Moved.size(); ++P)
    Moved[P] = static_cast<std::uint16_t>(MovePixel(P, Steps));
  const std::size_t Used = std::size_t(Source.Width()) * 2;
  for (int R = 0; R < Source.Height(); ++R) {
    const std::uint8_t* From = Source.ScanLine(R);
    ScanRow = Adjusted.ScanLine(R);
    for (std::size_t J = 0; J < Used; J += 2) {
      const std::uint16_t V = Moved[std::size_t(From[J] | From[J + 1] << 8)];
      ScanRow[J] = static_cast<std::uint8_t>(V);
      ScanRow[J + 1] = static_cast<std::uint8_t>(V >> 8);
    }
    CopyPadding(From, ScanRow, Used, Source.Stride());
  }
}

// The byte a mask covers whole, or -1.
int WholeByteOf(std::uint32_t Mask) {
  for (int K = 0; K < 4; ++K)
    if (Mask == 0xFFu << (8 * K))
      return K;
  return -1;
}

// Channels that are whole bytes go through the table like 24-bit ones; the fourth byte stays.
// Other layouts move each channel at its own precision.
void Adjust32(const TBitmap& Source, TBitmap& Adjusted, const TBrightnessTable& Table,
              std::uint8_t*& ScanRow) {
  const TBitFields Masks = EffectiveBitFields(Source);
  const int Blue = WholeByteOf(Masks.Blue), Green = WholeByteOf(Masks.Green),
            Red = WholeByteOf(Masks.Red);
  const bool Bytes =
      Blue >= 0 && Green >= 0 && Red >= 0 && Blue != Green && Green != Red && Blue != Red;
  TChannelStep Steps[3];
  StepsFor(Source, Table, Steps);
  const std::size_t Used = std::size_t(Source.Width()) * 4;
  for (int R = 0; R < Source.Height(); ++R) {
    const std::uint8_t* From = Source.ScanLine(R);
    ScanRow = Adjusted.ScanLine(R);
    std::memcpy(ScanRow, From, Used);
    for (std::size_t J = 0; J < Used; J += 4) {
      std::uint8_t* To = ScanRow + J;
      if (Bytes) {
        To[Blue] = Table[From[J + std::size_t(Blue)]][0];
        To[Green] = Table[From[J + std::size_t(Green)]][1];
        To[Red] = Table[From[J + std::size_t(Red)]][2];
        continue;
      }
      const std::uint32_t P = std::uint32_t(From[J]) | std::uint32_t(From[J + 1]) << 8 |
                              std::uint32_t(From[J + 2]) << 16 | std::uint32_t(From[J + 3]) << 24;
      const std::uint32_t V = MovePixel(P, Steps);
      for (int K = 0; K < 4; ++K)
        To[K] = static_cast<std::uint8_t>(V >> (8 * K));
    }
  }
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
  case 1:
  case 2:
  case 4:
  case 8:
    AdjustPaletted(Source, Adjusted, Table, ScanRow);
    break;
  case 16:
    Adjust16(Source, Adjusted, Table, ScanRow);
    break;
  case 32:
    Adjust32(Source, Adjusted, Table, ScanRow);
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
