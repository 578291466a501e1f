#include "Win32Path.h"

#include "FileName.h"
#include "WideText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <windows.h>

namespace {

// Full names from this length on take the long form: a folder's name must leave room for an
// 8.3 name within MAX_PATH.
constexpr std::size_t LongFormFrom = MAX_PATH - 12;

std::wstring FullPathOf(const std::wstring& Name) {
  const DWORD Needed = GetFullPathNameW(Name.c_str(), 0, nullptr, nullptr);
  if (Needed == 0)
    return Name;
  std::wstring Full(Needed, L'\0');
  const DWORD Length = GetFullPathNameW(Name.c_str(), Needed, Full.data(), nullptr);
  Full.resize(Length < Needed ? Length : 0);
  return Full.empty() ? Name : Full;
}

} // namespace

std::wstring LongPathForm(const std::wstring& FullPath) {
  if (FullPath.rfind(L"\\\\?\\", 0) == 0)
    return FullPath;
  if (FullPath.rfind(L"\\\\", 0) == 0)
    return L"\\\\?\\UNC\\" + FullPath.substr(2);
  return L"\\\\?\\" + FullPath;
}

std::wstring Win32Path(const std::string& FileName) {
  const std::wstring Name = ToUtf16(FileName);
  const std::wstring Full = FullPathOf(Name);
  return Full.size() >= LongFormFrom ? LongPathForm(Full) : Name;
}

bool IsReservedDeviceName(const std::string& FileName) {
  // The device is named by the part before any extension or stream, less trailing spaces.
  std::string Stem = FileName.substr(FileNameStart(FileName));
  Stem = Stem.substr(0, Stem.find_first_of(".:"));
  while (!Stem.empty() && Stem.back() == ' ')
    Stem.pop_back();
  std::transform(Stem.begin(), Stem.end(), Stem.begin(),
                 [](unsigned char C) { return char(std::toupper(C)); });
  static const std::array<const char*, 6> Fixed = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(Fixed.begin(), Fixed.end(), Stem) != Fixed.end())
    return true;
  // COM1 to COM9 and LPT1 to LPT9, and their superscript 1, 2 and 3 twins.
  const std::string Port = Stem.substr(0, 3);
  if (Stem.size() < 4 || (Port != "COM" && Port != "LPT"))
    return false;
  const std::string Number = Stem.substr(3);
  return (Number.size() == 1 && Number[0] >= '1' && Number[0] <= '9') || Number == "\xC2\xB9" ||
         Number == "\xC2\xB2" || Number == "\xC2\xB3";
}
