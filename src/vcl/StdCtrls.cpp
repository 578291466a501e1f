/*
 * Binds a button's OnClick from a form description and runs it when set.
 */
#include "StdCtrls.h"

void TButton::Click() {
  if (OnClick)
    OnClick(this);
}

bool TButton::ReadProperty(const TPropertyReader& Reader) {
  if (Reader.Name() == "OnClick") {
    OnClick = Reader.AsNotifyEvent();
    return true;
  }
  return TWinControl::ReadProperty(Reader);
}
