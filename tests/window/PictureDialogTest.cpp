// The picture dialogs, driven through their real windows: settings, typed names, preview pane.
#include "BmpBytes.h"
#include "DialogDriver.h"
#include "ExtDlgs.h"
#include "FileDialogParts.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Drives the open and save picture dialogs as a user would and checks what they show and return. A
// test queues steps in a TModalScript before it calls Execute, because Execute blocks until the
// dialog closes; the step then receives the running dialog's widget, copies what it sees into
// locals and presses a key to end it. The checks follow once Execute has returned, since a failing
// QVERIFY inside a step would leave only the lambda and not the test. The helpers up here find
// widgets by object name and judge layout and pixels. The tests share one temporary folder, which
// initTestCase must prepare first and whose files stay from one test to the next.
std::unique_ptr<TOpenDialog> MakeDialog(bool Saving) {
  if (Saving)
    return std::make_unique<TSavePictureDialog>(nullptr);
  return std::make_unique<TOpenPictureDialog>(nullptr);
}

// FileName holds a name in the file system's byte encoding. This turns it back into a QString for
// comparison, the reverse of the QFile::encodeName calls by which tests preset a name.
QString Decoded(const std::string& Name) {
  return QFile::decodeName(Name.c_str());
}

// What the preview pane showed at one moment.
struct TPaneState {
  QString Label;
  QString Caption;
  QImage Picture;
  bool ButtonEnabled = false;
};

// Copies values instead of keeping widget pointers, so the state can be checked after the dialog
// is gone. A widget that is not found leaves its field at the default: an empty text, a null image
// or a disabled button.
TPaneState PaneState(QWidget* Dialog) {
  TPaneState State;
  if (auto* Label = Dialog->findChild<QLabel*>(QStringLiteral("PictureLabel")))
    State.Label = Label->text();
  if (auto* Box = Dialog->findChild<QLabel*>(QStringLiteral("PictureBox"))) {
    State.Caption = Box->text();
    State.Picture = Box->pixmap().toImage();
  }
  if (auto* Button = Dialog->findChild<QToolButton*>(QStringLiteral("PreviewButton")))
    State.ButtonEnabled = Button->isEnabled();
  return State;
}

// The list or the detail view, whichever the dialog shows.
QAbstractItemView* FileView(QWidget* Dialog) {
  for (const char* Name : {"listView", "treeView"})
    if (auto* View = Dialog->findChild<QAbstractItemView*>(QLatin1String(Name)))
      if (View->isVisible())
        return View;
  return nullptr;
}

// Whether the preview pane lies to the right of the file view.
bool PaneRightOfTheList(QWidget* Dialog) {
  auto* Pane = Dialog->findChild<QWidget*>(QStringLiteral("PreviewPane"));
  QWidget* List = FileView(Dialog);
  // Both positions are mapped into the dialog's coordinates, as the two widgets may have different
  // parents. The pane's left edge is compared with the first x past the list, so widgets that just
  // touch pass and an overlap of one pixel fails.
  return Pane && List &&
         Pane->mapTo(Dialog, QPoint(0, 0)).x() >= List->mapTo(Dialog, QPoint(List->width(), 0)).x();
}

// Moves the file view's current entry to Path, as a click on it would, once the view holds it.
bool SelectInList(QWidget* Dialog, const QString& Path) {
  QAbstractItemView* List = FileView(Dialog);
  auto* Model = List ? qobject_cast<QFileSystemModel*>(List->model()) : nullptr;
  if (!Model)
    return false;
  const QString Wanted = QFileInfo(Path).absoluteFilePath();
  // QFileSystemModel reads folders in the background, so a file just written may not be known yet.
  // qWait runs the event loop, which lets the model's results arrive; 2000 tries of 10 ms give up
  // after about 20 seconds.
  for (int Tries = 0; Tries < 2000; ++Tries) {
    const QModelIndex Index = Model->index(Wanted);
    // An index counts only if it leads back to the very path asked for, so the selection cannot
    // land on another entry.
    if (Index.isValid() && Model->filePath(Index) == Wanted) {
      List->setCurrentIndex(Index);
      return true;
    }
    QTest::qWait(10);
  }
  return false;
}

// What keeps the detail view from showing every column of its folder, Rows entries, with each
// column's longest entry whole; empty when nothing does.
QString ColumnsCutShort(QWidget* Dialog, int Rows) {
  auto* View = Dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!View)
    return QStringLiteral("no detail view");
  const QAbstractItemModel* Model = View->model();
  const QModelIndex Root = View->rootIndex();
  // Measuring waits for the full row count: while the folder is still being read, a missing row
  // could be the one with the longest entry, and the columns would pass too early.
  if (Model->rowCount(Root) != Rows)
    return QStringLiteral("%1 entries listed").arg(Model->rowCount(Root));
  const QHeaderView* Header = View->header();
  QStringList Cut;
  int Total = 0;
  for (int Column = 0; Column < Header->count(); ++Column) {
    if (Header->isSectionHidden(Column))
      continue;
    // The width needed starts from the header's own text and grows to the widest cell, so a column
    // whose title is longer than its entries must still show that title whole.
    int Longest = Header->sectionSizeHint(Column);
    for (int Row = 0; Row < Rows; ++Row)
      Longest = std::max(Longest, View->sizeHintForIndex(Model->index(Row, Column, Root)).width());
    const int Width = Header->sectionSize(Column);
    if (Width < Longest)
      Cut.append(QStringLiteral("%1 is %2 wide for an entry of %3")
                     .arg(Model->headerData(Column, Qt::Horizontal).toString())
                     .arg(Width)
                     .arg(Longest));
    Total += Width;
  }
  // Columns can each be wide enough and yet run past the viewport, where they are seen only by
  // scrolling, so their sum is checked too.
  if (Total > View->viewport()->width())
    Cut.append(QStringLiteral("the columns take %1 of the view's %2")
                   .arg(Total)
                   .arg(View->viewport()->width()));
  const QRect Area = Dialog->screen()->availableGeometry();
  // The frame, borders included, has to lie within the available area, so the columns may not be
  // made to fit by a dialog that outgrows the screen.
  if (!Area.contains(Dialog->frameGeometry()))
    Cut.append(QStringLiteral("the dialog leaves the screen"));
  return Cut.join(QStringLiteral("; "));
}

// One colour in blue, green, red order. Averaging equal pixels gives the same colour again, so a
// scaled picture can be checked at a single point, where qRgb takes the values reversed as 220,
// 160, 30.
TBgr Solid(int, int) {
  return {30, 160, 220};
}

// Every column and row of a large picture in colours of their own.
TBgr Stripes(int X, int Y) {
  // The first two bytes repeat every 256 pixels, so the third tells the repeats apart. Pixel (300,
  // 1100) gives 44, 76 and 1 * 40 + 4 * 7 = 68, while (44, 76) gives 44, 76 and 0.
  return {std::uint8_t(X), std::uint8_t(Y), std::uint8_t(X / 256 * 40 + Y / 256 * 7)};
}

// Whether Shown is the picture of Pixel, Width x Height, reduced to Shown's size: each pixel the
// rounded mean of the picture's pixels under it, those cut by its edges weighed by the part inside.
bool IsReduction(const QImage& Shown, int Width, int Height, const TPixelAt& Pixel) {
  if (Shown.isNull())
    return false;
  const qint64 W = Width, H = Height, TW = Shown.width(), TH = Shown.height();
  // How much of picture pixel I lies under shown pixel T, a picture pixel being T's count long.
  const auto Overlap = [](qint64 I, qint64 T, qint64 Source, qint64 Target) {
    // Both pixels are measured on an axis of Source * Target units, which keeps their edges whole
    // numbers. With 5 picture pixels shown as 2, picture pixel 2 spans 4 to 6 and shown pixel 0
    // spans 0 to 5, so they share 1 unit; shown pixel 1 gets the other. Pixels that do not meet
    // would give a negative length, hence the 0.
    return std::max<qint64>(
        std::min((I + 1) * Target, (T + 1) * Source) - std::max(I * Target, T * Source), 0);
  };
  for (qint64 Y = 0; Y < TH; ++Y)
    for (qint64 X = 0; X < TW; ++X) {
      double Sum[3] = {0, 0, 0};
      // The upper bound is inclusive because the last picture row may be cut by the shown row's
      // edge. With 5 rows shown as 2, shown row 0 takes rows 0 to 2 and shown row 1 rows 2 to 4,
      // where Sy < H stops the loop before row 5. A row that only touches the edge weighs 0.
      for (qint64 Sy = Y * H / TH; Sy < H && Sy <= (Y + 1) * H / TH; ++Sy)
        for (qint64 Sx = X * W / TW; Sx < W && Sx <= (X + 1) * W / TW; ++Sx) {
          const double Weight = double(Overlap(Sx, X, W, TW)) * double(Overlap(Sy, Y, H, TH));
          const TBgr Bgr = Pixel(int(Sx), int(Sy));
          for (int C = 0; C < 3; ++C)
            Sum[C] += Weight * Bgr[std::size_t(C)];
        }
      // The overlaps along one axis add up to the source length, W across and H down, so the
      // weights of one shown pixel add up to W * H, the divisor here.
      const auto Mean = [&](int C) { return int(std::lround(Sum[C] / (double(W) * double(H)))); };
      if (Shown.pixel(int(X), int(Y)) != qRgb(Mean(2), Mean(1), Mean(0)))
        return false;
    }
  return true;
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot of the same name. Since files outlive the test that wrote them, a new row that
// counts on a missing file needs a name no other test creates.
class TPictureDialogTest : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;
  // Gives the absolute, cleaned path in the test folder, the form that names returned by the
  // dialogs are compared with as plain strings.
  QString At(const QString& Name) const { return QDir::cleanPath(FDir.filePath(Name)); }
  // Fills the test folder into a typed name. Text is a copy, so it can be changed in place, and a
  // name without the marker comes back unchanged, where arg() would print a warning about it.
  QString Expand(QString Text) const { return Text.replace(QStringLiteral("%1"), FDir.path()); }

private slots:
  void initTestCase() {
    // As in the program, no layout that an earlier dialog saved comes back: the columns' widths
    // and the dialog's size are Qt's first ones.
    for (const QSettings::Format Format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(Format, QSettings::UserScope, QStringLiteral("/dev/null"));
    QVERIFY(FDir.isValid());
    QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("sub")));
    // Dialogs that start without a name open in the current folder.
    QVERIFY(QDir::setCurrent(FDir.path()));
    // The picture of 5 x 4 pixels that the preview tests select as their known good one.
    QVERIFY(WriteBytes(At("good.bmp"), Bmp24(5, 4, Gradient)));
  }

  // Runs after every test and every data row, so a dialog left open by a failed check does not
  // reach the next one.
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
    // These start at values the checks further down reject, so a step that never ran, or a button
    // that was not found, fails the test. CheckBox starts as true for the same reason.
    QString Title = NotSeen, Accept = NotSeen;
    bool Resizable = false, CheckBox = true, PaneRightOfList = false;
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      Title = W->windowTitle();
      auto* Box = W->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      for (QAbstractButton* Button : Box ? Box->buttons() : QList<QAbstractButton*>())
        if (Box->buttonRole(Button) == QDialogButtonBox::AcceptRole)
          Accept = Button->text();
      Resizable =
          static_cast<QDialog*>(W)->isSizeGripEnabled() && W->minimumSize() != W->maximumSize();
      // The search covers the whole widget tree, so a check box anywhere in the dialog counts.
      CheckBox = W->findChild<QCheckBox*>() != nullptr;
      PaneRightOfList = PaneRightOfTheList(W);
      PressEscape(W);
    });
    QVERIFY(!Dialog->Execute());
    VERIFY_MODALS(Script);
    QCOMPARE(Title, QStringLiteral("OPEN  BMP File"));
    QCOMPARE(Accept, AcceptText);
    QVERIFY(Resizable);
    QVERIFY(!CheckBox);
    QVERIFY(PaneRightOfList);
  }

  // A filter string alternates texts and patterns, split by bars, with semicolons between
  // patterns. Qt wants the patterns in parentheses with spaces between them, so
  // "Pictures|*.bmp;*.dib" has to become "Pictures (*.bmp *.dib)", while a text that already names
  // its pattern must not get it twice.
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
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      Seen = static_cast<QFileDialog*>(W)->nameFilters();
      PressEscape(W);
    });
    QVERIFY(!Dialog->Execute());
    VERIFY_MODALS(Script);
    QCOMPARE(Seen, Shown);
  }

  // Existing is a file written before the dialog opens, or empty for none. Typed goes through
  // Expand, so it can be a full path; Existing and Confirmed are relative to the test folder.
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
    // Both dialogs reach the one file whose extension differs only in case, as Windows would.
    QTest::newRow("open: no extension finds casey.bmp") << false << "casey.bmp"
                                                        << "casey"
                                                        << "casey.bmp";
    QTest::newRow("save: no extension finds casey.bmp") << true << "casey.bmp"
                                                        << "casey"
                                                        << "casey.bmp";
    // The script holds a single step, for the file dialog itself, so the name has to be accepted
    // without a second dialog asking about overwriting.
    QTest::newRow("save: existing file, no question") << true << "old.bmp"
                                                      << "old.bmp"
                                                      << "old.bmp";
    QTest::newRow("save: full path to another folder") << true << ""
                                                       << "%1/sub/out.bmp"
                                                       << "sub/out.bmp";
    // Longer than the 255 bytes a name may have: reading or writing it reports the failure.
    const QString TooLong = QString(252, u'n') + QStringLiteral(".bmp");
    // 252 letters and the four of ".bmp" make 256 bytes, one too many, yet the dialogs must still
    // accept the name and hand it back unchanged.
    QTest::newRow("open: name too long for the file system") << false << "" << TooLong << TooLong;
    QTest::newRow("save: name too long for the file system") << true << "" << TooLong << TooLong;
  }
  void ConfirmsTypedName() {
    QFETCH(bool, Saving);
    QFETCH(QString, Existing);
    QFETCH(QString, Typed);
    QFETCH(QString, Confirmed);
    // The content is no picture on purpose: confirming a name must not depend on what the file
    // holds.
    if (!Existing.isEmpty())
      QVERIFY(WriteBytes(At(Existing), "not a picture"));
    auto Dialog = MakeDialog(Saving);
    Dialog->DefaultExt = "BMP";
    QString StartFolder = NotSeen;
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      StartFolder = static_cast<QFileDialog*>(W)->directory().absolutePath();
      TypeAndEnter(W, Expand(Typed));
    });
    QVERIFY(Dialog->Execute());
    VERIFY_MODALS(Script);
    // No name was preset, so the dialog must have started in the current folder, which
    // initTestCase set to the test folder.
    QCOMPARE(StartFolder, FDir.path());
    QCOMPARE(Decoded(Dialog->FileName), At(Confirmed));
  }

  // Qt does not promise the object names by which the layer finds the dialog's parts.
  void FindsTheDialogsParts_data() {
    QTest::addColumn<bool>("Saving");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
  }
  void FindsTheDialogsParts() {
    QFETCH(bool, Saving);
    auto Dialog = MakeDialog(Saving);
    QStringList Missing{NotSeen};
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      Missing = FindFileDialogParts(*static_cast<QFileDialog*>(W)).Missing();
      PressEscape(W);
    });
    QVERIFY(!Dialog->Execute());
    VERIFY_MODALS(Script);
    QVERIFY2(Missing.isEmpty(), qPrintable(QStringLiteral("not found: ") + Missing.join(u", ")));
  }

  // At its first size the dialog shows a usual folder's names, sizes, types and dates whole.
  void ColumnsShowTheirLongestEntry_data() {
    QTest::addColumn<bool>("Saving");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
  }
  void ColumnsShowTheirLongestEntry() {
    QFETCH(bool, Saving);
    // The subfolder is the fourth entry beside the three files below, which is why ColumnsCutShort
    // is asked for 4 rows.
    QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("usual/pictures")));
    // Sizes whose texts are among the longest: "87.03 KiB", "538 bytes", "3.00 MiB".
    const std::pair<const char*, qint64> Files[] = {
        {"holiday 2024 beach.bmp", 89123}, {"small.bmp", 538}, {"scan-0042.bmp", 3145782}};
    for (const auto& [Name, Size] : Files) {
      QFile File(At(QStringLiteral("usual/") + QLatin1String(Name)));
      // resize sets the length without writing any content, as only the size column's text matters
      // here.
      QVERIFY(File.open(QIODevice::WriteOnly) && File.resize(Size));
    }
    auto Dialog = MakeDialog(Saving);
    Dialog->FileName = QFile::encodeName(At("usual/small.bmp")).toStdString();
    QString Cut = NotSeen;
    bool PaneRightOfList = false;
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      // Listing the folder and sizing the columns go on after the dialog appears, so the layout
      // gets five seconds to settle. If it does not, the measurement is repeated to get the reason
      // for the failure message.
      const bool Whole = QTest::qWaitFor([&] { return ColumnsCutShort(W, 4).isEmpty(); }, 5000);
      Cut = Whole ? QString() : ColumnsCutShort(W, 4);
      PaneRightOfList = PaneRightOfTheList(W);
      PressEscape(W);
    });
    QVERIFY(!Dialog->Execute());
    VERIFY_MODALS(Script);
    QVERIFY2(Cut.isEmpty(), qPrintable(Cut));
    QVERIFY(PaneRightOfList);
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
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      if (TypeName(W, QStringLiteral("typed.bmp")))
        PressEscape(W);
    });
    QVERIFY(!Dialog->Execute());
    VERIFY_MODALS(Script);
    QCOMPARE(Decoded(Dialog->FileName), At("kept.bmp"));
  }

  void OpensWithLastConfirmedName_data() {
    QTest::addColumn<bool>("Saving");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
  }
  // Executes the same dialog object twice. The first run confirms a full path to a file that is
  // never created; the second must open in that file's folder with the bare name in the edit, and
  // Enter alone must give the full path again.
  void OpensWithLastConfirmedName() {
    QFETCH(bool, Saving);
    auto Dialog = MakeDialog(Saving);
    QString FirstName = NotSeen;
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      FirstName = FileNameEdit(W)->text();
      TypeAndEnter(W, Expand("%1/sub/first.bmp"));
    });
    QVERIFY(Dialog->Execute());
    QString SecondName = NotSeen, SecondFolder = NotSeen;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      SecondName = FileNameEdit(W)->text();
      SecondFolder = static_cast<QFileDialog*>(W)->directory().absolutePath();
      PressEnter(W);
    });
    QVERIFY(Dialog->Execute());
    VERIFY_MODALS(Script);
    QCOMPARE(FirstName, QString());
    QCOMPARE(SecondName, QStringLiteral("first.bmp"));
    QCOMPARE(SecondFolder, At("sub"));
    QCOMPARE(Decoded(Dialog->FileName), At("sub/first.bmp"));
  }

  // Label is the text expected once the entry is selected: the size after a leading space for a
  // picture, "Picture:" otherwise. The negative height makes a top-down bitmap, whose label must
  // still say 6. The .xyz row holds valid picture bytes, so there the extension alone rules out
  // the preview.
  void PreviewFollowsSelection_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<QString>("Label");
    QTest::addColumn<bool>("Shown");
    QTest::newRow("picture") << "wide.bmp" << Bmp24(7, 2, Gradient) << " (7x2)" << true;
    QTest::newRow("top-down picture")
        << "topdown.bmp" << Bmp24(3, -6, Gradient) << " (3x6)" << true;
    QTest::newRow("text file named .bmp")
        << "notes.bmp" << QByteArray("Just some words, long enough for a header.")
        << "Picture:" << false;
    QTest::newRow("picture under an unknown extension")
        << "picture.xyz" << Bmp24(3, 2, Gradient) << "Picture:" << false;
    QTest::newRow("empty file") << "empty.bmp" << QByteArray() << "Picture:" << false;
    QTest::newRow("folder") << "sub" << QByteArray() << "Picture:" << false;
  }
  void PreviewFollowsSelection() {
    QFETCH(QString, Name);
    QFETCH(QByteArray, Bytes);
    QFETCH(QString, Label);
    QFETCH(bool, Shown);
    // The folder row names "sub", which initTestCase created, so there is no file to write.
    if (!QFileInfo(At(Name)).isDir())
      QVERIFY(WriteBytes(At(Name), Bytes));
    auto Dialog = MakeDialog(false);
    // Lists every file, as a filter for bitmaps would hide the .xyz entry.
    Dialog->Filter = "All (*)|*";
    TPaneState Before, Good, After;
    bool Selected = false;
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      Before = PaneState(W);
      Selected = SelectInList(W, At("good.bmp"));
      // Read directly after the selection, with no event loop in between, so the pane must update
      // while the selection changes. Showing a good picture first also makes the failing rows
      // prove that the old picture, label and button state are cleared.
      Good = PaneState(W);
      Selected = Selected && SelectInList(W, At(Name));
      After = PaneState(W);
      PressEscape(W);
    });
    QVERIFY(!Dialog->Execute());
    VERIFY_MODALS(Script);
    QVERIFY(Selected);
    QCOMPARE(Before.Label, QStringLiteral("Picture:"));
    QCOMPARE(Before.Caption, QStringLiteral("(None)"));
    QVERIFY(!Before.ButtonEnabled);
    QCOMPARE(Good.Label, QStringLiteral(" (5x4)"));
    QVERIFY(Good.ButtonEnabled);
    QCOMPARE(After.Label, Label);
    QCOMPARE(After.ButtonEnabled, Shown);
    // A QLabel holds either a text or a pixmap, so the caption is empty while a picture shows.
    QCOMPARE(After.Caption, Shown ? QString() : QStringLiteral("(None)"));
    QCOMPARE(After.Picture.isNull(), !Shown);
  }

  void PreviewShowsPixels() {
    auto Dialog = MakeDialog(true);
    TPaneState State;
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      // The result needs no check here: without a selection the picture stays null, and its size
      // then differs from 5 x 4.
      SelectInList(W, At("good.bmp"));
      State = PaneState(W);
      PressEscape(W);
    });
    QVERIFY(!Dialog->Execute());
    VERIFY_MODALS(Script);
    QCOMPARE(State.Picture.size(), QSize(5, 4));
    for (int Y = 0; Y < 4; ++Y)
      for (int X = 0; X < 5; ++X) {
        const TBgr Bgr = Gradient(X, Y);
        QCOMPARE(State.Picture.pixel(X, Y), qRgb(Bgr[2], Bgr[1], Bgr[0]));
      }
  }

  void PreviewScalesDownLargePicture() {
    QVERIFY(WriteBytes(At("large.bmp"), Bmp24(1200, 300, Solid)));
    auto Dialog = MakeDialog(false);
    TPaneState State;
    QSize Room;
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      SelectInList(W, At("large.bmp"));
      State = PaneState(W);
      Room = W->findChild<QLabel*>(QStringLiteral("PictureBox"))->contentsRect().size();
      PressEscape(W);
    });
    QVERIFY(!Dialog->Execute());
    VERIFY_MODALS(Script);
    QCOMPARE(State.Label, QStringLiteral(" (1200x300)"));
    QCOMPARE(State.Picture.width(), Room.width());
    QVERIFY(State.Picture.height() <= Room.height());
    // The picture is four times as wide as high, and the height is a whole number. For a width of
    // 190 the exact height is 47.5; 47 gives 188 and 48 gives 192, both within the 4 allowed,
    // which is one row's worth.
    QVERIFY(qAbs(State.Picture.height() * 4 - State.Picture.width()) <= 4);
    QCOMPARE(State.Picture.pixel(State.Picture.width() / 2, State.Picture.height() / 2),
             qRgb(220, 160, 30));
  }

  // The pane holds only a thumbnail at the box's size, so a taller box reads the file again.
  void PreviewFollowsTheBoxSize() {
    // A tall picture makes the box's height the limit, so the growth of the dialog below must
    // change the thumbnail.
    QVERIFY(WriteBytes(At("stripes.bmp"), Bmp24(300, 1200, Stripes)));
    auto Dialog = MakeDialog(false);
    TPaneState First, Grown;
    QSize FirstRoom, GrownRoom;
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      auto* Box = W->findChild<QLabel*>(QStringLiteral("PictureBox"));
      SelectInList(W, At("stripes.bmp"));
      First = PaneState(W);
      FirstRoom = Box->contentsRect().size();
      W->resize(W->width(), W->height() + 150);
      // The layout may pass the new size on to the box only later, so this waits up to three
      // seconds for the box to change before the pane is read again.
      for (int Tries = 0; Tries < 300 && Box->contentsRect().size() == FirstRoom; ++Tries)
        QTest::qWait(10);
      Grown = PaneState(W);
      GrownRoom = Box->contentsRect().size();
      PressEscape(W);
    });
    QVERIFY(!Dialog->Execute());
    VERIFY_MODALS(Script);
    QCOMPARE(First.Picture.height(), FirstRoom.height());
    QVERIFY(IsReduction(First.Picture, 300, 1200, Stripes));
    QVERIFY(GrownRoom.height() > FirstRoom.height());
    QCOMPARE(Grown.Picture.height(), GrownRoom.height());
    // The picture is a quarter as wide as high, rounded down: a box 250 high gives a width of 62.
    QCOMPARE(Grown.Picture.width(), GrownRoom.height() * 300 / 1200);
    // Compares with the file's own pixels, so stretching the first, smaller thumbnail would fail,
    // as its detail is already lost.
    QVERIFY(IsReduction(Grown.Picture, 300, 1200, Stripes));
    QCOMPARE(Grown.Label, QStringLiteral(" (300x1200)"));
  }

  // A picture larger than three quarters of the screen is shown scaled down to them, whole.
  void PreviewWindowFitsALargePicture() {
    // The width has to exceed three quarters of the screen's, so this test needs an available
    // width below 3200 pixels, and a screen high enough for the width to be the limit.
    QVERIFY(WriteBytes(At("screenful.bmp"), Bmp24(2400, 600, Stripes)));
    auto Dialog = MakeDialog(false);
    QImage Shown;
    QSize Most;
    TModalScript Script;
    Script
        .Then(IsFileDialog,
              [&](QWidget* W) {
                SelectInList(W, At("screenful.bmp"));
                // The click opens a modal window and returns only when the next step has closed
                // it, so the Escape after it reaches the file dialog.
                QTest::mouseClick(W->findChild<QToolButton*>(QStringLiteral("PreviewButton")),
                                  Qt::LeftButton);
                PressEscape(W);
              })
        .Then(IsOtherDialog, [&](QWidget* Preview) {
          Most = Preview->screen()->availableGeometry().size() * 3 / 4;
          if (auto* View = Preview->findChild<QWidget*>(QStringLiteral("PreviewView")))
            Shown = View->grab().toImage();
          PressEscape(Preview);
        });
    QVERIFY(!Dialog->Execute());
    VERIFY_MODALS(Script);
    QVERIFY(!Shown.isNull());
    QVERIFY(Shown.width() < Most.width());
    // The window's surroundings may take a few pixels, but fewer than 10. With 1280 pixels
    // available the limit is 960, so the view must be 951 to 959 wide.
    QVERIFY(Shown.width() > Most.width() - 10);
    QCOMPARE(Shown.height(), Shown.width() * 600 / 2400);
    QVERIFY(IsReduction(Shown, 2400, 600, Stripes));
  }

  void PreviewWindowClosesOnEscape() {
    auto Dialog = MakeDialog(false);
    QString Hint = NotSeen, Caption = NotSeen;
    bool HasGlyph = false, Centred = false, ClosedByEscape = false;
    int BoxWidth = 0, PreviewWidth = 0;
    QImage Shown;
    TModalScript Script;
    Script
        .Then(IsFileDialog,
              [&](QWidget* W) {
                SelectInList(W, At("good.bmp"));
                auto* Button = W->findChild<QToolButton*>(QStringLiteral("PreviewButton"));
                Hint = Button->toolTip();
                HasGlyph = !Button->icon().isNull();
                BoxWidth = W->findChild<QLabel*>(QStringLiteral("PictureBox"))->width();
                QTest::mouseClick(Button, Qt::LeftButton);
                // With the preview closed, the file dialog must be the active modal window again;
                // this is read before the Escape that ends the file dialog as well.
                ClosedByEscape = QApplication::activeModalWidget() == W;
                PressEscape(W);
              })
        .Then(IsOtherDialog, [&](QWidget* Preview) {
          Caption = Preview->windowTitle();
          const QRect Area = Preview->screen()->availableGeometry();
          const QPoint Offset = Preview->frameGeometry().center() - Area.center();
          // Centres are whole pixels, so a frame and a screen of odd and even sizes can differ by
          // one pixel when centred.
          Centred = qAbs(Offset.x()) <= 1 && qAbs(Offset.y()) <= 1;
          PreviewWidth = Preview->width();
          if (auto* View = Preview->findChild<QWidget*>(QStringLiteral("PreviewView")))
            Shown = View->grab().toImage();
          PressEscape(Preview);
        });
    QVERIFY(!Dialog->Execute());
    VERIFY_MODALS(Script);
    QCOMPARE(Hint, QStringLiteral("Preview"));
    QVERIFY(HasGlyph);
    QCOMPARE(Caption, QStringLiteral("Preview"));
    QVERIFY(Centred);
    QVERIFY(PreviewWidth > BoxWidth);
    // A picture smaller than the limit keeps its own size: it is not enlarged, although the window
    // around it is wider than the pane's box.
    QCOMPARE(Shown.size(), QSize(5, 4));
    for (int Y = 0; Y < 4; ++Y)
      for (int X = 0; X < 5; ++X) {
        const TBgr Bgr = Gradient(X, Y);
        QCOMPARE(Shown.pixel(X, Y), qRgb(Bgr[2], Bgr[1], Bgr[0]));
      }
    QVERIFY(ClosedByEscape);
  }
};

// Supplies main(), which creates the application object and runs the slots. The .moc file has to
// be included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TPictureDialogTest)
#include "PictureDialogTest.moc"
