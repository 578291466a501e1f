// The brightness slider's steps and change notices, driven by keys, the mouse, the wheel and the
// program.

#include "WindowTestMain.h"

#include <QSlider>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Records the position the slider reports at each change notice.
class TNotices {
public:
  // Takes over OnChange for the lifetime of this object. Build it after setting the start
  // position, or that move is recorded as well. A wrong Sender makes QCOMPARE leave the handler
  // early, so the notice is then missing from Seen.
  TNotices() : FSaved(Form1->TrackBar1->OnChange) {
    Form1->TrackBar1->OnChange = [this](TObject* Sender) {
      QCOMPARE(Sender, static_cast<TObject*>(Form1->TrackBar1));
      Seen.append(Form1->TrackBar1->Position);
    };
  }
  // Also runs when a failed check returns from the test, so no handler holding a dead this pointer
  // stays on the form.
  ~TNotices() { Form1->TrackBar1->OnChange = FSaved; }
  TNotices(const TNotices&) = delete;

  QList<int> Seen;

private:
  TNotifyEvent FSaved;
};

QSlider* Slider() {
  return FindWidget<QSlider>("TrackBar1");
}

// Worked out from the current position, so call it again after each move.
QPoint HandleCentre() {
  return SliderHandleCentre(Slider());
}

} // namespace

// The tests share one Form1 and one slider. A typical test sets the start position, attaches
// TNotices, acts on the slider, then compares the notices with the final value.
class TTrackBarTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(QTest::qWaitForWindowExposed(FormWidget()));
    // The window opens with the slider disabled, and a disabled slider ignores the keys and mouse
    // used below.
    Form1->TrackBar1->Enabled = true;
  }

  void init() {
    // Runs before every data row, so each starts from 0 whatever the last one left.
    Form1->TrackBar1->Position = 0;
    Slider()->setFocus();
  }

  void Keys_data() {
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("Key");
    QTest::addColumn<int>("End");
    QTest::newRow("Right steps up by 1") << 0 << int(Qt::Key_Right) << 1;
    QTest::newRow("Left steps down by 1") << 0 << int(Qt::Key_Left) << -1;
    QTest::newRow("Down steps up by 1") << 5 << int(Qt::Key_Down) << 6;
    QTest::newRow("Up steps down by 1") << 5 << int(Qt::Key_Up) << 4;
    QTest::newRow("Page Down pages up by 2") << 5 << int(Qt::Key_PageDown) << 7;
    QTest::newRow("Page Up pages down by 2") << 5 << int(Qt::Key_PageUp) << 3;
    QTest::newRow("Home goes to the minimum") << 5 << int(Qt::Key_Home) << -100;
    QTest::newRow("End goes to the maximum") << 5 << int(Qt::Key_End) << 100;
    // 99 + 2 would be 101, which is cut to 100.
    QTest::newRow("Page Down near the end stops at the maximum")
        << 99 << int(Qt::Key_PageDown) << 100;
    // A key notifies even when the value can't move, unlike an assignment from the program (see
    // ProgramSets_data).
    QTest::newRow("Right at the maximum stays, and notifies") << 100 << int(Qt::Key_Right) << 100;
    QTest::newRow("Left at the minimum stays, and notifies") << -100 << int(Qt::Key_Left) << -100;
  }

  // One key stroke is one notice, given after the position has moved.
  void Keys() {
    QFETCH(int, Start);
    QFETCH(int, Key);
    QFETCH(int, End);
    Form1->TrackBar1->Position = Start;
    TNotices Notices;
    QTest::keyClick(Slider(), Qt::Key(Key));
    // The handler reads Position itself, so End in the list shows that the move came before the
    // notice.
    QCOMPARE(Notices.Seen, QList<int>{End});
    QCOMPARE(Form1->TrackBar1->Position.Get(), End);
    QCOMPARE(Slider()->value(), End);
  }

  void Wheel_data() {
    QTest::addColumn<QList<int>>("Turns");
    QTest::addColumn<QList<int>>("Seen");
    // 120 eighths of a degree are 15 degrees, one notch.
    QTest::newRow("a notch up steps down by 1, as Up") << QList<int>{120} << QList<int>{-1};
    QTest::newRow("a notch down steps up by 1, as Down") << QList<int>{-120} << QList<int>{1};
    QTest::newRow("three notches at once: one notice") << QList<int>{360} << QList<int>{-3};
    // 60 + 60 completes a notch up and gives -1; -40 - 80 completes one down and returns to 0. The
    // first part of each pair gives no notice.
    QTest::newRow("half notches add up") << QList<int>{60, 60, -40, -80} << QList<int>{-1, 0};
  }

  // Turns of the wheel in eighths of a degree, as a mouse or a touchpad sends them.
  void Wheel() {
    QFETCH(QList<int>, Turns);
    QFETCH(QList<int>, Seen);
    TNotices Notices;
    const QPointF At = HandleCentre();
    for (int Turn : Turns) {
      QWheelEvent Event(At, Slider()->mapToGlobal(At), QPoint(), QPoint(0, Turn), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      // sendEvent delivers at once, so Seen is complete when the loop ends.
      QApplication::sendEvent(Slider(), &Event);
    }
    QCOMPARE(Notices.Seen, Seen);
    QCOMPARE(Slider()->value(), Form1->TrackBar1->Position.Get());
  }

  void ProgramSets_data() {
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("Value");
    QTest::addColumn<QList<int>>("Seen");
    QTest::newRow("the same position: no notice") << 0 << 0 << QList<int>{};
    QTest::newRow("another position: one notice after the move") << 0 << 7 << QList<int>{7};
    QTest::newRow("back to 0") << -40 << 0 << QList<int>{0};
    QTest::newRow("beyond the maximum: clamped") << 0 << 250 << QList<int>{100};
    // 250 is clamped to 100 before the comparison with the current position, so nothing has
    // changed.
    QTest::newRow("beyond the maximum when at it: no notice") << 100 << 250 << QList<int>{};
  }

  void ProgramSets() {
    QFETCH(int, Start);
    QFETCH(int, Value);
    QFETCH(QList<int>, Seen);
    Form1->TrackBar1->Position = Start;
    TNotices Notices;
    Form1->TrackBar1->Position = Value;
    QCOMPARE(Notices.Seen, Seen);
    QCOMPARE(Slider()->value(), Form1->TrackBar1->Position.Get());
  }

  // A click on the groove pages toward it; letting go ends the track with one more notice.
  void ClickOnGroove_data() {
    QTest::addColumn<int>("Side");
    QTest::addColumn<QList<int>>("Seen");
    // The press pages from 0 to 2; the release reports 2 again.
    QTest::newRow("right of the handle") << 1 << QList<int>{2, 2};
    QTest::newRow("left of the handle") << -1 << QList<int>{-2, -2};
  }

  void ClickOnGroove() {
    QFETCH(int, Side);
    QFETCH(QList<int>, Seen);
    TNotices Notices;
    // 60 pixels to the side clears the handle, so the press lands on the groove and doesn't start
    // a drag.
    const QPoint At = HandleCentre() + QPoint(Side * 60, 0);
    QTest::mouseClick(Slider(), Qt::LeftButton, {}, At);
    QCOMPARE(Notices.Seen, Seen);
  }

  void Drag() {
    TNotices Notices;
    const QPoint From = HandleCentre();
    QTest::mousePress(Slider(), Qt::LeftButton, {}, From);
    QTest::mouseMove(Slider(), From + QPoint(30, 0));
    // Ends 50 pixels past the right edge, so the position must stop at 100.
    QTest::mouseMove(Slider(), QPoint(Slider()->width() + 50, From.y()));
    QTest::mouseRelease(Slider(), Qt::LeftButton, {}, QPoint(Slider()->width() + 50, From.y()));
    // The count of notices along the way is left open. Checking the size first also keeps first()
    // off an empty list.
    QVERIFY(Notices.Seen.size() >= 3);
    QVERIFY(Notices.Seen.first() > 0);
    QVERIFY(std::is_sorted(Notices.Seen.begin(), Notices.Seen.end()));
    // The last move reaches 100, and letting go reports it once more.
    QCOMPARE(Notices.Seen.mid(Notices.Seen.size() - 2), (QList<int>{100, 100}));
  }

  void DisabledIgnoresTheUser() {
    Form1->TrackBar1->Enabled = false;
    TNotices Notices;
    QTest::keyClick(Slider(), Qt::Key_Right);
    QTest::mouseClick(Slider(), Qt::LeftButton, {}, HandleCentre() + QPoint(60, 0));
    // Enabled again before the checks, since a failing one returns at once and would leave the
    // slider disabled for later tests.
    Form1->TrackBar1->Enabled = true;
    QCOMPARE(Notices.Seen, QList<int>{});
    QCOMPARE(Form1->TrackBar1->Position.Get(), 0);
  }

  void cleanupTestCase() {
    // Puts back the position and disabled state the window opened with.
    Form1->TrackBar1->Position = 0;
    Form1->TrackBar1->Enabled = false;
  }
};

BRIGHTNESS_WINDOW_TEST_MAIN(TTrackBarTest)
#include "TrackBarTest.moc"
