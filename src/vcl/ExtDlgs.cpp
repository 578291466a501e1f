#include "ExtDlgs.h"

#include "BitmapPainter.h"
#include "FileDialogWindow.h"
#include "Picture.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Bitmap drawn at Size, which keeps its proportions.
QPixmap Rendered(const TBitmap& Bitmap, QSize Size) {
  QPixmap Pixmap(Size);
  QPainter Painter(&Pixmap);
  DrawBitmap(Painter, Pixmap.rect(), Bitmap, Pixmap.rect());
  return Pixmap;
}

// A framed landscape with a sun, drawn here so the button looks the same on every desktop.
QIcon PictureGlyph() {
  QPixmap Glyph(16, 16);
  Glyph.fill(Qt::transparent);
  QPainter P(&Glyph);
  P.setPen(QColor(64, 64, 64));
  P.setBrush(QColor(200, 230, 255));
  P.drawRect(1, 2, 13, 11);
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(250, 200, 0));
  P.drawEllipse(9, 4, 3, 3);
  P.setBrush(QColor(40, 140, 40));
  const QPoint Hill[] = {{2, 13}, {6, 7}, {9, 10}, {11, 8}, {14, 13}};
  P.drawPolygon(Hill, 5);
  return QIcon(Glyph);
}

// Shows a picture scaled down to fit, never up, or its caption when it holds none.
class TPictureBox : public QLabel {
public:
  TPictureBox(QWidget* Parent, const TBitmap& Bitmap) : QLabel(Parent), FBitmap(Bitmap) {
    setObjectName(QStringLiteral("PictureBox"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(160, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

  // Shows the bitmap anew, or Caption when it is empty.
  void Refresh(const QString& Caption) {
    FCaption = Caption;
    if (FBitmap.Empty())
      setText(FCaption);
    else
      setPixmap(Rendered(FBitmap, FittedSize()));
  }

protected:
  void resizeEvent(QResizeEvent* Event) override {
    QLabel::resizeEvent(Event);
    if (!FBitmap.Empty())
      Refresh(FCaption);
  }

private:
  QSize FittedSize() const {
    const QSize Natural(FBitmap.Width(), FBitmap.Height());
    const QSize Room = contentsRect().size();
    if (Natural.width() <= Room.width() && Natural.height() <= Room.height())
      return Natural;
    return Natural.scaled(Room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  }

  const TBitmap& FBitmap;
  QString FCaption;
};

// Paints a bitmap at its own size.
class TBitmapView : public QWidget {
public:
  TBitmapView(QWidget* Parent, const TBitmap& Bitmap) : QWidget(Parent), FBitmap(Bitmap) {
    setObjectName(QStringLiteral("PreviewView"));
    setFixedSize(Bitmap.Width(), Bitmap.Height());
  }

protected:
  void paintEvent(QPaintEvent* Event) override {
    QPainter Painter(this);
    DrawBitmap(Painter, rect(), FBitmap, Event->rect());
  }

private:
  const TBitmap& FBitmap;
};

// The picture at its own size, in a window of its own.
void ShowPreviewWindow(QWidget* Parent, const TBitmap& Bitmap) {
  QDialog Window(Parent);
  Window.setObjectName(QStringLiteral("PreviewWindow"));
  Window.setWindowTitle(QStringLiteral("Preview"));
  auto* Layout = new QVBoxLayout(&Window);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto* Scroll = new QScrollArea(&Window);
  Scroll->setAlignment(Qt::AlignCenter);
  Scroll->setWidget(new TBitmapView(Scroll, Bitmap));
  Layout->addWidget(Scroll);

  QScreen* Screen = Parent ? Parent->screen() : QGuiApplication::primaryScreen();
  const QRect Area = Screen->availableGeometry();
  const int Frame = 2 * Scroll->frameWidth() + 2;
  const QSize Wanted(std::max(Bitmap.Width() + Frame, 320), std::max(Bitmap.Height() + Frame, 240));
  Window.resize(Wanted.boundedTo(Area.size() * 3 / 4));
  Window.move(Area.center() - QPoint(Window.width() / 2, Window.height() / 2));
  Window.exec();
}

// The pane to the right of the file list: size label, preview button and the picture.
class TPreviewPane : public QWidget {
public:
  explicit TPreviewPane(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("PreviewPane"));
    setAccessibleName(QStringLiteral("Picture preview"));
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("PictureLabel"));
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("PreviewButton"));
    FButton->setIcon(PictureGlyph());
    FButton->setToolTip(QStringLiteral("Preview"));
    FButton->setAccessibleName(QStringLiteral("Preview"));
    FBox = new TPictureBox(this, FPicture.Bitmap());

    auto* Top = new QHBoxLayout;
    Top->addWidget(FLabel, 1);
    Top->addWidget(FButton);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addLayout(Top);
    Layout->addWidget(FBox, 1);

    QObject::connect(FButton, &QToolButton::clicked, this,
                     [this] { ShowPreviewWindow(window(), FPicture.Bitmap()); });
    ShowNone();
  }
  // The box draws FPicture, so it must go before FPicture does, not later with the children.
  ~TPreviewPane() override { delete FBox; }

  void SelectionMoved(const QString& Path) {
    if (Path == FPath)
      return;
    FPath = Path;
    if (!QFileInfo(Path).isFile()) {
      ShowNone();
      return;
    }
    try {
      FPicture.LoadFromFile(QFile::encodeName(Path).toStdString());
    } catch (...) {
      // Whatever this file is, the dialog goes on; the pane just shows nothing.
      ShowNone();
      return;
    }
    const TBitmap& Bitmap = FPicture.Bitmap();
    if (Bitmap.Empty()) {
      ShowNone();
      return;
    }
    FLabel->setText(QString::asprintf(" (%dx%d)", Bitmap.Width(), Bitmap.Height()));
    FBox->Refresh(QString());
    FButton->setEnabled(true);
  }

private:
  void ShowNone() {
    FPicture.Bitmap().Clear();
    FLabel->setText(QStringLiteral("Picture:"));
    FBox->Refresh(QStringLiteral("(None)"));
    FButton->setEnabled(false);
  }

  TPicture FPicture;
  QString FPath;
  QLabel* FLabel;
  QToolButton* FButton;
  TPictureBox* FBox;
};

} // namespace

void TOpenPictureDialog::DoShow(TFileDialogWindow& Window) {
  QFileDialog& Dialog = Window.Dialog;
  auto* Grid = qobject_cast<QGridLayout*>(Dialog.layout());
  if (!Grid)
    return;
  auto* Pane = new TPreviewPane(&Dialog);
  Grid->addWidget(Pane, 0, Grid->columnCount(), Grid->rowCount(), 1);
  QObject::connect(&Dialog, &QFileDialog::currentChanged, Pane,
                   [Pane](const QString& Path) { Pane->SelectionMoved(Path); });
}
