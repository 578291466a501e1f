#pragma once

#include "Classes.h"
#include "Controls.h"
#include "Exception.h"

#include <memory>
#include <string>
#include <vector>

class TNativeForm;

// What a form class is made of: its name, its own properties and its components, read when the
// application creates the form. TRoot is the form class whose fields and methods it names.
template <class TRoot> struct TFormDescription {
  std::string Name;
  std::vector<TPropertyDesc> Properties;
  std::vector<TComponentDesc> Components;
};

// A top-level window. Its Width and Height are those of its client area: the frame belongs to the
// window manager, which draws it outside.
class TForm : public TWinControl {
public:
  explicit TForm(TComponent* AOwner);

  int GetClientWidth() const noexcept { return GetWidth(); }
  void SetClientWidth(int Value) { SetWidth(Value); }
  int GetClientHeight() const noexcept { return GetHeight(); }
  void SetClientHeight(int Value) { SetHeight(Value); }
  TProperty<TForm, int, &TForm::GetClientWidth, &TForm::SetClientWidth> ClientWidth{this};
  TProperty<TForm, int, &TForm::GetClientHeight, &TForm::SetClientHeight> ClientHeight{this};

  void Show();
  // Closes the window; closing the application's main form ends the application.
  void Close();

  bool ReadProperty(const TPropertyReader& Reader) override;
  void Loaded() override;

protected:
  void ApplyVisible() override;
  void ColorChanged() override;

private:
  friend struct TNativeEvents;
  TNativeForm& Window() const noexcept;
  void Closed();
  void FocusFirstControl();

  bool FShown = false;
};

// The program: owns its forms, runs the event loop and shows every error that reaches it.
class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  // Starts the toolkit, with the program's file name as its only argument.
  void Initialize();
  // Creates a form of class TFormClass owned by the application, stores it in Reference, then
  // loads its components from Description; the first form created becomes the main form.
  template <class TFormClass>
  void CreateForm(const TFormDescription<TFormClass>& Description, TFormClass*& Reference) {
    auto* Instance = new TFormClass(this);
    Reference = Instance;
    ReadComponents(*Instance, Description.Name, Description.Properties, Description.Components);
    FormCreated(*Instance);
  }
  // Shows the main form and serves events until it closes; then destroys the forms.
  void Run();
  // Ends the event loop.
  void Terminate();
  // Destroys the forms and the toolkit; the entry function calls it before it returns, since
  // after main the toolkit's own globals are gone.
  void Finalize();

  TForm* MainForm() const noexcept { return FMainForm; }
  // The error box's caption: by default the program file's name, as ProgramTitle makes it.
  std::string Title;

  // The error box: modal, with the error icon and one OK button, captioned with Title.
  void ShowException(const Exception& E);
  // For use inside a catch block: shows the error being handled. Memory that cannot be had shows
  // as the system's out-of-memory error, another standard exception with its own text, anything
  // else as UnknownErrorMessage.
  void HandleException(TObject* Sender);

private:
  void FormCreated(TForm& Form);

  TForm* FMainForm = nullptr;
  bool FTerminated = false;
};

extern TApplication* Application;

// The error box's text for an error that tells nothing of itself.
inline constexpr const char* UnknownErrorMessage = "Unknown error";

// The program file's name without its folder, cut at its first ".", every character after the
// first in lower case.
std::string ProgramTitle(const std::string& ProgramPath);
// The error box's text: Message, with a "." added when Message is not empty and its last byte
// sorts above ".".
std::string ErrorBoxText(const std::string& Message);
