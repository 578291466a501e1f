#include "QtWindow.h"

#include <QApplication>
#include <QPalette>

#include <cstdlib>

template <class TBase> void TQtWindowOf<TBase>::SetParent(TNativeWindow* Parent) {
  Widget()->setParent(Parent ? WidgetOf(*Parent) : nullptr);
}

template <class TBase> void TQtWindowOf<TBase>::SetFont(const TFont& Font) {
  QWidget* W = Widget();
  W->setFont(ToQFont(Font));
  QPalette Palette = W->palette();
  const QColor Text = ToQColor(Font.GetColor());
  // The disabled colours stay the style's, so that a disabled control still looks disabled.
  for (QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive}) {
    Palette.setColor(Group, QPalette::WindowText, Text);
    Palette.setColor(Group, QPalette::ButtonText, Text);
  }
  W->setPalette(Palette);
}

template <class TBase> void TQtWindowOf<TBase>::FillBackground(TColor Color) {
  QWidget* W = Widget();
  QPalette Palette = W->palette();
  Palette.setColor(QPalette::Window, ToQColor(Color));
  W->setPalette(Palette);
  W->setAutoFillBackground(true);
}

template <class TBase> void TQtWindowOf<TBase>::ReturnFocus() {
  ::ReturnFocus(Widget()->window());
}

template class TQtWindowOf<TNativeWindow>;
template class TQtWindowOf<TNativeForm>;
template class TQtWindowOf<TNativeTrackBar>;

QWidget* WidgetOf(const TNativeWindow& Window) {
  return dynamic_cast<const TQtWidget&>(Window).Widget();
}

void SetNativeTabOrder(const std::vector<TNativeWindow*>& Windows) {
  QWidget* Previous = nullptr;
  for (const TNativeWindow* Window : Windows) {
    if (!Window->TakesTab())
      continue;
    if (Previous)
      QWidget::setTabOrder(Previous, WidgetOf(*Window));
    Previous = WidgetOf(*Window);
  }
}

void ReturnFocus(QWidget* Window) {
  if (Window && Window->isVisible())
    Window->activateWindow();
}

QColor ToQColor(TColor Color) {
  const QPalette Palette = QApplication::palette();
  switch (Color) {
  case clWindowText:
    return Palette.color(QPalette::WindowText);
  case clBtnFace:
    return Palette.color(QPalette::Button);
  case clBtnShadow:
    return Palette.color(QPalette::Dark);
  case clBtnHighlight:
    return Palette.color(QPalette::Light);
  default:
    return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
  }
}

QFont ToQFont(const TFont& Font) {
  QFont Result = QApplication::font();
  if (!Font.GetName().empty())
    Result.setFamily(QString::fromStdString(Font.GetName()));
  // Qt's pixel size is the character height without leading; both signs are taken as that.
  if (Font.GetHeight() != 0)
    Result.setPixelSize(std::abs(Font.GetHeight()));
  const TFontStyles Style = Font.GetStyle();
  Result.setBold(Style & fsBold);
  Result.setItalic(Style & fsItalic);
  Result.setUnderline(Style & fsUnderline);
  Result.setStrikeOut(Style & fsStrikeOut);
  return Result;
}

void SubstituteWindowsFaces() {
  // Windows' Ming faces, shown in the Ming face that Debian has.
  const QStringList Ming{"AR PL UMing TW", "AR PL UMing HK", "AR PL UMing CN",
                         "AR PL UMing TW MBE"};
  for (const char* Face : {"細明體", "新細明體", "MingLiU", "PMingLiU"})
    if (QFont::substitutes(QString::fromUtf8(Face)).isEmpty())
      QFont::insertSubstitutions(QString::fromUtf8(Face), Ming);
}
