#include "BitmapPainter.h"
#include "FileDialogParts.h"
#include "PicturePreview.h"
#include "QtWindow.h"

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

QIcon PictureGlyph() {
  QImage Glyph(PictureGlyphSize, PictureGlyphSize, QImage::Format_ARGB32);
  for (int Y = 0; Y < PictureGlyphSize; ++Y)
    for (int X = 0; X < PictureGlyphSize; ++X)
      Glyph.setPixel(X, Y, PictureGlyphPixel(X, Y));
  return QIcon(QPixmap::fromImage(Glyph));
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
  Window.setWindowTitle(QString::fromUtf8(PreviewCaption));
  auto* Layout = new QVBoxLayout(&Window);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto* Scroll = new QScrollArea(&Window);
  Scroll->setAlignment(Qt::AlignCenter);
  Layout->addWidget(Scroll);

  QScreen* Screen = Parent ? Parent->screen() : QGuiApplication::primaryScreen();
  const QRect Area = Screen->availableGeometry();
  const int Frame = 2 * Scroll->frameWidth() + 2;
  const TThumbnailSize Most = PreviewWindowRoom(Area.width(), Area.height());
  const QSize Room = QSize(Most.Width, Most.Height) - QSize(Frame, Frame);
  const TBmpThumbnail Picture =
      ReadPictureThumbnail(QFile::encodeName(Path).toStdString(), Room.width(), Room.height());
  const TBitmap& Bitmap = Picture.Bitmap;
  if (Bitmap.Empty())
    return;
  Scroll->setWidget(new TBitmapView(Scroll, Bitmap));
  const QSize Wanted(std::max(Bitmap.Width() + Frame, PreviewWindowMinWidth),
                     std::max(Bitmap.Height() + Frame, PreviewWindowMinHeight));
  Window.resize(Wanted.boundedTo(QSize(Most.Width, Most.Height)));
  Window.move(Area.center() - QPoint(Window.width() / 2, Window.height() / 2));
  Window.exec();
  ReturnFocus(Parent);
}

// The pane to the right of the file list: size label, preview button and the picture.
class TPreviewPane : public QWidget {
public:
  explicit TPreviewPane(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("PreviewPane"));
    setAccessibleName(QString::fromUtf8(PicturePaneName));
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("PictureLabel"));
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("PreviewButton"));
    FButton->setIcon(PictureGlyph());
    FButton->setToolTip(QString::fromUtf8(PreviewCaption));
    FButton->setAccessibleName(QString::fromUtf8(PreviewCaption));
    FBox = new TPictureBox(this, FPreview.Thumbnail());
    FBox->OnResize = [this] { FPreview.Fit(FBox->Room().width(), FBox->Room().height()); };

    auto* Top = new QHBoxLayout;
    Top->addWidget(FLabel, 1);
    Top->addWidget(FButton);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addLayout(Top);
    Layout->addWidget(FBox, 1);

    QObject::connect(FButton, &QToolButton::clicked, this, [this] {
      ShowPreviewWindow(window(), QFile::decodeName(FPreview.Path().c_str()));
    });
    Show();
  }
  // The box draws the thumbnail, so it must go before FPreview does, not later with the children.
  ~TPreviewPane() override { delete FBox; }

  void SelectionMoved(const QString& Path) {
    if (FPreview.Select(QFile::encodeName(Path).toStdString(), FBox->Room().width(),
                        FBox->Room().height()))
      Show();
  }

private:
  void Show() {
    FLabel->setText(QString::fromStdString(FPreview.Label()));
    FBox->Refresh(QString::fromUtf8(PictureBoxNone));
    FButton->setEnabled(FPreview.Shows());
  }

  TPicturePreview FPreview;
  QLabel* FLabel;
  QToolButton* FButton;
  TPictureBox* FBox;
};

} // namespace

void AddPreviewPane(QFileDialog& Dialog) {
  auto* Grid = qobject_cast<QGridLayout*>(Dialog.layout());
  if (!Grid)
    return;
  auto* Pane = new TPreviewPane(&Dialog);
  Grid->addWidget(Pane, 0, Grid->columnCount(), Grid->rowCount(), 1);
  QObject::connect(&Dialog, &QFileDialog::currentChanged, Pane,
                   [Pane](const QString& Path) { Pane->SelectionMoved(Path); });
}
