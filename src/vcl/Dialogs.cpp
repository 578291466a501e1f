#include "Dialogs.h"

#include "FileDialogWindow.h"
#include "FileName.h"
#include "WidgetHandle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Qt's name filters for a filter of "|"-separated description and pattern pairs.
QStringList QtNameFilters(const std::string& Filter) {
  QStringList Result;
  const QStringList Parts = QString::fromStdString(Filter).split(QLatin1Char('|'));
  for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
    const QString& Description = Parts[I];
    QString Patterns = Parts[I + 1];
    Patterns.replace(u';', u' ');
    // Qt reads the patterns from the parentheses, so they must be there and be the real ones.
    const QString Shown = QLatin1Char('(') + Patterns + QLatin1Char(')');
    Result.append(Description.endsWith(Shown) ? Description
                                              : Description + QLatin1Char(' ') + Shown);
  }
  return Result;
}

// The window of the control that owns the dialog, so the dialog opens over it.
QWidget* OwnerWindow(const TComponent* Owner) {
  for (; Owner; Owner = Owner->Owner())
    if (auto* Control = dynamic_cast<const TControl*>(Owner))
      return WidgetOf(*Control)->window();
  return QApplication::activeWindow();
}

// Enter in the name field confirms the name at once, even while the completion list is open or
// the dialog has not yet caught up with the typed name, as a keyboard user expects.
class TEnterConfirms : public QObject {
public:
  explicit TEnterConfirms(QFileDialog& ADialog) : QObject(&ADialog), FDialog(ADialog) {
    QLineEdit* Edit = ADialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!Edit)
      return;
    Edit->installEventFilter(this);
    if (QCompleter* Completer = Edit->completer())
      Completer->popup()->installEventFilter(this);
  }

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress)
      return false;
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
      return false;
    if (auto* Popup = qobject_cast<QWidget*>(Watched); Popup && Popup->isWindow())
      Popup->hide();
    // QDialog's accept is public and virtual, so the file dialog's own checks still run.
    static_cast<QDialog&>(FDialog).accept();
    return true;
  }

private:
  QFileDialog& FDialog;
};

} // namespace

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

void TOpenDialog::DoShow(TFileDialogWindow&) {}

bool TOpenDialog::Execute() {
  QFileDialog Dialog(OwnerWindow(Owner()), QString::fromStdString(Title));
  // Qt's own dialog runs alike on every desktop, and under a bare X server.
  Dialog.setOption(QFileDialog::DontUseNativeDialog);
  // A typed name of a missing file is confirmed too; reading it then reports the failure.
  Dialog.setFileMode(QFileDialog::AnyFile);
  if (Saving()) {
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    Dialog.setLabelText(QFileDialog::Accept, QFileDialog::tr("&Open"));
  }
  const QStringList Filters = QtNameFilters(Filter);
  if (!Filters.isEmpty())
    Dialog.setNameFilters(Filters);
  Dialog.setDefaultSuffix(QString::fromStdString(DefaultExt));
  if (!FileName.empty())
    Dialog.selectFile(QFile::decodeName(FileName.c_str()));

  new TEnterConfirms(Dialog);
  TFileDialogWindow Window(Dialog);
  DoShow(Window);
  const int Result = Dialog.exec();
  ReturnFocus(Dialog.parentWidget());
  if (Result != QDialog::Accepted)
    return false;
  const QStringList Files = Dialog.selectedFiles();
  if (Files.isEmpty() || Files.first().isEmpty())
    return false;
  FileName = QFile::encodeName(Files.first()).toStdString();
  // Names are matched as the platform's file system does, without regard to the extension's case.
  if (!Saving())
    FileName = MatchExtensionCase(FileName, DefaultExt);
  return true;
}

bool TOpenDialog::ReadProperty(const TPropertyReader& Reader) {
  const std::string& Property = Reader.Name();
  if (Property == "Title")
    Title = Reader.AsString();
  else if (Property == "Filter")
    Filter = Reader.AsString();
  else if (Property == "DefaultExt")
    DefaultExt = Reader.AsString();
  else if (Property == "FileName")
    FileName = Reader.AsString();
  else
    return TComponent::ReadProperty(Reader);
  return true;
}
