/*
 * Keeps a panel's aligned children one pixel inside its edges, clear of the bevel, and fits an
 * image control to its bitmap.
 */
#include "ExtCtrls.h"

TRect TPanel::AlignRect() const {
  return {1, 1, GetWidth() - 1, GetHeight() - 1};
}

TImage::~TImage() {
  FPicture->OnChange = nullptr;
}

void TImage::AdjustSize() {
  const TBitmap& Bitmap = FPicture->Bitmap();
  if (!FAutoSize || Bitmap.Empty())
    return;
  const TAlign A = GetAlign();
  // Alignment owns the other sides: an alTop image 300 wide with a 64x48 bitmap stays 300 wide and
  // becomes 48 high.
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
