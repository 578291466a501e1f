/*
 * Copies the part of a bitmap that shows through a clip rectangle to a device context, without
 * scaling. DrawBitmap cuts the picture to the clip, then hands GDI either the stored rows or a
 * temporary band, each described by DibHeader. BitmapOrigin works out the origin that DrawBitmap
 * can take.
 */
#include "BitmapPainter.h"

#include "PixelConvert.h"
#include "Sampling.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

BITMAPINFO DibHeader(int Width, int Rows, int BitCount, bool TopDown) {
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  Info.bmiHeader.biWidth = Width;
  // A negative height tells GDI that the first row in memory is the top one.
  Info.bmiHeader.biHeight = TopDown ? -Rows : Rows;
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = WORD(BitCount);
  Info.bmiHeader.biCompression = BI_RGB;
  return Info;
}

} // namespace

POINT BitmapOrigin(const RECT& View, const TBitmap& Bitmap, bool Center) {
  POINT Origin{View.left, View.top};
  if (Center) {
    Origin.x += CentredStart(int(View.right - View.left), Bitmap.Width());
    Origin.y += CentredStart(int(View.bottom - View.top), Bitmap.Height());
  }
  return Origin;
}

void DrawBitmap(HDC Dc, POINT Origin, const TBitmap& Bitmap, const RECT& Clip) {
  if (Bitmap.Empty())
    return;
  const RECT Picture{Origin.x, Origin.y, Origin.x + Bitmap.Width(), Origin.y + Bitmap.Height()};
  RECT Visible;
  if (!IntersectRect(&Visible, &Picture, &Clip))
    return;
  // With Origin.x -30, a width of 200 and a clip from 0 to 100, X0 is 30 and Count 100.
  const int X0 = int(Visible.left - Origin.x), Count = int(Visible.right - Visible.left);
  const int Y0 = int(Visible.top - Origin.y), Rows = int(Visible.bottom - Visible.top);

  if (Bitmap.BitCount() == 24 && !Bitmap.Transformed()) {
    // The visible rows lie together in memory; the lowest address is their first in file order.
    const int First = Bitmap.TopDown() ? Y0 : Y0 + Rows - 1;
    const std::uint8_t* Rows0 = Bitmap.Pixels(First, 0, Bitmap.Width(), nullptr);
    const BITMAPINFO Info = DibHeader(Bitmap.Width(), Rows, 24, Bitmap.TopDown());
    // Rows0 already skips the hidden rows, so only X0 remains as an offset; the header keeps the
    // full width because GDI derives the row stride from it.
    SetDIBitsToDevice(Dc, Visible.left, Visible.top, DWORD(Count), DWORD(Rows), X0, 0, 0,
                      UINT(Rows), Rows0, &Info, DIB_RGB_COLORS);
    return;
  }

  // One band of the visible pixels, top row first: 24-bit rows put through the bitmap's
  // transform, other depths as 32-bit pixels.
  const bool Direct = Bitmap.BitCount() == 24;
  const int BitCount = Direct ? 24 : 32;
  // DIB rows end on a multiple of four bytes: 5 pixels of 24 bits take 15, padded to 16.
  const std::size_t Stride = (std::size_t(Count) * std::size_t(BitCount) / 8 + 3) & ~std::size_t(3);
  std::vector<std::uint8_t> Band(Stride * std::size_t(Rows));
  for (int R = 0; R < Rows; ++R) {
    std::uint8_t* Out = Band.data() + std::size_t(R) * Stride;
    if (Direct) {
      const std::uint8_t* Pixels = Bitmap.Pixels(Y0 + R, X0, Count, Out);
      // Pixels may return a pointer other than Out, and then the row still has to be copied into
      // the band.
      if (Pixels != Out)
        std::copy_n(Pixels, std::size_t(Count) * 3, Out);
    } else {
      ConvertRowToBgra(Bitmap, Y0 + R, X0, Count, reinterpret_cast<std::uint32_t*>(Out));
    }
  }
  const BITMAPINFO Info = DibHeader(Count, Rows, BitCount, true);
  SetDIBitsToDevice(Dc, Visible.left, Visible.top, DWORD(Count), DWORD(Rows), 0, 0, 0, UINT(Rows),
                    Band.data(), &Info, DIB_RGB_COLORS);
}
