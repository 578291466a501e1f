#include "ExtCtrls.h"

#include "BitmapPainter.h"
#include "QtWindow.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

class TPanelWidget : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override {
    // The raised bevel: light along the top and left edges, shadow along the bottom and right;
    // filled rather than stroked, so that at any screen scale it stays inside its pixel.
    QPainter Painter(this);
    const int W = width(), H = height();
    const QColor Light = ToQColor(clBtnHighlight), Shadow = ToQColor(clBtnShadow);
    Painter.fillRect(0, 0, W, 1, Light);
    Painter.fillRect(0, 0, 1, H, Light);
    Painter.fillRect(0, H - 1, W, 1, Shadow);
    Painter.fillRect(W - 1, 0, 1, H, Shadow);
  }
};

class TImageWidget : public QWidget {
public:
  explicit TImageWidget(const TImage& Owner) : FOwner(Owner) {}

protected:
  void paintEvent(QPaintEvent* Event) override {
    QPainter Painter(this);
    DrawBitmapAtDevicePixels(Painter, rect(), FOwner.Picture->Bitmap(), FOwner.GetCenter(),
                             Event->rect());
  }

private:
  const TImage& FOwner;
};

} // namespace

std::unique_ptr<TNativeWindow> NewNativePanel() {
  return std::make_unique<TQtWindow>(new TPanelWidget);
}

std::unique_ptr<TNativeWindow> NewNativeImage(TImage& Owner) {
  UseAccessible<TImageWidget, TAccessibleAs<QAccessible::Graphic>>();
  return std::make_unique<TQtWindow>(new TImageWidget(Owner));
}
