/*
 * Builds the Qt widgets behind labels and buttons: each constructor hands its new widget to
 * SetHandle, and CaptionChanged later writes the caption to it. A press travels from Qt's clicked
 * signal through CallEvent to OnClick.
 */
#include "StdCtrls.h"

#include "WidgetHandle.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
  auto* Label = new QLabel;
  // Plain text keeps Qt from reading a caption such as "<b>" as markup.
  Label->setTextFormat(Qt::PlainText);
  Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetHandle(std::make_unique<TWidgetHandle>(Label));
}

void TLabel::CaptionChanged() {
  static_cast<QLabel*>(WidgetOf(*this))->setText(QString::fromStdString(GetCaption()));
}

namespace {

// Enter and Return press a focused push button, as on the desktops, not only in dialogs.
class TPushButton : public QPushButton {
protected:
  void keyPressEvent(QKeyEvent* Event) override {
    const int Key = Event->key();
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && !Event->isAutoRepeat()) {
      click();
      return;
    }
    QPushButton::keyPressEvent(Event);
  }
};

} // namespace

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  auto* Button = new TPushButton;
  // OnClick is read at each click, so a handler set after construction still runs.
  QObject::connect(Button, &QPushButton::clicked, Button, [this] { CallEvent(OnClick, this); });
  SetHandle(std::make_unique<TWidgetHandle>(Button));
}

void TButton::CaptionChanged() {
  static_cast<QPushButton*>(WidgetOf(*this))->setText(QString::fromStdString(GetCaption()));
}

