#pragma once

#include "Classes.h"
#include "Controls.h"

// A line of text on its parent's background.
class TLabel : public TControl {
public:
  explicit TLabel(TComponent* AOwner);
};

// A push button that runs OnClick when the user clicks it or presses Space, Return or Enter on it.
class TButton : public TWinControl {
public:
  explicit TButton(TComponent* AOwner);

  // Runs OnClick as a click would.
  void Click();
  bool ReadProperty(const TPropertyReader& Reader) override;

  TNotifyEvent OnClick;
};
