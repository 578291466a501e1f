#include "ExtDlgs.h"

#include "FileDialogWindow.h"
#include "Picture.h"
#include "PixelConvert.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

QImage ToQImage(const TBitmap& Bitmap) {
  if (Bitmap.Empty())
    return {};
  QImage Image(Bitmap.Width(), Bitmap.Height(), QImage::Format_ARGB32);
  for (int Row = 0; Row < Bitmap.Height(); ++Row)
    ConvertRowToBgra(Bitmap, Row, 0, Bitmap.Width(),
                     reinterpret_cast<std::uint32_t*>(Image.scanLine(Row)));
  return Image;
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

// Shows its picture scaled down to fit, never up, or its caption when it holds none.
class TPictureBox : public QLabel {
public:
  explicit TPictureBox(QWidget* Parent) : QLabel(Parent) {
    setObjectName(QStringLiteral("PictureBox"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(160, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

  void SetImage(QImage Image) {
    FImage = std::move(Image);
    Rescale();
  }

  void SetCaption(const QString& Caption) {
    FImage = {};
    setText(Caption);
  }

protected:
  void resizeEvent(QResizeEvent* Event) override {
    QLabel::resizeEvent(Event);
    if (!FImage.isNull())
      Rescale();
  }

private:
  void Rescale() {
    const QSize Room = contentsRect().size();
    if (FImage.width() <= Room.width() && FImage.height() <= Room.height())
      setPixmap(QPixmap::fromImage(FImage));
    else
      setPixmap(
          QPixmap::fromImage(FImage.scaled(Room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  }

  QImage FImage;
};

// The picture at its own size, in a window of its own.
void ShowPreviewWindow(QWidget* Parent, const QImage& Image) {
  QDialog Window(Parent);
  Window.setObjectName(QStringLiteral("PreviewWindow"));
  Window.setWindowTitle(QStringLiteral("Preview"));
  auto* Layout = new QVBoxLayout(&Window);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto* Scroll = new QScrollArea(&Window);
  Scroll->setAlignment(Qt::AlignCenter);
  auto* View = new QLabel(Scroll);
  View->setPixmap(QPixmap::fromImage(Image));
  Scroll->setWidget(View);
  Layout->addWidget(Scroll);

  QScreen* Screen = Parent ? Parent->screen() : QGuiApplication::primaryScreen();
  const QRect Area = Screen->availableGeometry();
  const int Frame = 2 * Scroll->frameWidth() + 2;
  const QSize Wanted(std::max(Image.width() + Frame, 320), std::max(Image.height() + Frame, 240));
  Window.resize(Wanted.boundedTo(Area.size() * 3 / 4));
  Window.move(Area.center() - QPoint(Window.width() / 2, Window.height() / 2));
  Window.exec();
}

// The pane to the right of the file list: size label, preview button and the picture.
class TPreviewPane : public QWidget {
public:
  explicit TPreviewPane(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("PreviewPane"));
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("PictureLabel"));
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("PreviewButton"));
    FButton->setIcon(PictureGlyph());
    FButton->setToolTip(QStringLiteral("Preview"));
    FBox = new TPictureBox(this);

    auto* Top = new QHBoxLayout;
    Top->addWidget(FLabel, 1);
    Top->addWidget(FButton);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addLayout(Top);
    Layout->addWidget(FBox, 1);

    QObject::connect(FButton, &QToolButton::clicked, this,
                     [this] { ShowPreviewWindow(window(), ToQImage(FPicture.Bitmap())); });
    ShowNone();
  }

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
    FBox->SetImage(ToQImage(Bitmap));
    FButton->setEnabled(true);
  }

private:
  void ShowNone() {
    FPicture.Bitmap().Clear();
    FLabel->setText(QStringLiteral("Picture:"));
    FBox->SetCaption(QStringLiteral("(None)"));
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
  if (!FileName.empty())
    Pane->SelectionMoved(QFile::decodeName(FileName.c_str()));
}
