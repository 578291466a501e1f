#include "ComCtrls.h"

#include "WindowHandle.h"

#include <commctrl.h>
#include <windowsx.h>

namespace {

// The window under the screen point of a mouse message.
HWND UnderPointer(LPARAM Point) {
  return WindowFromPoint(POINT{GET_X_LPARAM(Point), GET_Y_LPARAM(Point)});
}

DWORD StyleOf(const TTrackBarLook& Look) {
  DWORD Style = Look.Orientation == trHorizontal ? TBS_HORZ : TBS_VERT;
  // The selection range shows, as 0 to 0 marks the middle.
  Style |= TBS_ENABLESELRANGE;
  if (Look.TickStyle == tsNone)
    return Style | TBS_NOTICKS;
  Style |= TBS_AUTOTICKS;
  switch (Look.TickMarks) {
  case tmBottomRight:
    return Style | TBS_BOTTOM;
  case tmTopLeft:
    return Style | TBS_TOP;
  case tmBoth:
    return Style | TBS_BOTH;
  }
  return Style;
}

// Windows' track bar; every scroll notification it sends reaches the track bar's OnChange.
class TWin32TrackBar : public TWin32WindowOf<TNativeTrackBar> {
public:
  explicit TWin32TrackBar(TTrackBar& Owner)
      : TWin32WindowOf(TRACKBAR_CLASSW,
                       WS_CHILD | WS_TABSTOP |
                           StyleOf({Owner.GetOrientation(), Owner.GetTickStyle(),
                                    Owner.GetTickMarks(), Owner.GetFrequency(),
                                    Owner.GetSelStart(), Owner.GetSelEnd()})),
        FOwner(Owner) {
    SetWindowSubclass(Window(), &TakeWheel, WheelSubclassId, reinterpret_cast<DWORD_PTR>(this));
  }
  ~TWin32TrackBar() override { RemoveWindowSubclass(Window(), &TakeWheel, WheelSubclassId); }

  void SetRange(int Min, int Max) override {
    Send(TBM_SETRANGEMIN, FALSE, Min);
    Send(TBM_SETRANGEMAX, TRUE, Max);
  }
  // Windows' own setting sends no notification.
  void SetPosition(int Position) override { Send(TBM_SETPOS, TRUE, Position); }
  int Position() const override { return int(Send(TBM_GETPOS, 0, 0)); }
  void SetSteps(int Line, int Page) override {
    Send(TBM_SETLINESIZE, 0, Line);
    Send(TBM_SETPAGESIZE, 0, Page);
  }
  void SetLook(const TTrackBarLook& Look) override {
    constexpr DWORD Ours = TBS_VERT | TBS_ENABLESELRANGE | TBS_NOTICKS | TBS_AUTOTICKS | TBS_TOP |
                           TBS_BOTTOM | TBS_BOTH;
    const LONG_PTR Style = GetWindowLongPtrW(Window(), GWL_STYLE);
    SetWindowLongPtrW(Window(), GWL_STYLE, (Style & ~LONG_PTR(Ours)) | StyleOf(Look));
    Send(TBM_SETTICFREQ, WPARAM(Look.Frequency), 0);
    Send(TBM_SETSEL, TRUE, MAKELPARAM(Look.SelStart, Look.SelEnd));
  }
  // A drag ends with the capture, so that no more moves follow behind the error box.
  void StopTracking() override { ReleaseCapture(); }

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
      const LRESULT Now = Send(TBM_GETPOS, 0, 0);
      Send(TBM_SETPOS, TRUE, Up ? Now - Line : Now + Line);
      SendMessageW(GetParent(W), Scroll, MAKEWPARAM(Up ? TB_LINEUP : TB_LINEDOWN, 0), LPARAM(W));
    }
    // A key's release ends its moves.
    if (Moved)
      SendMessageW(GetParent(W), Scroll, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(W));
  }

protected:
  void Scrolled(WORD) override { TNativeEvents::Scrolled(FOwner); }

private:
  static constexpr UINT_PTR WheelSubclassId = 2;

  LRESULT Send(UINT Msg, WPARAM WParam, LPARAM LParam) const {
    return SendMessageW(Window(), Msg, WParam, LParam);
  }

  // The wheel over the slider moves it, whichever control has the focus, as on Linux; a wheel
  // turned elsewhere goes on to the parent, which gives it to the window under the pointer.
  static LRESULT CALLBACK TakeWheel(HWND Slider, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR,
                                    DWORD_PTR Data) {
    if (Msg != WM_MOUSEWHEEL)
      return DefSubclassProc(Slider, Msg, WParam, LParam);
    if (UnderPointer(LParam) == Slider)
      reinterpret_cast<TWin32TrackBar*>(Data)->Wheel(GET_WHEEL_DELTA_WPARAM(WParam));
    else
      SendMessageW(GetParent(Slider), Msg, WParam, LParam);
    return 0;
  }

  TTrackBar& FOwner;
  int FWheelTurned = 0; // wheel deltas not yet moved
};

} // namespace

std::unique_ptr<TNativeTrackBar> NewNativeTrackBar(TTrackBar& Owner) {
  return std::make_unique<TWin32TrackBar>(Owner);
}

bool WheelToSlider(HWND Window, WPARAM WParam, LPARAM LParam) {
  HWND Under = UnderPointer(LParam);
  auto* Slider = dynamic_cast<TWin32TrackBar*>(TWindowHandle::From(Under));
  if (!Slider || Under == Window)
    return false;
  Slider->Wheel(GET_WHEEL_DELTA_WPARAM(WParam));
  return true;
}
