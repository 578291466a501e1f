#include "FileDialogParts.h"
#include "QtWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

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

// Makes the name in the field the one the dialog confirms: what the person typed, or the file
// they picked in the list. Qt's dialog confirms the list's selection before the field, mirrors
// typed paths into that selection without dropping the rows it chose on the way, copies the
// selection into the field whenever the field lacks the focus (as it does while the completion
// list holds it), and greys its accept button for a name longer than the file system takes. So
// the list gets a selection of the layer's own, which Qt's handlers never see, and the dialog
// reads the field itself when it is confirmed.
class TTypedName : public QObject {
public:
  TTypedName(QFileDialog& ADialog, const TFileDialogParts& Parts)
      : QObject(&ADialog), FDialog(ADialog), FEdit(*Parts.NameField), FModel(*Parts.Model),
        FAccept(*Parts.AcceptButton),
        FSelection(new QItemSelectionModel(Parts.List->model(), this)) {
    Parts.List->setSelectionModel(FSelection);
    Parts.Details->setSelectionModel(FSelection);
    connect(&FEdit, &QLineEdit::textChanged, this, [this] { SelectTypedFile(); });
    connect(FSelection, &QItemSelectionModel::selectionChanged, this,
            [this] { SelectionChanged(); });
    // The preview follows this selection's current file, as it followed Qt's.
    connect(FSelection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& Current) {
              emit FDialog.currentChanged(Current.data(QFileSystemModel::FilePathRole).toString());
            });
    FEdit.installEventFilter(this);
    if (QCompleter* Completer = FEdit.completer())
      Completer->popup()->installEventFilter(this);
    FAccept.installEventFilter(this);
    SelectTypedFile();
    KeepAcceptEnabled();
  }

  // The file that the field names, or nothing when it names a folder or nothing at all.
  QString NamedFile() {
    const QStringList Typed = TypedFiles();
    if (Typed.size() != 1 || Typed.first().isEmpty() || QFileInfo(Typed.first()).isDir())
      return {};
    return Typed.first();
  }

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == &FAccept) {
      if (Event->type() == QEvent::EnabledChange)
        KeepAcceptEnabled();
      return false;
    }
    if (Event->type() != QEvent::KeyPress)
      return false;
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
      return false;
    if (auto* Popup = qobject_cast<QWidget*>(Watched); Popup && Popup->isWindow())
      Popup->hide();
    // Enter confirms at once, even while the completion list is open; QDialog's accept is public
    // and virtual, so it reaches the dialog's own.
    static_cast<QDialog&>(FDialog).accept();
    return true;
  }

private:
  // The names the dialog reads from the field, with no selection to come first.
  QStringList TypedFiles() {
    FSyncing = true;
    FSelection->clearSelection();
    const QStringList Typed = FDialog.selectedFiles();
    FSyncing = false;
    return Typed;
  }

  // Selects the file that the name field names, so that the list and the preview show it, or
  // nothing when it names no existing file.
  void SelectTypedFile() {
    if (FSyncing)
      return;
    const QStringList Typed = TypedFiles();
    const QModelIndex Index = Typed.size() == 1 ? FModel.index(Typed.first()) : QModelIndex();
    FSyncing = true;
    if (Index.isValid() && !FModel.isDir(Index) && FModel.filePath(Index) == Typed.first())
      FSelection->setCurrentIndex(Index,
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
      FSelection->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    FSyncing = false;
  }

  // A file the person picked in the list becomes the typed name.
  void SelectionChanged() {
    if (FSyncing)
      return;
    QStringList Names;
    for (const QModelIndex& Index : FSelection->selectedRows())
      if (!FModel.isDir(Index))
        Names.append(Index.data().toString());
    if (Names.size() == 1 && PersonInList())
      FEdit.setText(Names.first());
  }

  // The list or the detail view has the focus: both show this selection.
  bool PersonInList() const {
    const auto* Focus = qobject_cast<const QAbstractItemView*>(QApplication::focusWidget());
    return Focus && Focus->selectionModel() == FSelection;
  }

  // Any name can be confirmed; one the file system refuses is reported when it is used.
  void KeepAcceptEnabled() {
    if (!FAccept.isEnabled() && !FEdit.text().isEmpty())
      FAccept.setEnabled(true);
  }

  QFileDialog& FDialog;
  QLineEdit& FEdit;
  QFileSystemModel& FModel;
  QPushButton& FAccept;
  QItemSelectionModel* FSelection;
  bool FSyncing = false;
};

// Fits the detail view's columns to the first folder it lists, as Qt sizes them for sample texts
// that a folder's sizes, types and dates outgrow: no column narrower than Qt made it or than its
// longest entry, except Name, which needs its longest only up to Qt's width and takes the room
// left. The dialog grows, within the screen, until the view shows them all.
class TFittedColumns : public QObject {
public:
  TFittedColumns(QFileDialog& Dialog, const TFileDialogParts& Parts)
      : QObject(&Dialog), FDialog(Dialog), FView(*Parts.Details), FModel(*Parts.Model) {
    connect(&FModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& Path) {
      if (FModel.index(Path) == FView.rootIndex()) {
        disconnect(&FModel, nullptr, this, nullptr);
        Fit();
      }
    });
  }

private:
  void Fit() {
    QHeaderView& Header = *FView.header();
    const int NameColumn = 0;
    const int QtName = Header.sectionSize(NameColumn);
    FView.resizeColumnToContents(NameColumn);
    const int Name = std::min(Header.sectionSize(NameColumn), QtName);
    int Others = 0;
    for (int Column = NameColumn + 1; Column < Header.count(); ++Column) {
      if (Header.isSectionHidden(Column))
        continue;
      const int QtWidth = Header.sectionSize(Column);
      FView.resizeColumnToContents(Column);
      Header.resizeSection(Column, std::max(Header.sectionSize(Column), QtWidth));
      Others += Header.sectionSize(Column);
    }
    const QRect Area = FDialog.screen()->availableGeometry();
    const int Widest = Area.width() - (FDialog.frameGeometry().width() - FDialog.width());
    // Part of the room a wider dialog gains goes to its other children, so it grows in turns.
    for (int Turn = 0; Turn < 3; ++Turn) {
      const int Missing = Name + Others - FView.viewport()->width();
      const int Width = std::min(FDialog.width() + Missing, Widest);
      if (Missing <= 0 || Width <= FDialog.width())
        break;
      const int Left = FDialog.x() - (Width - FDialog.width()) / 2;
      FDialog.resize(Width, FDialog.height());
      FDialog.move(
          std::clamp(Left, Area.left(), Area.right() + 1 - FDialog.frameGeometry().width()),
          FDialog.y());
    }
    Header.resizeSection(NameColumn, std::max(Name, FView.viewport()->width() - Others));
  }

  QFileDialog& FDialog;
  QTreeView& FView;
  QFileSystemModel& FModel;
};

// Qt's file dialog, confirming the file that its name field names.
class TNameDialog : public QFileDialog {
public:
  using QFileDialog::QFileDialog;

  // Takes over the typed name; false when this Qt lacks a part of the dialog that needs.
  bool Attach() {
    const TFileDialogParts Parts = FindFileDialogParts(*this);
    if (!Parts.Missing().isEmpty())
      return false;
    FTyped = new TTypedName(*this, Parts);
    new TFittedColumns(*this, Parts);
    return true;
  }

  // The confirmed file, once the dialog was accepted.
  QString Confirmed() const {
    if (!FTyped)
      return selectedFiles().value(0);
    return FConfirmed;
  }

  void accept() override {
    if (FTyped) {
      FConfirmed = FTyped->NamedFile();
      if (!FConfirmed.isEmpty()) {
        // Past Qt's own checks, which refuse a name the file system would, without a word.
        QDialog::accept();
        return;
      }
    }
    // A folder: Qt's dialog goes into it.
    QFileDialog::accept();
  }

private:
  TTypedName* FTyped = nullptr;
  QString FConfirmed;
};

} // namespace

QStringList TFileDialogParts::Missing() const {
  QStringList Result;
  if (!NameField)
    Result.append(QStringLiteral("fileNameEdit"));
  if (!List || !Model)
    Result.append(QStringLiteral("listView"));
  if (!Details || !List || Details->model() != List->model())
    Result.append(QStringLiteral("treeView"));
  if (!AcceptButton)
    Result.append(QStringLiteral("buttonBox"));
  return Result;
}

TFileDialogParts FindFileDialogParts(const QFileDialog& Dialog) {
  TFileDialogParts Parts;
  Parts.NameField = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  Parts.List = Dialog.findChild<QListView*>(QStringLiteral("listView"));
  Parts.Details = Dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  Parts.Model = Parts.List ? qobject_cast<QFileSystemModel*>(Parts.List->model()) : nullptr;
  if (auto* Box = Dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
    Parts.AcceptButton =
        Box->button(Dialog.acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                   : QDialogButtonBox::Save);
  return Parts;
}

std::optional<std::string>
Native::RunFileDialog(TNativeWindow* Owner, const TFileDialogRequest& Request) {
  TNameDialog Dialog(Owner ? WidgetOf(*Owner)->window() : nullptr,
                     QString::fromStdString(Request.Title));
  // Qt's own dialog runs alike on every desktop, and under a bare X server.
  Dialog.setOption(QFileDialog::DontUseNativeDialog);
  // A typed name of a missing file is confirmed too; reading it then reports the failure.
  Dialog.setFileMode(QFileDialog::AnyFile);
  if (Request.Saving) {
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    Dialog.setLabelText(QFileDialog::Accept, QFileDialog::tr("&Open"));
  }
  const QStringList Filters = QtNameFilters(Request.Filter);
  if (!Filters.isEmpty())
    Dialog.setNameFilters(Filters);
  Dialog.setDefaultSuffix(QString::fromStdString(Request.DefaultExt));
  if (!Request.FileName.empty())
    Dialog.selectFile(QFile::decodeName(Request.FileName.c_str()));

  if (Request.PreviewPictures)
    AddPreviewPane(Dialog);
  Dialog.Attach();
  if (Dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return QFile::encodeName(Dialog.Confirmed()).toStdString();
}
