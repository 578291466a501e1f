#include "StdCtrls.h"

#include "WindowHandle.h"

namespace {

class TWin32Label : public TWin32Window {
public:
  TWin32Label() : TWin32Window(L"STATIC", WS_CHILD | SS_LEFT | SS_NOPREFIX) {}
  void SetText(const std::string& Utf8) override { ShowText(Utf8); }
};

// Windows' push button; a click, Space, or Return while it has the focus reaches OnClick.
class TWin32Button : public TWin32Window {
public:
  explicit TWin32Button(TButton& Owner)
      : TWin32Window(L"BUTTON", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON), FOwner(Owner) {}
  void SetText(const std::string& Utf8) override { ShowText(Utf8); }

protected:
  void Command(WORD Code) override {
    if (Code == BN_CLICKED)
      TNativeEvents::Clicked(FOwner);
  }

private:
  TButton& FOwner;
};

} // namespace

std::unique_ptr<TNativeWindow> NewNativeLabel() {
  return std::make_unique<TWin32Label>();
}

std::unique_ptr<TNativeWindow> NewNativeButton(TButton& Owner) {
  return std::make_unique<TWin32Button>(Owner);
}
