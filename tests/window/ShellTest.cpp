// The application's error box, and errors escaping event handlers while the program runs.

#include "WindowTestMain.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

// This program's file is ShellTest, so the application title is "Shelltest".
const QString Title = QStringLiteral("Shelltest");

QPushButton* LoadButton() {
  return FindWidget<QPushButton>("Button1");
}

// A failed comparison returns from this function alone, and the calling test goes on. The size
// must be checked first because first() needs a list that is not empty.
void ExpectOneErrorBox(const QList<TShownBox>& Boxes, const QString& Text) {
  QCOMPARE(Boxes.size(), 1);
  const TShownBox& Box = Boxes.first();
  QCOMPARE(Box.Title, Title);
  QCOMPARE(Box.Text, Text);
  QVERIFY(Box.ErrorIcon);
  QCOMPARE(Box.Buttons, QDialogButtonBox::StandardButtons(QDialogButtonBox::Ok));
  // The set of standard buttons would not reveal an extra button of another kind, so the number of
  // buttons is checked as well.
  QCOMPARE(Box.ButtonCount, 1);
  QCOMPARE(Box.Modality, Qt::ApplicationModal);
}

// Shows Message in the error box, runs Check on it once it is the active window, and clicks OK.
template <class F> void WithBox(const QString& Message, F&& Check) {
  // ShowException blocks until the box closes, so the timer is started before it and fires from
  // within the box's own event loop. Once OK has been clicked the call returns, and the timer ends
  // with the function.
  QTimer Poll;
  Poll.setInterval(5);
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    auto* Box = dynamic_cast<TErrorBox*>(QApplication::activeModalWidget());
    // Keys reach the box only once the window system has made it the active window.
    if (!Box || !Box->isVisible() || !Box->isActiveWindow())
      return;
    // Stopped before Check runs: input sent by Check may process events, and another tick would
    // then start Check a second time.
    Poll.stop();
    Check(*Box);
    QTest::mouseClick(Box->ButtonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  Poll.start();
  Application->ShowException(Exception(Message.toStdString()));
}

// The loop still serves events, and the window still answers a click.
void ExpectStillRunning() {
  // Replaces Button1's OnClick with a handler that refers to the local Clicks, and leaves it in
  // place on return. The handler must not be called after that; cleanup puts the program's own one
  // back.
  QVERIFY(FormWidget()->isVisible());
  bool Served = false;
  QTimer::singleShot(0, [&Served] { Served = true; });
  // qWaitFor, as Qt 6.8's QTRY_ macros narrow their timeout to int and so trip -Wconversion.
  QVERIFY(QTest::qWaitFor([&] { return Served; }));
  int Clicks = 0;
  Form1->Button1->OnClick = [&Clicks](TObject*) { ++Clicks; };
  QTest::mouseClick(LoadButton(), Qt::LeftButton);
  QCOMPARE(Clicks, 1);
}

} // namespace

class TShellTest : public QObject {
  Q_OBJECT

  TNotifyEvent FLoad, FChange;

private slots:
  void initTestCase() {
    QVERIFY(QTest::qWaitForWindowExposed(FormWidget()));
    // Keeps the program's own handlers, since tests overwrite them with ones that refer to their
    // local variables.
    FLoad = Form1->Button1->OnClick;
    FChange = Form1->TrackBar1->OnChange;
  }

  // The handlers are restored before Position is set, so that a notice caused by going back to 0
  // reaches the program's handler and not one whose captured variables are gone.
  void cleanup() {
    Form1->Button1->OnClick = FLoad;
    Form1->TrackBar1->OnChange = FChange;
    Form1->TrackBar1->Enabled = false;
    Form1->TrackBar1->Position = 0;
  }

  // The title is the part after the last slash, up to its first dot, with the first letter kept
  // and the others lowered. "/x/Project1.exe.old" gives "Project1.exe.old", then "Project1"; in
  // "/x/.hidden" the dot comes first, so nothing is left.
  void ProgramTitle_data() {
    QTest::addColumn<QString>("Path");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("plain name") << "/usr/bin/brightness"
                                << "brightness";
    QTest::newRow("capitals after the first") << "/opt/BrightNess"
                                              << "Brightness";
    QTest::newRow("cut at the first dot") << "/x/Project1.exe.old"
                                          << "Project1";
    QTest::newRow("dots in the folder do not count") << "/a.b/c.d/Tool"
                                                     << "Tool";
    QTest::newRow("no folder") << "EDIT.COM"
                               << "Edit";
    QTest::newRow("starting with a dot") << "/x/.hidden"
                                         << "";
    QTest::newRow("non-ASCII letters lowered too") << "/x/ÄÖÜ"
                                                   << "Äöü";
  }

  void ProgramTitle() {
    QFETCH(QString, Path);
    QFETCH(QString, Expected);
    // The leading colons are needed because this method has the same name as the function under
    // test and would hide it.
    QCOMPARE(QString::fromStdString(::ProgramTitle(Path.toStdString())), Expected);
  }

  void ApplicationTitle() { QCOMPARE(QString::fromStdString(Application->Title), Title); }

  void ErrorBox_data() {
    QTest::addColumn<QString>("Message");
    QTest::addColumn<QString>("Shown");
    // The rows fix a rule by character code: a period is added only if the last character lies
    // above the period, code 46. The hyphen is 45 and stays as it is; the slash is 47 and gets
    // one, as do digits, the colon and letters.
    QTest::newRow("a letter last gets the period") << "abc"
                                                   << "abc.";
    QTest::newRow("a period last stays") << "x."
                                         << "x.";
    QTest::newRow("a closing parenthesis last stays") << "x)"
                                                      << "x)";
    QTest::newRow("an exclamation mark last stays") << "x!"
                                                    << "x!";
    QTest::newRow("a trailing space stays") << "x "
                                            << "x ";
    QTest::newRow("an empty message stays empty") << ""
                                                  << "";
    QTest::newRow("a colon last gets the period") << "x:"
                                                  << "x:.";
    QTest::newRow("a digit last gets the period") << "x9"
                                                  << "x9.";
    QTest::newRow("a double-byte character last gets the period") << "暗"
                                                                  << "暗.";
    QTest::newRow("a hyphen, below the period, stays") << "x-"
                                                       << "x-";
    QTest::newRow("a slash, just above the period, gets it") << "x/"
                                                             << "x/.";
    QTest::newRow("markup shows as it is") << "<b>x</b>"
                                           << "<b>x</b>.";
    QTest::newRow("two lines") << "System Error.  Code: 12.\nCannot allocate memory"
                               << "System Error.  Code: 12.\nCannot allocate memory.";
  }

  void ErrorBox() {
    QFETCH(QString, Message);
    QFETCH(QString, Shown);
    // The text is first checked on its own and then in the box, so a failure tells whether the
    // rule or the display is at fault.
    QCOMPARE(QString::fromStdString(ErrorBoxText(Message.toStdString())), Shown);
    const auto Boxes =
        CaptureBoxes([&] { Application->ShowException(Exception(Message.toStdString())); });
    ExpectOneErrorBox(Boxes, Shown);
  }

  // The message can be selected from the keyboard and copied, whole.
  void ErrorBoxTextCopies() {
    // The run of 300 letters has no space at which a line could break, so the copy must come back
    // without any break added. The box is given the message without its period and adds it itself,
    // which is why the copied text is compared with the period included.
    const QString Message = QStringLiteral("Cannot open file /tmp/") + QString(300, u'x') + u'.';
    // Emptied first, so that text left from an earlier copy cannot satisfy the comparison.
    QGuiApplication::clipboard()->clear();
    QString Copied;
    WithBox(Message.chopped(1), [&](TErrorBox& Box) {
      // One Tab must be enough to reach the text. If the focus lands elsewhere, nothing is copied
      // and the comparison fails on the empty string.
      QTest::keyClick(&Box, Qt::Key_Tab);
      if (QApplication::focusWidget() == Box.MessageView()) {
        QTest::keyClick(Box.MessageView(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Box.MessageView(), Qt::Key_C, Qt::ControlModifier);
        Copied = QGuiApplication::clipboard()->text();
      }
    });
    QCOMPARE(Copied, Message);
  }

  // A double click selects the word under the pointer, a drag what it passes over; either is
  // the X selection, as in any text.
  void ErrorBoxTextSelectsByMouse() {
    if (!QGuiApplication::clipboard()->supportsSelection())
      QSKIP("this window system has no selection clipboard");
    QGuiApplication::clipboard()->clear(QClipboard::Selection);
    QString Word, Dragged;
    WithBox(QStringLiteral("Cannot open file /tmp/x"), [&](TErrorBox& Box) {
      // A scroll area takes its mouse input on the viewport, so the events and their coordinates
      // are meant for that widget.
      QWidget* View = static_cast<QAbstractScrollArea*>(Box.MessageView())->viewport();
      const int Middle = View->height() / 2;
      QTest::mouseDClick(View, Qt::LeftButton, {}, {12, Middle});
      Word = QGuiApplication::clipboard()->text(QClipboard::Selection);
      QTest::mousePress(View, Qt::LeftButton, {}, {0, Middle});
      // The event is built by hand to carry the left button as held down while naming no button as
      // changed, which is what makes a move a drag.
      QMouseEvent Move(QEvent::MouseMove, QPointF(View->width() - 1, Middle),
                       View->mapToGlobal(QPointF(View->width() - 1, Middle)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(View, &Move);
      QTest::mouseRelease(View, Qt::LeftButton, {}, {View->width() - 1, Middle});
      Dragged = QGuiApplication::clipboard()->text(QClipboard::Selection);
    });
    QCOMPARE(Word, QStringLiteral("Cannot"));
    QCOMPARE(Dragged, QStringLiteral("Cannot open file /tmp/x."));
  }

  // A word wider than the screen breaks only where its next letter would not fit, also where
  // that letter starts a ligature ("ff" in DejaVu Sans), with the text before it shifting where.
  void ErrorBoxFillsLinesInsideAWord() {
    QStringList Early;
    for (int Lead = 0; Lead < 8; ++Lead) {
      WithBox(QString(Lead, u'x') + QString(700, u'f'), [&](TErrorBox& Box) {
        auto* View = static_cast<QTextEdit*>(Box.MessageView());
        const QTextBlock Block = View->document()->firstBlock();
        const QTextLayout* Layout = Block.layout();
        const QFontMetricsF Metrics(Layout->font());
        // The screen's width less what lies beside the text and the caret's column.
        const int Width =
            Box.screen()->availableGeometry().width() - (Box.width() - View->width()) - 1;
        for (int I = 0; I + 1 < Layout->lineCount(); ++I) {
          const QTextLine Line = Layout->lineAt(I);
          const QChar Next = Block.text().at(Line.textStart() + Line.textLength());
          // Qt puts a letter on a line only with room for its ink beyond its advance.
          const qreal Needs = Line.naturalTextWidth() + Metrics.horizontalAdvance(Next) +
                              std::max(0.0, -Metrics.rightBearing(Next));
          if (Needs <= Width)
            Early << QStringLiteral("%1 x, line %2 before %3: %4 of %5")
                         .arg(Lead)
                         .arg(I)
                         .arg(Line.textStart() + Line.textLength())
                         .arg(Needs)
                         .arg(Width);
        }
      });
    }
    QVERIFY2(Early.isEmpty(), qPrintable(Early.join(QStringLiteral("; "))));
  }

  // The box stays inside the screen; only a text taller than the screen scrolls.
  void ErrorBoxFitsTheScreen_data() {
    QTest::addColumn<QString>("Message");
    QTest::addColumn<bool>("Scrolls");
    QTest::newRow("a short message") << "Stream read error" << false;
    QTest::newRow("an empty message") << "" << false;
    QStringList Lines;
    // Even at 10 pixels a line, 300 lines need 3000, more than a usual screen offers.
    for (int I = 1; I <= 300; ++I)
      Lines << QStringLiteral("line %1").arg(I);
    QTest::newRow("three hundred lines") << Lines.join(u'\n') << true;
  }

  void ErrorBoxFitsTheScreen() {
    QFETCH(QString, Message);
    QFETCH(bool, Scrolls);
    QRect Frame, Screen;
    bool BarShown = false;
    WithBox(Message, [&](TErrorBox& Box) {
      Frame = Box.frameGeometry();
      Screen = Box.screen()->availableGeometry();
      BarShown =
          static_cast<QAbstractScrollArea*>(Box.MessageView())->verticalScrollBar()->isVisible();
    });
    QVERIFY2(Screen.contains(Frame), qPrintable(QStringLiteral("the box at %1,%2 %3x%4")
                                                    .arg(Frame.x())
                                                    .arg(Frame.y())
                                                    .arg(Frame.width())
                                                    .arg(Frame.height())));
    QCOMPARE(BarShown, Scrolls);
  }

  // Kind selects what the handler in FailingClick throws, from the program's own exception types
  // through standard ones to a plain number.
  void FailingClick_data() {
    QTest::addColumn<int>("Kind");
    QTest::addColumn<QString>("Shown");
    QTest::newRow("an Exception shows its message") << 0 << "Cannot open file /tmp/none.bmp.";
    QTest::newRow("a derived Exception shows its message") << 1 << "Scan line index out of range.";
    // Code 12 is ENOMEM on Linux, and the second line is the system's text for it, with the period
    // added by the usual rule.
    QTest::newRow("memory that cannot be had shows the system's error")
        << 2 << "System Error.  Code: 12.\nCannot allocate memory.";
    QTest::newRow("a standard exception shows its text") << 3 << "position past the end.";
    QTest::newRow("a standard exception without a text is still named") << 4 << "Unknown error.";
    QTest::newRow("a thrown number is still named") << 5 << "Unknown error.";
  }

  // One error box, what the handler changed before it failed kept, and the program goes on.
  void FailingClick() {
    QFETCH(int, Kind);
    QFETCH(QString, Shown);
    Form1->Button1->OnClick = [&](TObject*) {
      // Done before the throw, so the check on Button2 afterwards shows that the failure did not
      // undo it.
      Form1->Button2->Enabled = true;
      switch (Kind) {
      case 0:
        throw Exception("Cannot open file /tmp/none.bmp");
      case 1:
        throw EInvalidOperation("Scan line index out of range");
      case 2:
        throw std::bad_alloc();
      case 3:
        throw std::out_of_range("position past the end");
      case 4:
        throw std::runtime_error("");
      default:
        throw 42;
      }
    };
    const auto Boxes = CaptureBoxes([] { QTest::mouseClick(LoadButton(), Qt::LeftButton); });
    ExpectOneErrorBox(Boxes, Shown);
    QVERIFY(Form1->Button2->Enabled);
    // cleanup does not touch Button2, so the test disables it again itself.
    Form1->Button2->Enabled = false;
    ExpectStillRunning();
  }

  // A key stroke on the slider whose notice fails shows one box, not one per key event.
  void FailingSliderNotice() {
    // cleanup leaves the slider disabled, and a disabled slider would ignore the key.
    Form1->TrackBar1->Enabled = true;
    int Notices = 0;
    Form1->TrackBar1->OnChange = [&](TObject*) {
      ++Notices;
      throw Exception("Bitmap image is not valid");
    };
    auto* Slider = FindWidget<QSlider>("TrackBar1");
    const auto Boxes = CaptureBoxes([&] { QTest::keyClick(Slider, Qt::Key_Right); });
    ExpectOneErrorBox(Boxes, QStringLiteral("Bitmap image is not valid."));
    // A key click is a press and a release. One notice shows that the release did not raise the
    // error again, and Position at 1 shows that the step itself was kept.
    QCOMPARE(Notices, 1);
    QCOMPARE(Form1->TrackBar1->Position.Get(), 1);
    ExpectStillRunning();
  }

  // A failing notice from a click on the groove leaves no page repeat running behind the box.
  void FailingSliderPress() {
    Form1->TrackBar1->Enabled = true;
    int Notices = 0;
    Form1->TrackBar1->OnChange = [&](TObject*) {
      ++Notices;
      throw Exception("x");
    };
    auto* Slider = FindWidget<QSlider>("TrackBar1");
    // With the position at 0 the handle is at the left, so a point 8 pixels from the right edge,
    // at the handle's height, hits the groove and asks for a page step.
    const QPoint OnGroove(Slider->width() - 8, SliderHandleCentre(Slider).y());
    // Longer than the slider's delay before it repeats a page step.
    const auto Boxes = CaptureBoxes([&] {
      QTest::mousePress(Slider, Qt::LeftButton, {}, OnGroove);
      // The button stays down while events run, which gives a repeat the chance to fire. One page
      // step moves from 0 to 2; a repeat would have moved further and counted a second notice.
      QTest::qWait(700);
      QTest::mouseRelease(Slider, Qt::LeftButton, {}, OnGroove);
    });
    ExpectOneErrorBox(Boxes, QStringLiteral("x."));
    QCOMPARE(Notices, 1);
    QCOMPARE(Form1->TrackBar1->Position.Get(), 2);
  }
};

BRIGHTNESS_WINDOW_TEST_MAIN(TShellTest)
#include "ShellTest.moc"
