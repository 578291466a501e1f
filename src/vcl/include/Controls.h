#pragma once

#include "Classes.h"
#include "Graphics.h"

#include <memory>
#include <string>
#include <vector>

// Where a control sits in its parent's client area as the parent changes size.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const noexcept { return Right - Left; }
  int Height() const noexcept { return Bottom - Top; }
};

class TNativeWindow; // the platform's window behind a control, known only inside the component layer
class TWinControl;

// A visible element of a window: bounds relative to its parent's client area, text, font, states.
class TControl : public TComponent {
private:
  const std::unique_ptr<TFont> FFont;

public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* GetParent() const noexcept { return FParent; }
  void SetParent(TWinControl* Value);
  int GetLeft() const noexcept { return FLeft; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  int GetTop() const noexcept { return FTop; }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  int GetWidth() const noexcept { return FWidth; }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  int GetHeight() const noexcept { return FHeight; }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TAlign GetAlign() const noexcept { return FAlign; }
  void SetAlign(TAlign Value);
  const std::string& GetCaption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value);
  bool GetEnabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value);
  bool GetVisible() const noexcept { return FVisible; }
  void SetVisible(bool Value);
  bool GetParentFont() const noexcept { return FParentFont; }
  void SetParentFont(bool Value);
  TColor GetColor() const noexcept { return FColor; }
  void SetColor(TColor Value);

  TProperty<TControl, TWinControl*, &TControl::GetParent, &TControl::SetParent> Parent{this};
  TProperty<TControl, int, &TControl::GetLeft, &TControl::SetLeft> Left{this};
  TProperty<TControl, int, &TControl::GetTop, &TControl::SetTop> Top{this};
  TProperty<TControl, int, &TControl::GetWidth, &TControl::SetWidth> Width{this};
  TProperty<TControl, int, &TControl::GetHeight, &TControl::SetHeight> Height{this};
  TProperty<TControl, TAlign, &TControl::GetAlign, &TControl::SetAlign> Align{this};
  TProperty<TControl, std::string, &TControl::GetCaption, &TControl::SetCaption> Caption{this};
  TProperty<TControl, bool, &TControl::GetEnabled, &TControl::SetEnabled> Enabled{this};
  TProperty<TControl, bool, &TControl::GetVisible, &TControl::SetVisible> Visible{this};
  TProperty<TControl, bool, &TControl::GetParentFont, &TControl::SetParentFont> ParentFont{this};
  TProperty<TControl, TColor, &TControl::GetColor, &TControl::SetColor> Color{this};
  // Changing any of its attributes gives the control a font of its own (ParentFont false).
  TFont* const Font;

  // What a screen reader says the control is, and more about it; never shown.
  void SetAccessibleName(const std::string& Value);
  void SetAccessibleDescription(const std::string& Value);

  // Paints the control now, without waiting for the event loop.
  void Repaint();

  void SetName(const std::string& Value) override;
  void SetParentComponent(TComponent* Value) override;
  bool ReadProperty(const TPropertyReader& Reader) override;

protected:
  // Every concrete control hands over its platform window once, from its constructor.
  void SetNative(std::unique_ptr<TNativeWindow> Window);
  TNativeWindow& Native() const noexcept { return *FNative; }
  // Takes bounds that the window system gave the control (a user resizing the window).
  void BoundsFromNative(int ALeft, int ATop, int AWidth, int AHeight);
  virtual void ApplyVisible();
  virtual void BoundsChanged(bool Resized);
  virtual void CaptionChanged();
  virtual void ColorChanged() {}
  virtual void FontChanged();

private:
  friend class TWinControl;
  // The platform's home reaches the window, and tells the control what the user did, through it.
  friend struct TNativeEvents;
  // Keeps new bounds and tells the control; ToNative also moves its window there.
  void StoreBounds(int ALeft, int ATop, int AWidth, int AHeight, bool ToNative);
  void ApplyBounds();
  bool ReadFontProperty(const TPropertyReader& Reader);
  void OwnFontChanged();
  void TakeParentFont();

  std::unique_ptr<TNativeWindow> FNative;
  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  std::string FCaption;
  bool FEnabled = true;
  bool FVisible = true;
  bool FParentFont = true;
  bool FTakingParentFont = false;
  TColor FColor = clBtnFace;
};

// A control that holds other controls and can take the keyboard focus in its tab order.
class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner);
  // Destroys the child controls first, whoever owns them, so that no window outlives its parent.
  ~TWinControl() override;

  int ControlCount() const noexcept { return int(FControls.size()); }
  TControl* Controls(int Index) const { return FControls.at(Index); }

  // The place among the parent's windowed children that Tab visits; -1 without a parent.
  int GetTabOrder() const noexcept;
  void SetTabOrder(int Value);
  TProperty<TWinControl, int, &TWinControl::GetTabOrder, &TWinControl::SetTabOrder> TabOrder{this};

  // Lays out the aligned children: top ones first, then bottom, left, right, and client last.
  void AlignControls();
  bool ReadProperty(const TPropertyReader& Reader) override;

protected:
  // The part of the control that aligned children share.
  virtual TRect AlignRect() const;
  void BoundsChanged(bool Resized) override;
  void FontChanged() override;
  // Gives the platform the tab order of every windowed control under this one.
  void ApplyTabOrder();
  // The windowed controls under this one that Tab stops at, in the order it visits them.
  std::vector<TWinControl*> TabChain() const;

private:
  friend class TControl;
  // Every windowed control under this one, each before its children, siblings in tab order.
  void CollectWindowed(std::vector<TWinControl*>& Windowed) const;
  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control);
  TWinControl* RootControl();

  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;
  bool FAligning = false;
  bool FDestroying = false;
};
