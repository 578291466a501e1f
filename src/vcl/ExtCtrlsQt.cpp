#include "ExtCtrls.h"

#include "BitmapPainter.h"
#include "WidgetHandle.h"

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

} // namespace

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
  SetHandle(std::make_unique<TWidgetHandle>(new TPanelWidget));
  ColorChanged();
}

void TPanel::ColorChanged() {
  FillBackground();
}

class TImageWidget : public QWidget {
public:
  explicit TImageWidget(TImage& Owner) : FOwner(Owner) {}

protected:
  void paintEvent(QPaintEvent* Event) override {
    QPainter Painter(this);
    DrawBitmapAtDevicePixels(Painter, rect(), FOwner.Picture->Bitmap(), FOwner.GetCenter(),
                             Event->rect());
  }

private:
  TImage& FOwner;
};

TImage::TImage(TComponent* AOwner)
    : TControl(AOwner), FPicture(std::make_unique<TPicture>()), Picture(FPicture.get()) {
  UseAccessible<TImageWidget, TAccessibleAs<QAccessible::Graphic>>();
  SetHandle(std::make_unique<TWidgetHandle>(new TImageWidget(*this)));
  FPicture->OnChange = [this] { PictureChanged(); };
}

void TImage::PictureChanged() {
  AdjustSize();
  // Painting waits for the event loop, so that a handler's later changes to the rows show too.
  WidgetOf(*this)->update();
}

void TImage::SetCenter(bool Value) {
  if (FCenter == Value)
    return;
  FCenter = Value;
  WidgetOf(*this)->update();
}

