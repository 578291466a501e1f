#pragma once

// Inside the component layer only: what a file dialog's DoShow can reach.
#include <QFileDialog>

class TFileDialogWindow {
public:
  explicit TFileDialogWindow(QFileDialog& ADialog) : Dialog(ADialog) {}
  QFileDialog& Dialog;
};
