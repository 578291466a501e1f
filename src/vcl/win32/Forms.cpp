#include "Forms.h"

#include "BusyCursor.h"
#include "ProgramIcon.h"
#include "WideText.h"
#include "WindowHandle.h"

#include <commctrl.h>

namespace {

class TWin32Form : public TWin32WindowOf<TNativeForm> {
public:
  explicit TWin32Form(TForm& Owner) : TWin32WindowOf(FormClass, Style, ExStyle), FOwner(Owner) {
    ShowProgramIcon(Window());
  }

  void SetBounds(int Left, int Top, int Width, int Height) override {
    // Left and Top place the frame on the screen; the client area has the form's size, and the
    // frame, whatever its theme, goes around it.
    const UINT WindowDpi = UINT(Dpi());
    RECT Outer{0, 0, Scale(Width), Scale(Height)};
    AdjustWindowRectExForDpi(&Outer, Style, FALSE, ExStyle, WindowDpi);
    SetWindowPos(Window(), nullptr, Left, Top, Outer.right - Outer.left, Outer.bottom - Outer.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void SetVisible(bool Visible) override {
    ShowWindow(Window(), Visible ? SW_SHOWNORMAL : SW_HIDE);
  }
  void SetText(const std::string& Utf8) override {
    SetWindowTextW(Window(), ToUtf16(Utf8).c_str());
  }
  void Activate(bool FirstTime) override {
    // No focus rectangle until the keyboard is used, as in a dialog: the system hides the cues
    // unless the last input was a key.
    if (FirstTime)
      SendMessageW(Window(), WM_CHANGEUISTATE,
                   MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    SetForegroundWindow(Window());
  }
  void Close() override { SendMessageW(Window(), WM_CLOSE, 0, 0); }

  // A resizable frame with the system menu and the minimize and maximize boxes; Tab reaches the
  // controls inside the panels.
  static constexpr DWORD Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  static constexpr DWORD ExStyle = WS_EX_CONTROLPARENT;

protected:
  LRESULT Message(UINT Msg, WPARAM WParam, LPARAM LParam) override {
    switch (Msg) {
    case WM_CLOSE:
      TNativeEvents::FormClosed(FOwner);
      return 0;
    case WM_WINDOWPOSCHANGED:
      if (!IsIconic(Window()))
        Moved();
      break;
    case WM_ACTIVATE:
      // The focus leaves with the window and comes back with it, as in a dialog.
      if (LOWORD(WParam) == WA_INACTIVE) {
        HWND Focused = GetFocus();
        if (Focused && IsChild(Window(), Focused))
          FLastFocus = Focused;
      } else if (FLastFocus && IsWindow(FLastFocus) && IsWindowEnabled(FLastFocus)) {
        ::SetFocus(FLastFocus);
        return 0;
      }
      break;
    case DM_GETDEFID: {
      // Return and Enter press the focused button, as Space does.
      HWND Focused = GetFocus();
      if (Focused && IsChild(Window(), Focused) &&
          (SendMessageW(Focused, WM_GETDLGCODE, 0, 0) &
           (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        return MAKELRESULT(GetDlgCtrlID(Focused), DC_HASDEFID);
      return 0;
    }
    case WM_DPICHANGED: {
      const auto* Suggested = reinterpret_cast<const RECT*>(LParam);
      SetWindowPos(Window(), nullptr, Suggested->left, Suggested->top,
                   Suggested->right - Suggested->left, Suggested->bottom - Suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      TNativeEvents::Rescaled(FOwner);
      ShowProgramIcon(Window());
      return 0;
    }
    default:
      break;
    }
    return TWin32WindowOf::Message(Msg, WParam, LParam);
  }

private:
  // Tells the form where its frame lies and how large its client area is.
  void Moved() {
    RECT Frame, Client;
    GetWindowRect(Window(), &Frame);
    GetClientRect(Window(), &Client);
    TNativeEvents::FormMoved(FOwner, Frame.left, Frame.top, Unscale(Client.right),
                             Unscale(Client.bottom));
  }

  TForm& FOwner;
  // The control may have been destroyed or disabled while the form was inactive, so both are
  // checked before use.
  HWND FLastFocus = nullptr;
};

// Set once the application ends: the message loop stops at its next message.
bool QuitAsked = false;

} // namespace

std::unique_ptr<TNativeForm> NewNativeForm(TForm& Owner) {
  return std::make_unique<TWin32Form>(Owner);
}

std::string Native::ProgramPath() {
  std::wstring Path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Length = GetModuleFileNameW(nullptr, Path.data(), DWORD(Path.size()));
    if (Length == 0)
      return {};
    if (Length < Path.size()) {
      Path.resize(Length);
      return ToUtf8(Path);
    }
    Path.resize(Path.size() * 2);
  }
}

std::string Native::LowerCase(const std::string& Utf8) {
  std::wstring Text = ToUtf16(Utf8);
  if (!Text.empty())
    CharLowerBuffW(Text.data(), DWORD(Text.size()));
  return ToUtf8(Text);
}

void Native::Start() {
  static const bool Started = [] {
    const INITCOMMONCONTROLSEX Classes{sizeof(INITCOMMONCONTROLSEX),
                                       ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    return InitCommonControlsEx(&Classes) != FALSE;
  }();
  (void)Started;
}

void Native::RunEventLoop() {
  MSG Msg;
  for (;;) {
    TBusyCursor::Waiting();
    if (QuitAsked || GetMessageW(&Msg, nullptr, 0, 0) <= 0)
      break;
    // The system's keyboard interface of a dialog: Tab, Enter, Space and the arrows.
    HWND Root = GetAncestor(Msg.hwnd, GA_ROOT);
    const bool Form = Root && dynamic_cast<TWin32Form*>(TWindowHandle::From(Root));
    if (Form)
      ShowKeyboardCues(Msg);
    if (Form && IsDialogMessageW(Root, &Msg))
      continue;
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
}

void Native::Quit() {
  QuitAsked = true;
  PostQuitMessage(0);
}

void Native::Stop() {}

void Native::ShowErrorBox(TNativeWindow* Owner, const std::string& Title,
                          const std::string& Text) {
  HWND OwnerWindow = Owner ? GetAncestor(WindowOf(*Owner), GA_ROOT) : nullptr;
  // The system's own box: the whole text shows, and Ctrl+C copies it.
  const TUserWait Wait;
  MessageBoxW(OwnerWindow, ToUtf16(Text).c_str(), ToUtf16(Title).c_str(),
              MB_OK | MB_ICONERROR | (OwnerWindow ? MB_APPLMODAL : MB_TASKMODAL));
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
