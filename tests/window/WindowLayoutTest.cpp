// The main window as it opens and as it is resized: places, sizes, texts, fonts, tab order and
// start states of every control, read from the real widgets on a real X server.

#include "Form1Places.h"
#include "WindowTestMain.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <functional>

namespace {

// Name's place in its parent as the table designs it, or once the client area is Client.
QRect Designed(const char* Name) {
  const TDesignedPlace& P = DesignedPlace(Name);
  return QRect(P.Left, P.Top, P.Width, P.Height);
}
QRect Resized(const char* Name, QSize Client) {
  const TDesignedPlace P = ResizedPlace(Name, Client.width(), Client.height());
  return QRect(P.Left, P.Top, P.Width, P.Height);
}

// Looks among Form1's components, while FindWidget looks among the Qt widgets, so a test can read
// the same control from both sides. The cast gives null both for an unknown name and for a
// component that is no control; qFatal then ends the process, so callers use the result unchecked.
TControl* Control(const QString& Name) {
  auto* C = dynamic_cast<TControl*>(Form1->FindComponent(Name.toStdString()));
  if (!C)
    qFatal("no control named %s", qPrintable(Name));
  return C;
}

// A widget that is neither button nor label, such as a panel or the slider, gives a null QString.
// That compares equal to the "" in the rows of Controls_data.
QString TextOf(QWidget* W) {
  if (auto* Button = qobject_cast<QPushButton*>(W))
    return Button->text();
  if (auto* Label = qobject_cast<QLabel*>(W))
    return Label->text();
  return {};
}

// Every pixel of Area in Image has Colour.
bool AllPixelsAre(const QImage& Image, const QRect& Area, QColor Colour) {
  // QRect's bottom() and right() are the last row and column inside it, hence <=. An area of
  // height 0 at top 0 has bottom -1, so nothing is looked at and the answer is true.
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    for (int X = Area.left(); X <= Area.right(); ++X)
      if (Image.pixelColor(X, Y) != Colour)
        return false;
  return true;
}

} // namespace

// Qt Test runs the slots in the order they are declared, all on the one Form1 that main made.
// Nothing resets the window between them, so a test that changes handlers, enabled states, focus
// or size has to put them back for those that follow.
class TWindowLayoutTest : public QObject {
  Q_OBJECT

private slots:
  // A failure here makes Qt Test skip all the other tests; grabbing and focusing need a window
  // that is already on the screen.
  void initTestCase() { QVERIFY(QTest::qWaitForWindowExposed(FormWidget())); }

  void Window() {
    QWidget* W = FormWidget();
    QCOMPARE(W->windowTitle(), QStringLiteral("Form1"));
    // geometry() leaves out the window frame, so this is the place of the client area.
    QCOMPARE(W->geometry(), Designed("Form1"));
    QCOMPARE(W->windowState(), Qt::WindowNoState);
    // A window of fixed size has equal minimum and maximum sizes; these must differ for it to be
    // resizable.
    QVERIFY(W->minimumSize() != W->maximumSize());
    // The automatic background is painted in the palette's Window colour, which the next check
    // ties to the application's button colour.
    QVERIFY(W->autoFillBackground());
    QCOMPARE(W->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    // font() holds the family that was asked for, QFontInfo the one the system matched to it; both
    // are checked, as a missing font would change only the second.
    QCOMPARE(W->font().family(), QStringLiteral("細明體"));
    QCOMPARE(QFontInfo(W->font()).family(), QStringLiteral("AR PL UMing TW"));
    QCOMPARE(W->font().pixelSize(), 12);
    QVERIFY(!W->font().bold() && !W->font().italic() && !W->font().underline() &&
            !W->font().strikeOut());
    QCOMPARE(Form1->Left.Get(), DesignedForm().Left);
    QCOMPARE(Form1->Top.Get(), DesignedForm().Top);
    QCOMPARE(Form1->ClientWidth.Get(), DesignedForm().Width);
    QCOMPARE(Form1->ClientHeight.Get(), DesignedForm().Height);
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(Form1));
  }

  // Each row's tag is the control's name: Controls takes it from currentDataTag() to find the
  // widget and the component. Bounds are relative to the parent named in the row.
  void Controls_data() {
    QTest::addColumn<QString>("Parent");
    QTest::addColumn<QRect>("Bounds");
    QTest::addColumn<QString>("Text");
    QTest::addColumn<int>("PixelSize");
    QTest::addColumn<bool>("Enabled");
    QTest::newRow("Panel1") << "Form1" << Designed("Panel1") << "" << 12 << true;
    QTest::newRow("Label1") << "Panel1" << Designed("Label1") << "暗" << 16 << true;
    QTest::newRow("Label2") << "Panel1" << Designed("Label2") << "亮" << 16 << true;
    QTest::newRow("Button1") << "Panel1" << Designed("Button1") << "Load" << 12 << true;
    QTest::newRow("Button2") << "Panel1" << Designed("Button2") << "Save" << 12 << false;
    QTest::newRow("TrackBar1") << "Panel1" << Designed("TrackBar1") << "" << 12 << false;
    QTest::newRow("Panel2") << "Form1" << Designed("Panel2") << "" << 12 << true;
    QTest::newRow("Image1") << "Panel2" << Designed("Image1") << "" << 12 << true;
    QTest::newRow("Panel3") << "Form1" << Designed("Panel3") << "" << 12 << true;
    QTest::newRow("Image2") << "Panel3" << Designed("Image2") << "" << 12 << true;
  }

  void Controls() {
    QFETCH(QString, Parent);
    QFETCH(QRect, Bounds);
    QFETCH(QString, Text);
    QFETCH(int, PixelSize);
    QFETCH(bool, Enabled);
    const QString Name = QString::fromLatin1(QTest::currentDataTag());
    QWidget* W = FindWidget(QTest::currentDataTag());
    QCOMPARE(W->parentWidget()->objectName(), Parent);
    QCOMPARE(W->geometry(), Bounds);
    QVERIFY(W->isVisible());
    QCOMPARE(TextOf(W), Text);
    QCOMPARE(W->isEnabled(), Enabled);
    QCOMPARE(QFontInfo(W->font()).family(), QStringLiteral("AR PL UMing TW"));
    QCOMPARE(W->font().pixelSize(), PixelSize);
    // Tests one UTF-16 unit at a time, which is enough for these texts; an empty text passes with
    // no step.
    for (QChar C : Text)
      QVERIFY(QFontMetrics(W->font()).inFont(C));

    // From here the same facts are read from the toolkit's control, which must agree with its
    // widget.
    TControl* C = Control(Name);
    QCOMPARE(QRect(C->Left, C->Top, C->Width, C->Height), Bounds);
    QCOMPARE(C->Enabled.Get(), Enabled);
    QCOMPARE(QString::fromStdString(C->Font->Name), QStringLiteral("細明體"));
    // The toolkit's font height is the pixel size negated: 16 for Label1 reads as -16.
    QCOMPARE(C->Font->Height.Get(), -PixelSize);
  }

  // The form's members must point to the very objects that a lookup by name finds, not merely to
  // controls of the same kind.
  void Members() {
    QCOMPARE(Form1->Panel1, Control("Panel1"));
    QCOMPARE(Form1->Panel2, Control("Panel2"));
    QCOMPARE(Form1->Panel3, Control("Panel3"));
    QCOMPARE(Form1->Image1, Control("Image1"));
    QCOMPARE(Form1->Image2, Control("Image2"));
    QCOMPARE(Form1->Button1, Control("Button1"));
    QCOMPARE(Form1->Button2, Control("Button2"));
    QCOMPARE(Form1->TrackBar1, Control("TrackBar1"));
    QCOMPARE(Form1->Label1, Control("Label1"));
    QCOMPARE(Form1->Label2, Control("Label2"));
    // The window owns its ten controls; the picture dialogs it also owns are no controls.
    int Controls = 0;
    for (int I = 0; I < Form1->ComponentCount(); ++I)
      if (dynamic_cast<TControl*>(Form1->Components(I)))
        ++Controls;
    // Three panels, two images, two buttons, two labels and the slider: the ten rows of
    // Controls_data. A new control needs a row there and a new count here.
    QCOMPARE(Controls, 10);
    QVERIFY(Form1->Image1->AutoSize && Form1->Image1->Center);
    QVERIFY(Form1->Image2->AutoSize && Form1->Image2->Center);
  }

  void TrackBarSettings() {
    auto* S = FindWidget<QSlider>("TrackBar1");
    QCOMPARE(S->orientation(), Qt::Horizontal);
    QCOMPARE(S->minimum(), -100);
    QCOMPARE(S->maximum(), 100);
    QCOMPARE(S->value(), 0);
    QCOMPARE(S->tickPosition(), QSlider::TicksBelow);
    QCOMPARE(S->tickInterval(), 1);
    QCOMPARE(S->singleStep(), 1);
    QCOMPARE(S->pageStep(), 2);
    TTrackBar* T = Form1->TrackBar1;
    QCOMPARE(T->Position.Get(), 0);
    QCOMPARE(T->SelStart.Get(), 0);
    QCOMPARE(T->SelEnd.Get(), 0);
    QCOMPARE(T->TickStyle.Get(), tsAuto);
    QCOMPARE(T->TickMarks.Get(), tmBottomRight);
  }

  void StartState() {
    QVERIFY(Form1->Image1->Picture->Bitmap().Empty());
    QVERIFY(Form1->Image2->Picture->Bitmap().Empty());
    // Both views show nothing but their pane's background.
    for (const char* Pane : {"Panel2", "Panel3"}) {
      // The view's geometry is relative to the pane, so it indexes the pane's grab directly. Only
      // that rectangle is compared; the rest of the pane is left out.
      QWidget* P = FindWidget(Pane);
      const QImage Shot = P->grab().toImage();
      const QWidget* View = P->findChildren<QWidget*>().first();
      QVERIFY(AllPixelsAre(Shot, View->geometry(), P->palette().color(QPalette::Window)));
    }
  }

  // A disabled control is drawn as disabled: Save's darkest text is lighter than Load's.
  void DisabledLooksDisabled() {
    // Gives the lowest grey value, 0 to 255, found anywhere in the button's picture.
    const auto Darkest = [](const char* Name) {
      const QImage Shot = FindWidget(Name)->grab().toImage();
      int Min = 255;
      for (int Y = 0; Y < Shot.height(); ++Y)
        for (int X = 0; X < Shot.width(); ++X)
          Min = std::min(Min, qGray(Shot.pixel(X, Y)));
      return Min;
    };
    // The margin of 40 keeps small drawing differences from passing: if Load's darkest pixel is 0,
    // Save's must be at least 41.
    QVERIFY2(
        Darkest("Button2") > Darkest("Button1") + 40,
        qPrintable(QString("Load %1, Save %2").arg(Darkest("Button1")).arg(Darkest("Button2"))));
  }

  // Before a picture is loaded only Load responds to the mouse and the keys.
  void OnlyLoadResponds() {
    int Loads = 0, Saves = 0, Changes = 0;
    // The program's handlers are kept and replaced by counters, so the click on Load is counted
    // without running the real command.
    const TNotifyEvent Load = Form1->Button1->OnClick, Save = Form1->Button2->OnClick,
                       Change = Form1->TrackBar1->OnChange;
    Form1->Button1->OnClick = [&](TObject*) { ++Loads; };
    Form1->Button2->OnClick = [&](TObject*) { ++Saves; };
    Form1->TrackBar1->OnChange = [&](TObject*) { ++Changes; };
    auto* Slider = FindWidget<QSlider>("TrackBar1");
    QTest::mouseClick(FindWidget("Button2"), Qt::LeftButton);
    // Near the right end, away from the handle, which stands in the middle at position 0.
    QTest::mouseClick(Slider, Qt::LeftButton, {}, QPoint(Slider->width() - 5, 8));
    QTest::keyClick(Slider, Qt::Key_Right);
    QTest::mouseClick(FindWidget("Button1"), Qt::LeftButton);
    // Put back before the comparisons: a failing QCOMPARE returns from the slot at once, and the
    // form would keep lambdas that refer to this function's dead counters.
    Form1->Button1->OnClick = Load;
    Form1->Button2->OnClick = Save;
    Form1->TrackBar1->OnChange = Change;
    QCOMPARE(Loads, 1);
    QCOMPARE(Saves, 0);
    QCOMPARE(Changes, 0);
    QCOMPARE(Form1->TrackBar1->Position.Get(), 0);
  }

  // The order counts within each parent: 0 to 2 for the panels in the form, and again 0 to 2 for
  // the controls in Panel1.
  void TabOrder_data() {
    QTest::addColumn<int>("Order");
    QTest::newRow("Panel1") << 0;
    QTest::newRow("Panel2") << 1;
    QTest::newRow("Panel3") << 2;
    QTest::newRow("Button1") << 0;
    QTest::newRow("Button2") << 1;
    QTest::newRow("TrackBar1") << 2;
  }

  void TabOrder() {
    QFETCH(int, Order);
    auto* C = dynamic_cast<TWinControl*>(Control(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(C);
    QCOMPARE(C->TabOrder.Get(), Order);
  }

  void TabKey() {
    QWidget* Load = FindWidget("Button1");
    QWidget* Save = FindWidget("Button2");
    QWidget* Slider = FindWidget("TrackBar1");
    // Only an active window has a focus widget, so the keys and checks below must wait for it.
    QVERIFY(QTest::qWaitForWindowActive(FormWidget()));
    // The window opens with the first control of the tab order focused.
    QCOMPARE(QApplication::focusWidget(), Load);
    // Disabled controls are passed over.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // With Save and the slider disabled, Tab goes all the way round and comes back to Load.
    QCOMPARE(QApplication::focusWidget(), Load);
    Form1->Button2->Enabled = true;
    Form1->TrackBar1->Enabled = true;
    // Starting from Load, the third Tab wraps round to it; the Backtab after the loop wraps the
    // other way, to the slider.
    const QList<QWidget*> Forward{Save, Slider, Load};
    for (QWidget* Next : Forward) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), Next);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), Slider);
    Form1->Button2->Enabled = false;
    Form1->TrackBar1->Enabled = false;
    // The slider had the focus when it was disabled, so Load is given it back explicitly.
    Load->setFocus();
  }

  // "as designed" has to stay last: besides being a case, it returns the window to its designed
  // size.
  void Resize_data() {
    QTest::addColumn<QSize>("Client");
    QTest::newRow("larger") << QSize(1000, 700);
    QTest::newRow("wider, lower") << QSize(900, 200);
    QTest::newRow("narrower than the strip's controls") << QSize(400, 500);
    QTest::newRow("as designed") << QSize(DesignedForm().Width, DesignedForm().Height);
  }

  // The strip keeps its height, the left pane its width, the right pane takes the rest, and the
  // controls in the strip keep their places.
  void Resize() {
    QFETCH(QSize, Client);
    QWidget* W = FormWidget();
    W->resize(Client);
    // qWaitFor, as Qt 6.8's QTRY_ macros narrow their timeout to int and so trip -Wconversion.
    QVERIFY(QTest::qWaitFor([&] { return W->size() == Client; }));
    for (const TDesignedPlace& Row : DesignedPlaces) {
      // Rows with the parent "-" are skipped; the window's own size is checked after the loop.
      if (Row.Parent == QStringLiteral("-"))
        continue;
      const QRect Bounds = Resized(Row.Name, Client);
      QCOMPARE(FindWidget(Row.Name)->geometry(), Bounds);
      TControl* C = Control(QString::fromLatin1(Row.Name));
      QCOMPARE(QRect(C->Left, C->Top, C->Width, C->Height), Bounds);
    }
    QCOMPARE(Form1->ClientWidth.Get(), Client.width());
    QCOMPARE(Form1->ClientHeight.Get(), Client.height());
  }
};

// The macro's main returns what qExec gives, and 1 if the event loop ends before the tests have
// run. The .moc file is included after the class because Q_OBJECT is used in a .cpp file, and its
// generated code needs the full definition.
BRIGHTNESS_WINDOW_TEST_MAIN(TWindowLayoutTest)
#include "WindowLayoutTest.moc"
