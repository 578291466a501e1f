/*
 * Keeps a slider's range, position, steps and look in its own fields and copies them to the
 * platform's slider. Settings from the program go through the setters to Slider(), and a changed
 * position is told to OnChange by Changed. The user's moves come the other way: Scrolled calls
 * UserScrolled, which reads the position back. Both ways leave FPosition and the native slider
 * equal before OnChange runs.
 */
#include "ComCtrls.h"

#include "Backend.h"
#include "Forms.h"

#include <algorithm>

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  // SetNative comes first because Slider() is a cast of Native(), which the later steps use.
  SetNative(NewNativeTrackBar(*this));
  Slider().SetRange(FMin, FMax);
  KeepPositionInRange();
  Slider().SetSteps(FLineSize, FPageSize);
  ApplyLook();
}

TNativeTrackBar& TTrackBar::Slider() const noexcept {
  return static_cast<TNativeTrackBar&>(Native());
}

// A Min above Max pulls Max up, so the range is never reversed, as std::clamp needs. With 0 to 10
// and position 5, SetMin(20) gives 20 to 20, and the position becomes 20 with a call of OnChange.
void TTrackBar::SetMin(int Value) {
  FMin = Value;
  FMax = std::max(FMax, FMin);
  Slider().SetRange(FMin, FMax);
  KeepPositionInRange();
}

void TTrackBar::SetMax(int Value) {
  FMax = Value;
  FMin = std::min(FMin, FMax);
  Slider().SetRange(FMin, FMax);
  KeepPositionInRange();
}

void TTrackBar::KeepPositionInRange() {
  const int Clamped = std::clamp(FPosition, FMin, FMax);
  const bool Moved = Clamped != FPosition;
  FPosition = Clamped;
  // Sent even when unmoved, so that the native slider agrees with FPosition after a change of
  // range.
  Slider().SetPosition(FPosition);
  if (Moved)
    Changed();
}

void TTrackBar::SetPosition(int Value) {
  Value = std::clamp(Value, FMin, FMax);
  if (Value == FPosition)
    return;
  FPosition = Value;
  // The platform's own setting notifies nothing; the change is told once, here.
  Slider().SetPosition(FPosition);
  Changed();
}

void TTrackBar::SetLineSize(int Value) {
  FLineSize = Value;
  Slider().SetSteps(FLineSize, FPageSize);
}

void TTrackBar::SetPageSize(int Value) {
  FPageSize = Value;
  Slider().SetSteps(FLineSize, FPageSize);
}

void TTrackBar::SetSelStart(int Value) {
  FSelStart = Value;
  ApplyLook();
}

void TTrackBar::SetSelEnd(int Value) {
  FSelEnd = Value;
  ApplyLook();
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
  FOrientation = Value;
  ApplyLook();
}

void TTrackBar::ApplyLook() {
  Slider().SetLook({FOrientation, FTickStyle, FTickMarks, FFrequency, FSelStart, FSelEnd});
}

void TTrackBar::SetFrequency(int Value) {
  FFrequency = Value;
  ApplyLook();
}

void TTrackBar::SetTickMarks(TTickMark Value) {
  FTickMarks = Value;
  ApplyLook();
}

void TTrackBar::SetTickStyle(TTickStyle Value) {
  FTickStyle = Value;
  ApplyLook();
}

void TTrackBar::UserScrolled() {
  FPosition = Slider().Position();
  // The handler runs from a copy, so it may replace OnChange while it runs.
  const TNotifyEvent Event = OnChange;
  if (!Event)
    return;
  try {
    Event(this);
  } catch (...) {
    // The move that failed is the last: no repeat or drag runs on behind the error box.
    Slider().StopTracking();
    Application->HandleException(this);
  }
}

void TNativeEvents::Scrolled(TTrackBar& TrackBar) {
  TrackBar.UserScrolled();
}

void TTrackBar::Changed() {
  if (OnChange)
    OnChange(this);
}

// Values apply in the order they are read: in a range of 0 to 10, a Position of 50 read before a
// larger Max is held at 10.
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
