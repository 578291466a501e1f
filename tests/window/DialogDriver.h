#pragma once

// Drives modal windows from inside the test: each step runs once its window is on top.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

using TModalMatch = std::function<bool(QWidget*)>;
using TModalStep = std::function<void(QWidget*)>;

// Closes every modal window, so that a test that lost its way ends instead of hanging.
inline void RejectAllModals() {
  while (QWidget* Modal = QApplication::activeModalWidget()) {
    if (auto* Dialog = qobject_cast<QDialog*>(Modal))
      Dialog->reject();
    else
      Modal->close();
    QApplication::processEvents();
  }
}

// Runs Step on the top modal window as soon as Match accepts it; polls the event loop meanwhile.
inline void OnModal(TModalMatch Match, TModalStep Step, int TriesLeft = 3000) {
  QTimer::singleShot(10, [Match, Step, TriesLeft] {
    QWidget* Modal = QApplication::activeModalWidget();
    if (Modal && Modal->isVisible() && Match(Modal)) {
      Step(Modal);
      return;
    }
    if (TriesLeft > 0) {
      OnModal(Match, Step, TriesLeft - 1);
      return;
    }
    QTest::qFail("the expected modal window never came up", __FILE__, __LINE__);
    RejectAllModals();
  });
}

inline bool IsFileDialog(QWidget* W) {
  return qobject_cast<QFileDialog*>(W) != nullptr;
}

inline QLineEdit* FileNameEdit(QWidget* Dialog) {
  return Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Types Text into the file name field as a user would, replacing what it held. Keys go through
// the window, so an open completion list gets them as it would from the keyboard.
inline bool TypeName(QWidget* Dialog, const QString& Text) {
  QLineEdit* Edit = FileNameEdit(Dialog);
  if (!Edit) {
    QTest::qFail("the file dialog has no file name field", __FILE__, __LINE__);
    RejectAllModals();
    return false;
  }
  Edit->setFocus();
  Edit->selectAll();
  QWindow* Window = Dialog->windowHandle();
  QTest::keyClick(Window, Qt::Key_Delete);
  for (QChar Char : Text)
    QTest::keyClick(Window, Char.toLatin1());
  return true;
}

// Presses Enter in the dialog, which must close it at once without asking anything.
inline void PressEnter(QWidget* Dialog) {
  // Runs inside any question box that Enter opens, or just after Enter otherwise.
  QTimer::singleShot(0, [Open = QPointer<QWidget>(Dialog)] {
    if (Open && Open->isVisible()) {
      QTest::qFail("Enter did not confirm the typed name at once", __FILE__, __LINE__);
      RejectAllModals();
    }
  });
  QTest::keyClick(Dialog->windowHandle(), Qt::Key_Return);
}

inline void TypeAndEnter(QWidget* Dialog, const QString& Text) {
  if (TypeName(Dialog, Text))
    PressEnter(Dialog);
}

inline void PressEscape(QWidget* Modal) {
  QTest::keyClick(Modal->windowHandle(), Qt::Key_Escape);
}
