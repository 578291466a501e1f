#include "Brightness.h"

#include "PixelConvert.h"
#include "Remap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool ColumnsAgree(const TBrightnessTable& Table) {
  for (const auto& Entry : Table)
    if (Entry[0] != Entry[1] || Entry[0] != Entry[2])
      return false;
  return true;
}

// 24-bit pixels through the table column of each byte position, in one run when all agree.
class T24Transform : public TPixelTransform {
public:
  explicit T24Transform(const TBrightnessTable& Table) : FAgree(ColumnsAgree(Table)) {
    std::memcpy(FTable, Table, sizeof FTable);
    for (int I = 0; I < 256; ++I)
      FColumn[I] = Table[I][0];
  }
  void Apply(const std::uint8_t* From, std::uint8_t* To, std::size_t Count) const override {
    if (FAgree) {
      RemapBytes(FColumn, From, To, Count * 3);
      return;
    }
    for (std::size_t J = 0; J < Count * 3; J += 3) {
      To[J] = FTable[From[J]][0];
      To[J + 1] = FTable[From[J + 1]][1];
      To[J + 2] = FTable[From[J + 2]][2];
    }
  }

private:
  bool FAgree;
  TBrightnessTable FTable;
  std::uint8_t FColumn[256];
};

// A channel of a 16- or 32-bit pixel and the step it moves by at its own precision.
struct TChannelStep {
  TChannelField Field;
  std::uint64_t Max = 0;
  std::int64_t Step = 0;
};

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

void StepsFor(const TBitmap& Source, int Offset, TChannelStep (&Steps)[3]) {
  const TBitFields Masks = EffectiveBitFields(Source);
  Steps[0] = StepFor(Masks.Blue, Offset);
  Steps[1] = StepFor(Masks.Green, Offset);
  Steps[2] = StepFor(Masks.Red, Offset);
}

// Every 16-bit value is looked up once, so the rows cost one lookup a pixel.
class T16Transform : public TPixelTransform {
public:
  T16Transform(const TBitmap& Source, int Offset) : FMoved(65536) {
    TChannelStep Steps[3];
    StepsFor(Source, Offset, Steps);
    for (std::uint32_t P = 0; P < FMoved.size(); ++P)
      FMoved[P] = static_cast<std::uint16_t>(MovePixel(P, Steps));
  }
  void Apply(const std::uint8_t* From, std::uint8_t* To, std::size_t Count) const override {
    for (std::size_t J = 0; J < Count * 2; J += 2) {
      const std::uint16_t V = FMoved[std::size_t(From[J] | From[J + 1] << 8)];
      To[J] = static_cast<std::uint8_t>(V);
      To[J + 1] = static_cast<std::uint8_t>(V >> 8);
    }
  }

private:
  std::vector<std::uint16_t> FMoved;
};

// The byte a mask covers whole, or -1.
int WholeByteOf(std::uint32_t Mask) {
  for (int K = 0; K < 4; ++K)
    if (Mask == 0xFFu << (8 * K))
      return K;
  return -1;
}

// Channels that are whole bytes go through the table like 24-bit ones; the fourth byte stays.
// Other layouts move each channel at its own precision.
class T32Transform : public TPixelTransform {
public:
  T32Transform(const TBitmap& Source, const TBrightnessTable& Table, int Offset) {
    const TBitFields Masks = EffectiveBitFields(Source);
    FBlue = WholeByteOf(Masks.Blue);
    FGreen = WholeByteOf(Masks.Green);
    FRed = WholeByteOf(Masks.Red);
    FBytes = FBlue >= 0 && FGreen >= 0 && FRed >= 0 && FBlue != FGreen && FGreen != FRed &&
             FBlue != FRed;
    std::memcpy(FTable, Table, sizeof FTable);
    StepsFor(Source, Offset, FSteps);
  }
  void Apply(const std::uint8_t* From, std::uint8_t* To, std::size_t Count) const override {
    std::memcpy(To, From, Count * 4);
    for (std::size_t J = 0; J < Count * 4; J += 4, To += 4) {
      if (FBytes) {
        To[FBlue] = FTable[From[J + std::size_t(FBlue)]][0];
        To[FGreen] = FTable[From[J + std::size_t(FGreen)]][1];
        To[FRed] = FTable[From[J + std::size_t(FRed)]][2];
        continue;
      }
      const std::uint32_t P = std::uint32_t(From[J]) | std::uint32_t(From[J + 1]) << 8 |
                              std::uint32_t(From[J + 2]) << 16 | std::uint32_t(From[J + 3]) << 24;
      const std::uint32_t V = MovePixel(P, FSteps);
      for (int K = 0; K < 4; ++K)
        To[K] = static_cast<std::uint8_t>(V >> (8 * K));
    }
  }

private:
  int FBlue = -1, FGreen = -1, FRed = -1;
  bool FBytes = false;
  TBrightnessTable FTable;
  TChannelStep FSteps[3];
};

} // namespace

std::shared_ptr<const TPixelTransform> BrightnessTransform(const TBitmap& Source,
                                                           const TBrightnessTable& Table,
                                                           int Offset) {
  switch (Source.BitCount()) {
  case 16:
    return std::make_shared<T16Transform>(Source, Offset);
  case 24:
    return std::make_shared<T24Transform>(Table);
  case 32:
    return std::make_shared<T32Transform>(Source, Table, Offset);
  default:
    return nullptr;
  }
}

void RemapPalette(TBitmap& Bitmap, const TBrightnessTable& Table) {
  for (TRGBQuad& Entry : Bitmap.Palette) {
    Entry.Blue = Table[Entry.Blue][0];
    Entry.Green = Table[Entry.Green][1];
    Entry.Red = Table[Entry.Red][2];
  }
}

void FillBrightnessTable(TBrightnessTable& Table, int Offset) {
  for (int I = 0; I < 256; ++I) {
    const auto V = static_cast<std::uint8_t>(std::clamp(Offset + I, 0, 255));
    Table[I][0] = Table[I][1] = Table[I][2] = V;
  }
}

void AdjustBrightness(int Offset, const TBitmap& Source, TBitmap& Adjusted,
                      TBrightnessTable& Table, std::uint8_t*& ScanRow) {
  // The copy shares the source's pixels and the rows go through the table as they are read
  // (painted, saved), so a step costs the same for any size of picture.
  Adjusted.Assign(Source);
  FillBrightnessTable(Table, Offset);
  // No row is remapped in place.
  ScanRow = nullptr;
  if (Source.Empty())
    return;
  if (Source.BitCount() <= 8)
    RemapPalette(Adjusted, Table);
  else
    Adjusted.SetTransform(BrightnessTransform(Source, Table, Offset));
}
