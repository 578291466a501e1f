#include "ComCtrls.h"

#include "QtWindow.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Turns Qt's slider actions into the track bar's scroll notifications.
class TTrackBarWidget : public QSlider {
public:
  explicit TTrackBarWidget(TTrackBar& Owner) : QSlider(Qt::Horizontal), FOwner(Owner) {
    connect(this, &QAbstractSlider::actionTriggered, this, [this] { FActionPending = true; });
  }

  // Moves the slider as the user's keys would, notifying only a change.
  void MoveTo(int Value) {
    Value = std::clamp(Value, minimum(), maximum());
    if (!isEnabled() || Value == value())
      return;
    setValue(Value);
    TNativeEvents::Scrolled(FOwner);
  }

  // Lets go of a press whose notification failed, so that no repeat runs behind the error box.
  void StopTracking() {
    FMouseDown = false;
    setRepeatAction(SliderNoAction);
    setSliderDown(false);
  }

protected:
  // A Windows track bar moves toward its minimum on Left, Up, Page Up and Home, whichever way it
  // lies; Qt's slider would move up on Up and Page Up.
  void keyPressEvent(QKeyEvent* Event) override {
    SliderAction Action = SliderNoAction;
    switch (Event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      Action = SliderSingleStepSub;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      Action = SliderSingleStepAdd;
      break;
    case Qt::Key_PageUp:
      Action = SliderPageStepSub;
      break;
    case Qt::Key_PageDown:
      Action = SliderPageStepAdd;
      break;
    case Qt::Key_Home:
      Action = SliderToMinimum;
      break;
    case Qt::Key_End:
      Action = SliderToMaximum;
      break;
    default:
      QSlider::keyPressEvent(Event);
      return;
    }
    triggerAction(Action);
    Event->accept();
  }

  // A Windows track bar moves a wheel turned up as Up, by one line a notch; Qt's slider would
  // move toward its maximum, by several lines.
  void wheelEvent(QWheelEvent* Event) override {
    const QPoint Delta = Event->angleDelta();
    FWheelTurned += Delta.y() != 0 ? Delta.y() : Delta.x();
    for (; FWheelTurned >= QWheelEvent::DefaultDeltasPerStep;
         FWheelTurned -= QWheelEvent::DefaultDeltasPerStep)
      triggerAction(SliderSingleStepSub);
    for (; FWheelTurned <= -QWheelEvent::DefaultDeltasPerStep;
         FWheelTurned += QWheelEvent::DefaultDeltasPerStep)
      triggerAction(SliderSingleStepAdd);
    Event->accept();
  }

  bool event(QEvent* Event) override {
    const bool Press = Event->type() == QEvent::MouseButtonPress &&
                       static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton;
    const bool EndOfTrack = Event->type() == QEvent::MouseButtonRelease && FMouseDown &&
                            static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton;
    if (EndOfTrack)
      FMouseDown = false;
    const bool Result = QSlider::event(Event);
    // Only a press that took the handle or paged along the groove starts a track.
    if (Press)
      FMouseDown = isSliderDown() || repeatAction() != SliderNoAction;
    // Qt moves the value only after announcing the action, so the notice waits until here.
    if (FActionPending) {
      FActionPending = false;
      TNativeEvents::Scrolled(FOwner);
    }
    if (EndOfTrack)
      TNativeEvents::Scrolled(FOwner);
    return Result;
  }

private:
  TTrackBar& FOwner;
  bool FActionPending = false;
  bool FMouseDown = false;
  int FWheelTurned = 0; // eighths of a degree not yet moved
};

// A slider to a screen reader, whose value it reads and sets; setting it is a move by the user.
class TTrackBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
  explicit TTrackBarAccessible(TTrackBarWidget* Widget)
      : QAccessibleWidget(Widget, QAccessible::Slider), FSlider(*Widget) {}

  void* interface_cast(QAccessible::InterfaceType Type) override {
    if (Type == QAccessible::ValueInterface)
      return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
  }
  QString text(QAccessible::Text Type) const override {
    if (Type == QAccessible::Value)
      return QString::number(FSlider.value());
    return QAccessibleWidget::text(Type);
  }

  QVariant currentValue() const override { return FSlider.value(); }
  void setCurrentValue(const QVariant& Value) override { FSlider.MoveTo(Value.toInt()); }
  QVariant maximumValue() const override { return FSlider.maximum(); }
  QVariant minimumValue() const override { return FSlider.minimum(); }
  QVariant minimumStepSize() const override { return FSlider.singleStep(); }

private:
  TTrackBarWidget& FSlider;
};

class TQtTrackBar : public TQtWindowOf<TNativeTrackBar> {
public:
  explicit TQtTrackBar(TTrackBar& Owner) : TQtWindowOf(new TTrackBarWidget(Owner)) {}

  void SetRange(int Min, int Max) override { Slider().setRange(Min, Max); }
  void SetPosition(int Position) override { Slider().setValue(Position); }
  int Position() const override { return Slider().value(); }
  void SetSteps(int Line, int Page) override {
    Slider().setSingleStep(Line);
    Slider().setPageStep(Page);
  }
  void SetLook(const TTrackBarLook& Look) override {
    TTrackBarWidget& S = Slider();
    S.setOrientation(Look.Orientation == trHorizontal ? Qt::Horizontal : Qt::Vertical);
    // A vertical Windows track bar has its minimum at the top.
    S.setInvertedAppearance(Look.Orientation == trVertical);
    S.setTickInterval(Look.Frequency);
    if (Look.TickStyle == tsNone)
      S.setTickPosition(QSlider::NoTicks);
    else if (Look.TickMarks == tmBottomRight)
      S.setTickPosition(QSlider::TicksBelow);
    else if (Look.TickMarks == tmTopLeft)
      S.setTickPosition(QSlider::TicksAbove);
    else
      S.setTickPosition(QSlider::TicksBothSides);
  }
  void StopTracking() override { Slider().StopTracking(); }

private:
  TTrackBarWidget& Slider() const { return *static_cast<TTrackBarWidget*>(Widget()); }
};

} // namespace

std::unique_ptr<TNativeTrackBar> NewNativeTrackBar(TTrackBar& Owner) {
  UseAccessible<TTrackBarWidget, TTrackBarAccessible>();
  return std::make_unique<TQtTrackBar>(Owner);
}
