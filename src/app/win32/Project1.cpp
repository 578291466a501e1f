#include "Program.h"

#include <windows.h>

// The Windows GUI entry: the program takes no arguments and uses none of these.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Every DLL loaded from here on, by the program or by Windows on its behalf, comes from
  // System32 alone, never from the program's own folder or the current one.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  return RunProgram(Form1Description);
}
