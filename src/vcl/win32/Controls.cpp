#include "Controls.h"

#include "Accessible.h"
#include "WideText.h"
#include "WidgetHandle.h"

namespace {

// Where a control's window lies in its parent, in the parent's pixels: the corners of its
// 96 dpi figures, each rounded, so that neighbours still touch at any scale.
RECT DeviceBounds(const TWidgetHandle& Handle, int Left, int Top, int Width, int Height) {
  return {Handle.Scale(Left), Handle.Scale(Top), Handle.Scale(Left + Width),
          Handle.Scale(Top + Height)};
}

} // namespace

void TControl::SetHandle(std::unique_ptr<TWidgetHandle> Handle) {
  FHandle = std::move(Handle);
  EnableWindow(FHandle->Window(), FEnabled);
  ApplyBounds();
  FontChanged();
}

void TControl::SetName(const std::string& Value) {
  TComponent::SetName(Value);
}

void TControl::ApplyParent() {
  HWND Window = WindowOf(*this);
  // A control without a parent waits in the hidden window it was made in.
  ::SetParent(Window, FParent ? WindowOf(*FParent) : ParkingWindow());
  // The new parent may lie on a screen of another density.
  FontChanged();
}

void TControl::ApplyEnabled() {
  EnableWindow(FHandle->Window(), FEnabled);
}

void TControl::ApplyBounds() {
  if (!FHandle)
    return;
  const RECT R = DeviceBounds(*FHandle, FLeft, FTop, FWidth, FHeight);
  SetWindowPos(FHandle->Window(), nullptr, R.left, R.top, R.right - R.left, R.bottom - R.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::ApplyVisible() {
  // A control without a parent would have no place on the screen, so it stays hidden.
  if (FHandle)
    ShowWindow(FHandle->Window(), FVisible && FParent ? SW_SHOWNA : SW_HIDE);
}

void TControl::Repaint() {
  RedrawWindow(WindowOf(*this), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void TControl::FontChanged() {
  if (FHandle)
    FHandle->SetFont(*FFont);
}

void TControl::SetAccessibleName(const std::string& Value) {
  FHandle->AccessibleName = ToUtf16(Value);
  UseAccessibleTexts(*FHandle);
}

void TControl::SetAccessibleDescription(const std::string& Value) {
  FHandle->AccessibleDescription = ToUtf16(Value);
  UseAccessibleTexts(*FHandle);
}

void TWinControl::FillBackground() {
  FHandle->SetBackground(GetColor());
}

void TWinControl::CollectTabChain(std::vector<TWinControl*>& Chain) const {
  for (TWinControl* Child : FTabList) {
    if (GetWindowLongPtrW(WindowOf(*Child), GWL_STYLE) & WS_TABSTOP)
      Chain.push_back(Child);
    Child->CollectTabChain(Chain);
  }
}

void TWinControl::ApplyTabOrder() {
  // The dialog manager's Tab follows the windows' order among their siblings.
  HWND After = HWND_TOP;
  for (TWinControl* Child : FTabList) {
    SetWindowPos(WindowOf(*Child), After, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    After = WindowOf(*Child);
    Child->ApplyTabOrder();
  }
}
