#include "BitmapPainter.h"
#include "PreviewPane.h"
#include "PicturePreview.h"
#include "ProgramIcon.h"
#include "WideText.h"
#include "WindowHandle.h"

#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The pane's controls in its dialog template.
constexpr WORD PictureLabelId = 1101, PreviewButtonId = 1102, PictureBoxId = 1103;
// The system's control classes by atom, as dialog templates name them.
constexpr WORD ButtonAtom = 0x0080, StaticAtom = 0x0082;

// A dialog template in memory, its items laid out as Windows reads them.
class TDialogTemplate {
public:
  // The order of the appends is the layout Windows reads. DS_SETFONT announces the point size and
  // face at the end; without it they would be taken for the start of the first item. The item
  // count starts at zero and Item raises it.
  TDialogTemplate(DWORD Style, short Width, short Height, const wchar_t* Caption,
                  const wchar_t* Face, WORD Points) {
    DLGTEMPLATE Header{};
    Header.style = Style | DS_SETFONT;
    Header.cx = Width;
    Header.cy = Height;
    Append(&Header, sizeof Header);
    AppendWord(0); // no menu
    AppendWord(0); // the dialog class
    AppendText(Caption);
    AppendWord(Points);
    AppendText(Face);
  }

  void Item(DWORD Style, short X, short Y, short Width, short Height, WORD Id, WORD ClassAtom,
            const wchar_t* Text) {
    // Each item starts on a 4-byte boundary, but the text before it can end between two: 50 bytes
    // grow to 52 here.
    Align();
    DLGITEMTEMPLATE Item{};
    Item.style = Style | WS_CHILD | WS_VISIBLE;
    Item.x = X;
    Item.y = Y;
    Item.cx = Width;
    Item.cy = Height;
    Item.id = Id;
    Append(&Item, sizeof Item);
    // This word says that a class atom follows instead of a class name.
    AppendWord(0xFFFF);
    AppendWord(ClassAtom);
    AppendText(Text);
    AppendWord(0); // no creation data
    // The count sits in the header at the front. Its address is taken anew each time, because
    // appending can move the bytes.
    reinterpret_cast<DLGTEMPLATE*>(FBytes.data())->cdit++;
  }

  // The template in memory that stays put, as the file dialog's hInstance takes it.
  const DLGTEMPLATE* Data() const { return reinterpret_cast<const DLGTEMPLATE*>(FBytes.data()); }

private:
  void Append(const void* Data, std::size_t Size) {
    const auto* Bytes = static_cast<const std::uint8_t*>(Data);
    FBytes.insert(FBytes.end(), Bytes, Bytes + Size);
  }
  void AppendWord(WORD Word) { Append(&Word, sizeof Word); }
  // The terminator is copied too, so "Preview" takes 8 characters, or 16 bytes.
  void AppendText(const wchar_t* Text) { Append(Text, (wcslen(Text) + 1) * sizeof(wchar_t)); }
  void Align() {
    while (FBytes.size() % 4)
      FBytes.push_back(0);
  }

  std::vector<std::uint8_t> FBytes;
};

// The picture glyph, its clear pixels masked out and the rest drawn with their alpha.
HICON PictureGlyph() {
  constexpr int Size = PictureGlyphSize;
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof Info.bmiHeader;
  Info.bmiHeader.biWidth = Size;
  Info.bmiHeader.biHeight = -Size; // top row first
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  void* Bits = nullptr;
  HBITMAP Colour = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
  if (!Colour)
    return nullptr;
  // A monochrome bitmap's rows are whole 16-bit words: one word a row here.
  std::vector<std::uint8_t> MaskBits(std::size_t(Size) * 2, 0);
  auto* Pixels = static_cast<std::uint32_t*>(Bits);
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X) {
      const std::uint32_t Pixel = PictureGlyphPixel(X, Y);
      // 0xAARRGGBB is the DIB's own order of blue, green, red and alpha bytes.
      Pixels[Y * Size + X] = Pixel;
      if ((Pixel >> 24) == 0)
        MaskBits[std::size_t(Y) * 2 + std::size_t(X / 8)] |= std::uint8_t(0x80 >> (X % 8));
    }
  GdiFlush();
  HBITMAP Mask = CreateBitmap(Size, Size, 1, 1, MaskBits.data());
  ICONINFO Icon{TRUE, 0, 0, Mask, Colour};
  HICON Result = CreateIconIndirect(&Icon);
  DeleteObject(Mask);
  DeleteObject(Colour);
  return Result;
}

// The room inside the picture box's sunken frame.
SIZE Room(HWND Box) {
  // Two pixels go on each side, the same as Draw takes off, so a box of 180 by 165 leaves 176 by
  // 161. The floor of 1 keeps a tiny box from asking for a thumbnail of zero or negative size.
  RECT Client;
  GetClientRect(Box, &Client);
  return {std::max<LONG>(Client.right - 4, 1), std::max<LONG>(Client.bottom - 4, 1)};
}

// The "Preview" window: the picture at its own size, or scaled down to three quarters of the
// screen, centred on the screen; Esc closes it. Nothing opens when the file no longer reads.
class TPreviewWindow {
public:
  static void Show(HWND Owner, const std::string& Path) {
    HMONITOR Monitor = MonitorFromWindow(Owner, MONITOR_DEFAULTTONEAREST);
    MONITORINFO Screen{sizeof Screen, {}, {}, 0};
    GetMonitorInfoW(Monitor, &Screen);
    const RECT Area = Screen.rcWork;
    const TThumbnailSize Most =
        PreviewWindowRoom(int(Area.right - Area.left), int(Area.bottom - Area.top));
    TPreviewWindow Window;
    Window.FPicture = ReadPictureThumbnail(Path, Most.Width, Most.Height);
    if (Window.FPicture.Bitmap.Empty())
      return;
    Window.FArea = Area;
    const std::wstring Caption = ToUtf16(PreviewCaption);
    TDialogTemplate Template(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 160, 120,
                             Caption.c_str(), L"MS Shell Dlg", 8);
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), Template.Data(), Owner, &Procedure,
                            reinterpret_cast<LPARAM>(&Window));
  }

private:
  static INT_PTR CALLBACK Procedure(HWND Dialog, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // This is null until WM_INITDIALOG has stored the pointer. Messages such as WM_SETFONT come
    // before that, so a new case that uses Window must allow for it.
    auto* Window = reinterpret_cast<TPreviewWindow*>(GetWindowLongPtrW(Dialog, DWLP_USER));
    switch (Msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(Dialog, DWLP_USER, LParam);
      Window = reinterpret_cast<TPreviewWindow*>(LParam);
      const TBitmap& Bitmap = Window->FPicture.Bitmap;
      const int Dpi = int(GetDpiForWindow(Dialog));
      // The client area has the picture's size in pixels, but no less than the minimum, which
      // grows with the screen's scale: at 144 DPI it is one and a half times its value at 96.
      RECT Outer{0, 0, std::max(Bitmap.Width(), MulDiv(PreviewWindowMinWidth, Dpi, 96)),
                 std::max(Bitmap.Height(), MulDiv(PreviewWindowMinHeight, Dpi, 96))};
      AdjustWindowRectExForDpi(&Outer, DWORD(GetWindowLongPtrW(Dialog, GWL_STYLE)), FALSE,
                               DWORD(GetWindowLongPtrW(Dialog, GWL_EXSTYLE)),
                               UINT(Dpi));
      const LONG Width = Outer.right - Outer.left, Height = Outer.bottom - Outer.top;
      const RECT& Area = Window->FArea;
      // A window 800 wide in a work area from 0 to 1920 starts at 560. Adding Area.left and
      // Area.top keeps it on its own monitor when that is not the first.
      SetWindowPos(Dialog, nullptr, Area.left + (Area.right - Area.left - Width) / 2,
                   Area.top + (Area.bottom - Area.top - Height) / 2, Width, Height, SWP_NOZORDER);
      ShowProgramIcon(Dialog);
      return TRUE;
    }
    case WM_DPICHANGED:
      ShowProgramIcon(Dialog);
      return FALSE;
    case WM_PAINT: {
      PAINTSTRUCT Paint;
      HDC Dc = BeginPaint(Dialog, &Paint);
      RECT Client;
      GetClientRect(Dialog, &Client);
      const TBitmap& Bitmap = Window->FPicture.Bitmap;
      FillRect(Dc, &Paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
      DrawBitmap(Dc, BitmapOrigin(Client, Bitmap, true), Bitmap, Paint.rcPaint);
      EndPaint(Dialog, &Paint);
      return TRUE;
    }
    case WM_COMMAND:
      // Esc and the caption's close button both arrive as IDCANCEL.
      if (LOWORD(WParam) == IDCANCEL || LOWORD(WParam) == IDOK)
        EndDialog(Dialog, 0);
      return TRUE;
    default:
      return FALSE;
    }
  }

  TBmpThumbnail FPicture;
  RECT FArea{};
};

// The pane to the right of the dialog's standard controls: the size label, the preview button
// and the picture, read as a thumbnail of the room the box has.
class TPreviewPane : public TObject {
public:
  TPreviewPane()
      : FTemplate(WS_CHILD | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL, 300, 140, L"",
                  L"MS Shell Dlg", 8) {
    // The standard controls take the place of stc32; the pane lies to its right.
    FTemplate.Item(0, 0, 0, 170, 140, stc32, StaticAtom, L"");
    FTemplate.Item(SS_LEFT | SS_NOPREFIX, 174, 8, 100, 10, PictureLabelId, StaticAtom,
                   ToUtf16(PictureLabelNone).c_str());
    FTemplate.Item(BS_PUSHBUTTON | BS_ICON | WS_TABSTOP | WS_DISABLED, 278, 5, 16, 14,
                   PreviewButtonId, ButtonAtom, L"");
    FTemplate.Item(SS_OWNERDRAW, 174, 22, 120, 110, PictureBoxId, StaticAtom, L"");
  }
  ~TPreviewPane() override {
    if (FGlyph)
      DestroyIcon(FGlyph);
  }

  void AddTo(OPENFILENAMEW& Options) {
    Options.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE;
    // With OFN_ENABLETEMPLATEHANDLE this field holds the template's memory, not a module. It
    // points into FTemplate, so no item may be added from here on, and the pane must live until
    // the dialog closes.
    Options.hInstance = reinterpret_cast<HINSTANCE>(const_cast<DLGTEMPLATE*>(FTemplate.Data()));
    Options.lpfnHook = &Hook;
    Options.lCustData = reinterpret_cast<LPARAM>(this);
  }

private:
  static UINT_PTR CALLBACK Hook(HWND Pane, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_INITDIALOG) {
      auto* Options = reinterpret_cast<const OPENFILENAMEW*>(LParam);
      // AddTo put the pane's address into lCustData. Keeping it with the window lets later
      // messages find the pane; those that come earlier find null and are left to the dialog.
      SetWindowLongPtrW(Pane, DWLP_USER, Options->lCustData);
      reinterpret_cast<TPreviewPane*>(Options->lCustData)->Start(Pane);
      // TRUE would leave the focus on a static under Wine, where typed text is then lost.
      return FALSE;
    }
    auto* Self = reinterpret_cast<TPreviewPane*>(GetWindowLongPtrW(Pane, DWLP_USER));
    if (!Self)
      return FALSE;
    try {
      return Self->Message(Msg, WParam, LParam);
    } catch (...) {
      // Whatever a file is, the dialog goes on; the pane just shows nothing.
      Self->ShowNone();
      return FALSE;
    }
  }

  void Start(HWND Pane) {
    FPane = Pane;
    FLabel = GetDlgItem(Pane, PictureLabelId);
    FButton = GetDlgItem(Pane, PreviewButtonId);
    FBox = GetDlgItem(Pane, PictureBoxId);
    FGlyph = PictureGlyph();
    SendMessageW(FButton, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(FGlyph));
    HWND Tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Pane,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    TOOLINFOW Tool{};
    Tool.cbSize = sizeof Tool;
    Tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    Tool.hwnd = Pane;
    Tool.uId = reinterpret_cast<UINT_PTR>(FButton);
    std::wstring TipText = ToUtf16(PreviewCaption);
    Tool.lpszText = TipText.data();
    SendMessageW(Tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&Tool));
    // Typing in the name field sends no CDN_SELCHANGE, and its notices go to the parent dialog.
    SetWindowSubclass(GetParent(Pane), &NameTyped, 0, reinterpret_cast<DWORD_PTR>(this));
    Show();
  }

  static LRESULT CALLBACK NameTyped(HWND Dialog, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR,
                                    DWORD_PTR Data) {
    // The dialog handles the message first, so SelectionMoved asks for the path after the change
    // has been dealt with. The catch below keeps exceptions from leaving a callback that Windows
    // calls.
    const LRESULT Result = DefSubclassProc(Dialog, Msg, WParam, LParam);
    const WORD Id = LOWORD(WParam), Code = HIWORD(WParam);
    // Wine's name field is an edit, Windows' a combo box; both have the id cmb13.
    if (Msg == WM_COMMAND && (Id == cmb13 || Id == edt1) &&
        (Code == EN_CHANGE || Code == CBN_EDITCHANGE)) {
      auto* Self = reinterpret_cast<TPreviewPane*>(Data);
      try {
        Self->SelectionMoved();
      } catch (...) {
        Self->ShowNone();
      }
    } else if (Msg == WM_NCDESTROY) {
      RemoveWindowSubclass(Dialog, &NameTyped, 0);
    }
    return Result;
  }

  UINT_PTR Message(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
    case WM_DESTROY:
      RemoveWindowSubclass(GetParent(FPane), &NameTyped, 0);
      return FALSE;
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(LParam)->code == CDN_SELCHANGE)
        SelectionMoved();
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(WParam) == PreviewButtonId && HIWORD(WParam) == BN_CLICKED)
        TPreviewWindow::Show(GetParent(FPane), FPreview.Path());
      return FALSE;
    case WM_DRAWITEM:
      if (WParam == PictureBoxId) {
        Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(LParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
    }
  }

  void SelectionMoved() {
    std::wstring Path(NameRoomChars, L'\0');
    const LRESULT Length = SendMessageW(GetParent(FPane), CDM_GETFILEPATH, WPARAM(Path.size()),
                                        reinterpret_cast<LPARAM>(Path.data()));
    Path.resize(Length > 0 ? std::size_t(Length) - 1 : 0);
    const SIZE Fits = Room(FBox);
    if (FPreview.Select(ToUtf8(Path), int(Fits.cx), int(Fits.cy)))
      Show();
  }

  // After a failure of the pane's own: it shows nothing, and the dialog goes on.
  void ShowNone() {
    FPreview = TPicturePreview();
    Show();
  }

  void Show() {
    SetWindowTextW(FLabel, ToUtf16(FPreview.Label()).c_str());
    EnableWindow(FButton, FPreview.Shows());
    InvalidateRect(FBox, nullptr, TRUE);
  }

  void Draw(const DRAWITEMSTRUCT& Item) {
    RECT Box = Item.rcItem;
    FillRect(Item.hDC, &Box, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(Item.hDC, &Box, EDGE_SUNKEN, BF_RECT);
    InflateRect(&Box, -2, -2);
    const TBitmap& Bitmap = FPreview.Thumbnail();
    if (Bitmap.Empty()) {
      SetBkMode(Item.hDC, TRANSPARENT);
      DrawTextW(Item.hDC, ToUtf16(PictureBoxNone).c_str(), -1, &Box,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      return;
    }
    DrawBitmap(Item.hDC, BitmapOrigin(Box, Bitmap, true), Bitmap, Box);
  }

  // As many characters as the name buffer that Execute gives the dialog.
  static constexpr std::size_t NameRoomChars = 32768;

  TDialogTemplate FTemplate;
  HWND FPane = nullptr, FLabel = nullptr, FButton = nullptr, FBox = nullptr;
  HICON FGlyph = nullptr;
  TPicturePreview FPreview;
};

} // namespace

std::unique_ptr<TObject> AddPreviewPane(OPENFILENAMEW& Options) {
  auto Pane = std::make_unique<TPreviewPane>();
  Pane->AddTo(Options);
  return Pane;
}
