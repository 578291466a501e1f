#pragma once

// The Win32 side of the component layer: the window behind each control and the bridge between
// the layer's types and Win32's. Only the layer's own sources and its window tests include it.

#include "Classes.h"
#include "Graphics.h"

// After the layer's headers: Windows' own defines some of their names as macros.
#include <windows.h>

#include <string>

class TControl;

// Owns the window that a control hands over and answers the messages that Windows sends it, or
// sends its parent about it. A control's window is made as a child of a hidden window until the
// control gets a parent.
class TWidgetHandle {
public:
  // A window of ClassName: one of Windows' controls, or one of the layer's own classes
  // (FormClass, PanelClass, ImageClass), whose messages go to Message.
  TWidgetHandle(const wchar_t* ClassName, DWORD Style, DWORD ExStyle = 0);
  virtual ~TWidgetHandle();
  TWidgetHandle(const TWidgetHandle&) = delete;
  TWidgetHandle& operator=(const TWidgetHandle&) = delete;

  HWND Window() const noexcept { return FWindow; }
  // The window of a control that has handed over its handle.
  static HWND Of(const TControl& Control) noexcept;
  // The handle of a window that a control of the layer owns; null for any other window.
  static TWidgetHandle* From(HWND Window) noexcept;

  // The window's pixels per inch, and a figure of a 96 dpi screen in its pixels and back.
  int Dpi() const noexcept;
  int Scale(int Logical) const noexcept { return MulDiv(Logical, Dpi(), 96); }
  int Unscale(int Device) const noexcept { return MulDiv(Device, 96, Dpi()); }

  // The control's font at the window's DPI, given to the window with WM_SETFONT.
  void SetFont(const TFont& Font);
  HFONT Font() const noexcept { return FFont; }
  TColor TextColor() const noexcept { return FTextColor; }
  // The colour the window fills its background with, and gives its children to draw on.
  void SetBackground(TColor Color);
  HBRUSH Background() const noexcept { return FBrush; }

  // What a screen reader says the window is; the standard accessible object gets these.
  std::wstring AccessibleName;
  std::wstring AccessibleDescription;

  // After a change of DPI: places and fonts of Control and every control under it, anew.
  static void Rescale(TControl& Control);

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
  static TWidgetHandle* ParentOfNotifier(UINT Msg, LPARAM LParam);
  // The parent's part in its children's messages: their notifications and colours.
  bool ChildMessage(UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result);

  HWND FWindow = nullptr;
  HFONT FFont = nullptr;
  HBRUSH FBrush = nullptr;
  bool FOwnBrush = false;
  TColor FTextColor = clWindowText;
};

inline HWND WindowOf(const TControl& Control) {
  return TWidgetHandle::Of(Control);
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

// Runs an event of Sender. Whatever it throws is shown in the application's error box, and the
// caller goes on: no exception may leave a window procedure. Returns false when it failed.
bool CallEvent(TNotifyEvent Event, TObject* Sender);
