// The main window on Windows, in the real program's process: places, sizes, texts, fonts, styles,
// tab order and states read from the real windows; Load, the slider and Save through the real
// dialogs, their preview pane and the error box, driven as a person would through their controls.

#include "BusyCursor.h"
#include "Form1Places.h"
#include "Forms.h"
#include "Picture.h"
#include "Unit1.h"
#include "WideText.h"
#include "WindowHandle.h"

#include <commctrl.h>
#include <dlgs.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

HWND Window(const char* Name) {
  if (Form1->GetName() == Name)
    return WindowOf(*Form1);
  auto* Control = dynamic_cast<TControl*>(Form1->FindComponent(Name));
  if (!Control)
    ADD_FAILURE() << "no control named " << Name;
  return Control ? WindowOf(*Control) : nullptr;
}

int Dpi() {
  return int(GetDpiForWindow(WindowOf(*Form1)));
}

int Scaled(int Logical) {
  return MulDiv(Logical, Dpi(), 96);
}

// Serves the window's messages until nothing is left to do.
void Settle() {
  MSG Msg;
  for (int Round = 0; Round < 3; ++Round) {
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&Msg);
      DispatchMessageW(&Msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::wstring TextOf(HWND Window) {
  wchar_t Text[512] = {};
  GetWindowTextW(Window, Text, 512);
  return Text;
}

std::wstring ClassOf(HWND Window) {
  wchar_t Name[128] = {};
  GetClassNameW(Window, Name, 128);
  return Name;
}

// A window's rectangle in its parent's client area.
RECT InParent(HWND Window) {
  RECT R;
  GetWindowRect(Window, &R);
  MapWindowPoints(HWND_DESKTOP, GetParent(Window), reinterpret_cast<POINT*>(&R), 2);
  return R;
}

// The face Windows gives for a font, and whether it has a glyph for every character of Text.
struct TDrawnFace {
  std::wstring Face;
  bool HasText;
};

TDrawnFace DrawnFace(HFONT Font, const std::wstring& Text) {
  const HDC Dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ Old = SelectObject(Dc, Font);
  wchar_t Face[LF_FACESIZE] = {};
  GetTextFaceW(Dc, LF_FACESIZE, Face);
  std::vector<WORD> Glyphs(Text.size());
  bool HasText = GetGlyphIndicesW(Dc, Text.c_str(), int(Text.size()), Glyphs.data(),
                                  GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR;
  for (WORD Glyph : Glyphs)
    HasText = HasText && Glyph != 0xFFFF;
  SelectObject(Dc, Old);
  DeleteDC(Dc);
  return {Face, HasText};
}

TDrawnFace DrawnFace(const LOGFONTW& Description, const std::wstring& Text) {
  const HFONT Font = CreateFontIndirectW(&Description);
  const TDrawnFace Result = DrawnFace(Font, Text);
  DeleteObject(Font);
  return Result;
}

// The dialogs a test meets in turn, each by its caption, and what it does in each. A dialog
// runs its own loop, so the test acts from a timer that the loop serves.
struct TDialogStep {
  std::wstring Title;
  std::function<void(HWND)> Act;
};
std::deque<TDialogStep> Steps;

void CALLBACK ActOnDialog(HWND, UINT, UINT_PTR Timer, DWORD) {
  if (Steps.empty()) {
    KillTimer(nullptr, Timer);
    return;
  }
  HWND Dialog = FindWindowW(L"#32770", Steps.front().Title.c_str());
  if (!Dialog || !IsWindowVisible(Dialog))
    return;
  auto Act = std::move(Steps.front().Act);
  Steps.pop_front();
  Act(Dialog);
}

// Runs Start, which opens the dialogs of Dialogs one after the other, and acts in each.
void WithDialogs(std::deque<TDialogStep> Dialogs, const std::function<void()>& Start) {
  Steps = std::move(Dialogs);
  const UINT_PTR Timer = SetTimer(nullptr, 0, 50, &ActOnDialog);
  Start();
  for (const TDialogStep& Left : Steps)
    ADD_FAILURE() << "no dialog " << ToUtf8(Left.Title) << " showed";
  Steps.clear();
  KillTimer(nullptr, Timer);
  Settle();
}

// A click on a button, which reaches the program as a user's would.
void Click(const char* Button) {
  SendMessageW(Window(Button), BM_CLICK, 0, 0);
}

HWND NameField(HWND Dialog) {
  HWND Field = GetDlgItem(Dialog, cmb13);
  return Field ? Field : GetDlgItem(Dialog, edt1);
}

// Types Name into the file dialog's name field and confirms it with the Open or Save button.
void ConfirmName(HWND Dialog, const std::wstring& Name) {
  SetWindowTextW(NameField(Dialog), Name.c_str());
  SendMessageW(Dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(Dialog, IDOK)));
}

void Cancel(HWND Dialog) {
  SendMessageW(Dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               LPARAM(GetDlgItem(Dialog, IDCANCEL)));
}

// The first window under Parent with the dialog item Id, at any depth.
HWND FindItem(HWND Parent, int Id) {
  struct TSearch {
    int Id;
    HWND Found = nullptr;
  } Search{Id};
  EnumChildWindows(
      Parent,
      [](HWND Child, LPARAM Data) -> BOOL {
        auto& S = *reinterpret_cast<TSearch*>(Data);
        if (GetDlgCtrlID(Child) != S.Id)
          return TRUE;
        S.Found = Child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&Search));
  return Search.Found;
}

// The text of the tooltips of this thread that name Tool.
std::wstring TooltipOf(HWND Tool) {
  struct TSearch {
    HWND Tool;
    std::wstring Text;
  } Search{Tool, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND Window, LPARAM Data) -> BOOL {
        auto& S = *reinterpret_cast<TSearch*>(Data);
        if (_wcsicmp(ClassOf(Window).c_str(), TOOLTIPS_CLASSW) != 0)
          return TRUE;
        wchar_t Text[128] = {};
        TOOLINFOW Info{};
        Info.cbSize = sizeof Info;
        Info.lpszText = Text;
        for (int I = 0; SendMessageW(Window, TTM_ENUMTOOLSW, I, LPARAM(&Info)); ++I)
          if (Info.uId == UINT_PTR(S.Tool))
            S.Text = Text;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Search));
  return Search.Text;
}

// Selects the file Name in the file dialog's list, as a click on it would.
bool SelectInList(HWND Dialog, const std::wstring& Name) {
  HWND List = nullptr;
  EnumChildWindows(
      Dialog,
      [](HWND Child, LPARAM Data) -> BOOL {
        if (_wcsicmp(ClassOf(Child).c_str(), WC_LISTVIEWW) != 0)
          return TRUE;
        *reinterpret_cast<HWND*>(Data) = Child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&List));
  LVFINDINFOW Find{};
  Find.flags = LVFI_STRING;
  Find.psz = Name.c_str();
  const LRESULT Item = List ? SendMessageW(List, LVM_FINDITEMW, WPARAM(-1), LPARAM(&Find)) : -1;
  if (Item < 0)
    return false;
  LVITEMW State{};
  State.stateMask = State.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(List, LVM_SETITEMSTATE, WPARAM(Item), LPARAM(&State));
  return true;
}

// A uniform 24-bit picture of Width x Height in Colour (blue, green, red), saved as Path.
void WritePicture(const std::filesystem::path& Path, int Width, int Height, COLORREF Colour) {
  TPicture Picture;
  TBitmap& Bitmap = Picture.Bitmap();
  Bitmap.SetSize(Width, Height, 24);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) {
      std::uint8_t* P = Bitmap.ScanLine(Y) + 3 * X;
      P[0] = GetBValue(Colour);
      P[1] = GetGValue(Colour);
      P[2] = GetRValue(Colour);
    }
  Picture.SaveToFile(ToUtf8(Path.wstring()));
}

// The colour on the screen at the middle of a view.
COLORREF ShownAtMiddle(HWND View) {
  RedrawWindow(View, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Settle();
  RECT R;
  GetClientRect(View, &R);
  HDC Dc = GetDC(View);
  const COLORREF Colour = GetPixel(Dc, R.right / 2, R.bottom / 2);
  ReleaseDC(View, Dc);
  return Colour;
}

class WindowTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Application->Initialize();
    Application->CreateForm(Form1Description, Form1);
    Form1->Show();
    Settle();
    Folder = std::filesystem::temp_directory_path() / L"brightness-window-test";
    std::filesystem::create_directories(Folder);
  }
  static void TearDownTestSuite() {
    Application->Finalize();
    // The file dialogs make the folder they confirmed in the current one.
    SetCurrentDirectoryW(std::filesystem::temp_directory_path().c_str());
    std::filesystem::remove_all(Folder);
  }

  static std::filesystem::path Folder;
};

std::filesystem::path WindowTest::Folder;

TEST_F(WindowTest, Frame) {
  HWND Form = WindowOf(*Form1);
  EXPECT_EQ(TextOf(Form), L"Form1");
  EXPECT_EQ(ClassOf(Form), L"TForm");
  RECT Outer, Client;
  GetWindowRect(Form, &Outer);
  GetClientRect(Form, &Client);
  EXPECT_EQ(Outer.left, DesignedForm().Left);
  EXPECT_EQ(Outer.top, DesignedForm().Top);
  EXPECT_EQ(Client.right, Scaled(DesignedForm().Width));
  EXPECT_EQ(Client.bottom, Scaled(DesignedForm().Height));
  const LONG_PTR Style = GetWindowLongPtrW(Form, GWL_STYLE);
  for (LONG_PTR Bit : {WS_CAPTION, WS_THICKFRAME, WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX})
    EXPECT_EQ(Style & Bit, Bit);
  EXPECT_FALSE(IsZoomed(Form) || IsIconic(Form));
  EXPECT_EQ(Application->MainForm(), static_cast<TForm*>(Form1));
}

// The screen's density as the test was started for (AtDpi.sh), and the client area it gives: the
// 96 dpi figures scaled, each rounded to the nearest pixel, halves away from zero.
TEST_F(WindowTest, ClientAreaAtTheScreensDensity) {
  const char* Wanted = std::getenv("BRIGHTNESS_TEST_DPI");
  const int Density = Wanted ? std::atoi(Wanted) : 96;
  ASSERT_EQ(Dpi(), Density);
  struct {
    int Dpi, Width, Height;
  } const Sizes[] = {{96, 686, 355}, {120, 858, 444}, {144, 1029, 533}, {192, 1372, 710}};
  RECT Client;
  GetClientRect(WindowOf(*Form1), &Client);
  for (const auto& Size : Sizes)
    if (Size.Dpi == Density) {
      EXPECT_EQ(Client.right, Size.Width);
      EXPECT_EQ(Client.bottom, Size.Height);
      return;
    }
  ADD_FAILURE() << "no figures for " << Density << " dpi";
}

// What a screen reader reads from a window's accessible object, through MSAA from the window.
struct TAccessibleTexts {
  std::wstring Name, Description;
  bool Unavailable = false;
};

TAccessibleTexts AccessibleTextsOf(HWND Window) {
  // mingw's oleacc library gives a wrong IID_IAccessible; this is the interface's own.
  constexpr IID AccessibleIid = {
      0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
  TAccessibleTexts Texts;
  IAccessible* Object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(Window, DWORD(OBJID_CLIENT), AccessibleIid,
                                        reinterpret_cast<void**>(&Object))))
    return Texts;
  VARIANT Self;
  VariantInit(&Self);
  Self.vt = VT_I4;
  Self.lVal = CHILDID_SELF;
  BSTR Text = nullptr;
  if (SUCCEEDED(Object->get_accName(Self, &Text)) && Text)
    Texts.Name = Text;
  SysFreeString(Text);
  Text = nullptr;
  if (SUCCEEDED(Object->get_accDescription(Self, &Text)) && Text)
    Texts.Description = Text;
  SysFreeString(Text);
  VARIANT State;
  VariantInit(&State);
  if (SUCCEEDED(Object->get_accState(Self, &State)) && State.vt == VT_I4)
    Texts.Unavailable = (State.lVal & STATE_SYSTEM_UNAVAILABLE) != 0;
  Object->Release();
  return Texts;
}

// The two views and the slider carry the names a screen reader reads on Linux; the buttons speak
// for themselves; states are Windows'.
TEST_F(WindowTest, AccessibleNames) {
  CoInitialize(nullptr);
  struct {
    const char* Control;
    const wchar_t* Name;
    const wchar_t* Description;
    bool Unavailable;
  } const Rows[] = {
      {"Image1", L"Source picture", L"The source picture, as loaded from the file", false},
      {"Image2", L"Adjusted picture",
       L"The adjusted picture: the source with the slider's brightness applied", false},
      {"TrackBar1", L"Brightness", nullptr, true},
      {"Button1", L"Load", nullptr, false},
      {"Button2", L"Save", nullptr, true},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Control);
    const TAccessibleTexts Texts = AccessibleTextsOf(Window(Row.Control));
    EXPECT_EQ(Texts.Name, Row.Name);
    if (Row.Description) {
      EXPECT_EQ(Texts.Description, Row.Description);
    }
    EXPECT_EQ(Texts.Unavailable, Row.Unavailable);
  }
  CoUninitialize();
}

struct TControlRow {
  const char* Name;
  const char* Parent;
  const wchar_t* Class;
  const wchar_t* Text;
  int FontHeight;
  bool Enabled;
};

const TControlRow ControlRows[] = {
    {"Panel1", "Form1", L"TPanel", L"", -12, true},
    {"Label1", "Panel1", L"Static", L"暗", -16, true},
    {"Label2", "Panel1", L"Static", L"亮", -16, true},
    {"Button1", "Panel1", L"Button", L"Load", -12, true},
    {"Button2", "Panel1", L"Button", L"Save", -12, false},
    {"TrackBar1", "Panel1", TRACKBAR_CLASSW, L"", -12, false},
    {"Panel2", "Form1", L"TPanel", L"", -12, true},
    {"Image1", "Panel2", L"TImage", L"", -12, true},
    {"Panel3", "Form1", L"TPanel", L"", -12, true},
    {"Image2", "Panel3", L"TImage", L"", -12, true},
};

TEST_F(WindowTest, Controls) {
  for (const TControlRow& Row : ControlRows) {
    SCOPED_TRACE(Row.Name);
    HWND W = Window(Row.Name);
    EXPECT_EQ(GetParent(W), Window(Row.Parent));
    const RECT R = InParent(W);
    const TDesignedPlace& Place = DesignedPlace(Row.Name);
    EXPECT_EQ(R.left, Scaled(Place.Left));
    EXPECT_EQ(R.top, Scaled(Place.Top));
    EXPECT_EQ(R.right, Scaled(Place.Right()));
    EXPECT_EQ(R.bottom, Scaled(Place.Bottom()));
    EXPECT_EQ(_wcsicmp(ClassOf(W).c_str(), Row.Class), 0) << ToUtf8(ClassOf(W));
    EXPECT_EQ(TextOf(W), Row.Text);
    EXPECT_EQ(bool(IsWindowEnabled(W)), Row.Enabled);
    EXPECT_TRUE(IsWindowVisible(W));
    auto* Control = dynamic_cast<TControl*>(Form1->FindComponent(Row.Name));
    EXPECT_EQ(Control->Font->Height.Get(), Row.FontHeight);
    // The controls that show text draw it in the font they were given.
    if (!*Row.Text)
      continue;
    const auto Given = HFONT(SendMessageW(W, WM_GETFONT, 0, 0));
    LOGFONTW Font{};
    ASSERT_TRUE(GetObjectW(Given, sizeof Font, &Font));
    EXPECT_EQ(Font.lfHeight, Scaled(Row.FontHeight));
    // The form's face wherever it has the text's characters; else a face of that very name
    // that has them, where Windows would silently give a face that has not.
    const TDrawnFace Drawn = DrawnFace(Given, Row.Text);
    LOGFONTW Asked = Font;
    wcscpy(Asked.lfFaceName, L"細明體");
    Asked.lfCharSet = ANSI_CHARSET;
    const TDrawnFace FormFace = DrawnFace(Asked, Row.Text);
    if (FormFace.HasText) {
      EXPECT_EQ(std::wstring(Font.lfFaceName), L"細明體");
      EXPECT_EQ(Font.lfCharSet, 0); // ANSI_CHARSET
    } else {
      EXPECT_EQ(Drawn.Face, std::wstring(Font.lfFaceName)) << "a face Windows does not have";
    }
    EXPECT_TRUE(Drawn.HasText) << ToUtf8(Drawn.Face) << " lacks characters of the text";
    // Where 細明體 is mapped to a face of the host's, Windows names that face 細明體 too.
    if (const char* Mapped = std::getenv("BRIGHTNESS_TEST_MING_FACE"); Mapped && *Mapped) {
      EXPECT_TRUE(FormFace.HasText) << "細明體 is not mapped to " << Mapped;
      EXPECT_EQ(Drawn.Face, L"細明體");
    }
    EXPECT_EQ(Font.lfWeight, FW_NORMAL);
    EXPECT_FALSE(Font.lfItalic || Font.lfUnderline || Font.lfStrikeOut);
  }
}

// A caption set after the font gets a face that has its characters; a Latin one, the form's face.
TEST_F(WindowTest, ACaptionChangedAfterTheFont) {
  const struct {
    const wchar_t* Caption;
    bool FormFace;
  } Rows[] = {{L"Load", true}, {L"暗亮", false}, {L"Save", true}};
  TLabel Label(nullptr);
  Label.Font->Assign(*Form1->Label1->Font);
  for (const auto& Row : Rows) {
    SCOPED_TRACE(ToUtf8(Row.Caption));
    Label.Caption = ToUtf8(Row.Caption);
    const auto Given = HFONT(SendMessageW(WindowOf(Label), WM_GETFONT, 0, 0));
    EXPECT_TRUE(DrawnFace(Given, Row.Caption).HasText);
    LOGFONTW Font{};
    ASSERT_TRUE(GetObjectW(Given, sizeof Font, &Font));
    EXPECT_EQ(Font.lfHeight, MulDiv(-16, int(GetDpiForWindow(WindowOf(Label))), 96));
    if (Row.FormFace) {
      EXPECT_EQ(std::wstring(Font.lfFaceName), L"細明體");
    }
  }
}

TEST_F(WindowTest, TrackBarSettings) {
  HWND T = Window("TrackBar1");
  EXPECT_EQ(SendMessageW(T, TBM_GETRANGEMIN, 0, 0), -100);
  EXPECT_EQ(SendMessageW(T, TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(SendMessageW(T, TBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(SendMessageW(T, TBM_GETLINESIZE, 0, 0), 1);
  EXPECT_EQ(SendMessageW(T, TBM_GETPAGESIZE, 0, 0), 2);
  EXPECT_EQ(SendMessageW(T, TBM_GETSELSTART, 0, 0), 0);
  EXPECT_EQ(SendMessageW(T, TBM_GETSELEND, 0, 0), 0);
  // A tick at every unit: the two ends and the 199 between them.
  EXPECT_EQ(SendMessageW(T, TBM_GETNUMTICS, 0, 0), 201);
  const LONG_PTR Style = GetWindowLongPtrW(T, GWL_STYLE);
  EXPECT_TRUE(Style & TBS_AUTOTICKS);
  EXPECT_TRUE(Style & TBS_ENABLESELRANGE);
  EXPECT_TRUE(Style & WS_TABSTOP);
  EXPECT_FALSE(Style & (TBS_VERT | TBS_TOP | TBS_BOTH | TBS_NOTICKS));
}

TEST_F(WindowTest, PanelsHaveARaisedBevel) {
  for (const char* Name : {"Panel1", "Panel2", "Panel3"}) {
    SCOPED_TRACE(Name);
    HWND P = Window(Name);
    RedrawWindow(P, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Settle();
    RECT R;
    GetClientRect(P, &R);
    HDC Dc = GetDC(P);
    EXPECT_EQ(GetPixel(Dc, 0, R.bottom / 2), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetPixel(Dc, R.right / 2, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetPixel(Dc, R.right - 1, R.bottom / 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(Dc, R.right / 2, R.bottom - 1), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(Dc, 1, R.bottom - 2), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(P, Dc);
  }
}

TEST_F(WindowTest, TabOrderIsLoadSaveSlider) {
  HWND Form = WindowOf(*Form1);
  // Disabled controls are passed over: only Load can be reached at the start.
  EXPECT_EQ(GetNextDlgTabItem(Form, Window("Button1"), FALSE), Window("Button1"));
  Form1->Button2->Enabled = true;
  Form1->TrackBar1->Enabled = true;
  EXPECT_EQ(GetNextDlgTabItem(Form, Window("Button1"), FALSE), Window("Button2"));
  EXPECT_EQ(GetNextDlgTabItem(Form, Window("Button2"), FALSE), Window("TrackBar1"));
  EXPECT_EQ(GetNextDlgTabItem(Form, Window("TrackBar1"), FALSE), Window("Button1"));
  Form1->Button2->Enabled = false;
  Form1->TrackBar1->Enabled = false;
}

// A wheel message as the system sends it: to Target, with the pointer at the middle of Under.
void TurnWheel(HWND Target, HWND Under, int Delta) {
  RECT R;
  GetWindowRect(Under, &R);
  SendMessageW(Target, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(Delta))),
               MAKELPARAM((R.left + R.right) / 2, (R.top + R.bottom) / 2));
}

// The wheel moves the slider a line a notch, up as Up does, adding fine-grained deltas up to a
// notch, when it is turned over the slider, whichever window the system sends it to.
TEST_F(WindowTest, WheelOverTheSliderMovesItAsTheArrowKeys) {
  HWND T = Window("TrackBar1");
  int Changes = 0;
  const TNotifyEvent Change = Form1->TrackBar1->OnChange;
  Form1->TrackBar1->OnChange = [&](TObject* Sender) {
    ++Changes;
    Change(Sender);
  };
  Form1->TrackBar1->Enabled = true;
  Form1->TrackBar1->Position = 0;
  struct {
    HWND Target, Under;
    int Delta, Position;
    bool Told;
  } Turns[] = {
      {T, T, 40, 0, false},
      {T, T, 40, 0, false},
      {T, T, 40, -1, true},
      {T, T, -120, 0, true},
      {T, T, 120, -1, true},
      {T, T, -360, 2, true},
      // Sent to the focused button or to the form, it still moves the slider under the pointer.
      {Window("Button1"), T, 120, 1, true},
      {WindowOf(*Form1), T, -120, 2, true},
      // Turned elsewhere it moves nothing, even sent to the slider.
      {T, Window("Image1"), 120, 2, false},
      {Window("Button1"), Window("Button1"), 120, 2, false},
  };
  for (const auto& Turn : Turns) {
    Changes = 0;
    TurnWheel(Turn.Target, Turn.Under, Turn.Delta);
    EXPECT_EQ(SendMessageW(T, TBM_GETPOS, 0, 0), Turn.Position) << Turn.Delta;
    EXPECT_EQ(Form1->TrackBar1->Position.Get(), Turn.Position) << Turn.Delta;
    EXPECT_EQ(Changes > 0, Turn.Told) << Turn.Delta;
  }
  // The ends hold, and a disabled slider stays where it is.
  Form1->TrackBar1->Position = 99;
  TurnWheel(T, T, -360);
  EXPECT_EQ(Form1->TrackBar1->Position.Get(), 100);
  Form1->TrackBar1->Enabled = false;
  TurnWheel(T, T, 120);
  TurnWheel(WindowOf(*Form1), T, 120);
  EXPECT_EQ(SendMessageW(T, TBM_GETPOS, 0, 0), 100);
  Form1->TrackBar1->Position = 0;
  Form1->TrackBar1->OnChange = Change;
}

TEST_F(WindowTest, ResizingKeepsTheStripAndTheLeftPane) {
  HWND Form = WindowOf(*Form1);
  RECT Before;
  GetWindowRect(Form, &Before);
  SetWindowPos(Form, nullptr, 0, 0, Before.right - Before.left + 200,
               Before.bottom - Before.top + 100, SWP_NOMOVE | SWP_NOZORDER);
  Settle();
  RECT Client;
  GetClientRect(Form, &Client);
  const RECT Strip = InParent(Window("Panel1")), Left = InParent(Window("Panel2")),
             Right = InParent(Window("Panel3"));
  EXPECT_EQ(Strip.bottom - Strip.top, Scaled(DesignedPlace("Panel1").Height));
  EXPECT_EQ(Strip.right, Client.right);
  EXPECT_EQ(Left.right - Left.left, Scaled(DesignedPlace("Panel2").Width));
  EXPECT_EQ(Left.bottom, Client.bottom);
  EXPECT_EQ(Right.left, Left.right);
  EXPECT_EQ(Right.right, Client.right);
  EXPECT_EQ(Right.bottom, Client.bottom);
  SetWindowPos(Form, nullptr, 0, 0, Before.right - Before.left, Before.bottom - Before.top,
               SWP_NOMOVE | SWP_NOZORDER);
  Settle();
  EXPECT_EQ(Form1->ClientWidth.Get(), DesignedForm().Width);
  EXPECT_EQ(Form1->ClientHeight.Get(), DesignedForm().Height);
}

// A picture of four quadrants, each a colour of its own, and the colour a view shows at X, Y.
COLORREF Quadrant(int X, int Y, int Width, int Height) {
  const bool Right = X >= Width / 2, Bottom = Y >= Height / 2;
  return Bottom ? (Right ? RGB(250, 10, 10) : RGB(10, 250, 10))
                : (Right ? RGB(10, 10, 250) : RGB(120, 120, 120));
}

COLORREF ShownAt(HWND View, int X, int Y) {
  HDC Dc = GetDC(View);
  const COLORREF Colour = GetPixel(Dc, X, Y);
  ReleaseDC(View, Dc);
  return Colour;
}

// Both views draw their picture at natural size, centred by truncating division and clipped: a
// picture smaller than the view, one wider and higher, and one wider only; the adjusted view
// through the brightness table, the source as stored, either depth of rows.
TEST_F(WindowTest, ViewsDrawCentredAndClipped) {
  struct {
    int Width, Height, BitCount;
  } const Pictures[] = {{101, 51, 24}, {801, 601, 24}, {1201, 31, 24}, {99, 77, 32}, {700, 500, 8}};
  for (const auto& Size : Pictures) {
    SCOPED_TRACE(std::to_string(Size.Width) + "x" + std::to_string(Size.Height) + "x" +
                 std::to_string(Size.BitCount));
    TBitmap& Bitmap = Form1->Image1->Picture->Bitmap();
    Bitmap.SetSize(Size.Width, Size.Height, Size.BitCount);
    if (Size.BitCount == 8) {
      Bitmap.Palette.assign(256, {});
      for (int I = 0; I < 4; ++I) {
        const COLORREF C =
            Quadrant(I % 2 ? Size.Width : 0, I / 2 ? Size.Height : 0, Size.Width, Size.Height);
        Bitmap.Palette[std::size_t(I)] = {GetBValue(C), GetGValue(C), GetRValue(C), 0};
      }
    }
    for (int Y = 0; Y < Size.Height; ++Y)
      for (int X = 0; X < Size.Width; ++X) {
        std::uint8_t* P = Bitmap.ScanLine(Y) + X * Size.BitCount / 8;
        const COLORREF C = Quadrant(X, Y, Size.Width, Size.Height);
        if (Size.BitCount == 8)
          *P = std::uint8_t((X >= Size.Width / 2 ? 1 : 0) + (Y >= Size.Height / 2 ? 2 : 0));
        else {
          P[0] = GetBValue(C);
          P[1] = GetGValue(C);
          P[2] = GetRValue(C);
        }
      }
    Form1->Image1->Picture->Changed();
    Form1->TrackBar1->Position = 0;
    Form1->AdjustBrightness();
    Form1->TrackBar1->Position = 5;
    for (const char* Name : {"Image1", "Image2"}) {
      SCOPED_TRACE(Name);
      const int Offset = std::string(Name) == "Image2" ? 5 : 0;
      HWND View = Window(Name);
      RedrawWindow(View, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      Settle();
      RECT R;
      GetClientRect(View, &R);
      const int Left = (R.right - Size.Width) / 2, Top = (R.bottom - Size.Height) / 2;
      // The first and last pixels that show of each quadrant's corner, inside the view.
      const int X0 = std::max(Left, 0), X1 = std::min(Left + Size.Width, int(R.right)) - 1;
      const int Y0 = std::max(Top, 0), Y1 = std::min(Top + Size.Height, int(R.bottom)) - 1;
      for (const POINT P : {POINT{X0, Y0}, POINT{X1, Y0}, POINT{X0, Y1}, POINT{X1, Y1}}) {
        const COLORREF Want = Quadrant(P.x - Left, P.y - Top, Size.Width, Size.Height);
        EXPECT_EQ(ShownAt(View, P.x, P.y), RGB(std::min(GetRValue(Want) + Offset, 255),
                                               std::min(GetGValue(Want) + Offset, 255),
                                               std::min(GetBValue(Want) + Offset, 255)))
            << P.x << "," << P.y;
      }
      // Around a smaller picture, the pane's background.
      if (Left > 0) {
        EXPECT_EQ(ShownAt(View, Left - 1, Y0), GetSysColor(COLOR_BTNFACE));
      }
      if (Top > 0) {
        EXPECT_EQ(ShownAt(View, X0, Top - 1), GetSysColor(COLOR_BTNFACE));
      }
    }
  }
  Form1->TrackBar1->Position = 0;
}

// Load, a cancelled Load, the slider's keys and Save, as the state table has them.
TEST_F(WindowTest, Commands) {
  const std::filesystem::path Source = Folder / L"灰色.bmp", Saved = Folder / L"saved.bmp";
  WritePicture(Source, 40, 30, RGB(30, 20, 10));
  int Changes = 0;
  const TNotifyEvent Change = Form1->TrackBar1->OnChange;
  Form1->TrackBar1->OnChange = [&](TObject* Sender) {
    ++Changes;
    Change(Sender);
  };

  WithDialogs({{L"OPEN  BMP File", [&](HWND D) { ConfirmName(D, Source.wstring()); }}},
              [] { Click("Button1"); });
  EXPECT_EQ(Form1->Image1->Picture->Bitmap().Width(), 40);
  EXPECT_TRUE(IsWindowEnabled(Window("Button2")));
  EXPECT_TRUE(IsWindowEnabled(Window("TrackBar1")));
  EXPECT_EQ(ShownAtMiddle(Window("Image1")), RGB(30, 20, 10));
  EXPECT_EQ(ShownAtMiddle(Window("Image2")), RGB(30, 20, 10));

  // Windows' track bar moves on the keys and tells each move.
  HWND T = Window("TrackBar1");
  SetFocus(T);
  for (UINT Key : {VK_RIGHT, VK_RIGHT, VK_NEXT}) {
    SendMessageW(T, WM_KEYDOWN, Key, 0);
    SendMessageW(T, WM_KEYUP, Key, 0);
  }
  Settle();
  EXPECT_EQ(Form1->TrackBar1->Position.Get(), 4);
  EXPECT_EQ(SendMessageW(T, TBM_GETPOS, 0, 0), 4);
  EXPECT_GE(Changes, 3);
  EXPECT_EQ(ShownAtMiddle(Window("Image2")), RGB(34, 24, 14));
  EXPECT_EQ(ShownAtMiddle(Window("Image1")), RGB(30, 20, 10));

  // Setting the position from the program tells only a change.
  Changes = 0;
  Form1->TrackBar1->Position = 4;
  EXPECT_EQ(Changes, 0);
  Form1->TrackBar1->Position = 5;
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(SendMessageW(T, TBM_GETPOS, 0, 0), 5);

  WithDialogs({{L"SAVE GRAY BMP",
                [&](HWND D) {
                  // The save dialog never gets the name that Load used.
                  EXPECT_EQ(TextOf(NameField(D)), L"");
                  ConfirmName(D, Saved.wstring());
                }}},
              [] { Click("Button2"); });
  TPicture Written;
  Written.LoadFromFile(ToUtf8(Saved.wstring()));
  ASSERT_EQ(Written.Bitmap().Width(), 40);
  EXPECT_EQ(Written.Bitmap().ScanLine(7)[0], 15);
  EXPECT_EQ(Written.Bitmap().ScanLine(7)[2], 35);

  // The open dialog opens with the name last confirmed in it; a cancel disables Save and the
  // slider.
  WithDialogs({{L"OPEN  BMP File",
                [&](HWND D) {
                  const std::wstring Shown = TextOf(NameField(D));
                  EXPECT_NE(Shown.find(L"灰色.bmp"), std::wstring::npos) << ToUtf8(Shown);
                  Cancel(D);
                }}},
              [] { Click("Button1"); });
  EXPECT_FALSE(IsWindowEnabled(Window("Button2")));
  EXPECT_FALSE(IsWindowEnabled(Window("TrackBar1")));
  EXPECT_EQ(Form1->TrackBar1->Position.Get(), 5);
  EXPECT_EQ(Form1->Image1->Picture->Bitmap().Width(), 40);
  Form1->TrackBar1->OnChange = Change;
}

// The cue changes that a form asks the system for, seen by a subclass of its window.
std::vector<WPARAM> CueRequests;

LRESULT CALLBACK RecordCueRequests(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR,
                                   DWORD_PTR) {
  if (Msg == WM_CHANGEUISTATE)
    CueRequests.push_back(WParam);
  return DefSubclassProc(Window, Msg, WParam, LParam);
}

// A form shown for the first time asks the system to hide the focus rectangle and the access
// keys unless the last input was a key; Tab and the arrows show the focus, Alt both.
TEST_F(WindowTest, KeyboardCuesHiddenUntilTheKeyboardIsUsed) {
  {
    TForm Other(nullptr);
    SetWindowSubclass(WindowOf(Other), &RecordCueRequests, 1, 0);
    CueRequests.clear();
    Other.Show();
    Other.Show();
    EXPECT_EQ(CueRequests,
              std::vector<WPARAM>{MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL)});
    RemoveWindowSubclass(WindowOf(Other), &RecordCueRequests, 1);
  }
  SetForegroundWindow(WindowOf(*Form1));
  Settle();
  HWND Form = WindowOf(*Form1);
  SetWindowSubclass(Form, &RecordCueRequests, 1, 0);
  const WPARAM Focus = MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS);
  const WPARAM Both = MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL);
  struct {
    UINT Message;
    WPARAM Key;
    std::vector<WPARAM> Requests;
  } Keys[] = {
      {WM_KEYDOWN, VK_TAB, {Focus}},    {WM_KEYDOWN, VK_LEFT, {Focus}},
      {WM_KEYDOWN, VK_RIGHT, {Focus}},  {WM_KEYDOWN, VK_UP, {Focus}},
      {WM_KEYDOWN, VK_DOWN, {Focus}},   {WM_SYSKEYDOWN, VK_MENU, {Both}},
      {WM_KEYDOWN, VK_SPACE, {}},       {WM_KEYDOWN, 'A', {}},
      {WM_KEYUP, VK_TAB, {}},           {WM_CHAR, VK_TAB, {}},
      {WM_SYSKEYDOWN, VK_F4, {}},       {WM_KEYDOWN, VK_MENU, {}},
  };
  for (const auto& Key : Keys) {
    CueRequests.clear();
    // From a control inside a panel: the form, its root window, is asked.
    MSG Msg{Window("Button1"), Key.Message, Key.Key, 0, 0, {}};
    ShowKeyboardCues(Msg);
    EXPECT_EQ(CueRequests, Key.Requests) << Key.Message << " " << Key.Key;
  }
  RemoveWindowSubclass(Form, &RecordCueRequests, 1);
}

// The error box's caption: the program file's name without its folder, cut at its first ".",
// every character after the first in lower case.
TEST(ProgramTitleTest, FollowsTheProgramFilesName) {
  struct {
    const char* Path;
    const char* Title;
  } const Rows[] = {
      {"C:\\Program Files\\brightness\\brightness.exe", "brightness"},
      {"C:\\Tools\\BRIGHTNESS.EXE", "Brightness"},
      {"D:/mixed/Folder.With.Dots\\My.Tool.exe", "My"},
      {"\\\\?\\C:\\x\\ÄRGER.exe", "Ärger"},
      {"C:\\x\\.hidden.exe", ""},
  };
  for (const auto& Row : Rows)
    EXPECT_EQ(ProgramTitle(Row.Path), Row.Title) << Row.Path;
}

// A file that is no bitmap: the system's error box, modal to the window, captioned with the
// program's title, with the period after the message, and one OK button.
TEST_F(WindowTest, ErrorBox) {
  const std::filesystem::path Text = Folder / L"text.bmp";
  std::FILE* File = _wfopen(Text.c_str(), L"wb");
  std::fputs("This is no picture, only text.\n", File);
  std::fclose(File);
  HWND Form = WindowOf(*Form1);
  std::wstring Message;
  bool Modal = false, OneButton = false;
  WithDialogs({{L"OPEN  BMP File", [&](HWND D) { ConfirmName(D, Text.wstring()); }},
               {ToUtf16(Application->Title),
                [&](HWND Box) {
                  Message = TextOf(GetDlgItem(Box, 0xFFFF));
                  Modal = GetWindow(Box, GW_OWNER) == Form && !IsWindowEnabled(Form);
                  OneButton =
                      GetDlgItem(Box, IDOK) && !GetDlgItem(Box, IDCANCEL) && !GetDlgItem(Box, IDNO);
                  SendMessageW(Box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                }}},
              [] { Click("Button1"); });
  EXPECT_EQ(Application->Title, "Windowtest");
  EXPECT_EQ(Message, L"Bitmap image is not valid.");
  EXPECT_TRUE(Modal);
  EXPECT_TRUE(OneButton);
  EXPECT_TRUE(IsWindowEnabled(Form));
}

// The open dialog's parts: title, filter, and the preview pane with its label, its button and
// the button's tooltip, following the selection; the Preview window, centred, closed by Esc.
TEST_F(WindowTest, PicturePane) {
  WritePicture(Folder / L"pane.bmp", 48, 36, RGB(200, 100, 50));
  constexpr int PictureLabel = 1101, PreviewButton = 1102;
  std::wstring Label, Filter, Tip;
  bool StartsDisabled = false, Enabled = false, Centred = false, Closed = false;
  int Filters = 0;
  SIZE Inside{}, Smallest{};
  WithDialogs({{L"OPEN  BMP File",
                [&](HWND D) {
                  Label = TextOf(FindItem(D, PictureLabel));
                  StartsDisabled = !IsWindowEnabled(FindItem(D, PreviewButton));
                  Tip = TooltipOf(FindItem(D, PreviewButton));
                  HWND Types = GetDlgItem(D, cmb1);
                  Filters = int(SendMessageW(Types, CB_GETCOUNT, 0, 0));
                  wchar_t Text[64] = {};
                  SendMessageW(Types, CB_GETLBTEXT, 0, LPARAM(Text));
                  Filter = Text;
                  // A folder typed and confirmed is gone into.
                  ConfirmName(D, Folder.wstring());
                }},
               {L"OPEN  BMP File", [&](HWND D) { EXPECT_TRUE(SelectInList(D, L"pane.bmp")); }},
               {L"OPEN  BMP File",
                [&](HWND D) {
                  EXPECT_EQ(TextOf(FindItem(D, PictureLabel)), L" (48x36)");
                  Enabled = IsWindowEnabled(FindItem(D, PreviewButton));
                  SendMessageW(FindItem(D, PreviewButton), BM_CLICK, 0, 0);
                  Closed = !FindWindowW(L"#32770", L"Preview");
                  Cancel(D);
                }},
               {L"Preview",
                [&](HWND Preview) {
                  RECT Window, Client;
                  GetWindowRect(Preview, &Window);
                  GetClientRect(Preview, &Client);
                  Inside = {Client.right, Client.bottom};
                  // The picture is smaller than the window's smallest inside, at this DPI.
                  const int Dpi = int(GetDpiForWindow(Preview));
                  Smallest = {MulDiv(320, Dpi, 96), MulDiv(240, Dpi, 96)};
                  MONITORINFO Screen{sizeof Screen, {}, {}, 0};
                  GetMonitorInfoW(MonitorFromWindow(Preview, MONITOR_DEFAULTTONEAREST), &Screen);
                  const RECT& Area = Screen.rcWork;
                  Centred =
                      std::abs((Window.left + Window.right) - (Area.left + Area.right)) <= 1 &&
                      std::abs((Window.top + Window.bottom) - (Area.top + Area.bottom)) <= 1;
                  PostMessageW(Preview, WM_KEYDOWN, VK_ESCAPE, 0);
                }}},
              [] { Click("Button1"); });
  EXPECT_EQ(Label, L"Picture:");
  EXPECT_TRUE(StartsDisabled);
  EXPECT_EQ(Tip, L"Preview");
  EXPECT_EQ(Filters, 1);
  EXPECT_EQ(Filter, L"Bitmaps (*.bmp)");
  EXPECT_TRUE(Enabled);
  EXPECT_TRUE(Centred);
  EXPECT_TRUE(Closed);
  EXPECT_EQ(Inside.cx, Smallest.cx);
  EXPECT_EQ(Inside.cy, Smallest.cy);
}

} // namespace

namespace {

// Step Step of Cursor as it shows over a grey ground, as 64 x 64 BGRA pixels.
std::vector<std::uint32_t> Drawn(HCURSOR Cursor, UINT Step) {
  constexpr int Side = 64;
  BITMAPINFO Info{};
  Info.bmiHeader = {sizeof(BITMAPINFOHEADER), Side, -Side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* Bits = nullptr;
  HDC Screen = GetDC(nullptr);
  HDC Memory = CreateCompatibleDC(Screen);
  HBITMAP Bitmap = CreateDIBSection(Screen, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
  ReleaseDC(nullptr, Screen);
  HGDIOBJ Old = SelectObject(Memory, Bitmap);
  std::vector<std::uint32_t> Pixels(Side * Side, 0x808080);
  std::memcpy(Bits, Pixels.data(), Pixels.size() * 4);
  EXPECT_TRUE(DrawIconEx(Memory, 0, 0, Cursor, 0, 0, Step, nullptr, DI_NORMAL));
  GdiFlush();
  std::memcpy(Pixels.data(), Bits, Pixels.size() * 4);
  SelectObject(Memory, Old);
  DeleteObject(Bitmap);
  DeleteDC(Memory);
  return Pixels;
}

} // namespace

TEST(BusyCursorTest, ShowsTheCursorOfTheMomentThenTheBusyOne) {
  const std::vector<std::uint32_t> Busy = Drawn(LoadCursorW(nullptr, IDC_WAIT), 0);
  for (LPCWSTR Shape : {IDC_ARROW, IDC_SIZEWE, IDC_IBEAM}) {
    HCURSOR Current = LoadCursorW(nullptr, Shape);
    HCURSOR Delayed = DelayedBusyCursor(Current);
    ASSERT_TRUE(Delayed);
    EXPECT_EQ(Drawn(Delayed, 0), Drawn(Current, 0));
    EXPECT_EQ(Drawn(Delayed, 1), Busy);
    EXPECT_NE(Drawn(Current, 0), Busy);
    DestroyCursor(Delayed);
  }
}
