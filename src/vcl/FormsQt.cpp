#include "Forms.h"

#include "BusyCursor.h"
#include "ErrorBox.h"
#include "WidgetHandle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <exception>
#include <filesystem>
#include <system_error>

class TFormWidget : public QWidget {
public:
  explicit TFormWidget(TForm& Owner) : FOwner(Owner) {}

protected:
  void resizeEvent(QResizeEvent* Event) override {
    QWidget::resizeEvent(Event);
    FOwner.WidgetGeometryChanged();
  }
  void moveEvent(QMoveEvent* Event) override {
    QWidget::moveEvent(Event);
    FOwner.WidgetGeometryChanged();
  }
  void closeEvent(QCloseEvent* Event) override {
    QWidget::closeEvent(Event);
    if (Event->isAccepted())
      FOwner.WidgetClosed();
  }

private:
  TForm& FOwner;
};

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  // A window, a frame named by its caption, to a screen reader.
  UseAccessible<TFormWidget, TAccessibleAs<QAccessible::Window>>();
  SetHandle(std::make_unique<TWidgetHandle>(new TFormWidget(*this)));
  SetVisible(false);
  ColorChanged();
}

void TForm::ApplyBounds() {
  // Left and Top place the frame, as the window manager draws it; the size is the client area's.
  QWidget* W = WidgetOf(*this);
  W->move(GetLeft(), GetTop());
  W->resize(GetWidth(), GetHeight());
}

void TForm::ApplyVisible() {
  WidgetOf(*this)->setVisible(GetVisible());
}

void TForm::CaptionChanged() {
  WidgetOf(*this)->setWindowTitle(QString::fromStdString(GetCaption()));
}

void TForm::ColorChanged() {
  FillBackground();
}

void TForm::WidgetGeometryChanged() {
  const QWidget* W = WidgetOf(*this);
  BoundsFromWidget(W->x(), W->y(), W->width(), W->height());
}

void TForm::Show() {
  SetVisible(true);
  if (!FShown) {
    FShown = true;
    FocusFirstControl();
  }
  QWidget* W = WidgetOf(*this);
  W->raise();
  W->activateWindow();
}

void TForm::Close() {
  WidgetOf(*this)->close();
}

void TForm::FocusFirstControl() {
  std::vector<TWinControl*> Chain;
  CollectTabChain(Chain);
  for (TWinControl* C : Chain)
    if (WidgetOf(*C)->isEnabled()) {
      WidgetOf(*C)->setFocus(Qt::TabFocusReason);
      return;
    }
}

namespace {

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

std::string ProgramPath() {
  std::error_code Error;
  const std::filesystem::path Path = std::filesystem::read_symlink("/proc/self/exe", Error);
  return Error ? std::string() : Path.string();
}

TApplication TheApplication;

} // namespace

TApplication* Application = &TheApplication;

struct TApplication::TToolkit {
  std::string ProgramName;
  int Argc = 1;
  char* Argv[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> Qt;
  std::unique_ptr<QTranslator> QtTexts;
  std::unique_ptr<TBusyCursor> Busy;
};

TApplication::TApplication()
    : TComponent(nullptr), Title(ProgramTitle(ProgramPath())),
      FToolkit(std::make_unique<TToolkit>()) {}

TApplication::~TApplication() {
  Finalize();
}

void TApplication::EnsureToolkit() {
  if (!QCoreApplication::instance()) {
    const std::string Path = ProgramPath();
    FToolkit->ProgramName = Path.substr(Path.find_last_of('/') + 1);
    if (FToolkit->ProgramName.empty())
      FToolkit->ProgramName = "program";
    FToolkit->Argv[0] = FToolkit->ProgramName.data();
    PreferXOverWayland();
    FToolkit->Qt = std::make_unique<TQtApplication>(FToolkit->Argc, FToolkit->Argv);
    QGuiApplication::setDesktopFileName(QString::fromStdString(FToolkit->ProgramName));
    LoadQtTexts();
    FToolkit->Busy = TBusyCursor::ForThisDisplay();
  }
  // The main form's closing ends the loop, not the last window's.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // The program keeps no settings: Qt's own, the file dialog's history and layout, go to a folder
  // that no one can create, so they are neither written nor read back.
  for (const QSettings::Format Format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(Format, QSettings::UserScope, QStringLiteral("/dev/null"));
  SubstituteWindowsFaces();
}

void TApplication::LoadQtTexts() {
  // Qt's own texts (the file dialogs' labels and buttons, OK) in the desktop's language; the
  // program's own texts are never translated.
  auto Texts = std::make_unique<QTranslator>();
  if (Texts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(Texts.get()))
    FToolkit->QtTexts = std::move(Texts);
}

void TApplication::Initialize() {
  EnsureToolkit();
}

void TApplication::Run() {
  EnsureToolkit();
  if (FMainForm && !FTerminated) {
    FMainForm->Show();
    QCoreApplication::exec();
  }
  Finalize();
}

void TApplication::Finalize() {
  DestroyComponents();
  FMainForm = nullptr;
  FToolkit->Busy.reset();
  FToolkit->QtTexts.reset();
  FToolkit->Qt.reset();
}

void TApplication::Terminate() {
  FTerminated = true;
  QCoreApplication::quit();
}

void TApplication::ShowException(const Exception& E) {
  EnsureToolkit();
  QWidget* Parent = nullptr;
  if (FMainForm && WidgetOf(*FMainForm)->isVisible())
    Parent = WidgetOf(*FMainForm);
  TErrorBox Box(QString::fromStdString(Title), QString::fromStdString(ErrorBoxText(E.Message())),
                Parent);
  Box.setWindowModality(Qt::ApplicationModal);
  Box.exec();
  ReturnFocus(Parent);
}

std::string ProgramTitle(const std::string& ProgramPath) {
  std::string Name = ProgramPath.substr(ProgramPath.find_last_of('/') + 1);
  Name = Name.substr(0, Name.find('.'));
  const QString Text = QString::fromStdString(Name);
  if (Text.isEmpty())
    return {};
  const int First = Text.at(0).isHighSurrogate() && Text.size() > 1 ? 2 : 1;
  return (Text.left(First) + Text.mid(First).toLower()).toStdString();
}

