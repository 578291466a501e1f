/*
 * Ties the program's life and its windows to the native layer. Forms push their state out through
 * Window(), and native events come back through TNativeEvents. Run shows the main form and stays
 * in the event loop until Closed on that form calls Terminate. CallEvent hands what an event
 * handler throws to HandleException, which ends in an error box.
 */
#include "Forms.h"

#include "Backend.h"
#include "FileName.h"

#include <exception>
#include <new>

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  // Has to come first: ColorChanged below already reaches the native window through Window().
  SetNative(NewNativeForm(*this));
  SetVisible(false);
  ColorChanged();
}

TNativeForm& TForm::Window() const noexcept {
  return static_cast<TNativeForm&>(Native());
}

void TForm::ApplyVisible() {
  Window().SetVisible(GetVisible());
}

void TForm::ColorChanged() {
  Window().FillBackground(GetColor());
}

void TForm::Show() {
  SetVisible(true);
  // Only the first Show picks a control to focus; later ones pass false to Activate and choose
  // none.
  const bool FirstTime = !FShown;
  if (FirstTime) {
    FShown = true;
    FocusFirstControl();
  }
  Window().Activate(FirstTime);
}

void TForm::Close() {
  Window().Close();
}

void TForm::FocusFirstControl() {
  for (TWinControl* C : TabChain())
    if (TNativeEvents::Of(*C).IsEnabled()) {
      TNativeEvents::Of(*C).Focus();
      return;
    }
}

// Hides the form without destroying it, so it can be shown again; for the main form it also ends
// the application.
void TForm::Closed() {
  SetVisible(false);
  if (Application->MainForm() == this)
    Application->Terminate();
}

bool TForm::ReadProperty(const TPropertyReader& Reader) {
  if (Reader.Name() == "ClientWidth")
    SetClientWidth(Reader.AsInteger());
  else if (Reader.Name() == "ClientHeight")
    SetClientHeight(Reader.AsInteger());
  else
    return TWinControl::ReadProperty(Reader);
  return true;
}

void TForm::Loaded() {
  TWinControl::Loaded();
  ApplyTabOrder();
}

void TNativeEvents::FormMoved(TForm& Form, int Left, int Top, int ClientWidth, int ClientHeight) {
  Form.BoundsFromNative(Left, Top, ClientWidth, ClientHeight);
}

void TNativeEvents::FormClosed(TForm& Form) {
  Form.Closed();
}

namespace {

TApplication TheApplication;

} // namespace

TApplication* Application = &TheApplication;

// Runs while globals are being set up, so ProgramPath and LowerCase must work before main starts.
TApplication::TApplication() : TComponent(nullptr), Title(ProgramTitle(Native::ProgramPath())) {}

TApplication::~TApplication() {
  // After Run this is a second Finalize, so Native::Stop must bear being called twice.
  Finalize();
}

void TApplication::Initialize() {
  Native::Start();
}

void TApplication::FormCreated(TForm& Form) {
  if (!FMainForm)
    FMainForm = &Form;
}

void TApplication::Run() {
  Native::Start();
  // A Terminate before Run must be noticed here, as the event loop may forget an earlier Quit.
  if (FMainForm && !FTerminated) {
    FMainForm->Show();
    Native::RunEventLoop();
  }
  Finalize();
}

void TApplication::Terminate() {
  FTerminated = true;
  Native::Quit();
}

void TApplication::Finalize() {
  DestroyComponents();
  FMainForm = nullptr;
  Native::Stop();
}

TNativeWindow* ShownMainWindow() {
  TForm* Main = Application->MainForm();
  return Main && TNativeEvents::Of(*Main).IsShown() ? &TNativeEvents::Of(*Main) : nullptr;
}

void TApplication::ShowException(const Exception& E) {
  Native::Start();
  TNativeWindow* Owner = ShownMainWindow();
  Native::ShowErrorBox(Owner, Title, ErrorBoxText(E.Message()));
  if (Owner)
    Owner->ReturnFocus();
}

void TApplication::HandleException(TObject*) {
  try {
    // Rethrows the exception being handled, so the call must come from within a catch block;
    // elsewhere it would end the program.
    throw;
  } catch (const Exception& E) {
    ShowException(E);
  } catch (const std::bad_alloc&) {
    ShowException(Exception(OutOfMemoryMessage()));
  } catch (const std::exception& E) {
    ShowException(Exception(*E.what() ? E.what() : UnknownErrorMessage));
  } catch (...) {
    ShowException(Exception(UnknownErrorMessage));
  }
}

std::string ProgramTitle(const std::string& ProgramPath) {
  std::string Name = ProgramPath.substr(FileNameStart(ProgramPath));
  // "MyTool.v2.exe" is cut at the first dot to "MyTool" and becomes "Mytool".
  Name = Name.substr(0, Name.find('.'));
  if (Name.empty())
    return {};
  // The first character stays as it is, all the bytes of its UTF-8 sequence.
  std::size_t First = 1;
  while (First < Name.size() && (static_cast<unsigned char>(Name[First]) & 0xC0) == 0x80)
    ++First;
  return Name.substr(0, First) + Native::LowerCase(Name.substr(First));
}

std::string ErrorBoxText(const std::string& Message) {
  // Compared unsigned, so a last byte of a UTF-8 sequence counts as above '.' and gets the full
  // stop, as letters and digits do; '!' and ')' lie below it.
  if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
    return Message + ".";
  return Message;
}

bool CallEvent(TNotifyEvent Event, TObject* Sender) {
  if (!Event)
    return true;
  try {
    Event(Sender);
    return true;
  } catch (...) {
    Application->HandleException(Sender);
    return false;
  }
}
