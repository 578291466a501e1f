/*
 * Carries the state a control keeps in its own fields over to the Qt widget behind its handle.
 * Name, bounds and font may change before a handle exists; the widget step is then skipped, and
 * SetHandle applies the stored values once the handle arrives. Container controls also fill their
 * background here and link their children into one tab order.
 */
#include "Controls.h"

#include "WidgetHandle.h"

#include <QPalette>

void TControl::SetHandle(std::unique_ptr<TWidgetHandle> Handle) {
  FHandle = std::move(Handle);
  QWidget* W = FHandle->Widget();
  W->setObjectName(QString::fromStdString(GetName()));
  W->setEnabled(FEnabled);
  ApplyBounds();
  FontChanged();
}

void TControl::SetName(const std::string& Value) {
  TComponent::SetName(Value);
  if (FHandle)
    FHandle->Widget()->setObjectName(QString::fromStdString(Value));
}

void TControl::ApplyParent() {
  // Qt hides a widget whose parent changes, so visibility has to be applied again after this.
  WidgetOf(*this)->setParent(FParent ? WidgetOf(*FParent) : nullptr);
}

void TControl::ApplyEnabled() {
  FHandle->Widget()->setEnabled(FEnabled);
}

void TControl::ApplyBounds() {
  if (FHandle)
    FHandle->Widget()->setGeometry(FLeft, FTop, FWidth, FHeight);
}

void TControl::ApplyVisible() {
  // A control without a parent would become a window of its own, so it stays hidden.
  if (FHandle)
    FHandle->Widget()->setVisible(FVisible && FParent);
}

void TControl::Repaint() {
  WidgetOf(*this)->repaint();
}

void TControl::FontChanged() {
  if (!FHandle)
    return;
  QWidget* W = FHandle->Widget();
  W->setFont(ToQFont(*FFont));
  QPalette Palette = W->palette();
  const QColor Text = ToQColor(FFont->GetColor());
  // The disabled colours stay the style's, so that a disabled control still looks disabled.
  for (QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive}) {
    Palette.setColor(Group, QPalette::WindowText, Text);
    Palette.setColor(Group, QPalette::ButtonText, Text);
  }
  W->setPalette(Palette);
}

void TControl::SetAccessibleName(const std::string& Value) {
  WidgetOf(*this)->setAccessibleName(QString::fromStdString(Value));
}

void TControl::SetAccessibleDescription(const std::string& Value) {
  WidgetOf(*this)->setAccessibleDescription(QString::fromStdString(Value));
}

void TWinControl::FillBackground() {
  QWidget* W = WidgetOf(*this);
  QPalette Palette = W->palette();
  Palette.setColor(QPalette::Window, ToQColor(GetColor()));
  W->setPalette(Palette);
  W->setAutoFillBackground(true);
}

// Walks depth first, a control before its own children: if the tab list holds A and B, and A holds
// A1, the order is A, A1, B. A child that takes no Tab focus is left out, but its children are
// still visited.
void TWinControl::CollectTabChain(std::vector<TWinControl*>& Chain) const {
  for (TWinControl* Child : FTabList) {
    if (WidgetOf(*Child)->focusPolicy() & Qt::TabFocus)
      Chain.push_back(Child);
    Child->CollectTabChain(Chain);
  }
}

void TWinControl::ApplyTabOrder() {
  std::vector<TWinControl*> Chain;
  CollectTabChain(Chain);
  for (std::size_t I = 1; I < Chain.size(); ++I)
    QWidget::setTabOrder(WidgetOf(*Chain[I - 1]), WidgetOf(*Chain[I]));
}
