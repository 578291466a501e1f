#include "Exception.h"
#include "WideText.h"

#include <windows.h>

std::string OSErrorMessage(int Code) {
  wchar_t* Text = nullptr;
  const DWORD Length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(Code), 0, reinterpret_cast<wchar_t*>(&Text), 0, nullptr);
  std::wstring_view Own(Text, Length);
  // The system's text ends in a line break of its own, which the message does not keep.
  while (!Own.empty() && (Own.back() == L'\r' || Own.back() == L'\n'))
    Own.remove_suffix(1);
  std::string Message = "System Error.  Code: " + std::to_string(Code) + ".\n" + ToUtf8(Own);
  LocalFree(Text);
  return Message;
}

int OutOfMemoryCode() noexcept {
  return ERROR_NOT_ENOUGH_MEMORY;
}
