// Reports another program's windows as JSON on stdout, for the end-to-end tests under wine:
//   brightness_window_reader TITLE   the tree of each top-level window captioned TITLE
//   brightness_window_reader         every visible top-level window, without children
//   brightness_window_reader --keeps-uistate   whether the system keeps the keyboard cues' state
//   brightness_window_reader --wait-cursor LEFT TOP SIZE
//                                    a window of its own captioned "wait cursor" at LEFT, TOP, SIZE
//                                    pixels square, whose cursor is Windows' busy one (IDC_WAIT),
//                                    until its standard input ends
//   brightness_window_reader --move TITLE LEFT TOP
//                                    moves each top-level window captioned TITLE to LEFT, TOP
//   brightness_window_reader --icons PROGRAM SIZE
//                                    PROGRAM's own icon and Windows' generic ones at SIZE pixels,
//                                    as rows of 0xAARRGGBB in hex (the X property _NET_WM_ICON's
//                                    form, in which wine hands a window's icon to the X server)
// Each window gives its class, text (WM_GETTEXT), styles, states, window and client rectangles in
// screen coordinates, its DPI, its keyboard cues (WM_QUERYUISTATE), its MSAA name, role and
// state, a trackbar's figures and an edit field's selection; the answer also gives the foreground window and each tree's focused window
// (GetGUIThreadInfo).
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// mingw's liboleacc.a holds a wrong IID_IAccessible, so it is spelled out here.
const IID AccessibleIid = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// A window that hangs does not hang the window reader.
constexpr UINT ReplyMs = 2000;

std::string Utf8(const std::wstring& text) {
  if (text.empty())
    return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::string Quoted(const std::wstring& text) {
  std::string out = "\"";
  for (char c : Utf8(text)) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Handle(HWND window) {
  char text[24];
  std::snprintf(text, sizeof text, "%llu",
                static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(window)));
  return text;
}

std::string Rect(const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof text, "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right, r.bottom);
  return text;
}

LRESULT Send(HWND window, UINT message, WPARAM w = 0, LPARAM l = 0) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, message, w, l, SMTO_ABORTIFHUNG, ReplyMs, &result);
  return static_cast<LRESULT>(result);
}

std::wstring Text(HWND window) {
  auto length = Send(window, WM_GETTEXTLENGTH);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  auto got = Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256];
  int length = GetClassNameW(window, name, 256);
  return std::wstring(name, static_cast<size_t>(length > 0 ? length : 0));
}

// A message whose answer is written to memory it points at works across processes only with
// memory in the target process.
bool RemoteRect(HWND window, UINT message, RECT& out) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ, FALSE, pid);
  if (!process)
    return false;
  bool ok = false;
  void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
  if (remote) {
    Send(window, message, 0, reinterpret_cast<LPARAM>(remote));
    ok = ReadProcessMemory(process, remote, &out, sizeof out, nullptr) != 0;
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return ok;
}

std::string Trackbar(HWND window) {
  char text[256];
  std::snprintf(text, sizeof text,
                "{\"pos\": %lld, \"min\": %lld, \"max\": %lld, \"selstart\": %lld, "
                "\"selend\": %lld, \"line\": %lld, \"page\": %lld, \"tics\": %lld",
                static_cast<long long>(Send(window, TBM_GETPOS)),
                static_cast<long long>(Send(window, TBM_GETRANGEMIN)),
                static_cast<long long>(Send(window, TBM_GETRANGEMAX)),
                static_cast<long long>(Send(window, TBM_GETSELSTART)),
                static_cast<long long>(Send(window, TBM_GETSELEND)),
                static_cast<long long>(Send(window, TBM_GETLINESIZE)),
                static_cast<long long>(Send(window, TBM_GETPAGESIZE)),
                static_cast<long long>(Send(window, TBM_GETNUMTICS)));
  std::string out = text;
  RECT thumb{}, channel{};
  if (RemoteRect(window, TBM_GETTHUMBRECT, thumb))
    out += ", \"thumb\": " + Rect(thumb);
  if (RemoteRect(window, TBM_GETCHANNELRECT, channel))
    out += ", \"channel\": " + Rect(channel);
  return out + "}";
}

std::string Accessible(HWND window) {
  IAccessible* acc = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), AccessibleIid,
                                        reinterpret_cast<void**>(&acc))) ||
      !acc)
    return "null";
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  std::string out = "{\"name\": ";
  BSTR name = nullptr;
  if (SUCCEEDED(acc->get_accName(self, &name)) && name)
    out += Quoted(std::wstring(name, SysStringLen(name)));
  else
    out += "null";
  SysFreeString(name);
  VARIANT role, state;
  VariantInit(&role);
  VariantInit(&state);
  long roleValue = -1, stateValue = -1;
  if (SUCCEEDED(acc->get_accRole(self, &role)) && role.vt == VT_I4)
    roleValue = role.lVal;
  if (SUCCEEDED(acc->get_accState(self, &state)) && state.vt == VT_I4)
    stateValue = state.lVal;
  VariantClear(&role);
  VariantClear(&state);
  acc->Release();
  return out + ", \"role\": " + std::to_string(roleValue) +
         ", \"state\": " + std::to_string(stateValue) + "}";
}

std::string Window(HWND window, bool children) {
  // A program that has stopped (a crash under the debugger) answers no message.
  bool hung = IsHungAppWindow(window) != 0;
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  std::wstring kind = ClassOf(window);
  std::string out = "{\"hwnd\": " + Handle(window) + ", \"class\": " + Quoted(kind) +
                    ", \"text\": " + Quoted(Text(window)) +
                    ", \"id\": " + std::to_string(GetDlgCtrlID(window)) +
                    ", \"style\": " + std::to_string(GetWindowLongW(window, GWL_STYLE)) +
                    ", \"exstyle\": " + std::to_string(GetWindowLongW(window, GWL_EXSTYLE)) +
                    ", \"enabled\": " + (IsWindowEnabled(window) ? "true" : "false") +
                    ", \"visible\": " + (IsWindowVisible(window) ? "true" : "false") +
                    ", \"owner\": " + Handle(GetWindow(window, GW_OWNER)) +
                    ", \"pid\": " + std::to_string(pid) + ", \"window\": " + Rect(outer) +
                    ", \"client\": " + Rect(client) +
                    ", \"dpi\": " + std::to_string(GetDpiForWindow(window)) +
                    ", \"hung\": " + (hung ? "true" : "false") +
                    ", \"uistate\": " + std::to_string(hung ? -1 : Send(window, WM_QUERYUISTATE)) +
                    ", \"msaa\": " + (hung ? "null" : Accessible(window));
  if (kind == TRACKBAR_CLASSW && !hung)
    out += ", \"trackbar\": " + Trackbar(window);
  if (CompareStringOrdinal(kind.c_str(), -1, WC_EDITW, -1, TRUE) == CSTR_EQUAL) {
    auto selection = static_cast<DWORD>(Send(window, EM_GETSEL));
    out += ", \"selection\": [" + std::to_string(LOWORD(selection)) + ", " +
           std::to_string(HIWORD(selection)) + "]";
  }
  if (children) {
    out += ", \"children\": [";
    bool first = true;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      out += (first ? "" : ", ") + Window(child, true);
      first = false;
    }
    out += "]";
  }
  return out + "}";
}

struct Search {
  const wchar_t* title;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (search->title ? Text(window) == search->title : IsWindowVisible(window) != 0)
    search->found.push_back(window);
  return TRUE;
}

// An icon's pixels as hex 0xAARRGGBB words, top row first, or null where it cannot be read.
std::string IconPixels(HICON icon, int size) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info))
    return "null";
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = size;
  format.bmiHeader.biHeight = -size;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  std::vector<DWORD> colour(static_cast<size_t>(size) * size), mask(colour.size());
  HDC dc = GetDC(nullptr);
  bool ok = info.hbmColor && GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(size),
                                       colour.data(), &format, DIB_RGB_COLORS) &&
            GetDIBits(dc, info.hbmMask, 0, static_cast<UINT>(size), mask.data(), &format,
                      DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  if (!ok)
    return "null";
  bool alpha = false;
  for (DWORD pixel : colour)
    alpha = alpha || (pixel >> 24) != 0;
  std::string out = "\"";
  char word[9];
  for (size_t i = 0; i < colour.size(); ++i) {
    // An icon without an alpha channel is opaque wherever its mask is black.
    DWORD pixel = alpha ? colour[i] : (colour[i] & 0xFFFFFF) | ((mask[i] & 0xFFFFFF) ? 0 : 0xFF000000);
    std::snprintf(word, sizeof word, "%08lx", static_cast<unsigned long>(pixel));
    out += word;
  }
  return out + "\"";
}

int Icons(const wchar_t* program, int size) {
  HMODULE module = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  auto load = [size](HINSTANCE from, const wchar_t* name) {
    return static_cast<HICON>(LoadImageW(from, name, IMAGE_ICON, size, size, 0));
  };
  std::string out = "{\"program\": " + IconPixels(module ? load(module, MAKEINTRESOURCEW(1)) : nullptr, size) +
                    ", \"application\": " + IconPixels(load(nullptr, IDI_APPLICATION), size) +
                    ", \"winlogo\": " + IconPixels(load(nullptr, IDI_WINLOGO), size) + "}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

} // namespace

// Whether the system keeps the keyboard cues' state: a window of the reader's own is asked to
// hide them (Wine 8 keeps none and always answers 0).
bool KeepsUiState() {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                nullptr, nullptr);
  SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  const bool kept = (SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
  DestroyWindow(window);
  return kept;
}

LRESULT CALLBACK WaitCursorProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

// Closes the window once the standard input ends: the test's way to say it has seen the cursor.
DWORD WINAPI CloseAtEndOfInput(void* window) {
  char buffer[64];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got)
    ;
  PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
  return 0;
}

int WaitCursorWindow(int left, int top, int size) {
  // A copy made from the busy cursor's bitmaps, which wine draws from them as it draws a
  // program's own cursors, rather than as the X cursor theme's watch.
  ICONINFO busy{};
  if (!GetIconInfo(LoadCursorW(nullptr, IDC_WAIT), &busy))
    return 1;
  HCURSOR copy = CreateIconIndirect(&busy);
  DeleteObject(busy.hbmMask);
  if (busy.hbmColor)
    DeleteObject(busy.hbmColor);
  if (!copy)
    return 1;
  WNDCLASSW kind{};
  kind.lpfnWndProc = WaitCursorProc;
  kind.hInstance = GetModuleHandleW(nullptr);
  kind.hCursor = copy;
  kind.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  kind.lpszClassName = L"BrightnessWaitCursor";
  if (!RegisterClassW(&kind))
    return 1;
  HWND window = CreateWindowExW(WS_EX_TOPMOST, kind.lpszClassName, L"wait cursor",
                                WS_POPUP | WS_VISIBLE, left, top, size, size, nullptr, nullptr,
                                kind.hInstance, nullptr);
  if (!window)
    return 1;
  HANDLE closer = CreateThread(nullptr, 0, CloseAtEndOfInput, window, 0, nullptr);
  if (!closer)
    return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  CloseHandle(closer);
  DestroyCursor(copy);
  return 0;
}

int Move(const wchar_t* title, int left, int top) {
  Search search{title, {}};
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
  for (HWND window : search.found)
    if (!SetWindowPos(window, nullptr, left, top, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
      return 1;
  return search.found.empty() ? 1 : 0;
}

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wstring(argv[1]) == L"--keeps-uistate") {
    std::printf("{\"keeps_uistate\": %s}\n", KeepsUiState() ? "true" : "false");
    return 0;
  }
  if (argc == 4 && std::wcscmp(argv[1], L"--icons") == 0)
    return Icons(argv[2], _wtoi(argv[3]));
  if (argc == 5 && std::wcscmp(argv[1], L"--wait-cursor") == 0)
    return WaitCursorWindow(_wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]));
  // Rectangles in device pixels, whatever the screen's scale.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  if (argc == 5 && std::wcscmp(argv[1], L"--move") == 0)
    return Move(argv[2], _wtoi(argv[3]), _wtoi(argv[4]));
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Search search{argc > 1 ? argv[1] : nullptr, {}};
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
  std::string out = "{\"foreground\": " + Handle(GetForegroundWindow()) + ", \"windows\": [";
  bool first = true;
  for (HWND window : search.found) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    std::string tree = Window(window, search.title != nullptr);
    tree.pop_back();
    out += (first ? "" : ", ") + tree + ", \"focus\": " + Handle(info.hwndFocus) +
           ", \"active\": " + Handle(info.hwndActive) + "}";
    first = false;
  }
  out += "]}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  CoUninitialize();
  return 0;
}
