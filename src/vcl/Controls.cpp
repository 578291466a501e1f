/*
 * Holds the state that controls share and lays out, orders and destroys the children of
 * containers. A setter stores its value, passes it to the native window and, where it affects
 * layout, has the parent realign. SetNative must supply that window before the control gets a
 * parent. Sizes run downward from StoreBounds through BoundsChanged to AlignControls, and fonts
 * from FontChanged to each child's TakeParentFont.
 */
#include "Controls.h"

#include "Backend.h"

#include <algorithm>

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), FFont(std::make_unique<TFont>()), Font(FFont.get()) {
  FFont->OnChange = [this] { OwnFontChanged(); };
}

TControl::~TControl() {
  // The parent must forget the control before its memory goes; the loop in ~TWinControl also
  // relies on this to shrink its list.
  if (FParent)
    FParent->RemoveControl(this);
}

// The old parent lets go while FParent still names it. The native window is then moved, placed and
// shown or hidden before InsertControl, whose alignment may set its bounds again. A null parent
// leaves the control hidden.
void TControl::SetParent(TWinControl* Value) {
  if (FParent == Value)
    return;
  if (FParent)
    FParent->RemoveControl(this);
  FParent = Value;
  FNative->SetParent(FParent ? FParent->FNative.get() : nullptr);
  ApplyBounds();
  ApplyVisible();
  if (FParent) {
    FParent->InsertControl(this);
    TakeParentFont();
  }
}

void TControl::SetParentComponent(TComponent* Value) {
  if (auto* Container = dynamic_cast<TWinControl*>(Value))
    SetParent(Container);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  StoreBounds(ALeft, ATop, std::max(AWidth, 0), std::max(AHeight, 0), true);
}

void TControl::SetNative(std::unique_ptr<TNativeWindow> Window) {
  FNative = std::move(Window);
  FNative->SetName(GetName());
  FNative->SetEnabled(FEnabled);
  ApplyBounds();
  FontChanged();
}

void TControl::SetName(const std::string& Value) {
  TComponent::SetName(Value);
  if (FNative)
    FNative->SetName(Value);
}

// The window already has these bounds, so they are stored without being sent back.
void TControl::BoundsFromNative(int ALeft, int ATop, int AWidth, int AHeight) {
  StoreBounds(ALeft, ATop, AWidth, AHeight, false);
}

void TControl::ApplyBounds() {
  if (FNative)
    FNative->SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TControl::ApplyVisible() {
  // A control without a parent would become a window of its own, so it stays hidden.
  if (FNative)
    FNative->SetVisible(FVisible && FParent);
}

void TControl::CaptionChanged() {
  FNative->SetText(FCaption);
}

void TControl::FontChanged() {
  if (FNative)
    FNative->SetFont(*FFont);
}

void TControl::Repaint() {
  FNative->Repaint();
}

void TControl::SetAccessibleName(const std::string& Value) {
  FNative->SetAccessibleName(Value);
}

void TControl::SetAccessibleDescription(const std::string& Value) {
  FNative->SetAccessibleDescription(Value);
}

void TControl::StoreBounds(int ALeft, int ATop, int AWidth, int AHeight, bool ToNative) {
  // Equal bounds end here, which also stops a layout that has settled from running on.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
    return;
  const bool Resized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (ToNative)
    ApplyBounds();
  BoundsChanged(Resized);
}

void TControl::BoundsChanged(bool) {
  // A new size or place of an aligned control shifts its siblings; during the parent's own pass
  // FAligning makes this call return at once.
  if (FParent && FAlign != alNone)
    FParent->AlignControls();
}

void TControl::SetAlign(TAlign Value) {
  if (FAlign == Value)
    return;
  FAlign = Value;
  if (FParent)
    FParent->AlignControls();
}

void TControl::SetCaption(const std::string& Value) {
  if (FCaption == Value)
    return;
  FCaption = Value;
  CaptionChanged();
}

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value)
    return;
  FEnabled = Value;
  FNative->SetEnabled(FEnabled);
}

void TControl::SetVisible(bool Value) {
  if (FVisible == Value)
    return;
  FVisible = Value;
  ApplyVisible();
  if (FParent && FAlign != alNone)
    FParent->AlignControls();
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value)
    TakeParentFont();
}

void TControl::SetColor(TColor Value) {
  if (FColor == Value)
    return;
  FColor = Value;
  ColorChanged();
}

void TControl::TakeParentFont() {
  if (!FParentFont || !FParent)
    return;
  // The flag tells OwnFontChanged that this change is inherited; without it, copying the parent's
  // font would clear FParentFont and end the inheritance.
  FTakingParentFont = true;
  FFont->Assign(*FParent->Font);
  FTakingParentFont = false;
}

void TControl::OwnFontChanged() {
  if (!FTakingParentFont)
    FParentFont = false;
  FontChanged();
}

bool TControl::ReadFontProperty(const TPropertyReader& Reader) {
  const std::string& Property = Reader.Name();
  if (Property == "Font.Name")
    FFont->SetName(Reader.AsString());
  else if (Property == "Font.Height")
    FFont->SetHeight(Reader.AsInteger());
  else if (Property == "Font.Charset")
    FFont->SetCharset(Reader.AsEnum<TFontCharset>());
  else if (Property == "Font.Color")
    FFont->SetColor(Reader.AsEnum<TColor>());
  else if (Property == "Font.Style")
    FFont->SetStyle(Reader.AsEnum<TFontStyles>());
  else
    return false;
  // A described font attribute is the control's own even when it equals the default.
  OwnFontChanged();
  return true;
}

bool TControl::ReadProperty(const TPropertyReader& Reader) {
  const std::string& Property = Reader.Name();
  if (Property == "Left")
    SetLeft(Reader.AsInteger());
  else if (Property == "Top")
    SetTop(Reader.AsInteger());
  else if (Property == "Width")
    SetWidth(Reader.AsInteger());
  else if (Property == "Height")
    SetHeight(Reader.AsInteger());
  else if (Property == "Align")
    SetAlign(Reader.AsEnum<TAlign>());
  else if (Property == "Caption")
    SetCaption(Reader.AsString());
  else if (Property == "Enabled")
    SetEnabled(Reader.AsBoolean());
  else if (Property == "Visible")
    SetVisible(Reader.AsBoolean());
  else if (Property == "Color")
    SetColor(Reader.AsEnum<TColor>());
  else if (Property == "ParentFont")
    SetParentFont(Reader.AsBoolean());
  else if (Property == "AccessibleName")
    SetAccessibleName(Reader.AsString());
  else if (Property == "AccessibleDescription")
    SetAccessibleDescription(Reader.AsString());
  else if (Property.starts_with("Font."))
    return ReadFontProperty(Reader);
  else
    return TComponent::ReadProperty(Reader);
  return true;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Set first, so that RemoveControl does not realign the remaining children for each one deleted.
  FDestroying = true;
  while (!FControls.empty())
    delete FControls.back();
}

void TWinControl::InsertControl(TControl* Control) {
  FControls.push_back(Control);
  if (auto* Windowed = dynamic_cast<TWinControl*>(Control)) {
    FTabList.push_back(Windowed);
    // The order is sent again from the root, since the platform takes that of the whole tree as
    // one list.
    RootControl()->ApplyTabOrder();
  }
  if (Control->GetAlign() != alNone)
    AlignControls();
}

void TWinControl::RemoveControl(TControl* Control) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), Control), FControls.end());
  FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), Control), FTabList.end());
  if (!FDestroying && Control->GetAlign() != alNone)
    AlignControls();
}

int TWinControl::GetTabOrder() const noexcept {
  TWinControl* P = GetParent();
  if (!P)
    return -1;
  const auto& List = P->FTabList;
  return int(std::find(List.begin(), List.end(), this) - List.begin());
}

void TWinControl::SetTabOrder(int Value) {
  TWinControl* P = GetParent();
  if (!P)
    return;
  auto& List = P->FTabList;
  // Taken out before the clamp, so the last place is the count of the others: with A, B, C,
  // setting A to 5 clamps to 2 and gives B, C, A.
  List.erase(std::remove(List.begin(), List.end(), this), List.end());
  Value = std::clamp(Value, 0, int(List.size()));
  List.insert(List.begin() + Value, this);
  RootControl()->ApplyTabOrder();
}

// Goes depth first: a panel P holding X, followed by B, gives P, X, B.
void TWinControl::CollectWindowed(std::vector<TWinControl*>& Windowed) const {
  for (TWinControl* Child : FTabList) {
    Windowed.push_back(Child);
    Child->CollectWindowed(Windowed);
  }
}

std::vector<TWinControl*> TWinControl::TabChain() const {
  std::vector<TWinControl*> Chain;
  CollectWindowed(Chain);
  // Filtered only after the walk, so a container that Tab skips still contributes its children.
  std::erase_if(Chain, [](const TWinControl* C) { return !C->FNative->TakesTab(); });
  return Chain;
}

void TWinControl::ApplyTabOrder() {
  std::vector<TWinControl*> Windowed;
  CollectWindowed(Windowed);
  std::vector<TNativeWindow*> Windows;
  for (const TWinControl* C : Windowed)
    Windows.push_back(C->FNative.get());
  SetNativeTabOrder(Windows);
}

TWinControl* TWinControl::RootControl() {
  TWinControl* Root = this;
  while (Root->GetParent())
    Root = Root->GetParent();
  return Root;
}

TRect TWinControl::AlignRect() const {
  return {0, 0, GetWidth(), GetHeight()};
}

// Each kind in turn cuts its strip from what is left, and alClient takes the rest; within a kind,
// the order of FControls decides. In a 100 by 80 area, a top child 20 high leaves 60 of height, a
// left child 30 wide gets 0, 20, 30, 60, and the client child gets 30, 20, 70, 60.
void TWinControl::AlignControls() {
  // SetBounds below leads back here through the child's BoundsChanged, so a nested call must
  // return.
  if (FAligning || FDestroying)
    return;
  FAligning = true;
  TRect Rect = AlignRect();
  for (TAlign Kind : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* C : FControls) {
      if (C->GetAlign() != Kind || !C->GetVisible())
        continue;
      // Measured anew for each child; once the strips overrun the area, later children get 0
      // rather than a negative size.
      const int W = std::max(Rect.Width(), 0), H = std::max(Rect.Height(), 0);
      switch (Kind) {
      case alTop:
        C->SetBounds(Rect.Left, Rect.Top, W, C->GetHeight());
        Rect.Top += C->GetHeight();
        break;
      case alBottom:
        C->SetBounds(Rect.Left, Rect.Bottom - C->GetHeight(), W, C->GetHeight());
        Rect.Bottom -= C->GetHeight();
        break;
      case alLeft:
        C->SetBounds(Rect.Left, Rect.Top, C->GetWidth(), H);
        Rect.Left += C->GetWidth();
        break;
      case alRight:
        C->SetBounds(Rect.Right - C->GetWidth(), Rect.Top, C->GetWidth(), H);
        Rect.Right -= C->GetWidth();
        break;
      default:
        C->SetBounds(Rect.Left, Rect.Top, W, H);
        break;
      }
    }
  }
  FAligning = false;
}

void TWinControl::BoundsChanged(bool Resized) {
  TControl::BoundsChanged(Resized);
  // Children are placed relative to this control, so a mere move leaves them as they are.
  if (Resized)
    AlignControls();
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  // A child that takes the font runs its own FontChanged, so the change goes down until a control
  // with its own font stops it.
  for (TControl* C : FControls)
    C->TakeParentFont();
}

bool TWinControl::ReadProperty(const TPropertyReader& Reader) {
  if (Reader.Name() == "TabOrder") {
    SetTabOrder(Reader.AsInteger());
    return true;
  }
  return TControl::ReadProperty(Reader);
}

TNativeWindow& TNativeEvents::Of(const TControl& Control) {
  return *Control.FNative;
}

// The stored figures stay those of 96 dpi; sending them again lets the platform scale them to the
// new density, from this control down.
void TNativeEvents::Rescaled(TControl& Control) {
  Control.ApplyBounds();
  Control.FontChanged();
  if (auto* Container = dynamic_cast<TWinControl*>(&Control))
    for (int I = 0; I < Container->ControlCount(); ++I)
      Rescaled(*Container->Controls(I));
}
