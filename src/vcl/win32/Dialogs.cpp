#include "Dialogs.h"

#include "BusyCursor.h"
#include "PreviewPane.h"
#include "WideText.h"
#include "WindowHandle.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Room for the longest name Windows takes, and its terminator.
constexpr std::size_t NameRoom = 32768;

// The system's filter: each description and pattern ends with a null, and the list with another.
std::wstring SystemFilter(const std::string& Filter) {
  std::wstring Result = ToUtf16(Filter);
  std::replace(Result.begin(), Result.end(), L'|', L'\0');
  return Result + L'\0' + L'\0';
}

} // namespace

std::optional<std::string>
Native::RunFileDialog(TNativeWindow* Owner, const TFileDialogRequest& Request) {
  const std::wstring Title = ToUtf16(Request.Title), Extension = ToUtf16(Request.DefaultExt);
  const std::wstring Filters = SystemFilter(Request.Filter);
  std::vector<wchar_t> Typed(NameRoom, L'\0');
  const std::wstring Last = ToUtf16(Request.FileName);
  std::copy_n(Last.begin(), std::min(Last.size(), NameRoom - 1), Typed.begin());

  OPENFILENAMEW Options{};
  Options.lStructSize = sizeof Options;
  // Modal to the window of the control that owns the dialog.
  Options.hwndOwner = Owner ? GetAncestor(WindowOf(*Owner), GA_ROOT) : nullptr;
  Options.lpstrFilter = Request.Filter.empty() ? nullptr : Filters.c_str();
  Options.nFilterIndex = 1;
  Options.lpstrFile = Typed.data();
  Options.nMaxFile = DWORD(Typed.size());
  Options.lpstrTitle = Title.c_str();
  Options.lpstrDefExt = Extension.empty() ? nullptr : Extension.c_str();
  // The system's defaults and no more: no overwrite prompt, no rule that the file or its folder
  // exist, so that reading or writing the name reports what is wrong with it.
  Options.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING;
  const std::unique_ptr<TObject> Pane = Request.PreviewPictures ? AddPreviewPane(Options) : nullptr;
  BOOL Confirmed = FALSE;
  {
    const TUserWait Wait;
    Confirmed = Request.Saving ? GetSaveFileNameW(&Options) : GetOpenFileNameW(&Options);
  }
  if (!Confirmed)
    return std::nullopt;
  return ToUtf8(Typed.data());
}
