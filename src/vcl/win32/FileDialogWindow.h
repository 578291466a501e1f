#pragma once

// Inside the component layer only: what a file dialog's DoShow can reach.

#include "WidgetHandle.h"

#include <commdlg.h>

#include <memory>

// The system's file dialog before it opens: its options, and what DoShow added to it, kept while
// it shows.
class TFileDialogWindow {
public:
  OPENFILENAMEW Options{};
  std::unique_ptr<TObject> Extension;
};
