#include "ComCtrls.h"

#include "Forms.h"
#include "WidgetHandle.h"

#include <commctrl.h>

#include <algorithm>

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
  WidgetOf(*this).Send(TBM_SETLINESIZE, 0, FLineSize);
  WidgetOf(*this).Send(TBM_SETPAGESIZE, 0, FPageSize);
  ApplyTicks();
}

void TTrackBar::ApplyRange() {
  const TTrackBarWidget& W = WidgetOf(*this);
  W.Send(TBM_SETRANGEMIN, FALSE, FMin);
  W.Send(TBM_SETRANGEMAX, TRUE, FMax);
  const int Clamped = std::clamp(FPosition, FMin, FMax);
  W.Send(TBM_SETPOS, TRUE, Clamped);
  if (Clamped != FPosition) {
    FPosition = Clamped;
    Changed();
  }
}

void TTrackBar::SetMin(int Value) {
  FMin = Value;
  FMax = std::max(FMax, FMin);
  ApplyRange();
}

void TTrackBar::SetMax(int Value) {
  FMax = Value;
  FMin = std::min(FMin, FMax);
  ApplyRange();
}

void TTrackBar::SetPosition(int Value) {
  Value = std::clamp(Value, FMin, FMax);
  if (Value == FPosition)
    return;
  FPosition = Value;
  // Windows' own setting sends no notification; the change is told here, once.
  WidgetOf(*this).Send(TBM_SETPOS, TRUE, Value);
  Changed();
}

void TTrackBar::SetFrequency(int Value) {
  FFrequency = Value;
  ApplyTicks();
}

void TTrackBar::SetLineSize(int Value) {
  FLineSize = Value;
  WidgetOf(*this).Send(TBM_SETLINESIZE, 0, Value);
}

void TTrackBar::SetPageSize(int Value) {
  FPageSize = Value;
  WidgetOf(*this).Send(TBM_SETPAGESIZE, 0, Value);
}

void TTrackBar::SetTickMarks(TTickMark Value) {
  FTickMarks = Value;
  ApplyTicks();
}

void TTrackBar::SetTickStyle(TTickStyle Value) {
  FTickStyle = Value;
  ApplyTicks();
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
  FOrientation = Value;
  ApplyTicks();
}

void TTrackBar::ApplyTicks() {
  const TTrackBarWidget& W = WidgetOf(*this);
  constexpr DWORD Ours = TBS_VERT | TBS_ENABLESELRANGE | TBS_NOTICKS | TBS_AUTOTICKS | TBS_TOP |
                         TBS_BOTTOM | TBS_BOTH;
  const LONG_PTR Style = GetWindowLongPtrW(W.Window(), GWL_STYLE);
  SetWindowLongPtrW(W.Window(), GWL_STYLE, (Style & ~LONG_PTR(Ours)) | TTrackBarWidget::StyleOf(*this));
  W.Send(TBM_SETTICFREQ, WPARAM(FFrequency), 0);
  W.Send(TBM_SETSEL, TRUE, MAKELPARAM(FSelStart, FSelEnd));
}

void TTrackBar::Changed() {
  if (OnChange)
    OnChange(this);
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

bool TTrackBar::ReadProperty(const TPropertyReader& Reader) {
  const std::string& Property = Reader.Name();
  if (Property == "Min")
    SetMin(Reader.AsInteger());
  else if (Property == "Max")
    SetMax(Reader.AsInteger());
  else if (Property == "Position")
    SetPosition(Reader.AsInteger());
  else if (Property == "Frequency")
    SetFrequency(Reader.AsInteger());
  else if (Property == "LineSize")
    SetLineSize(Reader.AsInteger());
  else if (Property == "PageSize")
    SetPageSize(Reader.AsInteger());
  else if (Property == "SelStart")
    SetSelStart(Reader.AsInteger());
  else if (Property == "SelEnd")
    SetSelEnd(Reader.AsInteger());
  else if (Property == "TickMarks")
    SetTickMarks(Reader.AsEnum<TTickMark>());
  else if (Property == "TickStyle")
    SetTickStyle(Reader.AsEnum<TTickStyle>());
  else if (Property == "Orientation")
    SetOrientation(Reader.AsEnum<TTrackBarOrientation>());
  else if (Property == "OnChange")
    OnChange = Reader.AsNotifyEvent();
  else
    return TWinControl::ReadProperty(Reader);
  return true;
}
