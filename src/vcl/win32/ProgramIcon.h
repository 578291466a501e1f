#pragma once

// The program's own icon on its top-level windows (Win32 side, internal).

#include <windows.h>

// Gives the window the program's icon, the big one and the small one, drawn at the sizes Windows
// uses at the window's DPI; called again when the window's DPI changes.
void ShowProgramIcon(HWND Window);
