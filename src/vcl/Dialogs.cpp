/*
 * Loads a file dialog's text properties by name and leaves other names to the base class; the
 * DoShow hook adds nothing here, derived dialogs override it.
 */
#include "Dialogs.h"

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

void TOpenDialog::DoShow(TFileDialogWindow&) {}

bool TOpenDialog::ReadProperty(const TPropertyReader& Reader) {
  const std::string& Property = Reader.Name();
  if (Property == "Title")
    Title = Reader.AsString();
  else if (Property == "Filter")
    Filter = Reader.AsString();
  else if (Property == "DefaultExt")
    DefaultExt = Reader.AsString();
  else if (Property == "FileName")
    FileName = Reader.AsString();
  else
    return TComponent::ReadProperty(Reader);
  return true;
}
