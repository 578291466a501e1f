#include "BmpWriter.h"

#include "BmpFormat.h"
#include "PixelConvert.h"
#include "SafeFile.h"

#include <algorithm>
#include <vector>

namespace {

// The file size field is 32 bits wide; the largest bitmap and headers still fit.
static_assert(TBitmap::MaxPixelBytes + BmpHeader::FileBytes + BmpHeader::V4Bytes +
                  BmpMaxPaletteEntries * BmpPaletteEntryBytes <
              0xFFFFFFFFull);

// Rows of a transformed bitmap are written this many bytes at a time, at least one row.
constexpr std::size_t ChunkBytes = std::size_t(1) << 20;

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
  std::uint8_t Head[BmpHeader::FileBytes + BmpHeader::V4Bytes +
                    BmpMaxPaletteEntries * BmpPaletteEntryBytes] = {};
  const std::uint32_t PixelOffset =
      BmpHeader::FileBytes + Plan.InfoBytes + Plan.MaskBytesAfter +
      static_cast<std::uint32_t>(Plan.PaletteEntries * BmpPaletteEntryBytes);
  const auto PixelBytes = static_cast<std::uint32_t>(Bitmap.BitsSize());

  PutField(Head, BmpFileField::Signature, BmpSignature);
  PutField(Head, BmpFileField::FileSize, PixelOffset + PixelBytes);
  PutField(Head, BmpFileField::PixelOffset, PixelOffset);

  std::uint8_t* Info = Head + BmpHeader::FileBytes;
  PutField(Info, BmpInfoField::HeaderSize, Plan.InfoBytes);
  PutField(Info, BmpInfoField::Width, Bitmap.Width());
  // A negative height keeps the source's top-down row order.
  PutField(Info, BmpInfoField::Height, Bitmap.TopDown() ? -Bitmap.Height() : Bitmap.Height());
  PutField(Info, BmpInfoField::Planes, 1);
  PutField(Info, BmpInfoField::BitCount, static_cast<std::uint16_t>(Bitmap.BitCount()));
  PutField(Info, BmpInfoField::Compression, Plan.Compression);
  PutField(Info, BmpInfoField::ImageSize, PixelBytes);
  PutField(Info, BmpInfoField::XPelsPerMeter, Bitmap.XPelsPerMeter);
  PutField(Info, BmpInfoField::YPelsPerMeter, Bitmap.YPelsPerMeter);
  PutField(Info, BmpInfoField::ColoursUsed, static_cast<std::uint32_t>(Plan.PaletteEntries));
  std::uint8_t* After = Info + BmpHeader::InfoBytes;
  if (Plan.Compression == BmpCompression::BitFields) {
    PutField(Info, BmpInfoField::RedMask, Plan.Masks.Red);
    PutField(Info, BmpInfoField::GreenMask, Plan.Masks.Green);
    PutField(Info, BmpInfoField::BlueMask, Plan.Masks.Blue);
    if (Plan.InfoBytes == BmpHeader::V4Bytes) {
      PutField(Info, BmpInfoField::AlphaMask, Plan.Masks.Alpha);
      PutField(Info, BmpInfoField::ColourSpace, BmpColourSpaceSrgb);
    }
    After = Info + std::max(Plan.InfoBytes, BmpHeader::InfoBytes + Plan.MaskBytesAfter);
  }
  for (std::size_t I = 0; I < Plan.PaletteEntries; ++I) {
    const TRGBQuad& Q = Bitmap.Palette[I];
    std::uint8_t* Entry = After + I * BmpPaletteEntryBytes;
    Entry[0] = Q.Blue;
    Entry[1] = Q.Green;
    Entry[2] = Q.Red;
    Entry[3] = Q.Reserved;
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

void SaveBmpToFile(const TBitmap& Bitmap, const std::string& FileName) {
  ReplaceFile(FileName, [&](TBmpOutput& Output) { WriteBmp(Bitmap, Output); });
}
