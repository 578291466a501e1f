#include "ComCtrls.h"

#include "Forms.h"
#include "WidgetHandle.h"

#include <QEvent>
#include <QMouseEvent>
#include <QSlider>

#include <algorithm>

// Turns Qt's slider actions into the track bar's scroll notifications.
class TTrackBarWidget : public QSlider {
public:
  explicit TTrackBarWidget(TTrackBar& Owner) : QSlider(Qt::Horizontal), FOwner(Owner) {
    // Up and Page Up move a Windows track bar toward its minimum.
    setInvertedControls(true);
    connect(this, &QAbstractSlider::actionTriggered, this, [this] { FActionPending = true; });
  }

  // Lets go of a press whose notification failed, so that no repeat runs behind the error box.
  void StopTracking() {
    FMouseDown = false;
    setRepeatAction(SliderNoAction);
    setSliderDown(false);
  }

protected:
  bool event(QEvent* Event) override {
    bool EndOfTrack = false;
    if (Event->type() == QEvent::MouseButtonPress && isEnabled() &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
      FMouseDown = true;
    else if (Event->type() == QEvent::MouseButtonRelease && FMouseDown &&
             static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
      FMouseDown = false;
      EndOfTrack = true;
    }
    const bool Result = QSlider::event(Event);
    // Qt moves the value only after announcing the action, so the notice waits until here.
    if (FActionPending) {
      FActionPending = false;
      FOwner.UserScrolled();
    }
    if (EndOfTrack)
      FOwner.UserScrolled();
    return Result;
  }

private:
  TTrackBar& FOwner;
  bool FActionPending = false;
  bool FMouseDown = false;
};

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  auto* Slider = new TTrackBarWidget(*this);
  SetHandle(std::make_unique<TWidgetHandle>(Slider));
  ApplyRange();
  Slider->setSingleStep(FLineSize);
  Slider->setPageStep(FPageSize);
  ApplyTicks();
}

static QSlider* SliderOf(const TTrackBar& TrackBar) {
  return static_cast<QSlider*>(WidgetOf(TrackBar));
}

void TTrackBar::ApplyRange() {
  SliderOf(*this)->setRange(FMin, FMax);
  const int Clamped = std::clamp(FPosition, FMin, FMax);
  SliderOf(*this)->setValue(Clamped);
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
  SliderOf(*this)->setValue(Value);
  Changed();
}

void TTrackBar::SetFrequency(int Value) {
  FFrequency = Value;
  ApplyTicks();
}

void TTrackBar::SetLineSize(int Value) {
  FLineSize = Value;
  SliderOf(*this)->setSingleStep(Value);
}

void TTrackBar::SetPageSize(int Value) {
  FPageSize = Value;
  SliderOf(*this)->setPageStep(Value);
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
  SliderOf(*this)->setOrientation(Value == trHorizontal ? Qt::Horizontal : Qt::Vertical);
  // A vertical Windows track bar has its minimum at the top.
  SliderOf(*this)->setInvertedAppearance(Value == trVertical);
}

void TTrackBar::ApplyTicks() {
  QSlider* Slider = SliderOf(*this);
  if (FTickStyle == tsNone) {
    Slider->setTickPosition(QSlider::NoTicks);
    return;
  }
  Slider->setTickInterval(FFrequency);
  switch (FTickMarks) {
  case tmBottomRight:
    Slider->setTickPosition(QSlider::TicksBelow);
    break;
  case tmTopLeft:
    Slider->setTickPosition(QSlider::TicksAbove);
    break;
  case tmBoth:
    Slider->setTickPosition(QSlider::TicksBothSides);
    break;
  }
}

void TTrackBar::Changed() {
  if (OnChange)
    OnChange(this);
}

void TTrackBar::UserScrolled() {
  FPosition = SliderOf(*this)->value();
  const TNotifyEvent Event = OnChange;
  if (!Event)
    return;
  try {
    Event(this);
  } catch (...) {
    static_cast<TTrackBarWidget*>(SliderOf(*this))->StopTracking();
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
