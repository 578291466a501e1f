#include "BmpReader.h"

#include "BmpFormat.h"
#include "BmpRle.h"
#include "Exception.h"

#include <utility>
#include <vector>

namespace {

// Every uncompressed layout is held as it lies in the file, so its rows are one read.
void ReadRows(TBmpInput& Input, const TBmpDescription& D, TBitmap& Bitmap) {
  // Rows the file lacks keep the zeros the bitmap started with.
  Input.ReadAt(D.PixelOffset, Bitmap.Bits(), Bitmap.BitsSize());
}

// Run-length rows decoded straight into a bottom-up bitmap, whose pixels start at index 0.
class TBitmapRows {
public:
  explicit TBitmapRows(TBitmap& Bitmap) : FBitmap(Bitmap) {}
  std::uint8_t* Start(std::uint64_t Y) { return FBitmap.Bits() + Y * FBitmap.Stride(); }
  void Finish(std::uint64_t) {}

private:
  TBitmap& FBitmap;
};

template <unsigned Bits>
void ReadRunLength(TBmpInput& Input, const TBmpDescription& D, TBitmap& Bitmap) {
  TRunData Data(Input, D);
  TBitmapRows Rows(Bitmap);
  DecodeRle<Bits>(Data, std::uint64_t(D.Width), std::uint64_t(D.Height), Rows);
}

} // namespace

void ReadBmp(TBmpInput& Input, TBitmap& Bitmap, std::uint64_t MaxPixelBytes) {
  const TBmpDescription D = ParseBmpHeaders(Input);
  TBitmap Fresh;
  if (!D.Empty) {
    std::vector<TRGBQuad> Palette = ReadBmpPalette(Input, D);
    if (D.PixelBytes > MaxPixelBytes)
      RaiseOutOfMemory();
    Fresh.SetSize(D.Width, D.Height, int(D.BitCount), D.TopDown);
    Fresh.Palette = std::move(Palette);
    Fresh.BitFields = D.Masks;
    Fresh.XPelsPerMeter = D.XPelsPerMeter;
    Fresh.YPelsPerMeter = D.YPelsPerMeter;
    switch (D.Layout) {
    case TBmpLayout::Indexed:
    case TBmpLayout::BitFields:
    case TBmpLayout::Direct:
      ReadRows(Input, D, Fresh);
      break;
    case TBmpLayout::Rle4:
      ReadRunLength<4>(Input, D, Fresh);
      break;
    case TBmpLayout::Rle8:
      ReadRunLength<8>(Input, D, Fresh);
      break;
    }
  }
  Bitmap = std::move(Fresh);
}

void LoadBmpFromFile(const std::string& FileName, TBitmap& Bitmap) {
  TNamedFileInput Input(FileName);
  ReadBmp(Input, Bitmap);
}
