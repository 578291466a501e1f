#include "ProgramIcon.h"

#include <map>
#include <utility>

namespace {

// The program's icon group, as the resource script numbers it.
constexpr WORD ProgramIconId = 1;

// Each size is drawn once and kept while the program runs; windows share it.
HICON ProgramIconOfSize(int Size) {
  static std::map<int, HICON> Icons;
  auto [Found, Added] = Icons.try_emplace(Size, nullptr);
  if (Added) {
    // The group's image nearest the size, scaled to it; mingw's comctl32 library lacks
    // LoadIconWithScaleDown.
    Found->second = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                                  MAKEINTRESOURCEW(ProgramIconId), IMAGE_ICON,
                                                  Size, Size, LR_DEFAULTCOLOR));
  }
  return Found->second;
}

} // namespace

void ShowProgramIcon(HWND Window) {
  const UINT Dpi = GetDpiForWindow(Window);
  for (const auto& [Kind, Metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}})
    if (HICON Icon = ProgramIconOfSize(GetSystemMetricsForDpi(Metric, Dpi)))
      SendMessageW(Window, WM_SETICON, WPARAM(Kind), reinterpret_cast<LPARAM>(Icon));
}
