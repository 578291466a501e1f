#pragma once

// Inside the component layer only: the parts of Qt's file dialog that the layer works with.
#include <QFileDialog>
#include <QStringList>

class QFileSystemModel;
class QLineEdit;
class QListView;
class QPushButton;
class QTreeView;

// The children of Qt's file dialog that the layer works with. Qt finds them by object names that
// it does not promise to keep, so each is null where this Qt has no such child.
struct TFileDialogParts {
  QLineEdit* NameField = nullptr;
  QListView* List = nullptr;
  QTreeView* Details = nullptr;
  QFileSystemModel* Model = nullptr;
  QPushButton* AcceptButton = nullptr;

  // What was not found, by its object name; empty when every part was.
  QStringList Missing() const;
};

// Looks the parts up once the dialog's accept mode is set, which picks the accept button.
TFileDialogParts FindFileDialogParts(const QFileDialog& Dialog);

// Adds the pane that previews the highlighted picture beside the dialog's file list.
void AddPreviewPane(QFileDialog& Dialog);
