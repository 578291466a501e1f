#include "Forms.h"

#include "BusyCursor.h"
#include "ErrorBox.h"
#include "QtWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <filesystem>
#include <system_error>

namespace {

// Tells the form where the window system put the window, and that it closed.
class TFormWidget : public QWidget {
public:
  explicit TFormWidget(TForm& Owner) : FOwner(Owner) {}

protected:
  void resizeEvent(QResizeEvent* Event) override {
    QWidget::resizeEvent(Event);
    Moved();
  }
  void moveEvent(QMoveEvent* Event) override {
    QWidget::moveEvent(Event);
    Moved();
  }
  void closeEvent(QCloseEvent* Event) override {
    QWidget::closeEvent(Event);
    if (Event->isAccepted())
      TNativeEvents::FormClosed(FOwner);
  }

private:
  void Moved() { TNativeEvents::FormMoved(FOwner, x(), y(), width(), height()); }

  TForm& FOwner;
};

class TQtForm : public TQtWindowOf<TNativeForm> {
public:
  explicit TQtForm(TForm& Owner) : TQtWindowOf(new TFormWidget(Owner)) {}

  void SetBounds(int Left, int Top, int Width, int Height) override {
    // Left and Top place the frame, as the window manager draws it; the size is the client area's.
    Widget()->move(Left, Top);
    Widget()->resize(Width, Height);
  }
  void SetText(const std::string& Utf8) override {
    Widget()->setWindowTitle(QString::fromStdString(Utf8));
  }
  void Activate(bool) override {
    Widget()->raise();
    Widget()->activateWindow();
  }
  void Close() override { Widget()->close(); }
};

bool IsCloseKey(const QEvent* Event) {
  if (Event->type() != QEvent::KeyPress)
    return false;
  const auto* Key = static_cast<const QKeyEvent*>(Event);
  return Key->key() == Qt::Key_F4 && Key->modifiers() == Qt::AltModifier && !Key->isAutoRepeat();
}

// Closes the window on top, as a window manager does on Alt+F4: a dialog or the error box closes
// as Esc closes it, a form as its close button does.
void CloseTopWindow(QWidget& KeyReceiver) {
  if (QWidget* Popup = QApplication::activePopupWidget())
    Popup->close();
  QWidget* Top = QApplication::activeModalWidget();
  if (!Top)
    Top = KeyReceiver.window();
  Top->close();
}

// Catches whatever escapes an event that our own dispatch did not reach.
class TQtApplication : public QApplication {
public:
  using QApplication::QApplication;
  bool notify(QObject* Receiver, QEvent* Event) override {
    TBusyCursor::Working();
    struct TDone {
      ~TDone() { TBusyCursor::Working(); }
    } Done;
    try {
      // Windows closes the top window on Alt+F4 itself; here it also works where no window
      // manager runs, whichever window has the keys.
      if (IsCloseKey(Event) && Receiver->isWidgetType()) {
        CloseTopWindow(*static_cast<QWidget*>(Receiver));
        return true;
      }
      return QApplication::notify(Receiver, Event);
    } catch (...) {
      Application->HandleException(nullptr);
      return false;
    }
  }
};

// A Wayland session that also offers X (XWayland) gets the window on X, where it is placed where
// it asks and its busy cursor works; a platform the user chose stands, and Wayland remains the
// fallback should X not answer.
void PreferXOverWayland() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
      !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

// Qt's own texts (the file dialogs' labels and buttons, OK) in the desktop's language; the
// program's own texts are never translated.
std::unique_ptr<QTranslator> QtTexts() {
  auto Texts = std::make_unique<QTranslator>();
  if (Texts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(Texts.get()))
    return Texts;
  return nullptr;
}

// What the toolkit needs while it runs.
struct TToolkit {
  std::string ProgramName;
  int Argc = 1;
  char* Argv[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> Qt;
  std::unique_ptr<QTranslator> Texts;
  std::unique_ptr<TBusyCursor> Busy;
};

// Never destroyed: the application object, whose own end stops the toolkit, may outlive this file.
TToolkit& Toolkit = *new TToolkit;

} // namespace

std::unique_ptr<TNativeForm> NewNativeForm(TForm& Owner) {
  // A window, a frame named by its caption, to a screen reader.
  UseAccessible<TFormWidget, TAccessibleAs<QAccessible::Window>>();
  return std::make_unique<TQtForm>(Owner);
}

std::string Native::ProgramPath() {
  std::error_code Error;
  const std::filesystem::path Path = std::filesystem::read_symlink("/proc/self/exe", Error);
  return Error ? std::string() : Path.string();
}

std::string Native::LowerCase(const std::string& Utf8) {
  return QString::fromStdString(Utf8).toLower().toStdString();
}

void Native::Start() {
  if (!QCoreApplication::instance()) {
    const std::string Path = ProgramPath();
    Toolkit.ProgramName = Path.substr(Path.find_last_of('/') + 1);
    if (Toolkit.ProgramName.empty())
      Toolkit.ProgramName = "program";
    Toolkit.Argv[0] = Toolkit.ProgramName.data();
    PreferXOverWayland();
    Toolkit.Qt = std::make_unique<TQtApplication>(Toolkit.Argc, Toolkit.Argv);
    QGuiApplication::setDesktopFileName(QString::fromStdString(Toolkit.ProgramName));
    Toolkit.Texts = QtTexts();
    Toolkit.Busy = TBusyCursor::ForThisDisplay();
  }
  // The main form's closing ends the loop, not the last window's.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // The program keeps no settings: Qt's own, the file dialog's history and layout, go to a folder
  // that no one can create, so they are neither written nor read back.
  for (const QSettings::Format Format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(Format, QSettings::UserScope, QStringLiteral("/dev/null"));
  SubstituteWindowsFaces();
}

void Native::RunEventLoop() {
  QCoreApplication::exec();
}

void Native::Quit() {
  QCoreApplication::quit();
}

void Native::Stop() {
  Toolkit.Busy.reset();
  Toolkit.Texts.reset();
  Toolkit.Qt.reset();
}

void Native::ShowErrorBox(TNativeWindow* Owner, const std::string& Title,
                          const std::string& Text) {
  TErrorBox Box(QString::fromStdString(Title), QString::fromStdString(Text),
                Owner ? WidgetOf(*Owner)->window() : nullptr);
  Box.setWindowModality(Qt::ApplicationModal);
  Box.exec();
}
