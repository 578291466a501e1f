#pragma once

#include "Classes.h"
#include "Controls.h"
#include "Picture.h"

#include <memory>

// A container with a raised bevel one pixel wide on the button-face background; the controls it
// aligns share the area inside the bevel.
class TPanel : public TWinControl {
public:
  explicit TPanel(TComponent* AOwner);

protected:
  TRect AlignRect() const override;
  void ColorChanged() override;
};

// Shows a picture at its natural size, one picture pixel to one device pixel of the screen at any
// scale, clipped to the view; with Center, centred in device pixels as CentredStart (Sampling.h)
// places it. The view repaints after every change notice of its picture.
class TImage : public TControl {
private:
  const std::unique_ptr<TPicture> FPicture;

public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;

  bool GetAutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool GetCenter() const noexcept { return FCenter; }
  void SetCenter(bool Value);

  // Owned by the view.
  TPicture* const Picture;
  // Makes the view the picture's size wherever its alignment leaves the size free.
  TProperty<TImage, bool, &TImage::GetAutoSize, &TImage::SetAutoSize> AutoSize{this};
  TProperty<TImage, bool, &TImage::GetCenter, &TImage::SetCenter> Center{this};

  bool ReadProperty(const TPropertyReader& Reader) override;

private:
  void PictureChanged();
  void AdjustSize();

  bool FAutoSize = false;
  bool FCenter = false;
};
