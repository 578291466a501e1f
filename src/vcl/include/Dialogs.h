#pragma once

#include "Classes.h"

#include <string>

// Asks the user for the name of a file to open; the file need not exist.
class TOpenDialog : public TComponent {
public:
  explicit TOpenDialog(TComponent* AOwner);

  // Shows the dialog modally; true when the user confirmed a name, which FileName then holds.
  bool Execute();
  bool ReadProperty(const TPropertyReader& Reader) override;

  std::string Title;
  // Pairs of description and patterns, all separated by "|": "Bitmaps (*.bmp)|*.bmp".
  std::string Filter;
  // Added after a dot to a confirmed name typed without an extension.
  std::string DefaultExt;
  // The name the dialog opens with, and the one last confirmed in it.
  std::string FileName;

protected:
  virtual bool Saving() const { return false; }
  // Whether a pane beside the file list previews the highlighted picture.
  virtual bool PreviewsPictures() const { return false; }
};

// Asks for the name of a file to write; an existing file is replaced without asking.
class TSaveDialog : public TOpenDialog {
public:
  using TOpenDialog::TOpenDialog;

protected:
  bool Saving() const override { return true; }
};
