#include "Program.h"

#include <windows.h>

// The Windows GUI entry: the program takes no arguments and uses none of these.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return RunProgram(Form1Description);
}
