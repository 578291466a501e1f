#include "BusyCursor.h"

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// How long the thread may work before it looks busy, in the sixtieths of a second that animated
// cursors count in.
constexpr DWORD BusyAfter = 6;
// The busy frame then lasts a day, far longer than any load or save.
constexpr DWORD BusyFor = 60 * 60 * 60 * 24;
// The version of the cursor format that CreateIconFromResourceEx reads.
constexpr DWORD CursorFormat = 0x00030000;

using TBytes = std::vector<std::uint8_t>;

void Put16(TBytes& Out, std::uint16_t Value) {
  Out.push_back(std::uint8_t(Value));
  Out.push_back(std::uint8_t(Value >> 8));
}

void Put32(TBytes& Out, std::uint32_t Value) {
  Put16(Out, std::uint16_t(Value));
  Put16(Out, std::uint16_t(Value >> 16));
}

void PutTag(TBytes& Out, const char (&Tag)[5]) {
  Out.insert(Out.end(), Tag, Tag + 4);
}

// A RIFF chunk: its tag, its size and its bytes, padded to an even size.
void PutChunk(TBytes& Out, const char (&Tag)[5], const TBytes& Body) {
  PutTag(Out, Tag);
  Put32(Out, std::uint32_t(Body.size()));
  Out.insert(Out.end(), Body.begin(), Body.end());
  if (Body.size() % 2)
    Out.push_back(0);
}

std::size_t StrideOf(int Width, int Bits) {
  return (std::size_t(Width) * std::size_t(Bits) + 31) / 32 * 4;
}

// The rows of Bitmap as a bottom-up DIB of Bits bits per pixel.
bool ReadRows(HBITMAP Bitmap, int Width, int Height, WORD Bits, TBytes& Rows) {
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[2];
  } Info{};
  Info.Header.biSize = sizeof Info.Header;
  Info.Header.biWidth = Width;
  Info.Header.biHeight = Height;
  Info.Header.biPlanes = 1;
  Info.Header.biBitCount = Bits;
  Info.Header.biCompression = BI_RGB;
  Rows.assign(StrideOf(Width, Bits) * std::size_t(Height), 0);
  HDC Screen = GetDC(nullptr);
  const int Read = GetDIBits(Screen, Bitmap, 0, UINT(Height), Rows.data(),
                             reinterpret_cast<BITMAPINFO*>(&Info), DIB_RGB_COLORS);
  ReleaseDC(nullptr, Screen);
  return Read == Height;
}

// Cursor as a .cur file of one 32-bit image with its mask, which an animated cursor holds as a
// frame.
bool CursorFile(HCURSOR Cursor, TBytes& File) {
  ICONINFO Info{};
  if (!GetIconInfo(Cursor, &Info))
    return false;
  BITMAP Mask{};
  GetObjectW(Info.hbmMask, sizeof Mask, &Mask);
  const int Width = Mask.bmWidth;
  // A monochrome cursor's mask holds its AND mask above its XOR mask.
  const int Height = Info.hbmColor ? Mask.bmHeight : Mask.bmHeight / 2;
  TBytes Colour, AndMask;
  bool Read = Width > 0 && Width <= 256 && Height > 0 && Height <= 256;
  if (Read && Info.hbmColor) {
    Read = ReadRows(Info.hbmColor, Width, Height, 32, Colour) &&
           ReadRows(Info.hbmMask, Width, Height, 1, AndMask);
  } else if (Read) {
    TBytes Both;
    Read = ReadRows(Info.hbmMask, Width, 2 * Height, 1, Both);
    // Bottom-up, so the XOR mask's rows come first; its set bits invert through the colour white.
    const std::size_t MaskStride = StrideOf(Width, 1), Half = MaskStride * std::size_t(Height);
    AndMask.assign(Both.begin() + std::ptrdiff_t(Half), Both.end());
    Colour.assign(StrideOf(Width, 32) * std::size_t(Height), 0);
    for (std::size_t Row = 0; Read && Row < std::size_t(Height); ++Row)
      for (std::size_t X = 0; X < std::size_t(Width); ++X)
        if (Both[Row * MaskStride + X / 8] & (0x80 >> (X % 8)))
          for (int Channel = 0; Channel < 3; ++Channel)
            Colour[(Row * std::size_t(Width) + X) * 4 + std::size_t(Channel)] = 0xFF;
  }
  DeleteObject(Info.hbmMask);
  if (Info.hbmColor)
    DeleteObject(Info.hbmColor);
  if (!Read)
    return false;

  constexpr std::uint32_t DirectorySize = 6 + 16, HeaderSize = 40;
  const auto ImageSize = std::uint32_t(HeaderSize + Colour.size() + AndMask.size());
  File.clear();
  Put16(File, 0);
  Put16(File, 2); // a cursor
  Put16(File, 1);
  File.push_back(std::uint8_t(Width)); // 256 is written as 0
  File.push_back(std::uint8_t(Height));
  Put16(File, 0);
  Put16(File, std::uint16_t(Info.xHotspot));
  Put16(File, std::uint16_t(Info.yHotspot));
  Put32(File, ImageSize);
  Put32(File, DirectorySize);
  Put32(File, HeaderSize);
  Put32(File, std::uint32_t(Width));
  Put32(File, std::uint32_t(2 * Height)); // the colour and the mask
  Put16(File, 1);
  Put16(File, 32);
  Put32(File, BI_RGB);
  Put32(File, std::uint32_t(Colour.size() + AndMask.size()));
  for (int Field = 0; Field < 4; ++Field)
    Put32(File, 0);
  File.insert(File.end(), Colour.begin(), Colour.end());
  File.insert(File.end(), AndMask.begin(), AndMask.end());
  return true;
}

} // namespace

HCURSOR DelayedBusyCursor(HCURSOR First) {
  TBytes FirstFile, ThenFile;
  if (!CursorFile(First, FirstFile) || !CursorFile(LoadCursorW(nullptr, IDC_WAIT), ThenFile))
    return nullptr;
  TBytes Header;
  constexpr std::uint32_t HeaderSize = 36, Frames = 2, FramesAreCursors = 1;
  for (std::uint32_t Field :
       {HeaderSize, Frames, Frames, 0u, 0u, 0u, 0u, std::uint32_t(BusyAfter), FramesAreCursors})
    Put32(Header, Field);
  TBytes Rates;
  Put32(Rates, BusyAfter);
  Put32(Rates, BusyFor);
  TBytes FrameList;
  PutTag(FrameList, "fram");
  PutChunk(FrameList, "icon", FirstFile);
  PutChunk(FrameList, "icon", ThenFile);
  TBytes Body;
  PutTag(Body, "ACON");
  PutChunk(Body, "anih", Header);
  PutChunk(Body, "rate", Rates);
  PutChunk(Body, "LIST", FrameList);
  TBytes File;
  PutChunk(File, "RIFF", Body);
  return HCURSOR(CreateIconFromResourceEx(File.data(), DWORD(File.size()), FALSE, CursorFormat, 0,
                                          0, LR_DEFAULTCOLOR));
}

namespace {

// The delayed busy cursor for each cursor the pointer had as work started, made once each.
class TDelayedCursors {
public:
  TDelayedCursors() = default;
  TDelayedCursors(const TDelayedCursors&) = delete;
  TDelayedCursors& operator=(const TDelayedCursors&) = delete;
  ~TDelayedCursors() {
    for (const auto& Made : FMade)
      if (Made.second)
        DestroyCursor(Made.second);
  }

  HCURSOR For(HCURSOR Current) {
    for (const auto& Made : FMade)
      if (Made.first == Current)
        return Made.second;
    FMade.emplace_back(Current, DelayedBusyCursor(Current));
    return FMade.back().second;
  }

private:
  std::vector<std::pair<HCURSOR, HCURSOR>> FMade;
};

// Whether the pointer is over one of this thread's windows, or held by one.
bool PointerIsOurs() {
  if (GetCapture())
    return true;
  POINT At{};
  if (!GetCursorPos(&At))
    return false;
  HWND Under = WindowFromPoint(At);
  return Under && GetWindowThreadProcessId(Under, nullptr) == GetCurrentThreadId();
}

// The cursor the pointer had as the current stretch of work started; null while none runs.
HCURSOR Before = nullptr;

} // namespace

void TBusyCursor::Working() noexcept {
  if (Before || !PointerIsOurs())
    return;
  HCURSOR Current = GetCursor();
  if (!Current)
    return;
  static TDelayedCursors Cursors;
  try {
    if (HCURSOR Busy = Cursors.For(Current)) {
      SetCursor(Busy);
      Before = Current;
      // Wine learns that a dialog which has just closed no longer lies under the pointer only as
      // the thread takes in the pointer's moves, which the work would hold off until it ends; it
      // then gives the window under the pointer the cursor just set.
      GetInputState();
    }
  } catch (...) {
    // Without memory for a cursor, the work goes on without one.
  }
}

void TBusyCursor::Waiting() noexcept {
  if (!Before)
    return;
  // Moves of the pointer during the work are still queued and set their own cursors.
  SetCursor(std::exchange(Before, nullptr));
}
