/*
 * Runs the program's forms and its message loop on Win32. A form passes its bounds, caption and
 * visibility to its window, and the window's messages bring user changes back to the form. The
 * form's size is kept in units of 96 DPI and scaled on the way in and out, while its position
 * stays in screen pixels. Run shows the main form, handles messages until the program ends, and
 * then destroys the components.
 */
#include "Forms.h"

#include "BusyCursor.h"
#include "ProgramIcon.h"
#include "WideText.h"
#include "WidgetHandle.h"

#include <commctrl.h>

#include <vector>

class TFormWidget : public TWidgetHandle {
public:
  explicit TFormWidget(TForm& Owner) : TWidgetHandle(FormClass, Style, ExStyle), FOwner(Owner) {
    ShowProgramIcon(Window());
  }

  // A resizable frame with the system menu and the minimize and maximize boxes; Tab reaches the
  // controls inside the panels.
  static constexpr DWORD Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  static constexpr DWORD ExStyle = WS_EX_CONTROLPARENT;

protected:
  LRESULT Message(UINT Msg, WPARAM WParam, LPARAM LParam) override {
    switch (Msg) {
    case WM_CLOSE:
      FOwner.WidgetClosed();
      return 0;
    case WM_WINDOWPOSCHANGED:
      // A minimized window is parked off the screen with no client area, and those numbers would
      // overwrite the form's real bounds.
      if (!IsIconic(Window()))
        FOwner.WidgetGeometryChanged();
      break;
    case WM_ACTIVATE:
      // The focus leaves with the window and comes back with it, as in a dialog.
      if (LOWORD(WParam) == WA_INACTIVE) {
        HWND Focus = GetFocus();
        if (Focus && IsChild(Window(), Focus))
          FLastFocus = Focus;
      } else if (FLastFocus && IsWindow(FLastFocus) && IsWindowEnabled(FLastFocus)) {
        // Returning here skips the default handling, which would put the focus on the form's own
        // window.
        SetFocus(FLastFocus);
        return 0;
      }
      break;
    case DM_GETDEFID: {
      // Return and Enter press the focused button, as Space does.
      HWND Focus = GetFocus();
      if (Focus && IsChild(Window(), Focus) &&
          (SendMessageW(Focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        return MAKELRESULT(GetDlgCtrlID(Focus), DC_HASDEFID);
      return 0;
    }
    case WM_DPICHANGED: {
      const auto* Suggested = reinterpret_cast<const RECT*>(LParam);
      // This sends WM_WINDOWPOSCHANGED at once, so the form has its new bounds before Rescale
      // runs.
      SetWindowPos(Window(), nullptr, Suggested->left, Suggested->top,
                   Suggested->right - Suggested->left, Suggested->bottom - Suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      Rescale(FOwner);
      ShowProgramIcon(Window());
      return 0;
    }
    default:
      break;
    }
    return TWidgetHandle::Message(Msg, WParam, LParam);
  }

private:
  TForm& FOwner;
  // The control may have been destroyed or disabled while the form was inactive, so both are
  // checked before use.
  HWND FLastFocus = nullptr;
};

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  SetHandle(std::make_unique<TFormWidget>(*this));
  SetVisible(false);
  ColorChanged();
}

void TForm::ApplyBounds() {
  // Left and Top place the frame on the screen; the client area has the form's size, and the
  // frame, whatever its theme, goes around it.
  HWND Window = WindowOf(*this);
  const UINT Dpi = GetDpiForWindow(Window);
  // At 144 DPI a width of 400 becomes a client area of 600 pixels. The adjustment then moves the
  // left and top edges below zero, so the outer size is a difference of edges.
  RECT Outer{0, 0, MulDiv(GetWidth(), int(Dpi), 96), MulDiv(GetHeight(), int(Dpi), 96)};
  AdjustWindowRectExForDpi(&Outer, TFormWidget::Style, FALSE, TFormWidget::ExStyle, Dpi);
  SetWindowPos(Window, nullptr, GetLeft(), GetTop(), Outer.right - Outer.left,
               Outer.bottom - Outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::ApplyVisible() {
  ShowWindow(WindowOf(*this), GetVisible() ? SW_SHOWNORMAL : SW_HIDE);
}

void TForm::CaptionChanged() {
  SetWindowTextW(WindowOf(*this), ToUtf16(GetCaption()).c_str());
}

void TForm::ColorChanged() {
  FillBackground();
}

void TForm::WidgetGeometryChanged() {
  HWND Window = WindowOf(*this);
  RECT Frame, Client;
  GetWindowRect(Window, &Frame);
  GetClientRect(Window, &Client);
  const UINT Dpi = GetDpiForWindow(Window);
  // The reverse of ApplyBounds: 600 client pixels at 144 DPI give a width of 400 again.
  BoundsFromWidget(Frame.left, Frame.top, MulDiv(Client.right, 96, int(Dpi)),
                   MulDiv(Client.bottom, 96, int(Dpi)));
}

void TForm::Show() {
  SetVisible(true);
  // Only the first showing picks a focus and hides the cues; later ones leave both as they are.
  if (!FShown) {
    FShown = true;
    FocusFirstControl();
    // No focus rectangle until the keyboard is used, as in a dialog: the system hides the cues
    // unless the last input was a key.
    SendMessageW(WindowOf(*this), WM_CHANGEUISTATE,
                 MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
  }
  SetForegroundWindow(WindowOf(*this));
}

void TForm::Close() {
  // Takes the same way as the frame's close button, so both end in WidgetClosed.
  SendMessageW(WindowOf(*this), WM_CLOSE, 0, 0);
}

void TForm::FocusFirstControl() {
  std::vector<TWinControl*> Chain;
  CollectTabChain(Chain);
  // Disabled controls cannot take the focus and are passed over; if none is enabled, the focus
  // stays where it is.
  for (TWinControl* C : Chain)
    if (IsWindowEnabled(WindowOf(*C))) {
      SetFocus(WindowOf(*C));
      return;
    }
}

namespace {

std::string ProgramPath() {
  std::wstring Path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Length = GetModuleFileNameW(nullptr, Path.data(), DWORD(Path.size()));
    if (Length == 0)
      return {};
    // A length equal to the buffer's size means the path was cut off, so the buffer doubles from
    // 260 to 520 and on until the path fits.
    if (Length < Path.size()) {
      Path.resize(Length);
      return ToUtf8(Path);
    }
    Path.resize(Path.size() * 2);
  }
}

TApplication TheApplication;

} // namespace

TApplication* Application = &TheApplication;

struct TApplication::TToolkit {
  bool Started = false;
};

TApplication::TApplication()
    : TComponent(nullptr), Title(ProgramTitle(ProgramPath())),
      FToolkit(std::make_unique<TToolkit>()) {}

TApplication::~TApplication() {
  Finalize();
}

void TApplication::EnsureToolkit() {
  if (FToolkit->Started)
    return;
  FToolkit->Started = true;
  const INITCOMMONCONTROLSEX Classes{sizeof(INITCOMMONCONTROLSEX),
                                     ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&Classes);
}

void TApplication::Initialize() {
  EnsureToolkit();
}

void TApplication::Run() {
  EnsureToolkit();
  if (FMainForm && !FTerminated) {
    FMainForm->Show();
    MSG Msg;
    for (;;) {
      TBusyCursor::Waiting();
      // GetMessageW gives 0 for WM_QUIT and -1 for an error, and both end the loop. The flag is
      // tested first, so that a handler's Terminate takes effect without waiting for another
      // message.
      if (FTerminated || GetMessageW(&Msg, nullptr, 0, 0) <= 0)
        break;
      // The system's keyboard interface of a dialog: Tab, Enter, Space and the arrows.
      HWND Root = GetAncestor(Msg.hwnd, GA_ROOT);
      // Only windows inside a form get the dialog keys. A message posted to the thread has no
      // window, so Root is null and it is dispatched as usual.
      const bool Form = Root && dynamic_cast<TFormWidget*>(TWidgetHandle::From(Root));
      // This comes before IsDialogMessageW, which uses up Tab and the arrows.
      if (Form)
        ShowKeyboardCues(Msg);
      if (Form && IsDialogMessageW(Root, &Msg))
        continue;
      TranslateMessage(&Msg);
      DispatchMessageW(&Msg);
    }
  }
  Finalize();
}

void TApplication::Finalize() {
  DestroyComponents();
  // The pointer is cleared so that nothing reaches a form destroyed with the components. The
  // destructor calls Finalize again after Run.
  FMainForm = nullptr;
}

void TApplication::Terminate() {
  // The flag also keeps Run from showing the form if Terminate came first; the quit message wakes
  // a GetMessageW that is already waiting.
  FTerminated = true;
  PostQuitMessage(0);
}

void TApplication::ShowException(const Exception& E) {
  EnsureToolkit();
  // A hidden main form cannot sensibly own the box. Without an owner, MB_TASKMODAL blocks the
  // thread's other top-level windows instead.
  HWND Owner = nullptr;
  if (FMainForm && IsWindowVisible(WindowOf(*FMainForm)))
    Owner = WindowOf(*FMainForm);
  // The system's own box: the whole text shows, and Ctrl+C copies it.
  const TUserWait Wait;
  MessageBoxW(Owner, ToUtf16(ErrorBoxText(E.Message())).c_str(), ToUtf16(Title).c_str(),
              MB_OK | MB_ICONERROR | (Owner ? MB_APPLMODAL : MB_TASKMODAL));
  ReturnFocus(Owner);
}

void ShowKeyboardCues(const MSG& Msg) {
  // Tab and the arrows reveal only the focus rectangle, while Alt reveals the underlined access
  // keys too. UIS_CLEAR removes the hiding flags named in Cues.
  WORD Cues = 0;
  if (Msg.message == WM_KEYDOWN)
    switch (Msg.wParam) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      Cues = UISF_HIDEFOCUS;
      break;
    default:
      break;
    }
  else if (Msg.message == WM_SYSKEYDOWN && Msg.wParam == VK_MENU)
    Cues = UISF_HIDEFOCUS | UISF_HIDEACCEL;
  if (Cues)
    SendMessageW(GetAncestor(Msg.hwnd, GA_ROOT), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, Cues), 0);
}

std::string ProgramTitle(const std::string& ProgramPath) {
  // C:\Tools\DEMO.V2.EXE becomes DEMO.V2.EXE, then DEMO at the first dot, and finally Demo. With
  // no separator, npos + 1 wraps to 0 and the whole text is the name.
  std::wstring Name = ToUtf16(ProgramPath.substr(ProgramPath.find_last_of("\\/") + 1));
  Name = Name.substr(0, Name.find(L'.'));
  if (Name.empty())
    return {};
  // The first character keeps its case. It may be a surrogate pair of two units, which must not be
  // split.
  const std::size_t First = IS_HIGH_SURROGATE(Name[0]) && Name.size() > 1 ? 2 : 1;
  if (Name.size() > First)
    CharLowerBuffW(Name.data() + First, DWORD(Name.size() - First));
  return ToUtf8(Name);
}
