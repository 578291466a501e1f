// What the image views show: pictures of every depth, centred and clipped, one picture pixel to
// one device pixel at any screen scale; and when they repaint.

#include "FencedPixels.h"
#include "Form1Places.h"
#include "WindowTestMain.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

Q_DECLARE_METATYPE(TBitFields)

namespace {

std::uint32_t Hash(int X, int Y) {
  std::uint32_t H = std::uint32_t(X) * 0x9E3779B1u ^ std::uint32_t(Y) * 0x85EBCA77u;
  H ^= H >> 15;
  H *= 0x2C1B3C6Du;
  H ^= H >> 12;
  return H;
}

// A channel under Mask scaled to 0..255: short fields spread over the range, long ones cut.
int Channel(std::uint32_t Raw, std::uint32_t Mask) {
  const int Shift = std::countr_zero(Mask), Width = std::popcount(Mask);
  const std::uint32_t V = (Raw & Mask) >> Shift;
  if (Width >= 8)
    return int(V >> (Width - 8));
  return int(std::lround(V * 255.0 / double((1u << Width) - 1)));
}

struct TPicturePixels {
  int Width = 0, Height = 0;
  std::vector<QRgb> Colours; // row 0 at the top
  QRgb At(int X, int Y) const { return Colours[std::size_t(Y) * Width + X]; }
};

// Gives Bitmap its shape and pixels and returns the colour each pixel must show.
TPicturePixels Fill(TBitmap& Bitmap, int W, int H, int BitCount, bool TopDown = false,
                    int PaletteSize = 0, TBitFields Masks = {}) {
  Bitmap.Clear();
  Bitmap.SetSize(W, H, BitCount, TopDown);
  Bitmap.BitFields = Masks;
  Bitmap.Palette.clear();
  for (int I = 0; I < PaletteSize; ++I)
    Bitmap.Palette.push_back(
        {std::uint8_t(I * 53 + 7), std::uint8_t(I * 91 + 3), std::uint8_t(I * 37 + 200), 0});
  TPicturePixels P{W, H, std::vector<QRgb>(std::size_t(W) * H)};
  for (int Y = 0; Y < H; ++Y) {
    std::uint8_t* Row = Bitmap.ScanLine(Y);
    for (int X = 0; X < W; ++X) {
      const std::uint32_t Raw = Hash(X, Y);
      QRgb& Out = P.Colours[std::size_t(Y) * W + X];
      switch (BitCount) {
      case 1:
      case 2:
      case 4:
      case 8: {
        const unsigned Index = Raw % (1u << BitCount);
        const int PerByte = 8 / BitCount;
        Row[X / PerByte] |= std::uint8_t(Index << ((PerByte - 1 - X % PerByte) * BitCount));
        const TRGBQuad Q = Index < unsigned(PaletteSize) ? Bitmap.Palette[Index] : TRGBQuad{};
        Out = qRgb(Q.Red, Q.Green, Q.Blue);
        break;
      }
      case 16: {
        const std::uint32_t V = Raw & 0xFFFF;
        Row[X * 2] = std::uint8_t(V);
        Row[X * 2 + 1] = std::uint8_t(V >> 8);
        const bool Own = Masks.Red | Masks.Green | Masks.Blue;
        Out = qRgb(Channel(V, Own ? Masks.Red : 0x7C00), Channel(V, Own ? Masks.Green : 0x03E0),
                   Channel(V, Own ? Masks.Blue : 0x001F));
        break;
      }
      case 24:
        Row[X * 3] = std::uint8_t(Raw);
        Row[X * 3 + 1] = std::uint8_t(Raw >> 8);
        Row[X * 3 + 2] = std::uint8_t(Raw >> 16);
        Out = qRgb(int(Raw >> 16) & 0xFF, int(Raw >> 8) & 0xFF, int(Raw) & 0xFF);
        break;
      case 32: {
        for (int B = 0; B < 4; ++B)
          Row[X * 4 + B] = std::uint8_t(Raw >> (8 * B));
        const bool Own = Masks.Red | Masks.Green | Masks.Blue;
        Out = qRgb(Channel(Raw, Own ? Masks.Red : 0xFF0000),
                   Channel(Raw, Own ? Masks.Green : 0xFF00), Channel(Raw, Own ? Masks.Blue : 0xFF));
        break;
      }
      }
    }
  }
  return P;
}

// A picture whose neighbouring pixels differ in both directions, so that any shift shows.
TPicturePixels FillPattern(TBitmap& Bitmap, int W, int H) {
  return Fill(Bitmap, W, H, 24);
}

TImage* View(const QString& Name) {
  return Name == "Image1" ? Form1->Image1 : Form1->Image2;
}

void Show(TImage* Image) {
  Image->Picture->Changed();
}

// Compares every device pixel of the view, ViewInShot in the shot's pixels, with the picture drawn
// one picture pixel to one device pixel at Origin from the view's corner, and the pane's
// background around it; empty when all agree.
QString Compare(const QImage& Shot, const QRect& ViewInShot, QPoint Origin,
                const TPicturePixels& Picture, QRgb Background) {
  for (int VY = 0; VY < ViewInShot.height(); ++VY)
    for (int VX = 0; VX < ViewInShot.width(); ++VX) {
      const int PX = VX - Origin.x(), PY = VY - Origin.y();
      const bool Inside = PX >= 0 && PY >= 0 && PX < Picture.Width && PY < Picture.Height;
      const QRgb Want = (Inside ? Picture.At(PX, PY) : Background) & 0xFFFFFF;
      const QRgb Got = Shot.pixel(ViewInShot.x() + VX, ViewInShot.y() + VY) & 0xFFFFFF;
      if (Got != Want)
        return QString("device pixel %1,%2 of the view: %3, expected %4")
            .arg(VX)
            .arg(VY)
            .arg(Got, 6, 16, QChar('0'))
            .arg(Want, 6, 16, QChar('0'));
    }
  return {};
}

// Where a picture's corner lies in a view of Device pixels: centred, dividing toward zero.
QPoint CentredOrigin(QSize Device, const TPicturePixels& Picture) {
  return {(Device.width() - Picture.Width) / 2, (Device.height() - Picture.Height) / 2};
}

// View, a rectangle of logical pixels, on a shot of Scale device pixels each.
QRect InDevicePixels(const QRect& View, int Scale) {
  return {View.topLeft() * Scale, View.size() * Scale};
}

// What the pane around Image shows, rendered as it paints itself. Origin is where the picture's
// corner lies at scale 1; at other scales the centring rule gives it in device pixels.
QString CompareView(TImage* Image, QPoint Origin, const TPicturePixels& Picture) {
  QWidget* ViewWidget = WidgetOf(*Image);
  QWidget* Pane = ViewWidget->parentWidget();
  const QImage Shot = Pane->grab().toImage();
  const QRect View = InDevicePixels(ViewWidget->geometry(), int(Shot.devicePixelRatio()));
  if (CentredOrigin(ViewWidget->size(), Picture) != Origin)
    return "the centring rule does not give the expected corner at scale 1";
  return Compare(Shot, View, CentredOrigin(View.size(), Picture), Picture,
                 Pane->palette().color(QPalette::Window).rgb());
}

// While a protected paint runs, a read of a protected row names the row and ends the program.
struct TRowFence {
  const std::uint8_t* Begin = nullptr;
  std::size_t Bytes = 0, Stride = 0;
  int Height = 0, First = 0, Last = 0;
  bool TopDown = false;
};
TRowFence Fence;

void OnProtectedRead(int, siginfo_t* Info, void*) {
  const auto* At = static_cast<const std::uint8_t*>(Info->si_addr);
  char Text[200];
  int Length = 0;
  if (At >= Fence.Begin && At < Fence.Begin + Fence.Bytes) {
    const int Stored = int(std::size_t(At - Fence.Begin) / Fence.Stride);
    Length = std::snprintf(
        Text, sizeof Text, "painting read picture row %d; the view shows rows %d..%d at most\n",
        Fence.TopDown ? Stored : Fence.Height - 1 - Stored, Fence.First, Fence.Last);
  } else {
    Length = std::snprintf(Text, sizeof Text, "painting faulted outside the picture\n");
  }
  if (::write(STDERR_FILENO, Text, std::size_t(Length)) < 0)
    ::_exit(2);
  ::_exit(1);
}

} // namespace

class TImageViewTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { QVERIFY(QTest::qWaitForWindowExposed(FormWidget())); }

  void cleanup() {
    for (TImage* Image : {Form1->Image1, Form1->Image2}) {
      Image->Picture->Bitmap().Clear();
      Show(Image);
    }
  }

  // The run with QT_SCALE_FACTOR=2 really draws at twice the density, at the same layout.
  void ScreenScale() {
    const int Scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                          ? qEnvironmentVariableIntValue("QT_SCALE_FACTOR")
                          : 1;
    QCOMPARE(FormWidget()->windowHandle()->devicePixelRatio(), qreal(Scale));
    QCOMPARE(FormWidget()->size(), QSize(DesignedForm().Width, DesignedForm().Height));
    const TDesignedPlace& Pane = DesignedPlace("Panel2");
    QCOMPARE(FindWidget("Panel2")->grab().size(), QSize(Pane.Width, Pane.Height) * Scale);
  }

  void Centre_data() {
    QTest::addColumn<QString>("ViewName");
    QTest::addColumn<QSize>("Size");
    QTest::addColumn<QPoint>("Origin");
    QTest::newRow("smaller") << "Image1" << QSize(10, 10) << QPoint(162, 143);
    QTest::newRow("smaller, odd differences") << "Image1" << QSize(11, 9) << QPoint(162, 143);
    QTest::newRow("one pixel") << "Image1" << QSize(1, 1) << QPoint(167, 147);
    QTest::newRow("the view's size") << "Image1" << QSize(335, 296) << QPoint(0, 0);
    QTest::newRow("one larger: half a pixel goes toward zero")
        << "Image1" << QSize(336, 297) << QPoint(0, 0);
    QTest::newRow("two larger") << "Image1" << QSize(337, 298) << QPoint(-1, -1);
    QTest::newRow("larger, odd differences") << "Image1" << QSize(400, 401) << QPoint(-32, -52);
    QTest::newRow("wider and lower") << "Image1" << QSize(600, 20) << QPoint(-132, 138);
    QTest::newRow("adjusted view, smaller") << "Image2" << QSize(10, 10) << QPoint(168, 143);
    QTest::newRow("adjusted view, larger") << "Image2" << QSize(1000, 300) << QPoint(-326, -2);
  }

  void Centre() {
    QFETCH(QString, ViewName);
    QFETCH(QSize, Size);
    QFETCH(QPoint, Origin);
    TImage* Image = View(ViewName);
    const QRect Bounds = WidgetOf(*Image)->geometry();
    const TPicturePixels Picture =
        FillPattern(Image->Picture->Bitmap(), Size.width(), Size.height());
    Show(Image);
    QCOMPARE(CompareView(Image, Origin, Picture), QString());
    // The alignment, not the picture, decides the view's size.
    QCOMPARE(WidgetOf(*Image)->geometry(), Bounds);
  }

  void Depth_data() {
    QTest::addColumn<int>("BitCount");
    QTest::addColumn<bool>("TopDown");
    QTest::addColumn<int>("PaletteSize");
    QTest::addColumn<TBitFields>("Masks");
    QTest::newRow("1-bit palette") << 1 << false << 2 << TBitFields{};
    QTest::newRow("2-bit palette") << 2 << false << 4 << TBitFields{};
    QTest::newRow("4-bit palette") << 4 << false << 16 << TBitFields{};
    QTest::newRow("8-bit palette") << 8 << false << 256 << TBitFields{};
    QTest::newRow("8-bit, indices past a short table are black")
        << 8 << false << 100 << TBitFields{};
    QTest::newRow("16-bit 5-5-5") << 16 << false << 0 << TBitFields{};
    QTest::newRow("16-bit 5-6-5") << 16 << false << 0 << TBitFields{0xF800, 0x07E0, 0x001F, 0};
    QTest::newRow("24-bit bottom-up") << 24 << false << 0 << TBitFields{};
    QTest::newRow("24-bit top-down") << 24 << true << 0 << TBitFields{};
    QTest::newRow("32-bit, its alpha byte not drawn") << 32 << false << 0 << TBitFields{};
    QTest::newRow("32-bit masks, blue high, alpha low")
        << 32 << false << 0 << TBitFields{0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};
    QTest::newRow("32-bit 10-10-10")
        << 32 << true << 0 << TBitFields{0x3FF00000, 0x000FFC00, 0x000003FF, 0};
  }

  void Depth() {
    QFETCH(int, BitCount);
    QFETCH(bool, TopDown);
    QFETCH(int, PaletteSize);
    QFETCH(TBitFields, Masks);
    // An odd width leaves part of the last byte and padding at the end of each row.
    const TPicturePixels Picture =
        Fill(Form1->Image1->Picture->Bitmap(), 13, 7, BitCount, TopDown, PaletteSize, Masks);
    Show(Form1->Image1);
    QCOMPARE(CompareView(Form1->Image1, QPoint(161, 144), Picture), QString());
  }

  // The window's adjustment leaves the source view as it was and shows the shifted copy.
  void AdjustedView() {
    const TPicturePixels Source = FillPattern(Form1->Image1->Picture->Bitmap(), 21, 17);
    Show(Form1->Image1);
    Form1->TrackBar1->Position = 60;
    Form1->AdjustBrightness();
    TPicturePixels Shifted = Source;
    for (QRgb& C : Shifted.Colours)
      C = qRgb(std::min(qRed(C) + 60, 255), std::min(qGreen(C) + 60, 255),
               std::min(qBlue(C) + 60, 255));
    QCOMPARE(CompareView(Form1->Image1, QPoint(157, 139), Source), QString());
    QCOMPARE(CompareView(Form1->Image2, QPoint(163, 139), Shifted), QString());
    Form1->TrackBar1->Position = 0;
  }

  // A picture far larger than the view: painting reads only the rows that the painted part shows,
  // with the picture centred, for the whole view and for strips of it repainted alone. Every
  // other row is made unreadable while the view paints.
  void ReadsOnlyVisibleRows_data() {
    QTest::addColumn<QString>("ViewName");
    QTest::addColumn<int>("BitCount");
    QTest::addColumn<int>("StripTop"); // -1 for the whole view
    QTest::addColumn<int>("StripHeight");
    QTest::newRow("24-bit, the whole view") << "Image1" << 24 << -1 << 0;
    QTest::newRow("8-bit, the whole view") << "Image1" << 8 << -1 << 0;
    QTest::newRow("adjusted view, 24-bit, the whole view") << "Image2" << 24 << -1 << 0;
    QTest::newRow("24-bit, a strip at the top") << "Image1" << 24 << 0 << 20;
    QTest::newRow("8-bit, a strip in the middle") << "Image1" << 8 << 140 << 17;
    QTest::newRow("adjusted view, 8-bit, a strip at the bottom") << "Image2" << 8 << 270 << 26;
  }

  void ReadsOnlyVisibleRows() {
    QFETCH(QString, ViewName);
    QFETCH(int, BitCount);
    QFETCH(int, StripTop);
    QFETCH(int, StripHeight);
    TImage* Image = View(ViewName);
    QWidget* ViewWidget = WidgetOf(*Image);
    const QSize ViewSize = ViewWidget->size();
    const QRect Strip = StripTop < 0 ? QRect(QPoint(0, 0), ViewSize)
                                     : QRect(0, StripTop, ViewSize.width(), StripHeight);

    // Rows of whole pages, so that each row can be protected alone.
    const int H = 2000, W = int(TFencedPixels::PageSize()) * 8 / BitCount;
    TBitmap& Bitmap = Image->Picture->Bitmap();
    {
      const TFencedPixels Pages;
      Bitmap.Clear();
      Bitmap.SetSize(W, H, BitCount);
    }
    QCOMPARE(Bitmap.Stride() % TFencedPixels::PageSize(), std::size_t(0));
    for (int I = 0; BitCount == 8 && I < 256; ++I)
      Bitmap.Palette.push_back({std::uint8_t(I), std::uint8_t(255 - I), std::uint8_t(I / 2), 0});
    // Neighbouring bytes differ by 7 and no entry has equal channels, so no pixel is grey.
    for (int Y = 0; Y < H; ++Y)
      for (std::size_t X = 0; X < Bitmap.Stride(); ++X)
        Bitmap.ScanLine(Y)[X] = std::uint8_t(X * 7 + std::size_t(Y) * 13);
    Show(Image);
    QTest::qWait(0);

    // The rows a centred picture can show in the strip, one picture pixel to anything from one
    // logical pixel to one device pixel, with a row either side for rounding.
    const double Scale = ViewWidget->devicePixelRatioF();
    const double Centre = ViewSize.height() / 2.0;
    const double Top = Strip.top() - Centre, Bottom = Strip.bottom() + 1 - Centre;
    const int First = std::max(0, int(std::floor(H / 2.0 + std::min(Top, Top * Scale))) - 1);
    const int Last = std::min(H - 1, int(std::ceil(H / 2.0 + std::max(Bottom, Bottom * Scale))));
    QVERIFY(First > 0 && Last < H - 1);

    QImage Shot(ViewSize * Scale, QImage::Format_RGB32);
    Shot.setDevicePixelRatio(Scale);
    const QRgb Unpainted = qRgb(255, 0, 255);
    Shot.fill(Unpainted);
    Fence = {Bitmap.Bits(), Bitmap.BitsSize(), Bitmap.Stride(), H, First, Last, Bitmap.TopDown()};
    struct sigaction Catch = {};
    struct sigaction Before = {};
    Catch.sa_sigaction = OnProtectedRead;
    Catch.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &Catch, &Before);
    for (int Y = 0; Y < H; ++Y)
      if (Y < First || Y > Last)
        TFencedPixels::Protect(Bitmap.ScanLine(Y), Bitmap.Stride(), false);
    ViewWidget->render(&Shot, Strip.topLeft(), QRegion(Strip));
    for (int Y = 0; Y < H; ++Y)
      TFencedPixels::Protect(Bitmap.ScanLine(Y), Bitmap.Stride(), true);
    sigaction(SIGSEGV, &Before, nullptr);

    // The picture covers the whole view, so every pixel of the strip is the picture's: never
    // grey like the view's background, and never the colour the shot started with.
    const QRect Painted(Strip.topLeft() * Scale, Strip.size() * Scale);
    for (int Y = Painted.top(); Y <= Painted.bottom(); ++Y)
      for (int X = Painted.left(); X <= Painted.right(); ++X) {
        const QRgb C = Shot.pixel(X, Y);
        if (C == Unpainted || (qRed(C) == qGreen(C) && qGreen(C) == qBlue(C)))
          QFAIL(qPrintable(
              QString("device pixel %1,%2 is not the picture's: %3").arg(X).arg(Y).arg(C, 0, 16)));
      }
  }

  // A picture's change notice asks for a repaint; the view paints only once the loop serves it.
  void RepaintsAfterChange() {
    QWidget* ViewWidget = WidgetOf(*Form1->Image2);
    int Paints = 0;
    TEventCounter Counter(ViewWidget, QEvent::Paint, Paints);
    QTest::qWait(0);
    Paints = 0;
    const TPicturePixels Picture = FillPattern(Form1->Image2->Picture->Bitmap(), 40, 30);
    Show(Form1->Image2);
    QCOMPARE(Paints, 0);
    // qWaitFor, as Qt 6.8's QTRY_ macros narrow their timeout to int and so trip -Wconversion.
    QVERIFY(QTest::qWaitFor([&] { return Paints > 0; }));
    // And the X server's copy of the window shows it. The whole window is taken: Qt 6.4 misplaces
    // a part of it at a screen scale other than 1.
    const QRect InWindow(ViewWidget->mapTo(FormWidget(), QPoint(0, 0)), ViewWidget->size());
    const QRgb Background = ViewWidget->parentWidget()->palette().color(QPalette::Window).rgb();
    QString Difference = "not grabbed";
    for (int Attempt = 0; Attempt < 50 && !Difference.isEmpty(); ++Attempt) {
      QTest::qWait(20);
      const QImage Screen = FormWidget()->screen()->grabWindow(FormWidget()->winId()).toImage();
      const QRect View = InDevicePixels(InWindow, int(Screen.devicePixelRatio()));
      Difference = Compare(Screen, View, CentredOrigin(View.size(), Picture), Picture, Background);
    }
    QCOMPARE(Difference, QString());
  }

  // Repaint paints the view before it returns, with no turn of the loop.
  void RepaintPaintsAtOnce() {
    QWidget* ViewWidget = WidgetOf(*Form1->Image2);
    int Paints = 0;
    TEventCounter Counter(ViewWidget, QEvent::Paint, Paints);
    QTest::qWait(0);
    FillPattern(Form1->Image2->Picture->Bitmap(), 40, 30);
    Show(Form1->Image2);
    Paints = 0;
    Form1->Image2->Repaint();
    QCOMPARE(Paints, 1);
  }

private:
  class TEventCounter : public QObject {
  public:
    TEventCounter(QObject* Target, QEvent::Type Type, int& Count)
        : FTarget(Target), FType(Type), FCount(Count) {
      FTarget->installEventFilter(this);
    }
    ~TEventCounter() override { FTarget->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* Event) override {
      if (Event->type() == FType)
        ++FCount;
      return false;
    }

  private:
    QObject* FTarget;
    QEvent::Type FType;
    int& FCount;
  };
};

BRIGHTNESS_WINDOW_TEST_MAIN(TImageViewTest)
#include "ImageViewTest.moc"
