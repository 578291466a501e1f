#pragma once

// The Qt home of the component layer: the widget behind each control and the bridge between the
// layer's types and Qt's. Only the layer's own sources and its window tests include it.

#include "Backend.h"
#include "Classes.h"
#include "Graphics.h"

#include <QAccessibleWidget>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <string>

class TControl;

// Owns a control's widget, which goes with it unless Qt deleted it first with its parent.
class TQtWidget {
public:
  explicit TQtWidget(QWidget* Widget) : FWidget(Widget) {}
  virtual ~TQtWidget() { delete FWidget.data(); }
  TQtWidget(const TQtWidget&) = delete;
  TQtWidget& operator=(const TQtWidget&) = delete;

  QWidget* Widget() const noexcept { return FWidget.data(); }

private:
  QPointer<QWidget> FWidget;
};

// The layer's window calls on a widget; TBase is the kind of window (TNativeWindow, TNativeForm,
// TNativeTrackBar) whose own calls a derived class adds.
template <class TBase> class TQtWindowOf : public TBase, public TQtWidget {
public:
  explicit TQtWindowOf(QWidget* Widget) : TQtWidget(Widget) {}

  void SetParent(TNativeWindow* Parent) override;
  void SetBounds(int Left, int Top, int Width, int Height) override {
    Widget()->setGeometry(Left, Top, Width, Height);
  }
  void SetVisible(bool Visible) override { Widget()->setVisible(Visible); }
  bool IsShown() const override { return Widget()->isVisible(); }
  void SetEnabled(bool Enabled) override { Widget()->setEnabled(Enabled); }
  bool IsEnabled() const override { return Widget()->isEnabled(); }
  void SetText(const std::string&) override {}
  void SetFont(const TFont& Font) override;
  void FillBackground(TColor Color) override;
  void SetName(const std::string& Name) override {
    Widget()->setObjectName(QString::fromStdString(Name));
  }
  void SetAccessibleName(const std::string& Utf8) override {
    Widget()->setAccessibleName(QString::fromStdString(Utf8));
  }
  void SetAccessibleDescription(const std::string& Utf8) override {
    Widget()->setAccessibleDescription(QString::fromStdString(Utf8));
  }
  void Invalidate() override { Widget()->update(); }
  void Repaint() override { Widget()->repaint(); }
  bool TakesTab() const override { return Widget()->focusPolicy() & Qt::TabFocus; }
  void Focus() override { Widget()->setFocus(Qt::TabFocusReason); }
  void ReturnFocus() override;
};

using TQtWindow = TQtWindowOf<TNativeWindow>;

// The widget behind a control, or behind a window of the layer.
QWidget* WidgetOf(const TNativeWindow& Window);
inline QWidget* WidgetOf(const TControl& Control) {
  return WidgetOf(TNativeEvents::Of(Control));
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
