#include "ComCtrls.h"

#include "Forms.h"
#include "WidgetHandle.h"

#include <commctrl.h>
#include <windowsx.h>

namespace {

// The window under the screen point of a mouse message.
HWND UnderPointer(LPARAM Point) {
  return WindowFromPoint(POINT{GET_X_LPARAM(Point), GET_Y_LPARAM(Point)});
}

} // namespace

// Windows' track bar; every scroll notification it sends reaches the track bar's OnChange.
class TTrackBarWidget : public TWidgetHandle {
public:
  explicit TTrackBarWidget(TTrackBar& Owner)
      : TWidgetHandle(TRACKBAR_CLASSW, WS_CHILD | WS_TABSTOP | StyleOf(Owner)), FOwner(Owner) {
    SetWindowSubclass(Window(), &TakeWheel, WheelSubclassId, reinterpret_cast<DWORD_PTR>(this));
  }
  ~TTrackBarWidget() override { RemoveWindowSubclass(Window(), &TakeWheel, WheelSubclassId); }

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

  // Moves the slider a line a notch, up as Up does, telling each move as a key does; whatever
  // the system's track bar would do with the wheel itself is left out, so a notch moves it once.
  void Wheel(int Delta) {
    HWND W = Window();
    if (!IsWindowEnabled(W))
      return;
    FWheelTurned += Delta;
    const UINT Scroll = (GetWindowLongPtrW(W, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    bool Moved = false;
    for (; FWheelTurned >= WHEEL_DELTA || FWheelTurned <= -WHEEL_DELTA; Moved = true) {
      const bool Up = FWheelTurned > 0;
      FWheelTurned += Up ? -WHEEL_DELTA : WHEEL_DELTA;
      const LRESULT Line = Send(TBM_GETLINESIZE, 0, 0);
      const LRESULT Position = Send(TBM_GETPOS, 0, 0);
      Send(TBM_SETPOS, TRUE, Up ? Position - Line : Position + Line);
      SendMessageW(GetParent(W), Scroll, MAKEWPARAM(Up ? TB_LINEUP : TB_LINEDOWN, 0), LPARAM(W));
    }
    // A key's release ends its moves.
    if (Moved)
      SendMessageW(GetParent(W), Scroll, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(W));
  }

protected:
  void Scrolled(WORD) override { FOwner.UserScrolled(); }

private:
  static constexpr UINT_PTR WheelSubclassId = 2;

  // The wheel over the slider moves it, whichever control has the focus, as on Linux; a wheel
  // turned elsewhere goes on to the parent, which gives it to the window under the pointer.
  static LRESULT CALLBACK TakeWheel(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR,
                                    DWORD_PTR Data) {
    if (Msg != WM_MOUSEWHEEL)
      return DefSubclassProc(Window, Msg, WParam, LParam);
    if (UnderPointer(LParam) == Window)
      reinterpret_cast<TTrackBarWidget*>(Data)->Wheel(GET_WHEEL_DELTA_WPARAM(WParam));
    else
      SendMessageW(GetParent(Window), Msg, WParam, LParam);
    return 0;
  }

  TTrackBar& FOwner;
  int FWheelTurned = 0; // wheel deltas not yet moved
};

bool WheelToSlider(HWND Window, WPARAM WParam, LPARAM LParam) {
  HWND Under = UnderPointer(LParam);
  auto* Slider = dynamic_cast<TTrackBarWidget*>(TWidgetHandle::From(Under));
  if (!Slider || Under == Window)
    return false;
  Slider->Wheel(GET_WHEEL_DELTA_WPARAM(WParam));
  return true;
}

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
