#include "Dialogs.h"

#include "BusyCursor.h"
#include "Controls.h"
#include "FileDialogWindow.h"
#include "FileName.h"
#include "WideText.h"
#include "WidgetHandle.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Room for the longest name Windows takes, and its terminator.
constexpr std::size_t NameRoom = 32768;

// The window of the control that owns the dialog, so the dialog is modal to it.
HWND OwnerWindow(const TComponent* Owner) {
  for (; Owner; Owner = Owner->Owner())
    if (auto* Control = dynamic_cast<const TControl*>(Owner))
      return GetAncestor(WindowOf(*Control), GA_ROOT);
  return GetActiveWindow();
}

// The system's filter: each description and pattern ends with a null, and the list with another.
std::wstring SystemFilter(const std::string& Filter) {
  std::wstring Result = ToUtf16(Filter);
  std::replace(Result.begin(), Result.end(), L'|', L'\0');
  return Result + L'\0' + L'\0';
}

} // namespace

bool TOpenDialog::Execute() {
  const std::wstring SystemTitle = ToUtf16(Title), Extension = ToUtf16(DefaultExt);
  const std::wstring Filters = SystemFilter(Filter);
  std::vector<wchar_t> Typed(NameRoom, L'\0');
  const std::wstring Last = ToUtf16(FileName);
  std::copy_n(Last.begin(), std::min(Last.size(), NameRoom - 1), Typed.begin());

  TFileDialogWindow Window;
  OPENFILENAMEW& Options = Window.Options;
  Options.lStructSize = sizeof Options;
  Options.hwndOwner = OwnerWindow(Owner());
  Options.lpstrFilter = Filter.empty() ? nullptr : Filters.c_str();
  Options.nFilterIndex = 1;
  Options.lpstrFile = Typed.data();
  Options.nMaxFile = DWORD(Typed.size());
  Options.lpstrTitle = SystemTitle.c_str();
  Options.lpstrDefExt = Extension.empty() ? nullptr : Extension.c_str();
  // The system's defaults and no more: no overwrite prompt, no rule that the file or its folder
  // exist, so that reading or writing the name reports what is wrong with it.
  Options.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING;
  DoShow(Window);
  BOOL Confirmed = FALSE;
  {
    const TUserWait Wait;
    Confirmed = Saving() ? GetSaveFileNameW(&Options) : GetOpenFileNameW(&Options);
  }
  ReturnFocus(Options.hwndOwner);
  if (!Confirmed || !Typed[0])
    return false;
  FileName = ToUtf8(Typed.data());
  // Names are matched without regard to the extension's case, so that Load and Save of one typed
  // name reach one file, as on Linux.
  FileName = MatchExtensionCase(FileName, DefaultExt);
  return true;
}
