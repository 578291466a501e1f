/*
 * Gives labels and buttons their native windows; a native click runs OnClick through CallEvent,
 * while Click calls it directly and lets exceptions through to its caller.
 */
#include "StdCtrls.h"

#include "Backend.h"

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
  SetNative(NewNativeLabel());
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetNative(NewNativeButton(*this));
}

void TButton::Click() {
  if (OnClick)
    OnClick(this);
}

void TNativeEvents::Clicked(TButton& Button) {
  CallEvent(Button.OnClick, &Button);
}

bool TButton::ReadProperty(const TPropertyReader& Reader) {
  if (Reader.Name() == "OnClick") {
    OnClick = Reader.AsNotifyEvent();
    return true;
  }
  return TWinControl::ReadProperty(Reader);
}
