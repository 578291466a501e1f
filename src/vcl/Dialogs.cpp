#include "Dialogs.h"

#include "Controls.h"
#include "FileDialogWindow.h"
#include "FileName.h"
#include "WidgetHandle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileSystemModel>
#include <QItemSelectionModel>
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

// Makes the typed name the one the dialog confirms. Qt's dialog confirms the list's selection
// before the text, mirrors typed paths into that selection without dropping the rows it chose on
// the way (a folder, the name it opened with), and copies the selection into the name field
// whenever the field lacks the focus, as it does while the completion list holds it.
class TTypedName : public QObject {
public:
  static void Attach(QFileDialog& Dialog) {
    auto* Edit = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* List = Dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    auto* Model = List ? qobject_cast<QFileSystemModel*>(List->model()) : nullptr;
    if (Edit && Model)
      new TTypedName(Dialog, *Edit, *List, *Model);
  }

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress)
      return false;
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
      return false;
    if (auto* Popup = qobject_cast<QWidget*>(Watched); Popup && Popup->isWindow())
      Popup->hide();
    // Enter confirms at once, even while the completion list is open; QDialog's accept is public
    // and virtual, so the file dialog's own checks still run.
    static_cast<QDialog&>(FDialog).accept();
    return true;
  }

private:
  TTypedName(QFileDialog& ADialog, QLineEdit& AEdit, QAbstractItemView& AList,
             QFileSystemModel& AModel)
      : QObject(&ADialog), FDialog(ADialog), FEdit(AEdit), FList(AList), FModel(AModel) {
    QItemSelectionModel* Selection = AList.selectionModel();
    QObject::disconnect(&AEdit, SIGNAL(textChanged(QString)), &ADialog,
                        SLOT(_q_autoCompleteFileName(QString)));
    QObject::disconnect(Selection, SIGNAL(selectionChanged(QItemSelection, QItemSelection)),
                        &ADialog, SLOT(_q_selectionChanged()));
    connect(&AEdit, &QLineEdit::textChanged, this, [this] { SelectTypedFile(); });
    connect(Selection, &QItemSelectionModel::selectionChanged, this,
            [this] { SelectionChanged(); });
    AEdit.installEventFilter(this);
    if (QCompleter* Completer = AEdit.completer())
      Completer->popup()->installEventFilter(this);
    SelectTypedFile();
  }

  // Selects the file that the name field names, so that the list and the preview show it, or
  // nothing when it names no existing file.
  void SelectTypedFile() {
    if (FSyncing)
      return;
    FSyncing = true;
    QItemSelectionModel* Selection = FList.selectionModel();
    Selection->clearSelection();
    // With nothing selected, the dialog reads the name field as it will on confirming it.
    const QStringList Typed = FDialog.selectedFiles();
    const QModelIndex Index = Typed.size() == 1 ? FModel.index(Typed.first()) : QModelIndex();
    if (Index.isValid() && !FModel.isDir(Index) && FModel.filePath(Index) == Typed.first())
      Selection->setCurrentIndex(Index,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
      Selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    FSyncing = false;
    UpdateAcceptButton();
  }

  // A file the person picked in the list becomes the typed name.
  void SelectionChanged() {
    if (FSyncing)
      return;
    QStringList Names;
    for (const QModelIndex& Index : FList.selectionModel()->selectedRows())
      if (!FModel.isDir(Index))
        Names.append(Index.data().toString());
    if (Names.size() == 1 && PersonInList())
      FEdit.setText(Names.first());
    else
      UpdateAcceptButton();
  }

  // The list or the detail view has the focus: both show this selection.
  bool PersonInList() const {
    const auto* Focus = qobject_cast<const QAbstractItemView*>(QApplication::focusWidget());
    return Focus && Focus->selectionModel() == FList.selectionModel();
  }

  void UpdateAcceptButton() {
    QMetaObject::invokeMethod(&FDialog, "_q_updateOkButton", Qt::DirectConnection);
  }

  QFileDialog& FDialog;
  QLineEdit& FEdit;
  QAbstractItemView& FList;
  QFileSystemModel& FModel;
  bool FSyncing = false;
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

  TFileDialogWindow Window(Dialog);
  DoShow(Window);
  TTypedName::Attach(Dialog);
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
