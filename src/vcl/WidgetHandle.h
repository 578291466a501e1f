#pragma once

// The toolkit side of the component layer. Only the layer's own sources and its tests include it.

#include "Classes.h"
#include "Controls.h"
#include "Graphics.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

class TWidgetHandle {
public:
  explicit TWidgetHandle(QWidget* Widget) : FWidget(Widget) {}
  ~TWidgetHandle() { delete FWidget.data(); }
  TWidgetHandle(const TWidgetHandle&) = delete;
  TWidgetHandle& operator=(const TWidgetHandle&) = delete;

  QWidget* Widget() const noexcept { return FWidget.data(); }

private:
  QPointer<QWidget> FWidget;
};

inline QWidget* WidgetOf(const TControl& Control) {
  return Control.Handle().Widget();
}

// Gives Window the input focus back, and so its last focused control, once a dialog over it has
// closed: with no window manager the X server would leave the focus on the root window.
void ReturnFocus(QWidget* Window);

QColor ToQColor(TColor Color);
QFont ToQFont(const TFont& Font);

// Runs an event of Sender. Whatever it throws is shown in the application's error box, and the
// caller goes on: Qt would drop an exception that left a slot or an event handler.
// The event is taken by value, so that it may replace itself. Returns false when it failed.
bool CallEvent(TNotifyEvent Event, TObject* Sender);
