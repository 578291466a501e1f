#pragma once

// Inside the component layer only: the application's error box, which its window tests read.

#include <QDialog>
#include <QPixmap>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QTextEdit;

// A modal box with the error icon, the message and one OK button. The message wraps, inside a
// word too, can be selected and copied, and the box grows with it up to the screen's size.
class TErrorBox : public QDialog {
public:
  TErrorBox(const QString& Caption, const QString& Message, QWidget* Parent);

  QString Message() const;
  // The icon as the box shows it.
  QPixmap Icon() const;
  QDialogButtonBox* ButtonBox() const { return FButtons; }
  // The widget that shows the message.
  QTextEdit* MessageView() const { return FText; }

private:
  void FitToScreen();

  QLabel* FIcon;
  QTextEdit* FText;
  QDialogButtonBox* FButtons;
};
