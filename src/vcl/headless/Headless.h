#pragma once

// The headless home of the component layer: every window is kept in memory only, so that tests
// can read what each was told and act as the user and the window system would, on any platform.

#include "Graphics.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TButton;
class TControl;
class TForm;
class TTrackBar;

namespace Headless {

// What a control's window was last told.
struct TWindowState {
  virtual ~TWindowState() = default;
  const TWindowState* Parent = nullptr;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = false;
  bool Enabled = true;
  std::string Text;
  std::string FontName;
  int FontHeight = 0;
  TColor FontColor = clWindowText;
  TFontStyles FontStyle{};
  std::optional<TColor> Background;
  std::string Name;
  std::string AccessibleName, AccessibleDescription;
  // Whether Tab stops at the window: buttons and sliders only, as on the desktops.
  bool TabStop = false;
  int Invalidated = 0, Repainted = 0;

  bool Shown() const;
  // Enabled, with every window it lies in.
  bool Usable() const;
};

const TWindowState& StateOf(const TControl& Control);
// The name of the control that has the keyboard focus, or "" when none has.
std::string Focused();
// The names of the windows that Tab visits in Form, in order.
std::vector<std::string> TabOrder(const TForm& Form);

// The user's doing. Each acts only on a control that is shown and enabled, as a person can, and
// tells whether it did.
// Presses Tab: the focus moves to the next shown, enabled window of the chain, round to the first.
bool PressTab(const TForm& Form);
bool Click(TButton& Button);
// Drags the slider's thumb through Positions (each held inside the range) and lets go: a notice
// for every move and one for the release, unless the program stopped the drag before.
bool Drag(TTrackBar& TrackBar, const std::vector<int>& Positions);
// The slider's own position and whether a drag is still held.
int SliderPosition(const TTrackBar& TrackBar);
bool SliderHeld(const TTrackBar& TrackBar);

// The window system's doing.
void ResizeForm(TForm& Form, int ClientWidth, int ClientHeight);
// Closes the form as its close button does.
void CloseForm(TForm& Form);

// Each error box shown, in order.
struct TErrorBox {
  std::string Owner; // the owner window's name, "" with none
  std::string Title, Text;
};
std::vector<TErrorBox>& ErrorBoxes();

// Each file dialog shown, and the answers that the next ones give: a name confirmed, or none for
// Cancel. A dialog with no answer queued is cancelled.
struct TFileDialog {
  std::string Owner, Title, Filter, DefaultExt, FileName;
  bool Saving = false;
  bool PreviewPictures = false;
};
std::vector<TFileDialog>& FileDialogs();
void AnswerFileDialog(std::optional<std::string> Name);

// Runs Task from the event loop, in the order posted; what it throws goes to the error box.
void Post(std::function<void()> Task);
// How often the event loop was ended, and the toolkit started and stopped.
struct TCounts {
  int Quits = 0, Starts = 0, Stops = 0;
};
const TCounts& Counts();

void SetProgramPath(const std::string& Path);
// Forgets the error boxes, the dialogs, their answers, the posted tasks and the counts.
void Reset();

} // namespace Headless
