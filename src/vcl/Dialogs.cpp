#include "Dialogs.h"

#include "Backend.h"
#include "FileName.h"

namespace {

// The window of the control that owns the dialog, so that the dialog opens over it; else the
// main form's, while it shows.
TNativeWindow* OwnerWindow(const TComponent* Owner) {
  for (; Owner; Owner = Owner->Owner())
    if (auto* Control = dynamic_cast<const TControl*>(Owner))
      return &TNativeEvents::Of(*Control);
  return ShownMainWindow();
}

} // namespace

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TOpenDialog::Execute() {
  TNativeWindow* Window = OwnerWindow(Owner());
  const std::optional<std::string> Confirmed = Native::RunFileDialog(
      Window, {Title, Filter, DefaultExt, FileName, Saving(), PreviewsPictures()});
  if (Window)
    Window->ReturnFocus();
  if (!Confirmed || Confirmed->empty())
    return false;
  // Names are matched as the platform's file system does, without regard to the extension's case,
  // so that Load and Save of one typed name reach one file.
  FileName = MatchExtensionCase(*Confirmed, DefaultExt);
  return true;
}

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
