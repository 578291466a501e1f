#include "BitmapPainter.h"

#include "PixelConvert.h"
#include "Sampling.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace {

// Gives one row's visible columns as an image. 24-bit rows are wrapped where they lie, or where
// the bitmap's transform puts their visible pixels; other depths, and 24-bit rows that the
// painter must scale (Qt scales 24-bit images slowly), are converted into one reused buffer.
class TRowSource {
public:
  TRowSource(const TBitmap& Bitmap, int X0, int Count, bool Scaled)
      : FBitmap(Bitmap), FX0(X0), FCount(Count), FWrap(Bitmap.BitCount() == 24 && !Scaled),
        FBuffer(std::size_t(Count)) {}

  QImage Row(int Y) {
    if (FWrap)
      return QImage(FBitmap.Pixels(Y, FX0, FCount, reinterpret_cast<std::uint8_t*>(FBuffer.data())),
                    FCount, 1, qsizetype(FBitmap.Stride()), QImage::Format_BGR888);
    ConvertRowToBgra(FBitmap, Y, FX0, FCount, FBuffer.data());
    return QImage(reinterpret_cast<const uchar*>(FBuffer.data()), FCount, 1, qsizetype(FCount) * 4,
                  QImage::Format_RGB32);
  }

private:
  const TBitmap& FBitmap;
  int FX0, FCount;
  bool FWrap;
  std::vector<std::uint32_t> FBuffer;
};

} // namespace

void DrawBitmap(QPainter& Painter, const QRect& Target, const TBitmap& Bitmap,
                const QRect& Exposed) {
  if (Bitmap.Empty() || Target.isEmpty())
    return;
  const QRect Visible = Target.intersected(Exposed);
  if (Visible.isEmpty())
    return;
  const int W = Bitmap.Width(), H = Bitmap.Height();
  const int TW = Target.width(), TH = Target.height();
  const int X0 = SourceIndex(Visible.left() - Target.left(), TW, W);
  const int X1 = SourceIndex(Visible.right() - Target.left(), TW, W);
  const int Count = X1 - X0 + 1;
  // Where columns X0..X1 land; at natural size exactly the visible columns.
  const double Left = Target.left() + double(X0) * TW / W;
  const double Span = double(Count) * TW / W;
  const bool Scaled = TW != W || Painter.deviceTransform().isScaling();
  TRowSource Rows(Bitmap, X0, Count, Scaled);
  const bool Smooth = Painter.testRenderHint(QPainter::SmoothPixmapTransform);
  Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  for (int Y = Visible.top(); Y <= Visible.bottom();) {
    const int Row = SourceIndex(Y - Target.top(), TH, H);
    int End = Y + 1;
    while (End <= Visible.bottom() && SourceIndex(End - Target.top(), TH, H) == Row)
      ++End;
    Painter.drawImage(QRectF(Left, Y, Span, End - Y), Rows.Row(Row));
    Y = End;
  }
  Painter.setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
}

void DrawBitmapAtDevicePixels(QPainter& Painter, const QRect& View, const TBitmap& Bitmap,
                              bool Center, const QRect& Exposed) {
  if (Bitmap.Empty())
    return;
  // Qt clips a widget to its corners rounded to the nearest device pixel, so these are the view's.
  const QTransform Device = Painter.deviceTransform();
  const QRectF Mapped = Device.mapRect(QRectF(View));
  const QRect DeviceView(QPoint(qRound(Mapped.left()), qRound(Mapped.top())),
                         QPoint(qRound(Mapped.right()) - 1, qRound(Mapped.bottom()) - 1));
  const QRect DeviceExposed = Device.mapRect(QRectF(Exposed)).toAlignedRect();
  QPoint Origin = DeviceView.topLeft();
  if (Center)
    Origin += QPoint(CentredStart(DeviceView.width(), Bitmap.Width()),
                     CentredStart(DeviceView.height(), Bitmap.Height()));
  Painter.save();
  // Drawing in device pixels: the world transform undoes the scale and offset of the device.
  Painter.setWorldTransform(Device.inverted() * Painter.worldTransform());
  DrawBitmap(Painter, QRect(Origin, QSize(Bitmap.Width(), Bitmap.Height())), Bitmap,
             DeviceView.intersected(DeviceExposed));
  Painter.restore();
}
