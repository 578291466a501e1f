/*
 * Keeps a track bar's minimum, maximum and position consistent and passes each change on to the
 * widget through the Apply calls. Setting one end of the range moves the other along when they
 * would cross, then brings the position inside. OnChange is called only when the position really
 * changes.
 */
#include "ComCtrls.h"

#include <algorithm>

void TTrackBar::SetMin(int Value) {
  // With a range of 0 to 10 and position 5, a minimum of 20 gives the range 20 to 20 and moves the
  // position to 20.
  FMin = Value;
  FMax = std::max(FMax, FMin);
  ApplyRange();
  KeepPositionInRange();
}

void TTrackBar::SetMax(int Value) {
  FMax = Value;
  FMin = std::min(FMin, FMax);
  ApplyRange();
  KeepPositionInRange();
}

void TTrackBar::KeepPositionInRange() {
  const int Clamped = std::clamp(FPosition, FMin, FMax);
  const bool Moved = Clamped != FPosition;
  FPosition = Clamped;
  ApplyPosition();
  if (Moved)
    Changed();
}

void TTrackBar::SetPosition(int Value) {
  Value = std::clamp(Value, FMin, FMax);
  if (Value == FPosition)
    return;
  FPosition = Value;
  // The toolkit's own setting notifies nothing here; the change is told once, by the layer.
  ApplyPosition();
  Changed();
}

void TTrackBar::SetFrequency(int Value) {
  FFrequency = Value;
  ApplyTicks();
}

void TTrackBar::SetTickMarks(TTickMark Value) {
  FTickMarks = Value;
  ApplyTicks();
}

void TTrackBar::SetTickStyle(TTickStyle Value) {
  FTickStyle = Value;
  ApplyTicks();
}

void TTrackBar::Changed() {
  if (OnChange)
    OnChange(this);
}

bool TTrackBar::ReadProperty(const TPropertyReader& Reader) {
  // Properties take effect in the order described: a Position read before its Max is clamped to
  // the range held until then.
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
