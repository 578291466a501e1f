// The picture dialogs, driven through their real windows: settings, typed names, preview pane.
#include "BmpBytes.h"
#include "DialogDriver.h"
#include "ExtDlgs.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<TOpenDialog> MakeDialog(bool Saving) {
  if (Saving)
    return std::make_unique<TSavePictureDialog>(nullptr);
  return std::make_unique<TOpenPictureDialog>(nullptr);
}

QString Decoded(const std::string& Name) {
  return QFile::decodeName(Name.c_str());
}

// The list or the detail view, whichever the dialog shows.
QAbstractItemView* FileView(QWidget* Dialog) {
  for (const char* Name : {"listView", "treeView"})
    if (auto* View = Dialog->findChild<QAbstractItemView*>(QLatin1String(Name)))
      if (View->isVisible())
        return View;
  return nullptr;
}

} // namespace

class TPictureDialogTest : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;
  QString At(const QString& Name) const { return QDir::cleanPath(FDir.filePath(Name)); }
  QString Expand(QString Text) const { return Text.replace(QStringLiteral("%1"), FDir.path()); }

private slots:
  void initTestCase() {
    QVERIFY(FDir.isValid());
    QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("sub")));
    // Dialogs that start without a name open in the current folder.
    QVERIFY(QDir::setCurrent(FDir.path()));
    QVERIFY(WriteBytes(At("good.bmp"), Bmp24(5, 4, Gradient)));
  }

  void cleanup() { RejectAllModals(); }

  void ShowsItsSettings_data() {
    QTest::addColumn<bool>("Saving");
    QTest::addColumn<QString>("AcceptText");
    QTest::newRow("open") << false << "&Open";
    QTest::newRow("save") << true << "&Save";
  }
  void ShowsItsSettings() {
    QFETCH(bool, Saving);
    QFETCH(QString, AcceptText);
    auto Dialog = MakeDialog(Saving);
    Dialog->Title = "OPEN  BMP File";
    QString Title, Accept;
    bool Resizable = false, CheckBox = true, PaneRightOfList = false;
    OnModal(IsFileDialog, [&](QWidget* W) {
      Title = W->windowTitle();
      auto* Box = W->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      for (QAbstractButton* Button : Box ? Box->buttons() : QList<QAbstractButton*>())
        if (Box->buttonRole(Button) == QDialogButtonBox::AcceptRole)
          Accept = Button->text();
      Resizable =
          static_cast<QDialog*>(W)->isSizeGripEnabled() && W->minimumSize() != W->maximumSize();
      CheckBox = W->findChild<QCheckBox*>() != nullptr;
      auto* Pane = W->findChild<QWidget*>(QStringLiteral("PreviewPane"));
      QWidget* List = FileView(W);
      PaneRightOfList =
          Pane && List &&
          Pane->mapTo(W, QPoint(0, 0)).x() >= List->mapTo(W, QPoint(List->width(), 0)).x();
      PressEscape(W);
    });
    QVERIFY(!Dialog->Execute());
    QCOMPARE(Title, QStringLiteral("OPEN  BMP File"));
    QCOMPARE(Accept, AcceptText);
    QVERIFY(Resizable);
    QVERIFY(!CheckBox);
    QVERIFY(PaneRightOfList);
  }

  void ShowsFilter_data() {
    QTest::addColumn<QString>("Filter");
    QTest::addColumn<QStringList>("Shown");
    QTest::newRow("one entry with its patterns in the text")
        << "Bitmaps (*.bmp)|*.bmp" << QStringList{"Bitmaps (*.bmp)"};
    QTest::newRow("text without its patterns")
        << "Pictures|*.bmp;*.dib" << QStringList{"Pictures (*.bmp *.dib)"};
    QTest::newRow("two entries") << "Bitmaps (*.bmp)|*.bmp|All (*.*)|*.*"
                                 << QStringList{"Bitmaps (*.bmp)", "All (*.*)"};
  }
  void ShowsFilter() {
    QFETCH(QString, Filter);
    QFETCH(QStringList, Shown);
    auto Dialog = MakeDialog(false);
    Dialog->Filter = Filter.toStdString();
    QStringList Seen;
    OnModal(IsFileDialog, [&](QWidget* W) {
      Seen = static_cast<QFileDialog*>(W)->nameFilters();
      PressEscape(W);
    });
    QVERIFY(!Dialog->Execute());
    QCOMPARE(Seen, Shown);
  }

  void ConfirmsTypedName_data() {
    QTest::addColumn<bool>("Saving");
    QTest::addColumn<QString>("Existing");
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<QString>("Confirmed");
    QTest::newRow("open: missing file") << false << ""
                                        << "missing.bmp"
                                        << "missing.bmp";
    QTest::newRow("open: no extension gets BMP") << false << ""
                                                 << "photo"
                                                 << "photo.BMP";
    QTest::newRow("open: other extension kept") << false << ""
                                                << "notes.txt"
                                                << "notes.txt";
    QTest::newRow("open: existing file") << false << "here.bmp"
                                         << "here.bmp"
                                         << "here.bmp";
    QTest::newRow("open: full path to another folder") << false << ""
                                                       << "%1/sub/deep.bmp"
                                                       << "sub/deep.bmp";
    QTest::newRow("open: full path to an existing file") << false << "sub/there.bmp"
                                                         << "%1/sub/there.bmp"
                                                         << "sub/there.bmp";
    QTest::newRow("save: no extension gets BMP") << true << ""
                                                 << "shot"
                                                 << "shot.BMP";
    QTest::newRow("save: existing file, no question") << true << "old.bmp"
                                                      << "old.bmp"
                                                      << "old.bmp";
    QTest::newRow("save: full path to another folder") << true << ""
                                                       << "%1/sub/out.bmp"
                                                       << "sub/out.bmp";
  }
  void ConfirmsTypedName() {
    QFETCH(bool, Saving);
    QFETCH(QString, Existing);
    QFETCH(QString, Typed);
    QFETCH(QString, Confirmed);
    if (!Existing.isEmpty())
      QVERIFY(WriteBytes(At(Existing), "not a picture"));
    auto Dialog = MakeDialog(Saving);
    Dialog->DefaultExt = "BMP";
    QString StartFolder;
    OnModal(IsFileDialog, [&](QWidget* W) {
      StartFolder = static_cast<QFileDialog*>(W)->directory().absolutePath();
      TypeAndEnter(W, Expand(Typed));
    });
    QVERIFY(Dialog->Execute());
    QCOMPARE(StartFolder, FDir.path());
    QCOMPARE(Decoded(Dialog->FileName), At(Confirmed));
  }

  void CancelKeepsName_data() {
    QTest::addColumn<bool>("Saving");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
  }
  void CancelKeepsName() {
    QFETCH(bool, Saving);
    auto Dialog = MakeDialog(Saving);
    Dialog->FileName = QFile::encodeName(At("kept.bmp")).toStdString();
    OnModal(IsFileDialog, [&](QWidget* W) {
      if (TypeName(W, QStringLiteral("typed.bmp")))
        PressEscape(W);
    });
    QVERIFY(!Dialog->Execute());
    QCOMPARE(Decoded(Dialog->FileName), At("kept.bmp"));
  }

  void OpensWithLastConfirmedName_data() {
    QTest::addColumn<bool>("Saving");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
  }
  void OpensWithLastConfirmedName() {
    QFETCH(bool, Saving);
    auto Dialog = MakeDialog(Saving);
    QString FirstName = QStringLiteral("unseen");
    OnModal(IsFileDialog, [&](QWidget* W) {
      FirstName = FileNameEdit(W)->text();
      TypeAndEnter(W, Expand("%1/sub/first.bmp"));
    });
    QVERIFY(Dialog->Execute());
    QString SecondName, SecondFolder;
    OnModal(IsFileDialog, [&](QWidget* W) {
      SecondName = FileNameEdit(W)->text();
      SecondFolder = static_cast<QFileDialog*>(W)->directory().absolutePath();
      PressEnter(W);
    });
    QVERIFY(Dialog->Execute());
    QCOMPARE(FirstName, QString());
    QCOMPARE(SecondName, QStringLiteral("first.bmp"));
    QCOMPARE(SecondFolder, At("sub"));
    QCOMPARE(Decoded(Dialog->FileName), At("sub/first.bmp"));
  }
};

QTEST_MAIN(TPictureDialogTest)
#include "PictureDialogTest.moc"
