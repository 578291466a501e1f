/*
 * Gives the panel and the image control their Win32 windows: each constructor creates a widget
 * whose message handler does the painting. A change to the picture or its centring only
 * invalidates the window. The drawing comes later, in WM_PAINT, which reads the picture and the
 * flag from the control afresh, so the image widget keeps no copy of what it shows.
 */
#include "ExtCtrls.h"

#include "BitmapPainter.h"
#include "WidgetHandle.h"

namespace {

class TPanelWidget : public TWidgetHandle {
public:
  TPanelWidget()
      : TWidgetHandle(PanelClass, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                      WS_EX_CONTROLPARENT) {}

protected:
  LRESULT Message(UINT Msg, WPARAM WParam, LPARAM LParam) override {
    if (Msg != WM_PAINT)
      return TWidgetHandle::Message(Msg, WParam, LParam);
    // The raised bevel, one pixel wide: highlight along the top and left, shadow along the rest.
    PAINTSTRUCT Paint;
    HDC Dc = BeginPaint(Window(), &Paint);
    RECT Client;
    GetClientRect(Window(), &Client);
    DrawEdge(Dc, &Client, BDR_RAISEDINNER, BF_RECT);
    EndPaint(Window(), &Paint);
    return 0;
  }
};

} // namespace

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
  SetHandle(std::make_unique<TPanelWidget>());
  ColorChanged();
}

void TPanel::ColorChanged() {
  FillBackground();
}

class TImageWidget : public TWidgetHandle {
public:
  explicit TImageWidget(TImage& Owner)
      : TWidgetHandle(ImageClass, WS_CHILD | WS_CLIPSIBLINGS), FOwner(Owner) {}

protected:
  LRESULT Message(UINT Msg, WPARAM WParam, LPARAM LParam) override {
    switch (Msg) {
    case WM_ERASEBKGND:
      // Painting fills what the picture leaves, so the picture never flickers.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT Paint;
      HDC Dc = BeginPaint(Window(), &Paint);
      const TBitmap& Bitmap = FOwner.Picture->Bitmap();
      RECT Client;
      GetClientRect(Window(), &Client);
      const POINT Origin = BitmapOrigin(Client, Bitmap, FOwner.GetCenter());
      DrawBitmap(Dc, Origin, Bitmap, Paint.rcPaint);
      // Taking the picture out of the clip region lets the fill below cover the whole update area
      // without painting over it: a 10 by 10 picture at (5, 5) keeps pixels 5 to 14 both ways.
      if (!Bitmap.Empty())
        ExcludeClipRect(Dc, Origin.x, Origin.y, Origin.x + Bitmap.Width(),
                        Origin.y + Bitmap.Height());
      FillRect(Dc, &Paint.rcPaint, Background());
      EndPaint(Window(), &Paint);
      return 0;
    }
    default:
      return TWidgetHandle::Message(Msg, WParam, LParam);
    }
  }

private:
  TImage& FOwner;
};

TImage::TImage(TComponent* AOwner)
    : TControl(AOwner), FPicture(std::make_unique<TPicture>()), Picture(FPicture.get()) {
  SetHandle(std::make_unique<TImageWidget>(*this));
  // Set once the window exists, because PictureChanged invalidates that window. The control owns
  // the picture, so the captured pointer stays good while the picture can call it.
  FPicture->OnChange = [this] { PictureChanged(); };
}

void TImage::PictureChanged() {
  AdjustSize();
  // Painting waits for the event loop, so that a handler's later changes to the rows show too.
  InvalidateRect(WindowOf(*this), nullptr, FALSE);
}

void TImage::SetCenter(bool Value) {
  if (FCenter == Value)
    return;
  FCenter = Value;
  InvalidateRect(WindowOf(*this), nullptr, FALSE);
}
