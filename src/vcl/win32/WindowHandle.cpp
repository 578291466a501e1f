#include "WindowHandle.h"

#include "Accessible.h"
#include "FontFaces.h"
#include "Forms.h"
#include "WideText.h"

#include <cwchar>

namespace {

HINSTANCE Instance() {
  return GetModuleHandleW(nullptr);
}

// Registers the layer's window classes once; forms, panels and views draw their own background.
void RegisterClasses(WNDPROC Procedure) {
  static const bool Registered = [Procedure] {
    for (const wchar_t* Name :
         {TWindowHandle::FormClass, TWindowHandle::PanelClass, TWindowHandle::ImageClass}) {
      WNDCLASSEXW Class{};
      Class.cbSize = sizeof Class;
      // Panels redraw their bevel and views their centred picture whenever the size changes.
      Class.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
      Class.lpfnWndProc = Procedure;
      Class.hInstance = Instance();
      Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      Class.lpszClassName = Name;
      RegisterClassExW(&Class);
    }
    return true;
  }();
  (void)Registered;
}

// The window property that holds a window's handle: only the layer's windows have it.
constexpr const wchar_t* HandleProperty = L"TWindowHandle";

// Each child window has an identifier of its own, as the dialog manager expects.
UINT_PTR NextChildId() {
  static UINT_PTR Id = 100;
  return Id++;
}

} // namespace

HWND ParkingWindow() {
  // A message-only window: never shown, and not among the desktop's windows.
  static const HWND Parking = CreateWindowExW(0, TWindowHandle::PanelClass, L"", 0, 0, 0, 0, 0,
                                              HWND_MESSAGE, nullptr, Instance(), nullptr);
  return Parking;
}

TWindowHandle::TWindowHandle(const wchar_t* ClassName, DWORD Style, DWORD ExStyle) {
  RegisterClasses(&WindowProc);
  const bool Child = (Style & WS_CHILD) != 0;
  // A window of the layer's classes finds its handle from its first message on.
  FWindow =
      CreateWindowExW(ExStyle, ClassName, L"", Style, 0, 0, 0, 0, Child ? ParkingWindow() : nullptr,
                      Child ? reinterpret_cast<HMENU>(NextChildId()) : nullptr, Instance(), this);
  SetPropW(FWindow, HandleProperty, this);
  UseBackground(clBtnFace);
}

TWindowHandle::~TWindowHandle() {
  if (FWindow) {
    RemovePropW(FWindow, HandleProperty);
    DestroyWindow(FWindow);
  }
  if (FFont)
    DeleteObject(FFont);
  if (FOwnBrush)
    DeleteObject(FBrush);
}

TWindowHandle* TWindowHandle::From(HWND Window) noexcept {
  return Window ? static_cast<TWindowHandle*>(GetPropW(Window, HandleProperty)) : nullptr;
}

int TWindowHandle::Dpi() const noexcept {
  const UINT Dpi = GetDpiForWindow(FWindow);
  return Dpi ? int(Dpi) : USER_DEFAULT_SCREEN_DPI;
}

void TWindowHandle::UseFont(const TFont& Font) {
  FLastFont = &Font;
  LOGFONTW Description{};
  // A negative height is the character height without the internal leading, as the form gives it.
  Description.lfHeight = Font.GetHeight() ? Scale(Font.GetHeight()) : 0;
  const TFontStyles Style = Font.GetStyle();
  Description.lfWeight = Style & fsBold ? FW_BOLD : FW_NORMAL;
  Description.lfItalic = (Style & fsItalic) != 0;
  Description.lfUnderline = (Style & fsUnderline) != 0;
  Description.lfStrikeOut = (Style & fsStrikeOut) != 0;
  Description.lfCharSet = BYTE(Font.GetCharset());
  Description.lfQuality = DEFAULT_QUALITY;
  const std::wstring Face = ToUtf16(Font.GetName());
  wcsncpy(Description.lfFaceName, Face.c_str(), LF_FACESIZE - 1);
  // A face that lacks the window's characters gives way to one that has them.
  const int Length = GetWindowTextLengthW(FWindow);
  std::wstring Text(std::size_t(Length) + 1, L'\0');
  Text.resize(std::size_t(GetWindowTextW(FWindow, Text.data(), Length + 1)));
  const LOGFONTW Drawing = FontThatDraws(Description, Text);
  const HFONT Old = FFont;
  FFont = CreateFontIndirectW(&Drawing);
  SendMessageW(FWindow, WM_SETFONT, WPARAM(FFont), TRUE);
  if (Old)
    DeleteObject(Old);
  FTextColor = Font.GetColor();
}

void TWindowHandle::ChooseFontAgain() {
  if (FLastFont)
    UseFont(*FLastFont);
}

void TWindowHandle::ShowText(const std::string& Utf8) {
  SetWindowTextW(FWindow, ToUtf16(Utf8).c_str());
  // The face is chosen for the characters the window shows.
  ChooseFontAgain();
}

void TWindowHandle::UseBackground(TColor Color) {
  if (FOwnBrush)
    DeleteObject(FBrush);
  // The system's colours have brushes of their own, which follow the desktop's scheme.
  FOwnBrush = (Color & 0x80000000u) == 0;
  FBrush = FOwnBrush ? CreateSolidBrush(ToColorRef(Color)) : GetSysColorBrush(int(Color & 0xFF));
  InvalidateRect(FWindow, nullptr, TRUE);
}

LRESULT CALLBACK TWindowHandle::WindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) {
    auto* Create = reinterpret_cast<const CREATESTRUCTW*>(LParam);
    SetPropW(Window, HandleProperty, Create->lpCreateParams);
  }
  try {
    // Windows' controls tell the parent they were made in, which for a control made before its
    // parent is the hidden window: their notices go to the parent they have now.
    LRESULT Result = 0;
    if (TWindowHandle* Parent = ParentOfNotifier(Msg, LParam))
      if (Parent->ChildMessage(Msg, WParam, LParam, Result))
        return Result;
    TWindowHandle* Handle = From(Window);
    if (!Handle)
      return DefWindowProcW(Window, Msg, WParam, LParam);
    if (!Handle->FWindow)
      Handle->FWindow = Window;
    return Handle->Message(Msg, WParam, LParam);
  } catch (...) {
    // No exception may pass through Windows' own frames.
    Application->HandleException(nullptr);
    return 0;
  }
}

TWindowHandle* TWindowHandle::ParentOfNotifier(UINT Msg, LPARAM LParam) {
  switch (Msg) {
  case WM_COMMAND:
  case WM_HSCROLL:
  case WM_VSCROLL:
  case WM_CTLCOLORSTATIC:
  case WM_CTLCOLORBTN: {
    const auto Child = reinterpret_cast<HWND>(LParam);
    return From(Child) ? From(GetParent(Child)) : nullptr;
  }
  default:
    return nullptr;
  }
}

bool TWindowHandle::ChildMessage(UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
  TWindowHandle* Child = From(reinterpret_cast<HWND>(LParam));
  switch (Msg) {
  case WM_COMMAND:
    Child->Command(HIWORD(WParam));
    return true;
  case WM_HSCROLL:
  case WM_VSCROLL:
    Child->Scrolled(LOWORD(WParam));
    return true;
  case WM_CTLCOLORSTATIC:
  case WM_CTLCOLORBTN: {
    // Labels, buttons and the slider draw on their parent's background in their own text colour.
    const auto Dc = reinterpret_cast<HDC>(WParam);
    ::SetTextColor(Dc, ToColorRef(Child->FTextColor));
    LOGBRUSH Brush{};
    SetBkColor(Dc, GetObjectW(FBrush, sizeof Brush, &Brush) ? Brush.lbColor
                                                            : GetSysColor(COLOR_BTNFACE));
    Result = reinterpret_cast<LRESULT>(FBrush);
    return true;
  }
  default:
    return false;
  }
}

LRESULT TWindowHandle::Message(UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_ERASEBKGND) {
    RECT Client;
    GetClientRect(FWindow, &Client);
    FillRect(reinterpret_cast<HDC>(WParam), &Client, FBrush);
    return 1;
  }
  if (Msg == WM_MOUSEWHEEL && WheelToSlider(FWindow, WParam, LParam))
    return 0;
  return DefWindowProcW(FWindow, Msg, WParam, LParam);
}

COLORREF ToColorRef(TColor Color) {
  if (Color & 0x80000000u)
    return GetSysColor(int(Color & 0xFF));
  return COLORREF(Color & 0xFFFFFF);
}

void ReturnFocus(HWND Window) {
  if (Window && IsWindowVisible(Window))
    SetActiveWindow(Window);
}

namespace {

// Where a child window lies in its parent, in the parent's pixels: the corners of its 96 dpi
// figures, each rounded, so that neighbours still touch at any scale.
RECT DeviceBounds(const TWindowHandle& Handle, int Left, int Top, int Width, int Height) {
  return {Handle.Scale(Left), Handle.Scale(Top), Handle.Scale(Left + Width),
          Handle.Scale(Top + Height)};
}

} // namespace

template <class TBase> void TWin32WindowOf<TBase>::SetParent(TNativeWindow* Parent) {
  // A control without a parent waits in the hidden window it was made in.
  ::SetParent(Window(), Parent ? WindowOf(*Parent) : ParkingWindow());
  // The new parent may lie on a screen of another density.
  ChooseFontAgain();
}

template <class TBase>
void TWin32WindowOf<TBase>::SetBounds(int Left, int Top, int Width, int Height) {
  const RECT R = DeviceBounds(*this, Left, Top, Width, Height);
  SetWindowPos(Window(), nullptr, R.left, R.top, R.right - R.left, R.bottom - R.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

template <class TBase> void TWin32WindowOf<TBase>::SetAccessibleName(const std::string& Utf8) {
  AccessibleName = ToUtf16(Utf8);
  UseAccessibleTexts(*this);
}

template <class TBase>
void TWin32WindowOf<TBase>::SetAccessibleDescription(const std::string& Utf8) {
  AccessibleDescription = ToUtf16(Utf8);
  UseAccessibleTexts(*this);
}

template <class TBase> void TWin32WindowOf<TBase>::ReturnFocus() {
  ::ReturnFocus(GetAncestor(Window(), GA_ROOT));
}

template class TWin32WindowOf<TNativeWindow>;
template class TWin32WindowOf<TNativeForm>;
template class TWin32WindowOf<TNativeTrackBar>;

HWND WindowOf(const TNativeWindow& Window) {
  return dynamic_cast<const TWindowHandle&>(Window).Window();
}

void SetNativeTabOrder(const std::vector<TNativeWindow*>& Windows) {
  // The dialog manager's Tab follows the windows' order among their siblings: each goes after
  // the last one before it in the list with the same parent, the first of a parent on top.
  for (std::size_t I = 0; I < Windows.size(); ++I) {
    HWND Child = WindowOf(*Windows[I]);
    HWND Parent = GetParent(Child);
    HWND After = HWND_TOP;
    for (std::size_t Earlier = I; Earlier-- > 0;)
      if (GetParent(WindowOf(*Windows[Earlier])) == Parent) {
        After = WindowOf(*Windows[Earlier]);
        break;
      }
    SetWindowPos(Child, After, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}
