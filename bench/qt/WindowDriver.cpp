#include "WindowDriver.h"

#include "ErrorBox.h"
#include "Forms.h"
#include "QtWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

namespace WindowDriver {

namespace {

// Ends the application as the program does before its entry function returns. Thread-local, so
// that at exit it runs before the main thread's own Qt data is torn down.
struct TApplicationEnd {
  ~TApplicationEnd() { Application->Finalize(); }
};

// Counts the paint events that reach one widget.
class TPaintFilter : public QObject {
public:
  TPaintFilter(QWidget* Target, std::int64_t& Count) : FCount(Count) {
    Target->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint)
      ++FCount;
    return false;
  }

private:
  std::int64_t& FCount;
};

} // namespace

// Qt draws into memory unless the caller picked a platform.
TForm1& ShownForm() {
  static TForm1& Form = []() -> TForm1& {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    static thread_local TApplicationEnd End;
    Application->CreateForm(Form1Description, Form1);
    Form1->Show();
    QCoreApplication::processEvents();
    return *Form1;
  }();
  return Form;
}

// Answers the open dialog as a user who confirms the name it opened with; any other modal window
// (an error box) is noted and closed.
std::string ClickLoad(TForm1& Form, const std::string& FileName) {
  Form.OpenPictureDialog1->FileName = FileName;
  std::string Failure;
  QTimer Answer;
  QObject::connect(&Answer, &QTimer::timeout, [&Failure] {
    QWidget* Modal = QApplication::activeModalWidget();
    if (!Modal || !Modal->isVisible())
      return;
    if (auto* Dialog = qobject_cast<QFileDialog*>(Modal)) {
      // The dialog's own check of the name runs, as on the Open button.
      static_cast<QDialog*>(Dialog)->accept();
      return;
    }
    if (auto* Box = dynamic_cast<TErrorBox*>(Modal))
      Failure = Box->Message().toStdString();
    Modal->close();
  });
  Answer.start(10);
  static_cast<QPushButton*>(WidgetOf(*Form.Button1))->click();
  QCoreApplication::processEvents();
  return Failure;
}

void PressKey(TForm1& Form, bool Right) {
  QWidget* Slider = WidgetOf(*Form.TrackBar1);
  const int Key = Right ? Qt::Key_Right : Qt::Key_Left;
  QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
  QCoreApplication::sendEvent(Slider, &Press);
  QKeyEvent Release(QEvent::KeyRelease, Key, Qt::NoModifier);
  QCoreApplication::sendEvent(Slider, &Release);
}

TPaintCounter::TPaintCounter(TControl& Control)
    : FWatch(std::make_shared<TPaintFilter>(WidgetOf(Control), FCount)) {}

} // namespace WindowDriver
