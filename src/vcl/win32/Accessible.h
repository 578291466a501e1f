#pragma once

// Screen readers' names for the layer's windows (Win32 side, internal).

class TWindowHandle;

// From now on the window's standard accessible object (MSAA, through WM_GETOBJECT) carries the
// handle's AccessibleName and AccessibleDescription; its role, states and value stay Windows'.
void UseAccessibleTexts(TWindowHandle& Handle);
