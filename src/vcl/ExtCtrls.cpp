/*
 * Gives panels their fill and the area their children align in, and keeps an image's size and
 * painting in step with its picture. A change of the picture arrives through its OnChange at
 * PictureChanged. That adjusts the size first and then asks for painting.
 */
#include "ExtCtrls.h"

#include "Backend.h"

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
  SetNative(NewNativePanel());
  ColorChanged();
}

void TPanel::ColorChanged() {
  Native().FillBackground(GetColor());
}

TRect TPanel::AlignRect() const {
  // Keeps a rim of 1 free on each side: a 100 by 50 panel gives its children 98 by 48.
  return {1, 1, GetWidth() - 1, GetHeight() - 1};
}

TImage::TImage(TComponent* AOwner)
    : TControl(AOwner), FPicture(std::make_unique<TPicture>()), Picture(FPicture.get()) {
  SetNative(NewNativeImage(*this));
  FPicture->OnChange = [this] { PictureChanged(); };
}

TImage::~TImage() {
  FPicture->OnChange = nullptr;
}

void TImage::PictureChanged() {
  AdjustSize();
  // Painting waits for the event loop, so that a handler's later changes to the rows show too.
  Native().Invalidate();
}

void TImage::SetCenter(bool Value) {
  if (FCenter == Value)
    return;
  FCenter = Value;
  Native().Invalidate();
}

void TImage::AdjustSize() {
  const TBitmap& Bitmap = FPicture->Bitmap();
  if (!FAutoSize || Bitmap.Empty())
    return;
  const TAlign A = GetAlign();
  // Alignment sets the other dimension, so AutoSize leaves that alone: an alTop image takes only
  // the bitmap's height.
  const bool FreeWidth = A == alNone || A == alLeft || A == alRight;
  const bool FreeHeight = A == alNone || A == alTop || A == alBottom;
  SetBounds(GetLeft(), GetTop(), FreeWidth ? Bitmap.Width() : GetWidth(),
            FreeHeight ? Bitmap.Height() : GetHeight());
}

void TImage::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustSize();
}

bool TImage::ReadProperty(const TPropertyReader& Reader) {
  if (Reader.Name() == "AutoSize")
    SetAutoSize(Reader.AsBoolean());
  else if (Reader.Name() == "Center")
    SetCenter(Reader.AsBoolean());
  else
    return TControl::ReadProperty(Reader);
  return true;
}
