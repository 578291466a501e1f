#include "ComCtrls.h"

#include "Forms.h"
#include "WidgetHandle.h"

#include <commctrl.h>

// Windows' track bar; every scroll notification it sends reaches the track bar's OnChange.
class TTrackBarWidget : public TWidgetHandle {
public:
  explicit TTrackBarWidget(TTrackBar& Owner)
      : TWidgetHandle(TRACKBAR_CLASSW, WS_CHILD | WS_TABSTOP | StyleOf(Owner)), FOwner(Owner) {}

  static DWORD StyleOf(const TTrackBar& TrackBar) {
    DWORD Style = TrackBar.GetOrientation() == trHorizontal ? TBS_HORZ : TBS_VERT;
    // The selection range shows, as 0 to 0 marks the middle.
    Style |= TBS_ENABLESELRANGE;
    if (TrackBar.GetTickStyle() == tsNone)
      return Style | TBS_NOTICKS;
    Style |= TBS_AUTOTICKS;
    switch (TrackBar.GetTickMarks()) {
    case tmBottomRight:
      return Style | TBS_BOTTOM;
    case tmTopLeft:
      return Style | TBS_TOP;
    case tmBoth:
      return Style | TBS_BOTH;
    }
    return Style;
  }

  LRESULT Send(UINT Msg, WPARAM WParam, LPARAM LParam) const {
    return SendMessageW(Window(), Msg, WParam, LParam);
  }

protected:
  void Scrolled(WORD) override { FOwner.UserScrolled(); }

private:
  TTrackBar& FOwner;
};

namespace {

TTrackBarWidget& WidgetOf(const TTrackBar& TrackBar) {
  return *static_cast<TTrackBarWidget*>(TWidgetHandle::From(WindowOf(TrackBar)));
}

} // namespace

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetHandle(std::make_unique<TTrackBarWidget>(*this));
  ApplyRange();
  KeepPositionInRange();
  WidgetOf(*this).Send(TBM_SETLINESIZE, 0, FLineSize);
  WidgetOf(*this).Send(TBM_SETPAGESIZE, 0, FPageSize);
  ApplyTicks();
}

void TTrackBar::ApplyRange() {
  WidgetOf(*this).Send(TBM_SETRANGEMIN, FALSE, FMin);
  WidgetOf(*this).Send(TBM_SETRANGEMAX, TRUE, FMax);
}

void TTrackBar::ApplyPosition() {
  // Windows' own setting sends no notification.
  WidgetOf(*this).Send(TBM_SETPOS, TRUE, FPosition);
}

void TTrackBar::SetLineSize(int Value) {
  FLineSize = Value;
  WidgetOf(*this).Send(TBM_SETLINESIZE, 0, Value);
}

void TTrackBar::SetPageSize(int Value) {
  FPageSize = Value;
  WidgetOf(*this).Send(TBM_SETPAGESIZE, 0, Value);
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
  FOrientation = Value;
  ApplyTicks();
}

void TTrackBar::ApplyTicks() {
  const TTrackBarWidget& W = WidgetOf(*this);
  constexpr DWORD Ours =
      TBS_VERT | TBS_ENABLESELRANGE | TBS_NOTICKS | TBS_AUTOTICKS | TBS_TOP | TBS_BOTTOM | TBS_BOTH;
  const LONG_PTR Style = GetWindowLongPtrW(W.Window(), GWL_STYLE);
  SetWindowLongPtrW(W.Window(), GWL_STYLE,
                    (Style & ~LONG_PTR(Ours)) | TTrackBarWidget::StyleOf(*this));
  W.Send(TBM_SETTICFREQ, WPARAM(FFrequency), 0);
  W.Send(TBM_SETSEL, TRUE, MAKELPARAM(FSelStart, FSelEnd));
}

void TTrackBar::UserScrolled() {
  FPosition = int(WidgetOf(*this).Send(TBM_GETPOS, 0, 0));
  const TNotifyEvent Event = OnChange;
  if (!Event)
    return;
  try {
    Event(this);
  } catch (...) {
    // A drag whose notification failed ends, so that no more follow behind the error box.
    ReleaseCapture();
    Application->HandleException(this);
  }
}
