#pragma once

// What a platform's home (qt/, win32/, headless/) supplies to the shared part of the component
// layer, and all that the shared part asks of a platform. Figures are those of a 96 dpi screen;
// a home scales them to its own pixels.

#include "ComCtrls.h"
#include "Controls.h"
#include "Graphics.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TButton;
class TForm;
class TImage;

// The platform's window behind one control.
class TNativeWindow {
public:
  TNativeWindow() = default;
  virtual ~TNativeWindow() = default;
  TNativeWindow(const TNativeWindow&) = delete;
  TNativeWindow& operator=(const TNativeWindow&) = delete;

  // The window of the control's parent; with none the window is kept where no one sees it.
  virtual void SetParent(TNativeWindow* Parent) = 0;
  // A child's place in its parent's client area; a form's Left and Top place its frame on the
  // screen, and its Width and Height are those of its client area.
  virtual void SetBounds(int Left, int Top, int Width, int Height) = 0;
  virtual void SetVisible(bool Visible) = 0;
  // Shown on the screen, with every window it lies in.
  virtual bool IsShown() const = 0;
  virtual void SetEnabled(bool Enabled) = 0;
  virtual bool IsEnabled() const = 0;
  // The text a label or a button shows, or a form's title; other windows show none.
  virtual void SetText(const std::string& Utf8) = 0;
  virtual void SetFont(const TFont& Font) = 0;
  // Fills the window in Color, as forms and panels are.
  virtual void FillBackground(TColor Color) = 0;
  // The control's name, where the platform names its windows (a test finds them by it).
  virtual void SetName(const std::string& Name) = 0;
  virtual void SetAccessibleName(const std::string& Utf8) = 0;
  virtual void SetAccessibleDescription(const std::string& Utf8) = 0;
  // Paints again once the event loop comes to it, or at once.
  virtual void Invalidate() = 0;
  virtual void Repaint() = 0;
  // Whether Tab stops at the window.
  virtual bool TakesTab() const = 0;
  virtual void Focus() = 0;
  // Makes the window's top-level window active again once a box or dialog over it has closed,
  // with its last focused control.
  virtual void ReturnFocus() = 0;
};

// A top-level window.
class TNativeForm : public TNativeWindow {
public:
  // Brings the window to the front with the keyboard; FirstTime as it opens for the first time.
  virtual void Activate(bool FirstTime) = 0;
  // Closes the window as its close button does.
  virtual void Close() = 0;
};

// How a slider looks: which way it lies and its ticks.
struct TTrackBarLook {
  TTrackBarOrientation Orientation;
  TTickStyle TickStyle;
  TTickMark TickMarks;
  int Frequency;
  int SelStart, SelEnd;
};

// The platform's slider; setting it from the program notifies nothing.
class TNativeTrackBar : public TNativeWindow {
public:
  virtual void SetRange(int Min, int Max) = 0;
  virtual void SetPosition(int Position) = 0;
  virtual int Position() const = 0;
  virtual void SetSteps(int Line, int Page) = 0;
  virtual void SetLook(const TTrackBarLook& Look) = 0;
  // Lets go of a drag or a held key or button, so that no more moves follow.
  virtual void StopTracking() = 0;
};

// Each home's windows for the layer's controls.
std::unique_ptr<TNativeForm> NewNativeForm(TForm& Owner);
std::unique_ptr<TNativeWindow> NewNativePanel();
std::unique_ptr<TNativeWindow> NewNativeLabel();
std::unique_ptr<TNativeWindow> NewNativeButton(TButton& Owner);
std::unique_ptr<TNativeTrackBar> NewNativeTrackBar(TTrackBar& Owner);
// Paints Owner's picture, as TImage describes, and nothing else.
std::unique_ptr<TNativeWindow> NewNativeImage(TImage& Owner);

// The order Tab visits windows in: every windowed control under one form, each parent before its
// children and siblings in their tab order.
void SetNativeTabOrder(const std::vector<TNativeWindow*>& Windows);

// What a file dialog asks.
struct TFileDialogRequest {
  std::string Title;
  std::string Filter; // "|"-separated pairs of description and patterns
  std::string DefaultExt;
  std::string FileName; // the name it opens with
  bool Saving = false;
  // A pane beside the file list previews the highlighted picture.
  bool PreviewPictures = false;
};

// The application's side of the platform.
namespace Native {
// The running program's file.
std::string ProgramPath();
// Text in lower case, as the platform's own rules make it.
std::string LowerCase(const std::string& Utf8);
// Starts the toolkit; again, nothing.
void Start();
// Serves events until Quit.
void RunEventLoop();
void Quit();
// Ends the toolkit, once every window is gone.
void Stop();
// The error box: modal, the error icon, Text and one OK button, captioned Title; over Owner when
// there is one.
void ShowErrorBox(TNativeWindow* Owner, const std::string& Title, const std::string& Text);
// Shows the platform's file dialog modally over Owner; the name confirmed, or none.
std::optional<std::string> RunFileDialog(TNativeWindow* Owner, const TFileDialogRequest& Request);
} // namespace Native

// What a home tells the shared part: each is the user's doing, or the window system's.
struct TNativeEvents {
  static TNativeWindow& Of(const TControl& Control);
  static void Clicked(TButton& Button);
  static void Scrolled(TTrackBar& TrackBar);
  // The window system moved or resized the form: its frame's place, its client area's size.
  static void FormMoved(TForm& Form, int Left, int Top, int ClientWidth, int ClientHeight);
  static void FormClosed(TForm& Form);
  // The screen's density changed under Control: it and every control under it place themselves
  // and take their fonts anew.
  static void Rescaled(TControl& Control);
};

// The main form's window while it shows: what a box or dialog with no other owner opens over.
TNativeWindow* ShownMainWindow();

// Runs an event of Sender. Whatever it throws is shown in the application's error box, and the
// caller goes on: no exception may leave the platform's event dispatch. The event is taken by
// value, so that it may replace itself. Returns false when it failed.
bool CallEvent(TNotifyEvent Event, TObject* Sender);
