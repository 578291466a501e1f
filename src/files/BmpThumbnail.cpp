#include "BmpThumbnail.h"

#include "BoxReduction.h"
#include "BmpFormat.h"
#include "BmpRle.h"
#include "Exception.h"
#include "PixelConvert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// One picture row at a time, as the file holds it, into the reduction.
class TThumbnailRows {
public:
  TThumbnailRows(const TBmpDescription& D, const std::vector<TRGBQuad>& Palette,
                 TThumbnailSize Size, bool FromBottom, TBitmap& Out)
      : FReduction(D.Width, D.Height, Size.Width, Size.Height, FromBottom, Out) {
    FRow.SetSize(D.Width, 1, int(D.BitCount));
    FRow.Palette = Palette;
    FRow.BitFields = D.Masks;
  }

  std::uint8_t* Row() noexcept { return FRow.Bits(); }
  std::size_t RowBytes() const noexcept { return FRow.Stride(); }
  // The next Count picture rows are all the one in Row().
  void Put(int Count) { FReduction.AddRows(FRow, Count); }
  // The rows still to come are all zeros, index 0 for a colour table.
  void PutZeros() {
    std::memset(Row(), 0, RowBytes());
    Put(FReduction.RowsLeft());
  }

private:
  TBoxReduction FReduction;
  TBitmap FRow;
};

// Uncompressed rows: every one is read, once, in file order.
void ReadAllRows(TBmpInput& Input, const TBmpDescription& D, TThumbnailRows& Rows) {
  for (int Stored = 0; Stored < D.Height; ++Stored) {
    const std::size_t Got = Input.ReadAt(D.PixelOffset + std::uint64_t(Stored) * D.Stride,
                                         Rows.Row(), Rows.RowBytes());
    if (Got == 0)
      break;
    // Rows the file lacks are zeros, as in a full load.
    std::memset(Rows.Row() + Got, 0, Rows.RowBytes() - Got);
    Rows.Put(1);
  }
  Rows.PutZeros();
}

// Run-length rows, decoded one at a time into the one row buffer; rows the data skips are zeros.
class TRunRows {
public:
  explicit TRunRows(TThumbnailRows& Rows) : FRows(Rows) {}

  std::uint8_t* Start(std::uint64_t Y) {
    std::memset(FRows.Row(), 0, FRows.RowBytes());
    if (Y > FNext)
      FRows.Put(int(Y - FNext));
    return FRows.Row();
  }
  void Finish(std::uint64_t Y) {
    FRows.Put(1);
    FNext = Y + 1;
  }

private:
  TThumbnailRows& FRows;
  std::uint64_t FNext = 0;
};

template <unsigned Bits>
void ReadRunLength(TBmpInput& Input, const TBmpDescription& D, TThumbnailRows& Rows) {
  TRunData Data(Input, D);
  TRunRows Decoded(Rows);
  DecodeRle<Bits>(Data, std::uint64_t(D.Width), std::uint64_t(D.Height), Decoded);
  Rows.PutZeros();
}

} // namespace

TThumbnailSize ThumbnailSize(int Width, int Height, int MaxWidth, int MaxHeight) {
  if (Width <= MaxWidth && Height <= MaxHeight)
    return {Width, Height};
  MaxWidth = std::max(MaxWidth, 1);
  MaxHeight = std::max(MaxHeight, 1);
  const std::int64_t AtFullHeight = std::int64_t(MaxHeight) * Width / Height;
  if (AtFullHeight <= MaxWidth)
    return {std::max(int(AtFullHeight), 1), MaxHeight};
  return {MaxWidth, std::max(int(std::int64_t(MaxWidth) * Height / Width), 1)};
}

TBmpThumbnail ReadBmpThumbnail(TBmpInput& Input, int MaxWidth, int MaxHeight,
                               std::uint64_t MaxPixelBytes) {
  const TBmpDescription D = ParseBmpHeaders(Input);
  TBmpThumbnail Thumbnail;
  if (D.Empty)
    return Thumbnail;
  const std::vector<TRGBQuad> Palette = ReadBmpPalette(Input, D);
  // A picture that a full load could not hold is refused alike, though it is never held here.
  if (D.PixelBytes > MaxPixelBytes || !TBitmap::WithinCaps(D.Width, D.Height, D.BitCount))
    RaiseOutOfMemory();
  // Rows are taken in file order; run-length data is always bottom-up.
  TThumbnailRows Rows(D, Palette, ThumbnailSize(D.Width, D.Height, MaxWidth, MaxHeight),
                      !D.TopDown, Thumbnail.Bitmap);
  switch (D.Layout) {
  case TBmpLayout::Indexed:
  case TBmpLayout::BitFields:
  case TBmpLayout::Direct:
    ReadAllRows(Input, D, Rows);
    break;
  case TBmpLayout::Rle4:
    ReadRunLength<4>(Input, D, Rows);
    break;
  case TBmpLayout::Rle8:
    ReadRunLength<8>(Input, D, Rows);
    break;
  }
  Thumbnail.Width = D.Width;
  Thumbnail.Height = D.Height;
  return Thumbnail;
}

TBmpThumbnail LoadBmpThumbnailFromFile(const std::string& FileName, int MaxWidth, int MaxHeight) {
  TNamedFileInput Input(FileName);
  return ReadBmpThumbnail(Input, MaxWidth, MaxHeight);
}
