/*
 * Implements the native layer in memory, with no screen. Windows made by the NewNative functions
 * keep what they are told in TWindowState, and the Headless functions read that state or play the
 * user, sending clicks, drags and closings back through TNativeEvents. Home holds what all windows
 * share: the focus, the recorded boxes and dialogs, and the queues of answers and tasks. Tasks and
 * answers must be queued before the loop or dialog that uses them, and PressTab needs a chain set
 * by SetNativeTabOrder.
 */
#include "Headless.h"

#include "Backend.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace {

// Boxes and Dialogs only grow, as a record of what was shown, until cleared; Answers and Tasks are
// queues, taken from the front in the order they were added.
struct THome {
  Headless::TWindowState* Focused = nullptr;
  std::vector<Headless::TErrorBox> Boxes;
  std::vector<Headless::TFileDialog> Dialogs;
  std::deque<std::optional<std::string>> Answers;
  std::deque<std::function<void()>> Tasks;
  Headless::TCounts Counts;
  bool Quitting = false;
};

// Never destroyed: the application, a global too, may still ask for it as it ends.
THome& Home = *new THome;

std::string& ProgramPathValue() {
  // Made on first use, because the application's constructor may ask for the path before the
  // globals here are set up.
  static std::string* Path = new std::string("brightness");
  return *Path;
}

// The window calls on the state; TBase is the kind of window whose own calls a derived class adds.
template <class TBase> class THeadlessWindowOf : public TBase, public Headless::TWindowState {
public:
  explicit THeadlessWindowOf(bool ATakesTab = false) { TabStop = ATakesTab; }
  ~THeadlessWindowOf() override {
    // Focused is a bare pointer, so a window must take itself out before it goes.
    if (Home.Focused == this)
      Home.Focused = nullptr;
  }

  void SetParent(TNativeWindow* AParent) override {
    // The native window and its state are separate bases, so only dynamic_cast can cross between
    // them. A window of another kind throws std::bad_cast.
    Parent = AParent ? &dynamic_cast<const Headless::TWindowState&>(*AParent) : nullptr;
  }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
    Left = ALeft;
    Top = ATop;
    Width = AWidth;
    Height = AHeight;
  }
  void SetVisible(bool AVisible) override {
    Visible = AVisible;
    // Asks the focused window, not this one: hiding a panel also hides the controls in it, and the
    // focus may be on one of those.
    if (!AVisible && Home.Focused && !Home.Focused->Shown())
      Home.Focused = nullptr;
  }
  bool IsShown() const override { return Shown(); }
  void SetEnabled(bool AEnabled) override {
    Enabled = AEnabled;
    // A disabled window loses the focus, as on the desktops.
    if (Home.Focused && !Home.Focused->Usable())
      Home.Focused = nullptr;
  }
  bool IsEnabled() const override { return Usable(); }
  void SetText(const std::string& Utf8) override { Text = Utf8; }
  void SetFont(const TFont& Font) override {
    FontName = Font.GetName();
    FontHeight = Font.GetHeight();
    FontColor = Font.GetColor();
    FontStyle = Font.GetStyle();
  }
  void FillBackground(TColor Color) override { Background = Color; }
  void SetName(const std::string& AName) override { Name = AName; }
  void SetAccessibleName(const std::string& Utf8) override { AccessibleName = Utf8; }
  void SetAccessibleDescription(const std::string& Utf8) override {
    AccessibleDescription = Utf8;
  }
  void Invalidate() override { ++Invalidated; }
  void Repaint() override { ++Repainted; }
  bool TakesTab() const override { return TabStop; }
  void Focus() override {
    if (Usable())
      Home.Focused = this;
  }
  void ReturnFocus() override {}
};

using THeadlessWindow = THeadlessWindowOf<TNativeWindow>;

class THeadlessForm : public THeadlessWindowOf<TNativeForm> {
public:
  explicit THeadlessForm(TForm& AOwner) : Owner(AOwner) {}
  // A form stands on the screen, with no window around it.
  void Activate(bool) override {}
  // Reports the closing at once, so the form is already hidden, and a main form has ended the
  // application, when Close returns.
  void Close() override { TNativeEvents::FormClosed(Owner); }

  TForm& Owner;
  // The windows Tab visits, as the shared part last ordered them.
  std::vector<Headless::TWindowState*> TabChain;
};

// Held is true while Drag holds the slider. StopTracking clears it from within an event, and Drag
// looks at it before each further position.
class THeadlessTrackBar : public THeadlessWindowOf<TNativeTrackBar> {
public:
  THeadlessTrackBar() : THeadlessWindowOf(true) {}
  void SetRange(int AMin, int AMax) override {
    Min = AMin;
    Max = AMax;
    // Keeps Value inside the new range without reporting a scroll: 10 becomes 5 when the range
    // shrinks to 0 to 5. Min must not exceed Max, or std::clamp is undefined.
    Value = std::clamp(Value, Min, Max);
  }
  void SetPosition(int Position) override { Value = std::clamp(Position, Min, Max); }
  int Position() const override { return Value; }
  void SetSteps(int, int) override {}
  void SetLook(const TTrackBarLook&) override {}
  void StopTracking() override { Held = false; }

  int Min = 0, Max = 10, Value = 0;
  bool Held = false;
};

Headless::TWindowState& StateOfWindow(TNativeWindow& Window) {
  return dynamic_cast<Headless::TWindowState&>(Window);
}

THeadlessForm& FormWindow(const TForm& Form) {
  return dynamic_cast<THeadlessForm&>(TNativeEvents::Of(Form));
}

THeadlessTrackBar& SliderWindow(const TTrackBar& TrackBar) {
  return dynamic_cast<THeadlessTrackBar&>(TNativeEvents::Of(TrackBar));
}

bool Usable(const TControl& Control) {
  const Headless::TWindowState& State = Headless::StateOf(Control);
  return State.Shown() && State.Usable();
}

std::string NameOf(const TNativeWindow* Window) {
  return Window ? dynamic_cast<const Headless::TWindowState&>(*Window).Name : std::string();
}

// Appends code point C to Text in UTF-8.
void AppendUtf8(std::string& Text, char32_t C) {
  if (C < 0x80) {
    Text += char(C);
  } else if (C < 0x800) {
    // 0xE9 takes this branch: 0xC0 | 3 gives 0xC3, and 0x80 | 0x29 gives 0xA9.
    Text += char(0xC0 | (C >> 6));
    Text += char(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Text += char(0xE0 | (C >> 12));
    Text += char(0x80 | ((C >> 6) & 0x3F));
    Text += char(0x80 | (C & 0x3F));
  } else {
    Text += char(0xF0 | (C >> 18));
    Text += char(0x80 | ((C >> 12) & 0x3F));
    Text += char(0x80 | ((C >> 6) & 0x3F));
    Text += char(0x80 | (C & 0x3F));
  }
}

// The lower case of the capitals of Latin-1, Latin Extended-A, Greek and Cyrillic; else C.
char32_t Lower(char32_t C) {
  // These ranges lie 0x20 below their small letters, so 0x416 gives 0x436. 0xD7 is the
  // multiplication sign and 0x3A2 is unassigned, so both stay as they are.
  if ((C >= U'A' && C <= U'Z') || (C >= 0xC0 && C <= 0xDE && C != 0xD7) ||
      (C >= 0x391 && C <= 0x3AB && C != 0x3A2) || (C >= 0x410 && C <= 0x42F))
    return C + 0x20;
  if (C >= 0x400 && C <= 0x40F)
    return C + 0x50;
  // The one capital here whose small letter lies back in Latin-1, outside the pairs below.
  if (C == 0x178)
    return 0xFF;
  // Latin Extended-A pairs each capital with the small letter after it.
  const bool EvenPairs = (C >= 0x100 && C <= 0x137 && C != 0x130) || (C >= 0x14A && C <= 0x177);
  // Here the capitals are the odd ones: 0x141 gives 0x142, while in the even ranges 0x104 gives
  // 0x105. 0x130 is left out above because 0x131 is not its small letter.
  const bool OddPairs = (C >= 0x139 && C <= 0x148) || (C >= 0x179 && C <= 0x17E);
  if ((EvenPairs && C % 2 == 0) || (OddPairs && C % 2 == 1))
    return C + 1;
  return C;
}

} // namespace

bool Headless::TWindowState::Shown() const {
  if (!Visible)
    return false;
  // The top of the chain must be a form: a control without a parent is not shown, even when its
  // own flag is set.
  if (!Parent)
    return dynamic_cast<const THeadlessForm*>(this) != nullptr;
  return Parent->Shown();
}

// One disabled parent disables all that is inside it, though their own flags stay set.
bool Headless::TWindowState::Usable() const {
  return Enabled && (!Parent || Parent->Usable());
}

std::unique_ptr<TNativeForm> NewNativeForm(TForm& Owner) {
  return std::make_unique<THeadlessForm>(Owner);
}

std::unique_ptr<TNativeWindow> NewNativePanel() {
  return std::make_unique<THeadlessWindow>();
}

std::unique_ptr<TNativeWindow> NewNativeLabel() {
  return std::make_unique<THeadlessWindow>();
}

std::unique_ptr<TNativeWindow> NewNativeButton(TButton&) {
  return std::make_unique<THeadlessWindow>(true);
}

std::unique_ptr<TNativeTrackBar> NewNativeTrackBar(TTrackBar&) {
  return std::make_unique<THeadlessTrackBar>();
}

std::unique_ptr<TNativeWindow> NewNativeImage(TImage&) {
  return std::make_unique<THeadlessWindow>();
}

// Finds the form by climbing from the first window, so all the windows must belong to that same
// form. An empty list, or windows not yet on a form, leave the old chain in place.
void SetNativeTabOrder(const std::vector<TNativeWindow*>& Windows) {
  if (Windows.empty())
    return;
  const Headless::TWindowState* Root = &StateOfWindow(*Windows.front());
  while (Root->Parent)
    Root = Root->Parent;
  auto* Form = dynamic_cast<const THeadlessForm*>(Root);
  if (!Form)
    return;
  std::vector<Headless::TWindowState*> Chain;
  for (TNativeWindow* Window : Windows)
    if (Window->TakesTab())
      Chain.push_back(&StateOfWindow(*Window));
  // Parent links are const, but NewNativeForm makes the form itself non-const, so writing through
  // the cast is allowed.
  const_cast<THeadlessForm*>(Form)->TabChain = std::move(Chain);
}

std::string Native::ProgramPath() {
  return ProgramPathValue();
}

std::string Native::LowerCase(const std::string& Utf8) {
  std::string Result;
  for (std::size_t I = 0; I < Utf8.size();) {
    const auto Lead = static_cast<unsigned char>(Utf8[I]);
    // Length 0 marks a byte from 0x80 to 0xBF, which can only continue a character, never start
    // one.
    const std::size_t Length = Lead < 0x80 ? 1 : Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 0;
    bool Valid = Length > 0 && I + Length <= Utf8.size();
    // Keeps the lead byte's payload bits; the loop adds six for each further byte. C3 89 gives 3,
    // then 3 * 64 + 9 = 0xC9, which Lower turns into 0xE9.
    char32_t C = Length == 1 ? Lead : Length == 2 ? Lead & 0x1F : Length == 3 ? Lead & 0x0F : Lead & 0x07;
    for (std::size_t K = 1; Valid && K < Length; ++K) {
      const auto Next = static_cast<unsigned char>(Utf8[I + K]);
      Valid = (Next & 0xC0) == 0x80;
      C = (C << 6) | (Next & 0x3F);
    }
    if (!Valid) {
      // A byte that starts no character reads as the replacement character, as Qt and Windows
      // read it.
      AppendUtf8(Result, 0xFFFD);
      // Moves on by one byte only, so the next is judged afresh: a text ending in the cut-off E2
      // 82 gives two replacement characters.
      ++I;
      continue;
    }
    AppendUtf8(Result, Lower(C));
    I += Length;
  }
  return Result;
}

void Native::Start() {
  ++Home.Counts.Starts;
}

void Native::RunEventLoop() {
  // Forgets a Quit made before the loop, which is why TApplication::Run checks FTerminated first.
  Home.Quitting = false;
  // With nothing left to run, nothing could ever come: the loop ends as if told to.
  while (!Home.Quitting && !Home.Tasks.empty()) {
    // Taken off the queue before it runs, since a task may post others or call Reset. Tasks left
    // over after a Quit stay queued for the next loop.
    std::function<void()> Task = std::move(Home.Tasks.front());
    Home.Tasks.pop_front();
    try {
      Task();
    } catch (...) {
      Application->HandleException(nullptr);
    }
  }
}

void Native::Quit() {
  Home.Quitting = true;
  ++Home.Counts.Quits;
}

void Native::Stop() {
  ++Home.Counts.Stops;
}

void Native::ShowErrorBox(TNativeWindow* Owner, const std::string& Title,
                          const std::string& Text) {
  Home.Boxes.push_back({NameOf(Owner), Title, Text});
}

std::optional<std::string>
Native::RunFileDialog(TNativeWindow* Owner, const TFileDialogRequest& Request) {
  Home.Dialogs.push_back({NameOf(Owner), Request.Title, Request.Filter, Request.DefaultExt,
                          Request.FileName, Request.Saving, Request.PreviewPictures});
  // Having no answer queued gives the same result as a queued nullopt; the dialog never waits.
  if (Home.Answers.empty())
    return std::nullopt;
  std::optional<std::string> Answer = std::move(Home.Answers.front());
  Home.Answers.pop_front();
  return Answer;
}

const Headless::TWindowState& Headless::StateOf(const TControl& Control) {
  return StateOfWindow(TNativeEvents::Of(Control));
}

std::string Headless::Focused() {
  return Home.Focused ? Home.Focused->Name : std::string();
}

// Lists the whole chain, including the hidden or disabled windows that PressTab would pass over.
std::vector<std::string> Headless::TabOrder(const TForm& Form) {
  std::vector<std::string> Names;
  for (const TWindowState* State : FormWindow(Form).TabChain)
    Names.push_back(State->Name);
  return Names;
}

bool Headless::PressTab(const TForm& Form) {
  const std::vector<TWindowState*>& Chain = FormWindow(Form).TabChain;
  if (!FormWindow(Form).Shown() || Chain.empty())
    return false;
  const auto At = std::find(Chain.begin(), Chain.end(), Home.Focused);
  // With the focus outside the chain, the search starts at the last window so that the first step
  // lands on the first: for three windows, (2 + 1) % 3 = 0.
  const std::size_t From = At == Chain.end() ? Chain.size() - 1 : std::size_t(At - Chain.begin());
  // The last step comes back to the starting window, so a lone usable control keeps the focus and
  // the result is true.
  for (std::size_t Step = 1; Step <= Chain.size(); ++Step) {
    TWindowState* Next = Chain[(From + Step) % Chain.size()];
    if (Next->Shown() && Next->Usable()) {
      Home.Focused = Next;
      return true;
    }
  }
  return false;
}

bool Headless::Click(TButton& Button) {
  if (!Usable(Button))
    return false;
  TNativeEvents::Of(Button).Focus();
  // The result tells that the click was delivered, not that the handler succeeded: CallEvent has
  // already dealt with anything it threw.
  TNativeEvents::Clicked(Button);
  return true;
}

bool Headless::Drag(TTrackBar& TrackBar, const std::vector<int>& Positions) {
  if (!Usable(TrackBar))
    return false;
  THeadlessTrackBar& Slider = SliderWindow(TrackBar);
  Slider.Focus();
  Slider.Held = true;
  for (int Position : Positions) {
    // A handler stopped the tracking: the remaining positions are dropped and no release is
    // reported.
    if (!Slider.Held)
      return true;
    Slider.Value = std::clamp(Position, Slider.Min, Slider.Max);
    TNativeEvents::Scrolled(TrackBar);
  }
  if (Slider.Held) {
    // Cleared before the last event, so that its handler finds the slider released. Positions 3
    // and 7 thus give three events, with the values 3, 7 and 7; an empty list gives just the
    // release.
    Slider.Held = false;
    TNativeEvents::Scrolled(TrackBar);
  }
  return true;
}

int Headless::SliderPosition(const TTrackBar& TrackBar) {
  return SliderWindow(TrackBar).Value;
}

bool Headless::SliderHeld(const TTrackBar& TrackBar) {
  return SliderWindow(TrackBar).Held;
}

void Headless::ResizeForm(TForm& Form, int ClientWidth, int ClientHeight) {
  THeadlessForm& Window = FormWindow(Form);
  // The state is set directly and then reported, as when the user drags the window's edge; Left
  // and Top stay.
  Window.Width = ClientWidth;
  Window.Height = ClientHeight;
  TNativeEvents::FormMoved(Form, Window.Left, Window.Top, ClientWidth, ClientHeight);
}

void Headless::CloseForm(TForm& Form) {
  FormWindow(Form).Close();
}

// Gives the live list, not a copy: later boxes appear in it, and Reset empties it.
std::vector<Headless::TErrorBox>& Headless::ErrorBoxes() {
  return Home.Boxes;
}

std::vector<Headless::TFileDialog>& Headless::FileDialogs() {
  return Home.Dialogs;
}

void Headless::AnswerFileDialog(std::optional<std::string> Name) {
  Home.Answers.push_back(std::move(Name));
}

void Headless::Post(std::function<void()> Task) {
  Home.Tasks.push_back(std::move(Task));
}

const Headless::TCounts& Headless::Counts() {
  return Home.Counts;
}

void Headless::SetProgramPath(const std::string& Path) {
  // The global application took its title from the path when it was constructed, so a change here
  // does not alter that title.
  ProgramPathValue() = Path;
}

// Leaves the focus, the Quitting flag and the program path as they are; windows still alive keep
// their state too.
void Headless::Reset() {
  Home.Boxes.clear();
  Home.Dialogs.clear();
  Home.Answers.clear();
  Home.Tasks.clear();
  Home.Counts = {};
}
