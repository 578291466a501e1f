/*
 * Connects the layer's controls, colours and fonts to Qt: finds a control's widget, reactivates a
 * window, converts TColor and TFont, and registers substitutes for font faces.
 */
#include "WidgetHandle.h"

#include "Controls.h"

#include <QApplication>
#include <QPalette>

#include <cstdlib>

QWidget* TWidgetHandle::Of(const TControl& Control) noexcept {
  // The control must have been given its handle by SetHandle before this is called.
  return Control.FHandle->Widget();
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
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
  }
}

QFont ToQFont(const TFont& Font) {
  QFont Result = QApplication::font();
  // An empty name or a zero height keeps the application font's own.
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
  // A face that already has substitutes keeps them, so a second call adds nothing.
  for (const char* Face : {"細明體", "新細明體", "MingLiU", "PMingLiU"})
    if (QFont::substitutes(QString::fromUtf8(Face)).isEmpty())
      QFont::insertSubstitutions(QString::fromUtf8(Face), Ming);
}
