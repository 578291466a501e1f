#include "ExtCtrls.h"

#include "BitmapPainter.h"
#include "WindowHandle.h"

namespace {

class TWin32Panel : public TWin32Window {
public:
  TWin32Panel()
      : TWin32Window(PanelClass, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                     WS_EX_CONTROLPARENT) {}

protected:
  LRESULT Message(UINT Msg, WPARAM WParam, LPARAM LParam) override {
    if (Msg != WM_PAINT)
      return TWin32Window::Message(Msg, WParam, LParam);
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

class TWin32Image : public TWin32Window {
public:
  explicit TWin32Image(const TImage& Owner)
      : TWin32Window(ImageClass, WS_CHILD | WS_CLIPSIBLINGS), FOwner(Owner) {}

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
      if (!Bitmap.Empty())
        ExcludeClipRect(Dc, Origin.x, Origin.y, Origin.x + Bitmap.Width(),
                        Origin.y + Bitmap.Height());
      FillRect(Dc, &Paint.rcPaint, Background());
      EndPaint(Window(), &Paint);
      return 0;
    }
    default:
      return TWin32Window::Message(Msg, WParam, LParam);
    }
  }

private:
  const TImage& FOwner;
};

} // namespace

std::unique_ptr<TNativeWindow> NewNativePanel() {
  return std::make_unique<TWin32Panel>();
}

std::unique_ptr<TNativeWindow> NewNativeImage(TImage& Owner) {
  return std::make_unique<TWin32Image>(Owner);
}
