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
#include <vector>

// What a text read from a window holds until the window has been seen.
inline const QString NotSeen = QStringLiteral("(not seen)");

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

// Answers the modal windows of one test as they come up: each step runs on the first new modal
// window that its match accepts, in the order given. Any other modal window is noted and closed.
class TModalScript {
public:
  TModalScript() {
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    FTimer.start(10);
  }
  TModalScript(const TModalScript&) = delete;
  TModalScript& operator=(const TModalScript&) = delete;

  TModalScript& Then(TModalMatch Match, TModalStep Step) {
    FSteps.push_back({std::move(Match), std::move(Step)});
    return *this;
  }
  bool Done() const { return FNext == FSteps.size(); }
  // The modal windows that no step expected: class and title of each.
  const QStringList& Unexpected() const { return FUnexpected; }

private:
  struct TEntry {
    TModalMatch Match;
    TModalStep Step;
  };

  bool Seen(QWidget* Modal) const {
    for (const QPointer<QWidget>& W : FSeen)
      if (W == Modal)
        return true;
    return false;
  }

  void Tick() {
    QWidget* Modal = QApplication::activeModalWidget();
    if (!Modal || !Modal->isVisible() || Seen(Modal))
      return;
    FSeen.append(Modal);
    if (FNext < FSteps.size() && FSteps[FNext].Match(Modal)) {
      // Qt fires no timer again while its own callback runs, so the step runs from a timer of
      // its own: this one goes on ticking and answers the nested modal windows a step opens.
      QTimer::singleShot(0, [Step = FSteps[FNext++].Step, Target = QPointer<QWidget>(Modal)] {
        if (Target)
          Step(Target);
      });
      return;
    }
    FUnexpected.append(QString::fromLatin1(Modal->metaObject()->className()) + u' ' +
                       Modal->windowTitle());
    if (auto* Dialog = qobject_cast<QDialog*>(Modal))
      Dialog->reject();
    else
      Modal->close();
  }

  QTimer FTimer;
  std::vector<TEntry> FSteps;
  std::size_t FNext = 0;
  QList<QPointer<QWidget>> FSeen;
  QStringList FUnexpected;
};

// Every step of Script ran, and no other modal window came up.
#define VERIFY_MODALS(Script)                                                                      \
  do {                                                                                             \
    QVERIFY2((Script).Done(), "a modal window that the test waited for never came up");            \
    QVERIFY2((Script).Unexpected().isEmpty(), qPrintable((Script).Unexpected().join(u", ")));      \
  } while (false)

inline bool IsFileDialog(QWidget* W) {
  return qobject_cast<QFileDialog*>(W) != nullptr;
}

inline bool IsOtherDialog(QWidget* W) {
  return !IsFileDialog(W);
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
  // Keys sent before the window manager activates the dialog would reach the window beneath.
  QWindow* Window = Dialog->windowHandle();
  if (!QTest::qWaitForWindowActive(Window, 10000)) {
    QTest::qFail("the file dialog never became the active window", __FILE__, __LINE__);
    RejectAllModals();
    return false;
  }
  Edit->setFocus();
  Edit->selectAll();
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
