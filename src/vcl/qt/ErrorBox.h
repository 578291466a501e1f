#pragma once

// Inside the component layer only: the application's error box, which its window tests read.

#include <QDialog>
#include <QPixmap>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLayout;
class TMessageLayout;
class TMessageText;

// A modal box with the error icon, the message and one OK button. The box is as wide as the
// message's longest line up to the screen's width; the message breaks between words, inside a
// word only where that word is wider than the screen, and can be selected and copied.
class TErrorBox : public QDialog {
public:
  TErrorBox(const QString& Caption, const QString& Message, QWidget* Parent);

  QString Message() const;
  // The icon as the box shows it.
  QPixmap Icon() const;
  QDialogButtonBox* ButtonBox() const { return FButtons; }
  // The widget that shows the message.
  QWidget* MessageView() const;

private:
  // Sizes the text for the screen, beside the row that holds it with the icon.
  void FitToScreen(const QLayout& Row);

  QLabel* FIcon;
  TMessageText* FText;
  TMessageLayout* FLayout;
  QDialogButtonBox* FButtons;
};
