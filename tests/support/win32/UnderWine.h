#pragma once

// Whether a Windows test runs under Wine, which some checks must allow for and some cannot run
// under (its ntdll alone has wine_get_version).

#include <windows.h>

namespace TestSupport {

inline bool UnderWine() {
  const HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
  return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
}

} // namespace TestSupport
