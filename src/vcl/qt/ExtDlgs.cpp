#include "ExtDlgs.h"

#include "BitmapPainter.h"
#include "FileDialogWindow.h"
#include "Picture.h"
#include "PreviewWindow.h"
#include "WidgetHandle.h"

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
#include <functional>
#include <utility>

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

  // The room a picture has inside the frame.
  QSize Room() const { return contentsRect().size(); }
  // Told when the room changed while a picture is shown, before it is drawn anew.
  std::function<void()> OnResize;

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
    if (FBitmap.Empty())
      return;
    if (OnResize)
      OnResize();
    Refresh(FCaption);
  }

private:
  QSize FittedSize() const {
    const TThumbnailSize Fitted =
        ThumbnailSize(FBitmap.Width(), FBitmap.Height(), Room().width(), Room().height());
    return {Fitted.Width, Fitted.Height};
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

// The picture file at its own size, or scaled down to three quarters of the screen, in a window
// of its own; nothing opens when it can no longer be read.
void ShowPreviewWindow(QWidget* Parent, const QString& Path) {
  QDialog Window(Parent);
  Window.setObjectName(QStringLiteral("PreviewWindow"));
  Window.setWindowTitle(QStringLiteral("Preview"));
  auto* Layout = new QVBoxLayout(&Window);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto* Scroll = new QScrollArea(&Window);
  Scroll->setAlignment(Qt::AlignCenter);
  Layout->addWidget(Scroll);

  QScreen* Screen = Parent ? Parent->screen() : QGuiApplication::primaryScreen();
  const QRect Area = Screen->availableGeometry();
  const int Frame = 2 * Scroll->frameWidth() + 2;
  const QSize Room = Area.size() * 3 / 4 - QSize(Frame, Frame);
  TBmpThumbnail Picture;
  try {
    Picture =
        LoadPictureThumbnail(QFile::encodeName(Path).toStdString(), Room.width(), Room.height());
  } catch (...) {
    return;
  }
  const TBitmap& Bitmap = Picture.Bitmap;
  if (Bitmap.Empty())
    return;
  Scroll->setWidget(new TBitmapView(Scroll, Bitmap));
  const QSize Wanted(std::max(Bitmap.Width() + Frame, PreviewWindowMinWidth),
                     std::max(Bitmap.Height() + Frame, PreviewWindowMinHeight));
  Window.resize(Wanted.boundedTo(Area.size() * 3 / 4));
  Window.move(Area.center() - QPoint(Window.width() / 2, Window.height() / 2));
  Window.exec();
  ReturnFocus(Parent);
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
    FBox->OnResize = [this] { ReadThumbnail(); };

    auto* Top = new QHBoxLayout;
    Top->addWidget(FLabel, 1);
    Top->addWidget(FButton);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addLayout(Top);
    Layout->addWidget(FBox, 1);

    QObject::connect(FButton, &QToolButton::clicked, this,
                     [this] { ShowPreviewWindow(window(), FPath); });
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
    FPicture.Bitmap().Clear();
    if (!ReadThumbnail()) {
      ShowNone();
      return;
    }
    FLabel->setText(QString::asprintf(" (%dx%d)", FSize.width(), FSize.height()));
    FBox->Refresh(QString());
    FButton->setEnabled(true);
  }

private:
  // Reads the selected file at the room the box has, unless the picture already fills it; false
  // when the file shows nothing. Only the thumbnail is held, never the picture.
  bool ReadThumbnail() {
    const TBitmap& Shown = FPicture.Bitmap();
    const QSize Room = FBox->Room();
    if (!Shown.Empty()) {
      const TThumbnailSize Wanted =
          ThumbnailSize(FSize.width(), FSize.height(), Room.width(), Room.height());
      if (Wanted.Width == Shown.Width() && Wanted.Height == Shown.Height())
        return true;
    }
    try {
      TBmpThumbnail Read =
          LoadPictureThumbnail(QFile::encodeName(FPath).toStdString(), Room.width(), Room.height());
      if (Read.Bitmap.Empty())
        return false;
      FPicture.Bitmap() = std::move(Read.Bitmap);
      FSize = QSize(Read.Width, Read.Height);
      return true;
    } catch (...) {
      // Whatever this file is, the dialog goes on; the pane just shows nothing.
      return false;
    }
  }

  void ShowNone() {
    FPicture.Bitmap().Clear();
    FLabel->setText(QStringLiteral("Picture:"));
    FBox->Refresh(QStringLiteral("(None)"));
    FButton->setEnabled(false);
  }

  TPicture FPicture; // the thumbnail
  QSize FSize;       // of the picture in the file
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
