#include "StdCtrls.h"

#include "WideText.h"
#include "WidgetHandle.h"

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
  SetHandle(std::make_unique<TWidgetHandle>(L"STATIC", WS_CHILD | SS_LEFT | SS_NOPREFIX));
}

void TLabel::CaptionChanged() {
  SetWindowTextW(WindowOf(*this), ToUtf16(GetCaption()).c_str());
  // The face is chosen for the characters the label shows.
  FontChanged();
}

namespace {

// Windows' push button; a click, Space, or Return while it has the focus reaches OnClick.
class TButtonWidget : public TWidgetHandle {
public:
  explicit TButtonWidget(TButton& Owner)
      : TWidgetHandle(L"BUTTON", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON), FOwner(Owner) {}

protected:
  void Command(WORD Code) override {
    if (Code == BN_CLICKED)
      CallEvent(FOwner.OnClick, &FOwner);
  }

private:
  TButton& FOwner;
};

} // namespace

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetHandle(std::make_unique<TButtonWidget>(*this));
}

void TButton::CaptionChanged() {
  SetWindowTextW(WindowOf(*this), ToUtf16(GetCaption()).c_str());
  FontChanged();
}
