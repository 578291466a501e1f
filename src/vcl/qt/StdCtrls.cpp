/*
 * Wraps a QLabel and a QPushButton as native windows, which the two factories at the end hand to
 * the caller as owning pointers. Captions go down to the widget as UTF-8; a click comes back
 * through TNativeEvents::Clicked to the TButton given at creation.
 */
#include "StdCtrls.h"

#include "QtWindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

class TQtLabel : public TQtWindow {
public:
  TQtLabel() : TQtWindow(new QLabel) {
    // Without this QLabel guesses the format, and a caption such as "<b>" would be read as markup.
    Label().setTextFormat(Qt::PlainText);
    Label().setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  void SetText(const std::string& Utf8) override { Label().setText(QString::fromStdString(Utf8)); }

private:
  QLabel& Label() const { return *static_cast<QLabel*>(Widget()); }
};

// Enter and Return press a focused push button, as on the desktops, not only in dialogs.
class TPushButton : public QPushButton {
protected:
  void keyPressEvent(QKeyEvent* Event) override {
    const int Key = Event->key();
    // Repeats of a held key skip this click and get QPushButton's own handling.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && !Event->isAutoRepeat()) {
      click();
      return;
    }
    QPushButton::keyPressEvent(Event);
  }
};

class TQtButton : public TQtWindow {
public:
  explicit TQtButton(TButton& Owner) : TQtWindow(new TPushButton) {
    // The lambda holds a reference, so Owner must outlive the widget's clicks.
    QObject::connect(&Button(), &QPushButton::clicked, &Button(),
                     [&Owner] { TNativeEvents::Clicked(Owner); });
  }
  void SetText(const std::string& Utf8) override {
    Button().setText(QString::fromStdString(Utf8));
  }

private:
  QPushButton& Button() const { return *static_cast<QPushButton*>(Widget()); }
};

} // namespace

std::unique_ptr<TNativeWindow> NewNativeLabel() {
  return std::make_unique<TQtLabel>();
}

std::unique_ptr<TNativeWindow> NewNativeButton(TButton& Owner) {
  return std::make_unique<TQtButton>(Owner);
}
