#include "WindowDriver.h"

#include "Forms.h"
#include "WideText.h"
#include "WindowHandle.h"

#include <commctrl.h>
#include <dlgs.h>

#include <string>

namespace WindowDriver {

namespace {

// The id of the text in the system's message box.
constexpr int MessageBoxText = 0xFFFF;

// Serves the window's messages until none is left.
void Settle() {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
}

std::wstring TextOf(HWND Window) {
  std::wstring Text(std::size_t(GetWindowTextLengthW(Window)) + 1, L'\0');
  Text.resize(std::size_t(GetWindowTextW(Window, Text.data(), int(Text.size()))));
  return Text;
}

// What the dialog's timer does: the name to confirm the open dialog with, once, and the text of
// an error box that showed.
struct TLoadAnswer {
  std::wstring FileName;
  bool Confirmed = false;
  std::string Failure;
};
TLoadAnswer* Answer = nullptr;

BOOL CALLBACK AnswerWindow(HWND Window, LPARAM) {
  wchar_t Class[16] = {};
  GetClassNameW(Window, Class, 16);
  if (std::wstring_view(Class) != L"#32770" || !IsWindowVisible(Window))
    return TRUE;
  HWND NameField = GetDlgItem(Window, cmb13);
  if (!NameField)
    NameField = GetDlgItem(Window, edt1);
  if (NameField) {
    if (Answer->Confirmed)
      return TRUE;
    Answer->Confirmed = true;
    SetWindowTextW(NameField, Answer->FileName.c_str());
  } else {
    Answer->Failure = ToUtf8(TextOf(GetDlgItem(Window, MessageBoxText)));
  }
  SendMessageW(Window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(Window, IDOK)));
  return TRUE;
}

// A dialog runs its own loop, so it is answered from a timer that the loop serves.
void CALLBACK AnswerDialogs(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), &AnswerWindow, 0);
}

LRESULT CALLBACK CountPaints(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR,
                             DWORD_PTR Count) {
  if (Msg == WM_PAINT)
    ++*reinterpret_cast<std::int64_t*>(Count);
  return DefSubclassProc(Window, Msg, WParam, LParam);
}

} // namespace

TForm1& ShownForm() {
  static TForm1& Form = []() -> TForm1& {
    Application->Initialize();
    Application->CreateForm(Form1Description, Form1);
    Form1->Show();
    Settle();
    return *Form1;
  }();
  return Form;
}

// Types FileName into the open dialog's name field and confirms it with the Open button, as the
// dialog then reads its own field; an error box is noted and closed.
std::string ClickLoad(TForm1& Form, const std::string& FileName) {
  TLoadAnswer Load;
  Load.FileName = ToUtf16(FileName);
  Answer = &Load;
  const UINT_PTR Timer = SetTimer(nullptr, 0, 10, &AnswerDialogs);
  SendMessageW(WindowOf(*Form.Button1), BM_CLICK, 0, 0);
  KillTimer(nullptr, Timer);
  Answer = nullptr;
  Settle();
  if (!Load.Confirmed && Load.Failure.empty())
    Load.Failure = "no open dialog showed";
  return Load.Failure;
}

void PressKey(TForm1& Form, bool Right) {
  HWND Slider = WindowOf(*Form.TrackBar1);
  const WPARAM Key = Right ? VK_RIGHT : VK_LEFT;
  SendMessageW(Slider, WM_KEYDOWN, Key, 0);
  SendMessageW(Slider, WM_KEYUP, Key, 0);
}

TPaintCounter::TPaintCounter(TControl& Control) {
  HWND Window = WindowOf(Control);
  SetWindowSubclass(Window, &CountPaints, UINT_PTR(&FCount), DWORD_PTR(&FCount));
  FWatch = std::shared_ptr<void>(
      Window, [Id = UINT_PTR(&FCount)](HWND W) { RemoveWindowSubclass(W, &CountPaints, Id); });
}

} // namespace WindowDriver
