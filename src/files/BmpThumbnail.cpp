#include "BmpThumbnail.h"

#include "BmpFormat.h"
#include "BmpRle.h"
#include "Exception.h"
#include "PixelConvert.h"
#include "Sampling.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Copies pixel Sx of row From to pixel Tx of row To, both of Bits-bit pixels.
void CopyPixel(const std::uint8_t* From, int Sx, std::uint8_t* To, int Tx, unsigned Bits) {
  if (Bits >= 8) {
    std::memcpy(To + std::size_t(Tx) * (Bits / 8), From + std::size_t(Sx) * (Bits / 8), Bits / 8);
    return;
  }
  const unsigned PerByte = 8 / Bits, Mask = (1u << Bits) - 1;
  const unsigned Index = From[Sx / PerByte] >> ((PerByte - 1 - Sx % PerByte) * Bits) & Mask;
  const unsigned Shift = (PerByte - 1 - Tx % PerByte) * Bits;
  std::uint8_t& Byte = To[Tx / PerByte];
  Byte = static_cast<std::uint8_t>((Byte & ~(Mask << Shift)) | Index << Shift);
}

// Makes the thumbnail one picture row at a time: the row, as the file holds it, is cut down to
// the sampled columns and converted.
class TThumbnailRows {
public:
  TThumbnailRows(const TBmpDescription& D, const std::vector<TRGBQuad>& Palette,
                 TThumbnailSize Size, TBitmap& Out)
      : FBits(D.BitCount), FOut(Out) {
    const auto LikeThePicture = [&](TBitmap& Row, int Width) {
      Row.SetSize(Width, 1, int(D.BitCount));
      Row.Palette = Palette;
      Row.BitFields = D.Masks;
    };
    LikeThePicture(FRow, D.Width);
    LikeThePicture(FSampled, Size.Width);
    FColumns.resize(std::size_t(Size.Width));
    for (int X = 0; X < Size.Width; ++X)
      FColumns[std::size_t(X)] = SourceIndex(X, Size.Width, D.Width);
    FRows.resize(std::size_t(Size.Height));
    for (int Y = 0; Y < Size.Height; ++Y)
      FRows[std::size_t(Y)] = SourceIndex(Y, Size.Height, D.Height);
    FColours.resize(std::size_t(Size.Width));
    FOut.SetSize(Size.Width, Size.Height, 32, true);
  }

  int Height() const noexcept { return int(FRows.size()); }
  // The picture row, counted from the top, that thumbnail row Y shows.
  int RowOf(int Y) const { return FRows[std::size_t(Y)]; }
  // One picture row as the file holds it.
  std::uint8_t* Row() noexcept { return FRow.Bits(); }
  std::size_t RowBytes() const noexcept { return FRow.Stride(); }

  // Makes thumbnail row Y from the picture row in Row().
  void Put(int Y) {
    const int Count = int(FColumns.size());
    for (int X = 0; X < Count; ++X)
      CopyPixel(FRow.Bits(), FColumns[std::size_t(X)], FSampled.Bits(), X, FBits);
    ConvertRowToBgra(FSampled, 0, 0, Count, FColours.data());
    std::memcpy(FOut.ScanLine(Y), FColours.data(), FColours.size() * sizeof FColours[0]);
  }

private:
  unsigned FBits;
  TBitmap& FOut;
  TBitmap FRow, FSampled;
  std::vector<int> FColumns, FRows;
  std::vector<std::uint32_t> FColours;
};

// Uncompressed rows: only the sampled ones are read, in file order.
void ReadSampledRows(TBmpInput& Input, const TBmpDescription& D, TThumbnailRows& Rows) {
  const int Count = Rows.Height();
  for (int I = 0; I < Count; ++I) {
    const int Y = D.TopDown ? I : Count - 1 - I;
    const int Stored = D.TopDown ? Rows.RowOf(Y) : D.Height - 1 - Rows.RowOf(Y);
    const std::size_t Got =
        Input.ReadAt(D.PixelOffset + std::uint64_t(Stored) * D.Stride, Rows.Row(), Rows.RowBytes());
    // Rows the file lacks are zeros, as in a full load.
    std::memset(Rows.Row() + Got, 0, Rows.RowBytes() - Got);
    Rows.Put(Y);
  }
}

// Run-length rows, decoded one at a time into the one row buffer; the sampled ones are kept.
class TSampledRunRows {
public:
  explicit TSampledRunRows(const TBmpDescription& D, TThumbnailRows& Rows)
      : FHeight(D.Height), FRows(Rows), FNext(Rows.Height() - 1) {}

  std::uint8_t* Start(std::uint64_t Y) {
    // Rows come bottom first, so the thumbnail row that may show this one only moves up.
    const int FromTop = FHeight - 1 - int(Y);
    while (FNext >= 0 && FRows.RowOf(FNext) > FromTop)
      --FNext;
    FCurrent = FNext >= 0 && FRows.RowOf(FNext) == FromTop ? FNext : -1;
    if (FCurrent >= 0)
      std::memset(FRows.Row(), 0, FRows.RowBytes());
    return FRows.Row();
  }
  void Finish(std::uint64_t) {
    if (FCurrent >= 0)
      FRows.Put(FCurrent);
  }

private:
  int FHeight;
  TThumbnailRows& FRows;
  int FNext;
  int FCurrent = -1;
};

template <unsigned Bits>
void ReadRunLength(TBmpInput& Input, const TBmpDescription& D, TThumbnailRows& Rows) {
  // Rows the data never reaches hold index 0.
  std::memset(Rows.Row(), 0, Rows.RowBytes());
  for (int Y = 0; Y < Rows.Height(); ++Y)
    Rows.Put(Y);
  TRunData Data(Input, D);
  TSampledRunRows Sampled(D, Rows);
  DecodeRle<Bits>(Data, std::uint64_t(D.Width), std::uint64_t(D.Height), Sampled);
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
  TThumbnailRows Rows(D, Palette, ThumbnailSize(D.Width, D.Height, MaxWidth, MaxHeight),
                      Thumbnail.Bitmap);
  switch (D.Layout) {
  case TBmpLayout::Indexed:
  case TBmpLayout::BitFields:
  case TBmpLayout::Direct:
    ReadSampledRows(Input, D, Rows);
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
