#pragma once

// The Win32 home of the component layer: the window behind each control and the bridge between
// the layer's types and Win32's. Only the layer's own sources and its window tests include it.

#include "Backend.h"
#include "Classes.h"
#include "Graphics.h"

// After the layer's headers: Windows' own defines some of their names as macros.
#include <windows.h>

#include <string>

class TControl;

// Owns a control's window and answers the messages that Windows sends it, or sends its parent
// about it. A control's window is made as a child of a hidden window until the control gets a
// parent.
class TWindowHandle {
public:
  // A window of ClassName: one of Windows' controls, or one of the layer's own classes
  // (FormClass, PanelClass, ImageClass), whose messages go to Message.
  TWindowHandle(const wchar_t* ClassName, DWORD Style, DWORD ExStyle = 0);
  virtual ~TWindowHandle();
  TWindowHandle(const TWindowHandle&) = delete;
  TWindowHandle& operator=(const TWindowHandle&) = delete;

  HWND Window() const noexcept { return FWindow; }
  // The handle of a window that a control of the layer owns; null for any other window.
  static TWindowHandle* From(HWND Window) noexcept;

  // The window's pixels per inch, and a figure of a 96 dpi screen in its pixels and back.
  int Dpi() const noexcept;
  int Scale(int Logical) const noexcept { return MulDiv(Logical, Dpi(), 96); }
  int Unscale(int Device) const noexcept { return MulDiv(Device, 96, Dpi()); }

  // Gives the window Font at its DPI, in a face that draws its text; the font is kept, so that
  // a new text or a new DPI chooses again.
  void UseFont(const TFont& Font);
  void ChooseFontAgain();
  HFONT Font() const noexcept { return FFont; }
  TColor TextColor() const noexcept { return FTextColor; }
  // Shows Utf8 as the window's text, in a face that has its characters.
  void ShowText(const std::string& Utf8);
  // The colour the window fills its background with, and gives its children to draw on.
  void UseBackground(TColor Color);
  HBRUSH Background() const noexcept { return FBrush; }

  // What a screen reader says the window is; the standard accessible object gets these.
  std::wstring AccessibleName;
  std::wstring AccessibleDescription;

  // Windows' own class names for the layer's windows.
  static constexpr const wchar_t* FormClass = L"TForm";
  static constexpr const wchar_t* PanelClass = L"TPanel";
  static constexpr const wchar_t* ImageClass = L"TImage";

protected:
  // A message to a window of one of the layer's classes.
  virtual LRESULT Message(UINT Msg, WPARAM WParam, LPARAM LParam);
  // A notification that the window's parent got about it (WM_COMMAND, WM_HSCROLL).
  virtual void Command(WORD) {}
  virtual void Scrolled(WORD) {}

private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);
  // The layer's parent of the layer's control that sent a notification or asks for its colours.
  static TWindowHandle* ParentOfNotifier(UINT Msg, LPARAM LParam);
  // The parent's part in its children's messages: their notifications and colours.
  bool ChildMessage(UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result);

  HWND FWindow = nullptr;
  HFONT FFont = nullptr;
  const TFont* FLastFont = nullptr; // the control's own, which outlives its window
  HBRUSH FBrush = nullptr;
  bool FOwnBrush = false;
  TColor FTextColor = clWindowText;
};

// The layer's window calls on a window handle; TBase is the kind of window (TNativeWindow,
// TNativeForm, TNativeTrackBar) whose own calls a derived class adds.
template <class TBase> class TWin32WindowOf : public TBase, public TWindowHandle {
public:
  using TWindowHandle::TWindowHandle;

  void SetParent(TNativeWindow* Parent) override;
  void SetBounds(int Left, int Top, int Width, int Height) override;
  void SetVisible(bool Visible) override {
    ShowWindow(Window(), Visible ? SW_SHOWNA : SW_HIDE);
  }
  bool IsShown() const override { return IsWindowVisible(Window()); }
  void SetEnabled(bool Enabled) override { EnableWindow(Window(), Enabled); }
  bool IsEnabled() const override { return IsWindowEnabled(Window()); }
  void SetText(const std::string&) override {}
  void SetFont(const TFont& Font) override { UseFont(Font); }
  void FillBackground(TColor Color) override { UseBackground(Color); }
  void SetName(const std::string&) override {}
  void SetAccessibleName(const std::string& Utf8) override;
  void SetAccessibleDescription(const std::string& Utf8) override;
  void Invalidate() override { InvalidateRect(Window(), nullptr, FALSE); }
  void Repaint() override {
    RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  bool TakesTab() const override { return GetWindowLongPtrW(Window(), GWL_STYLE) & WS_TABSTOP; }
  void Focus() override { ::SetFocus(Window()); }
  void ReturnFocus() override;
};

using TWin32Window = TWin32WindowOf<TNativeWindow>;

// The window behind a control, or behind a window of the layer.
HWND WindowOf(const TNativeWindow& Window);
inline HWND WindowOf(const TControl& Control) {
  return WindowOf(TNativeEvents::Of(Control));
}

// The hidden window that controls without a parent belong to.
HWND ParkingWindow();

// The system colour or the fixed colour that Color names.
COLORREF ToColorRef(TColor Color);

// Gives a wheel turned over a slider to it, when the wheel's message reached Window, another
// window: the system sends it to the focused window. Returns false for any other place.
bool WheelToSlider(HWND Window, WPARAM WParam, LPARAM LParam);

// Shows the focus rectangle once Tab or an arrow key is pressed in a window, and the access keys
// too on Alt, as Windows' dialogs do: the message loop gives it every message first.
void ShowKeyboardCues(const MSG& Msg);

// Gives Window the focus back once a window over it has closed: its last focused control.
void ReturnFocus(HWND Window);
