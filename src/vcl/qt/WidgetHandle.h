#pragma once

// The Qt side of the component layer: the widget behind each control and the bridge between the
// layer's types and Qt's. Only the layer's own sources and its window tests include it.

#include "Classes.h"
#include "Graphics.h"

#include <QAccessibleWidget>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

class TControl;

// Owns the widget that a control hands over; the widget goes with the handle unless Qt deleted
// it first with its parent.
class TWidgetHandle {
public:
  explicit TWidgetHandle(QWidget* Widget) : FWidget(Widget) {}
  ~TWidgetHandle() { delete FWidget.data(); }
  TWidgetHandle(const TWidgetHandle&) = delete;
  TWidgetHandle& operator=(const TWidgetHandle&) = delete;

  QWidget* Widget() const noexcept { return FWidget.data(); }
  // The widget of a control that has handed over its handle.
  static QWidget* Of(const TControl& Control) noexcept;

private:
  QPointer<QWidget> FWidget;
};

inline QWidget* WidgetOf(const TControl& Control) {
  return TWidgetHandle::Of(Control);
}

// Gives Window the input focus back, and so its last focused control, once a dialog over it has
// closed: with no window manager the X server would leave the focus on the root window.
void ReturnFocus(QWidget* Window);

// Gives every widget of class TWidget the accessible interface TInterface(TWidget*) in place of
// Qt's generic one; call it before the first widget of the class is made.
template <class TWidget, class TInterface> void UseAccessible() {
  static const bool Installed = [] {
    QAccessible::installFactory([](const QString&, QObject* Object) -> QAccessibleInterface* {
      auto* Widget = dynamic_cast<TWidget*>(Object);
      return Widget ? new TInterface(Widget) : nullptr;
    });
    return true;
  }();
  (void)Installed;
}

// A widget that a screen reader announces in the given role.
template <QAccessible::Role Role> class TAccessibleAs : public QAccessibleWidget {
public:
  explicit TAccessibleAs(QWidget* Widget) : QAccessibleWidget(Widget, Role) {}
};

QColor ToQColor(TColor Color);
QFont ToQFont(const TFont& Font);
// Shows the Windows font faces that forms name in the faces that Debian has.
void SubstituteWindowsFaces();

// Runs an event of Sender. Whatever it throws is shown in the application's error box, and the
// caller goes on: Qt would drop an exception that left a slot or an event handler.
// The event is taken by value, so that it may replace itself. Returns false when it failed.
bool CallEvent(TNotifyEvent Event, TObject* Sender);
