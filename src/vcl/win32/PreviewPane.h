#pragma once

// Inside the component layer only: the picture dialogs' preview pane (Win32 side).

#include "Classes.h"
// Windows' headers come after the layer's, whose names they would otherwise take as macros.
#include <windows.h>
#include <commdlg.h>

#include <memory>

// Adds the pane that previews the highlighted picture to the file dialog that Options describe;
// the pane lives as long as what this gives.
std::unique_ptr<TObject> AddPreviewPane(OPENFILENAMEW& Options);
