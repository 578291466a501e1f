// Load, slider and Save on the real window, with the real dialogs and error box.
#include "BmpBytes.h"
#include "DialogDriver.h"
#include "LargeRequestFails.h"
#include "WindowTestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Within the 4 x 3 of b.bmp no channel wraps: blue runs 200, 150, 100, 50, green 5 to 65, red 128
// to 134.
TBgr Stripes(int X, int Y) {
  return {std::uint8_t(200 - 50 * X), std::uint8_t(5 + 30 * Y), std::uint8_t(128 + X * Y)};
}

// Source's pixels with every channel moved by Offset and held inside 0..255.
TPixelAt Shifted(TPixelAt Source, int Offset) {
  // Source is captured by value because the returned function outlives this call.
  return [Source, Offset](int X, int Y) {
    TBgr Pixel = Source(X, Y);
    // The sum is an int, so 250 + 37 makes 287 and is held at 255 instead of wrapping to 31.
    for (std::uint8_t& Channel : Pixel)
      Channel = std::uint8_t(std::clamp(Channel + Offset, 0, 255));
    return Pixel;
  };
}

// TBgr is stored blue first and qRgb takes red first, hence the reversed indexes. The result is
// opaque, as ShownPixel's is.
QRgb ToRgb(const TBgr& Pixel) {
  return qRgb(Pixel[2], Pixel[1], Pixel[0]);
}

// Empty when Bitmap is a 24-bit Width x Height picture whose pixels are Pixel's; else what differs.
QString Mismatch(const TBitmap& Bitmap, int Width, int Height, const TPixelAt& Pixel) {
  // Checked first because the loop below relies on it: the rows and columns must exist, and a
  // pixel must take three bytes.
  if (Bitmap.Width() != Width || Bitmap.Height() != Height || Bitmap.BitCount() != 24)
    return QStringLiteral("a %1x%2 picture of %3 bits")
        .arg(Bitmap.Width())
        .arg(Bitmap.Height())
        .arg(Bitmap.BitCount());
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) {
      const std::uint8_t* At = Bitmap.ScanLine(Y) + 3 * X;
      const TBgr Want = Pixel(X, Y);
      if (!std::equal(Want.begin(), Want.end(), At))
        return QStringLiteral("pixel %1,%2 differs").arg(X).arg(Y);
    }
  // A null QString equals QString(), so a test compares the result with that and a failure prints
  // what differs.
  return {};
}

// The colour that Image's view shows at picture pixel X, Y of its centred picture.
QRgb ShownPixel(TImage& Image, int X, int Y) {
  // Reads the colour from a rendering of the widget, so it tests what is drawn and not what the
  // bitmap holds. Widget coordinates serve as image pixels, which holds at a device pixel ratio of
  // 1.
  QWidget* View = WidgetOf(Image);
  const TBitmap& Bitmap = Image.Picture->Bitmap();
  const QImage Shot = View->grab().toImage();
  // The halves round down: a picture 4 wide in a view 101 wide starts at 48.
  const int Left = (View->width() - Bitmap.Width()) / 2,
            Top = (View->height() - Bitmap.Height()) / 2;
  // Alpha is forced to opaque so that the value can be compared with ToRgb's.
  return Shot.pixel(Left + X, Top + Y) | 0xFF000000u;
}

bool IsMessageBox(QWidget* W) {
  return dynamic_cast<TErrorBox*>(W) != nullptr;
}

// What the error box showed.
struct TBoxSeen {
  QString Title, Text;
  bool ErrorIcon = false;
};

// The step that notes in Box what the error box shows, then answers it.
TModalStep AnswerBox(TBoxSeen& Box) {
  // Box is held by reference and must outlive the script that runs this step.
  return [&Box](QWidget* W) {
    // The cast relies on the step being paired with IsMessageBox, which has checked the type.
    auto* ErrorBox = static_cast<TErrorBox*>(W);
    // Everything is copied before the key press, which answers the box.
    Box = {ErrorBox->windowTitle(), ErrorBox->Message(), ShowsErrorIcon(*ErrorBox)};
    QTest::keyClick(W->windowHandle(), Qt::Key_Return);
  };
}

// A Width x Height picture of 16 bits a pixel, five to a channel, every pixel Value.
QByteArray Bmp16(int Width, int Height, std::uint16_t Value) {
  // With five bits to a channel, 0x4210 is 16 in each of the three: 0x4000 + 0x0200 + 0x0010.
  QByteArray Bytes = BmpHeaders(Width, Height, 16);
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X)
      PutLe(Bytes, Value, 2);
    // A row 3 wide has 6 bytes of pixels and a stride of 8, so 2 zeros follow.
    Bytes.append(QByteArray(Stride(Width, 16) - 2 * Width, '\0'));
  }
  return Bytes;
}

} // namespace

// Qt Test runs the private slots as tests, once for each row of the _data slot of the same name;
// initTestCase, init and cleanup are its hooks. The files in FDir serve all tests, while the form
// is new for each. A click that opens a dialog returns after the dialog has been answered, so a
// test sets up its TModalScript before the click and checks it afterwards.
class TCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;
  std::unique_ptr<TForm1> FForm;

  // Cleaned because the result is also typed into dialogs as a path.
  QString At(const QString& Name) const { return QDir::cleanPath(FDir.filePath(Name)); }
  // Data rows are written before the folder's name can be put in them, so they carry %1. A text
  // without it comes back unchanged.
  QString Expand(QString Text) const { return Text.replace(QStringLiteral("%1"), FDir.path()); }

  void Click(TButton* Button) { QTest::mouseClick(WidgetOf(*Button), Qt::LeftButton); }

  // Clicks Load and confirms Path, typed into the open dialog.
  bool Load(const QString& Path) {
    TModalScript Script;
    Script.Then(IsFileDialog, [Path](QWidget* W) { TypeAndEnter(W, Path); });
    Click(FForm->Button1);
    // Done alone would not tell of a further window, such as an error box after the open dialog.
    return Script.Done() && Script.Unexpected().isEmpty();
  }

  // Clicks Load, confirms Path, and answers the error box that follows, which Box gets.
  void LoadFailing(const QString& Path, TBoxSeen& Box) {
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) { TypeAndEnter(W, Path); })
        .Then(IsMessageBox, AnswerBox(Box));
    Click(FForm->Button1);
    // A failure here returns from this helper and not from the test, so callers ask
    // QTest::currentTestFailed() before they read Box.
    VERIFY_MODALS(Script);
  }

  // The state a completed load of a.bmp followed by a slider move to Offset leaves.
  void VerifyLoadedAt(int Offset) {
    QVERIFY(FForm->Button1->Enabled);
    QVERIFY(FForm->Button2->Enabled);
    QVERIFY(FForm->TrackBar1->Enabled);
    QCOMPARE(FForm->TrackBar1->Position.Get(), Offset);
    // The source must stay as loaded; the offset shows in the adjusted copy alone.
    QCOMPARE(Mismatch(FForm->Image1->Picture->Bitmap(), 3, 2, Gradient), QString());
    QCOMPARE(Mismatch(FForm->Image2->Picture->Bitmap(), 3, 2, Shifted(Gradient, Offset)),
             QString());
  }

  void VerifyStartState() {
    QVERIFY(FForm->Button1->Enabled);
    QVERIFY(!FForm->Button2->Enabled);
    QVERIFY(!FForm->TrackBar1->Enabled);
    QCOMPARE(FForm->TrackBar1->Position.Get(), 0);
    QVERIFY(FForm->Image1->Picture->Bitmap().Empty());
    QVERIFY(FForm->Image2->Picture->Bitmap().Empty());
  }

private slots:
  void initTestCase() {
    QVERIFY(FDir.isValid());
    QVERIFY(WriteBytes(At("a.bmp"), Bmp24(3, 2, Gradient)));
    QVERIFY(WriteBytes(At("b.bmp"), Bmp24(4, 3, Stripes)));
    // Five pixels take 15 bytes and one of padding; the 3-pixel rows of a.bmp take 9 and three of
    // padding.
    QVERIFY(WriteBytes(At("wide.bmp"), Bmp24(5, 2, Gradient)));
    QVERIFY(WriteBytes(At("topdown.bmp"), Bmp24(5, -3, Gradient)));
    // The bytes are a valid picture, so a refusal can come only from the extension.
    QVERIFY(WriteBytes(At("pic.xyz"), Bmp24(3, 2, Gradient)));
    QVERIFY(
        WriteBytes(At("notes.bmp"), "These are notes, not a picture, and longer than 14 bytes."));
  }

  // Each test starts from a window of its own, as the program opens it.
  void init() {
    // The form gets no owner, so FForm alone deletes it. Its components come from the description
    // and must be read before the form is shown.
    FForm = std::make_unique<TForm1>(nullptr);
    ReadComponents(*FForm, Form1Description.Name, Form1Description.Properties,
                   Form1Description.Components);
    FForm->Show();
  }

  void cleanup() {
    // A test that stopped midway may leave a dialog open; it is closed before the form behind it
    // goes.
    RejectAllModals();
    FForm.reset();
  }

  void DialogSettings_data() {
    QTest::addColumn<bool>("Saving");
    QTest::addColumn<QString>("Title");
    QTest::newRow("Load") << false << "OPEN  BMP File";
    QTest::newRow("Save") << true << "SAVE GRAY BMP";
  }
  void DialogSettings() {
    QFETCH(bool, Saving);
    QFETCH(QString, Title);
    // Save is disabled until a picture is loaded, and a click on it would open nothing.
    if (Saving)
      QVERIFY(Load(At("a.bmp")));
    // NotSeen tells a step that never ran from one that read an empty text.
    QString SeenTitle = NotSeen, Suffix = NotSeen;
    QStringList Filters;
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      auto* Dialog = static_cast<QFileDialog*>(W);
      SeenTitle = Dialog->windowTitle();
      Filters = Dialog->nameFilters();
      Suffix = Dialog->defaultSuffix();
      PressEscape(W);
    });
    Click(Saving ? FForm->Button2 : FForm->Button1);
    VERIFY_MODALS(Script);
    // The cast gives both branches one type, TOpenDialog.
    const TOpenDialog* Member =
        Saving ? static_cast<TOpenDialog*>(FForm->SavePictureDialog1) : FForm->OpenPictureDialog1;
    // The name must find the very object that the member points to.
    QCOMPARE(FForm->FindComponent(Saving ? "SavePictureDialog1" : "OpenPictureDialog1"),
             static_cast<const TComponent*>(Member));
    QCOMPARE(SeenTitle, Title);
    QCOMPARE(Filters, QStringList{"Bitmaps (*.bmp)"});
    QCOMPARE(Suffix, QStringLiteral("BMP"));
  }

  void FirstLoadCancelled() {
    TModalScript Script;
    Script.Then(IsFileDialog, PressEscape);
    Click(FForm->Button1);
    VERIFY_MODALS(Script);
    VerifyStartState();
  }

  void CancelAfterLoad_data() {
    QTest::addColumn<int>("Offset");
    QTest::newRow("slider at 0") << 0;
    QTest::newRow("slider at +40") << 40;
    QTest::newRow("slider at -100") << -100;
  }
  void CancelAfterLoad() {
    QFETCH(int, Offset);
    QVERIFY(Load(At("a.bmp")));
    FForm->TrackBar1->Position = Offset;
    TModalScript Script;
    Script.Then(IsFileDialog, PressEscape);
    Click(FForm->Button1);
    VERIFY_MODALS(Script);
    // Cancelling disables Save and the slider but keeps both pictures and the slider's position.
    QVERIFY(!FForm->Button2->Enabled);
    QVERIFY(!FForm->TrackBar1->Enabled);
    QCOMPARE(FForm->TrackBar1->Position.Get(), Offset);
    QCOMPARE(Mismatch(FForm->Image1->Picture->Bitmap(), 3, 2, Gradient), QString());
    QCOMPARE(Mismatch(FForm->Image2->Picture->Bitmap(), 3, 2, Shifted(Gradient, Offset)),
             QString());
    // Gradient(2, 1) is blue 90, green 211, red 167. At -100 the adjusted view must show 0, 111,
    // 67, with blue held at 0.
    QCOMPARE(ShownPixel(*FForm->Image1, 2, 1), ToRgb(Gradient(2, 1)));
    QCOMPARE(ShownPixel(*FForm->Image2, 2, 1), ToRgb(Shifted(Gradient, Offset)(2, 1)));
  }

  void SecondLoad_data() {
    QTest::addColumn<int>("Offset");
    QTest::newRow("slider left at 0") << 0;
    QTest::newRow("slider left at +60") << 60;
    QTest::newRow("slider left at -100") << -100;
  }
  void SecondLoad() {
    QFETCH(int, Offset);
    QVERIFY(Load(At("a.bmp")));
    FForm->TrackBar1->Position = Offset;
    // b.bmp differs from a.bmp in size and colours, so nothing left of the first picture can pass
    // for the second.
    QVERIFY(Load(At("b.bmp")));
    QVERIFY(FForm->Button2->Enabled);
    QVERIFY(FForm->TrackBar1->Enabled);
    // The new load returns the slider to 0, and the adjusted copy must match the source without
    // the old offset.
    QCOMPARE(FForm->TrackBar1->Position.Get(), 0);
    QCOMPARE(Mismatch(FForm->Image1->Picture->Bitmap(), 4, 3, Stripes), QString());
    QCOMPARE(Mismatch(FForm->Image2->Picture->Bitmap(), 4, 3, Stripes), QString());
    for (int Y = 0; Y < 3; ++Y)
      for (int X = 0; X < 4; ++X) {
        QCOMPARE(ShownPixel(*FForm->Image1, X, Y), ToRgb(Stripes(X, Y)));
        QCOMPARE(ShownPixel(*FForm->Image2, X, Y), ToRgb(Stripes(X, Y)));
      }
  }

  void SliderRemakesFromSource() {
    QVERIFY(Load(At("a.bmp")));
    // The order shows that no move builds on the one before. Green 250 is held at 255 at +100;
    // going back to 0 from there would give 155, where a copy made from the source gives 250.
    for (int Offset : {100, 0, -100, 37}) {
      FForm->TrackBar1->Position = Offset;
      QCOMPARE(Mismatch(FForm->Image2->Picture->Bitmap(), 3, 2, Shifted(Gradient, Offset)),
               QString());
      QCOMPARE(Mismatch(FForm->Image1->Picture->Bitmap(), 3, 2, Gradient), QString());
    }
    QCOMPARE(ShownPixel(*FForm->Image2, 0, 0), ToRgb(Shifted(Gradient, 37)(0, 0)));
  }

  void FailedLoad_data() {
    QTest::addColumn<bool>("LoadedBefore");
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<QString>("Message");
    QTest::newRow("text file named .bmp") << true << "%1/notes.bmp"
                                          << "Bitmap image is not valid.";
    QTest::newRow("text file named .bmp, nothing loaded yet") << false << "%1/notes.bmp"
                                                              << "Bitmap image is not valid.";
    QTest::newRow("missing file") << true << "%1/missing.bmp"
                                  << "Cannot open file %1/missing.bmp.";
    // The typed name has no extension, so the dialog's default suffix, BMP, is added and appears
    // in the message.
    QTest::newRow("missing file typed without extension") << true << "%1/missing"
                                                          << "Cannot open file %1/missing.BMP.";
    // This text ends in a parenthesis, and the box adds a period only after a letter or digit.
    QTest::newRow("unknown extension") << true << "%1/pic.xyz"
                                       << "Unknown picture file extension (.xyz)";
  }
  void FailedLoad() {
    QFETCH(bool, LoadedBefore);
    QFETCH(QString, Typed);
    QFETCH(QString, Message);
    if (LoadedBefore) {
      QVERIFY(Load(At("a.bmp")));
      // An offset other than 0 shows whether the failed load left the slider and the adjusted copy
      // alone.
      FForm->TrackBar1->Position = 25;
    }
    TBoxSeen Box;
    LoadFailing(Expand(Typed), Box);
    if (QTest::currentTestFailed())
      return;
    QCOMPARE(Box.Text, Expand(Message));
    // The title the program takes from its file's name.
    QCOMPARE(Box.Title, QStringLiteral("Commandstest"));
    QVERIFY(Box.ErrorIcon);
    // A file that cannot be read leaves the earlier picture in place, unlike the failed adjustment
    // tested below.
    if (LoadedBefore)
      VerifyLoadedAt(25);
    else
      VerifyStartState();
  }

  // A picture whose adjusted copy cannot be had takes the window back to how it starts, both
  // views empty, and the box says why. A 16-bit picture's copy needs a table of every pixel value.
  void AdjustmentFails_data() {
    QTest::addColumn<bool>("LoadedBefore");
    QTest::newRow("over a picture shown at +25") << true;
    QTest::newRow("nothing loaded before") << false;
  }
  void AdjustmentFails() {
    QFETCH(bool, LoadedBefore);
    // The table has 65536 entries, at least 131072 bytes at two bytes or more each, which is over
    // LargeRequest. The picture's own rows take 16.
    QVERIFY(WriteBytes(At("16bit.bmp"), Bmp16(3, 2, 0x4210)));
    TBoxSeen Box;
    if (LoadedBefore) {
      QVERIFY(Load(At("16bit.bmp")));
      FForm->TrackBar1->Position = 25;
      TModalScript Script;
      Script.Then(IsMessageBox, AnswerBox(Box));
      // Armed only now, because the load and the move to 25 make adjusted copies too and would use
      // up the one failure.
      const TLargeRequestFails Fails;
      QTest::keyClick(WidgetOf(*FForm->TrackBar1), Qt::Key_Right);
      // Shows that a large request was met and refused; without it the test could pass for another
      // reason.
      QVERIFY(Fails.Failed());
      VERIFY_MODALS(Script);
    } else {
      // Lives to the end of this block, so the grab and the later load below run with nothing
      // armed.
      const TLargeRequestFails Fails;
      LoadFailing(At("16bit.bmp"), Box);
      QVERIFY(Fails.Failed());
    }
    if (QTest::currentTestFailed())
      return;
    // 12 is ENOMEM on Linux.
    QCOMPARE(Box.Text, QStringLiteral("System Error.  Code: 12.\nCannot allocate memory."));
    QVERIFY(Box.ErrorIcon);
    VerifyStartState();
    // The adjusted view shows nothing but its background.
    const QImage Shot = WidgetOf(*FForm->Image2)->grab().toImage();
    // The view centres its picture, so even one of 3 x 2 would cover the middle pixel, while the
    // corner shows the background.
    QCOMPARE(Shot.pixel(Shot.width() / 2, Shot.height() / 2), Shot.pixel(0, 0));
    // A later Load works as ever.
    QVERIFY(Load(At("a.bmp")));
    VerifyLoadedAt(0);
  }

  void Save_data() {
    QTest::addColumn<QString>("Source");
    QTest::addColumn<int>("Width");
    QTest::addColumn<int>("Height");
    QTest::addColumn<int>("Offset");
    QTest::addColumn<bool>("Existing");
    QTest::newRow("at 0: the loaded picture") << "a.bmp" << 3 << 2 << 0 << false;
    QTest::newRow("at +100: channels clamp at 255") << "a.bmp" << 3 << 2 << 100 << false;
    QTest::newRow("at -100: channels clamp at 0") << "a.bmp" << 3 << 2 << -100 << false;
    QTest::newRow("rows padded to four bytes") << "wide.bmp" << 5 << 2 << -20 << false;
    // The negative height goes into the expected header and also makes Bmp24Rows put row 0 first.
    QTest::newRow("top-down rows stay top-down") << "topdown.bmp" << 5 << -3 << 37 << false;
    QTest::newRow("an existing file is replaced without asking") << "a.bmp" << 3 << 2 << 55 << true;
  }
  void Save() {
    QFETCH(QString, Source);
    QFETCH(int, Width);
    QFETCH(int, Height);
    QFETCH(int, Offset);
    QFETCH(bool, Existing);
    const QString Target = At(QStringLiteral("saved-%1.bmp").arg(QTest::currentDataTag()));
    QFile::remove(Target);
    if (Existing)
      QVERIFY(WriteBytes(Target, QByteArray(500, 'x')));
    // Read before the load, to show at the end that saving left the source file as it was.
    const QByteArray SourceBytes = ReadBytes(At(Source));
    QVERIFY(Load(At(Source)));
    FForm->TrackBar1->Position = Offset;
    QString StartName = NotSeen;
    TModalScript Script;
    Script.Then(IsFileDialog, [&](QWidget* W) {
      StartName = FileNameEdit(W)->text();
      TypeAndEnter(W, Target);
    });
    Click(FForm->Button2);
    VERIFY_MODALS(Script);
    // The save dialog starts without a name although a file has been loaded.
    QCOMPARE(StartName, QString());

    const QByteArray Saved = ReadBytes(Target);
    const QByteArray Expected = Bmp24(Width, Height, Shifted(Gradient, Offset));
    QCOMPARE(Saved.size(), Expected.size());
    // Bytes 34..45 hold the image size and the resolution, which the file may fill as it likes.
    QCOMPARE(Saved.left(34).toHex(' '), Expected.left(34).toHex(' '));
    // Compared as hex so that a failure prints readable bytes.
    QCOMPARE(Saved.mid(46).toHex(' '), Expected.mid(46).toHex(' '));
    QCOMPARE(ReadBytes(At(Source)), SourceBytes);
    // The bitmap gives its height as a positive number for top-down files too: 3 for -3.
    QCOMPARE(Mismatch(FForm->Image1->Picture->Bitmap(), Width, std::abs(Height), Gradient),
             QString());
  }

  void EachDialogKeepsItsOwnName() {
    QVERIFY(Load(At("a.bmp")));
    QVERIFY(Load(At("b.bmp")));
    FForm->TrackBar1->Position = -30;
    QString SaveStart = NotSeen, SaveAgain = NotSeen, LoadAgain = NotSeen;
    // One script serves three clicks, its steps taken in order: a Save confirmed, a Save
    // cancelled, a Load confirmed.
    TModalScript Script;
    Script
        .Then(IsFileDialog,
              [&](QWidget* W) {
                SaveStart = FileNameEdit(W)->text();
                TypeAndEnter(W, At("kept.bmp"));
              })
        .Then(IsFileDialog,
              [&](QWidget* W) {
                SaveAgain = FileNameEdit(W)->text();
                PressEscape(W);
              })
        .Then(IsFileDialog, [&](QWidget* W) {
          LoadAgain = FileNameEdit(W)->text();
          PressEnter(W);
        });
    Click(FForm->Button2);
    // Read between the two Saves, as the content that the cancelled one must leave.
    const QByteArray Saved = ReadBytes(At("kept.bmp"));
    Click(FForm->Button2);
    // A cancelled Save writes nothing and changes nothing.
    QCOMPARE(ReadBytes(At("kept.bmp")), Saved);
    QVERIFY(FForm->Button2->Enabled);
    QVERIFY(FForm->TrackBar1->Enabled);
    QCOMPARE(FForm->TrackBar1->Position.Get(), -30);
    // Confirming the name the open dialog offers loads b.bmp again.
    Click(FForm->Button1);
    // Checked once, after the last click, because the script is not done before its third step.
    VERIFY_MODALS(Script);
    QCOMPARE(SaveStart, QString());
    QCOMPARE(SaveAgain, QStringLiteral("kept.bmp"));
    QCOMPARE(LoadAgain, QStringLiteral("b.bmp"));
    // The slider stood at -30, so 0 and an unshifted copy show that b.bmp was really loaded again.
    QCOMPARE(FForm->TrackBar1->Position.Get(), 0);
    QCOMPARE(Mismatch(FForm->Image2->Picture->Bitmap(), 4, 3, Stripes), QString());
    // ReadBytes gives an empty array for a missing file, so without this the comparison of the two
    // reads would hold even if nothing had been saved.
    QVERIFY(!Saved.isEmpty());
  }
};

// The class has Q_OBJECT in a .cpp file, so the moc output is included after it.
BRIGHTNESS_WINDOW_TEST_MAIN(TCommandsTest)
#include "CommandsTest.moc"
