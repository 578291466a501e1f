#pragma once

#include "Dialogs.h"

// The open dialog with a pane beside the file list that previews the highlighted picture.
class TOpenPictureDialog : public TOpenDialog {
public:
  using TOpenDialog::TOpenDialog;

protected:
  bool PreviewsPictures() const override { return true; }
};

// The save dialog with the same preview pane.
class TSavePictureDialog : public TOpenPictureDialog {
public:
  using TOpenPictureDialog::TOpenPictureDialog;

protected:
  bool Saving() const override { return true; }
};
