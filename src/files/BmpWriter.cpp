#include "BmpWriter.h"

#include "BmpFormat.h"
#include "PixelConvert.h"
#include "SafeFile.h"

#include <algorithm>
#include <vector>

namespace {

// The file size field is 32 bits wide; the largest bitmap and headers still fit.
static_assert(TBitmap::MaxPixelBytes + BmpHeader::FileBytes + BmpHeader::V4Bytes +
                  BmpMaxPaletteEntries * 4 <
              0xFFFFFFFFull);

// Rows of a transformed bitmap are written this many bytes at a time, at least one row.
constexpr std::size_t ChunkBytes = std::size_t(1) << 20;

void PutU16(std::uint8_t* P, std::uint32_t V) {
  P[0] = static_cast<std::uint8_t>(V);
  P[1] = static_cast<std::uint8_t>(V >> 8);
}

void PutU32(std::uint8_t* P, std::uint32_t V) {
  PutU16(P, V);
  PutU16(P + 2, V >> 16);
}

// What goes between the file header and the pixels for this bitmap.
struct THeaderPlan {
  std::uint32_t InfoBytes = BmpHeader::InfoBytes;
  std::uint32_t Compression = BmpCompression::Rgb;
  std::uint32_t MaskBytesAfter = 0; // masks that follow a 40-byte header
  TBitFields Masks;
  std::size_t PaletteEntries = 0;
};

THeaderPlan PlanHeaders(const TBitmap& Bitmap) {
  THeaderPlan Plan;
  const int Bits = Bitmap.BitCount();
  if (Bits == 16 || Bits == 32) {
    Plan.Masks = EffectiveBitFields(Bitmap);
    if (Plan.Masks == DefaultBitFields(Bits)) {
      Plan.Masks = {};
    } else if (Plan.Masks.Alpha == 0) {
      Plan.Compression = BmpCompression::BitFields;
      Plan.MaskBytesAfter = 3 * BmpMaskBytes;
    } else {
      // A V4 header carries the alpha mask where every reader of alpha looks for it.
      Plan.Compression = BmpCompression::BitFields;
      Plan.InfoBytes = BmpHeader::V4Bytes;
    }
  }
  const std::size_t Cap = Bits <= 8 ? std::size_t(1) << Bits : BmpMaxPaletteEntries;
  Plan.PaletteEntries = std::min(Bitmap.Palette.size(), Cap);
  return Plan;
}

} // namespace

void WriteBmp(const TBitmap& Bitmap, TBmpOutput& Output) {
  if (Bitmap.Empty())
    return;
  const THeaderPlan Plan = PlanHeaders(Bitmap);
  std::uint8_t Head[BmpHeader::FileBytes + BmpHeader::V4Bytes + BmpMaxPaletteEntries * 4] = {};
  const std::uint32_t PixelOffset = BmpHeader::FileBytes + Plan.InfoBytes + Plan.MaskBytesAfter +
                                    static_cast<std::uint32_t>(Plan.PaletteEntries * 4);
  const auto PixelBytes = static_cast<std::uint32_t>(Bitmap.BitsSize());

  PutU16(Head, BmpSignature);
  PutU32(Head + 2, PixelOffset + PixelBytes);
  PutU32(Head + 10, PixelOffset);

  std::uint8_t* Info = Head + BmpHeader::FileBytes;
  PutU32(Info, Plan.InfoBytes);
  PutU32(Info + 4, std::uint32_t(Bitmap.Width()));
  // A negative height keeps the source's top-down row order.
  PutU32(Info + 8, std::uint32_t(Bitmap.TopDown() ? -Bitmap.Height() : Bitmap.Height()));
  PutU16(Info + 12, 1);
  PutU16(Info + 14, std::uint32_t(Bitmap.BitCount()));
  PutU32(Info + 16, Plan.Compression);
  PutU32(Info + 20, PixelBytes);
  PutU32(Info + 24, std::uint32_t(Bitmap.XPelsPerMeter));
  PutU32(Info + 28, std::uint32_t(Bitmap.YPelsPerMeter));
  PutU32(Info + 32, static_cast<std::uint32_t>(Plan.PaletteEntries));
  std::uint8_t* After = Info + BmpHeader::InfoBytes;
  if (Plan.Compression == BmpCompression::BitFields) {
    std::uint8_t* Masks = Info + BmpHeader::MasksOffset;
    PutU32(Masks, Plan.Masks.Red);
    PutU32(Masks + 4, Plan.Masks.Green);
    PutU32(Masks + 8, Plan.Masks.Blue);
    if (Plan.InfoBytes == BmpHeader::V4Bytes) {
      PutU32(Masks + 12, Plan.Masks.Alpha);
      PutU32(Info + BmpHeader::ColourSpaceOffset, BmpColourSpaceSrgb);
    }
    After = Info + std::max(Plan.InfoBytes, BmpHeader::InfoBytes + Plan.MaskBytesAfter);
  }
  for (std::size_t I = 0; I < Plan.PaletteEntries; ++I) {
    const TRGBQuad& Q = Bitmap.Palette[I];
    After[I * 4] = Q.Blue;
    After[I * 4 + 1] = Q.Green;
    After[I * 4 + 2] = Q.Red;
    After[I * 4 + 3] = Q.Reserved;
  }
  Output.Write(Head, PixelOffset);
  if (!Bitmap.Transformed()) {
    Output.Write(Bitmap.Bits(), Bitmap.BitsSize());
    return;
  }
  // Transformed rows are made a bounded chunk at a time, never the whole picture at once.
  const int Rows = int(std::max<std::size_t>(1, ChunkBytes / Bitmap.Stride()));
  std::vector<std::uint8_t> Chunk(std::size_t(std::min(Rows, Bitmap.Height())) * Bitmap.Stride());
  for (int First = 0; First < Bitmap.Height(); First += Rows) {
    const int Count = std::min(Rows, Bitmap.Height() - First);
    Bitmap.CopyRows(First, Count, Chunk.data());
    Output.Write(Chunk.data(), std::size_t(Count) * Bitmap.Stride());
  }
}

std::vector<std::uint8_t> SaveBmpToMemory(const TBitmap& Bitmap) {
  TMemoryOutput Output;
  WriteBmp(Bitmap, Output);
  return std::move(Output.Bytes);
}

void SaveBmpToFile(const TBitmap& Bitmap, const std::string& FileName) {
  ReplaceFile(FileName, [&](TBmpOutput& Output) { WriteBmp(Bitmap, Output); });
}
