#include "ErrorBox.h"

#include <QAbstractTextDocumentLayout>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Lays the message out in Qt's text field: lines break between words, and inside a word only
// where that word alone is wider than a line, such as a long path. Qt's own breaking would also
// break after a "/" or "-" of a path that fits on a line. It lays out for the width it is given,
// never for the size of the field.
class TMessageLayout : public QAbstractTextDocumentLayout {
public:
  // Wider than any screen, and within what a text layout can measure.
  static constexpr qreal Unbounded = 1e6;

  explicit TMessageLayout(QTextDocument* Document) : QAbstractTextDocumentLayout(Document) {}

  // Breaks the text into lines no wider than Width; gives the width of its longest line.
  qreal LayOut(qreal Width) {
    FWidth = Width;
    LayOut();
    return FSize.width();
  }

  void draw(QPainter* Painter, const PaintContext& Context) override {
    // The text lies on the box itself, as a label's does.
    Painter->setPen(Context.palette.color(QPalette::WindowText));
    for (QTextBlock Block = document()->begin(); Block.isValid(); Block = Block.next()) {
      const int From = Block.position(), To = From + Block.length();
      QList<QTextLayout::FormatRange> Selected;
      for (const Selection& Range : Context.selections) {
        const int Start = std::max(Range.cursor.selectionStart(), From);
        const int End = std::min(Range.cursor.selectionEnd(), To);
        if (Start < End)
          Selected.append({Start - From, End - Start, Range.format});
      }
      Block.layout()->draw(Painter, {}, Selected, Context.clip);
      if (Context.cursorPosition >= From && Context.cursorPosition < To)
        Block.layout()->drawCursor(Painter, {}, Context.cursorPosition - From);
    }
  }

  int hitTest(const QPointF& Point, Qt::HitTestAccuracy) const override {
    const QTextBlock Last = document()->lastBlock();
    for (QTextBlock Block = document()->begin(); Block.isValid(); Block = Block.next()) {
      const QTextLayout* Layout = Block.layout();
      const QPointF At = Point - Layout->position();
      for (int I = 0; I < Layout->lineCount(); ++I) {
        const QTextLine Line = Layout->lineAt(I);
        if (At.y() < Line.y() + Line.height() || (Block == Last && I == Layout->lineCount() - 1))
          return Block.position() + Line.xToCursor(At.x());
      }
    }
    return -1;
  }

  int pageCount() const override { return 1; }
  QSizeF documentSize() const override { return FSize; }
  QRectF frameBoundingRect(QTextFrame*) const override { return {{}, FSize}; }
  QRectF blockBoundingRect(const QTextBlock& Block) const override {
    const QTextLayout* Layout = Block.layout();
    return {Layout->position(), Layout->boundingRect().size()};
  }

protected:
  void documentChanged(int, int, int) override { LayOut(); }

private:
  void LayOut() {
    QTextOption Option;
    Option.setWrapMode(QTextOption::WrapAnywhere);
    qreal Longest = 0, Y = 0;
    for (QTextBlock Block = document()->begin(); Block.isValid(); Block = Block.next()) {
      QTextLayout* Layout = Block.layout();
      Layout->setTextOption(Option);
      QList<QTextLayout::FormatRange> Splits;
      qreal Height = 0;
      while (!LayOutBlock(*Layout, Block.text(), Splits, Height, Longest))
        continue;
      Layout->setPosition({0, Y});
      Y += Height;
    }
    FSize = {Longest, Y};
    emit documentSizeChanged(FSize);
    emit update();
  }

  // Lays a block out in lines; false where a ligature was split for another try.
  bool LayOutBlock(QTextLayout& Layout, const QString& Text,
                   QList<QTextLayout::FormatRange>& Splits, qreal& Height, qreal& Longest) {
    // Qt shapes no ligature across the start of a format range.
    Layout.setFormats(Splits);
    Layout.beginLayout();
    Height = 0;
    qreal Widest = Longest;
    for (int Start = 0;;) {
      QTextLine Line = Layout.createLine();
      if (!Line.isValid())
        break;
      const int Columns = WordsThatFit(Line, Text, Start, FWidth);
      if (Columns > 0) {
        EndLineAt(Line, Columns);
      } else {
        Line.setLineWidth(FWidth); // the word alone is wider: as much of it as fits
        const int Split = LigatureSplit(Layout, Line, Text, FWidth);
        const bool Tried = std::any_of(Splits.cbegin(), Splits.cend(),
                                       [Split](const auto& Range) { return Range.start == Split; });
        if (Split > 0 && !Tried) {
          Layout.endLayout();
          Splits.append({Split, int(Text.size()) - Split, {}});
          return false;
        }
      }
      Line.setPosition({0, Height});
      Height += Line.height();
      Widest = std::max(Widest, Extent(Line, Text, Layout.font()));
      Start = Line.textStart() + Line.textLength();
      if (Start >= int(Text.size()))
        break;
    }
    Layout.endLayout();
    Longest = Widest;
    return true;
  }

  // Where to split the text so that a line ending inside a word holds one more letter, which Qt
  // keeps on the next line where it starts a ligature; 0 where that letter would not fit.
  static int LigatureSplit(const QTextLayout& Layout, const QTextLine& Line, const QString& Text,
                           qreal Width) {
    const int End = Line.textStart() + Line.textLength();
    if (End >= int(Text.size()) || Text.at(End).isSpace())
      return 0;
    const int Next = Layout.nextCursorPosition(End);
    if (Next >= int(Text.size()) || Text.at(Next).isSpace())
      return 0;
    const QFontMetricsF Metrics(Layout.font());
    const QString Letter = Text.mid(End, Next - End);
    // Qt leaves room for the ink that a line's last letter puts beyond its advance.
    const qreal Overhang = std::max(0.0, -Metrics.rightBearing(Letter.at(0)));
    const bool Fits =
        Line.naturalTextWidth() + Metrics.horizontalAdvance(Letter) + Overhang <= Width;
    return Fits ? Next : 0;
  }

  // How far a line reaches with the spaces that end it, which a screen reader is told take room.
  static qreal Extent(const QTextLine& Line, const QString& Text, const QFont& Font) {
    const QFontMetricsF Metrics(Font);
    qreal Right = Line.naturalTextWidth();
    for (int At = Line.textStart() + Line.textLength() - 1;
         At >= Line.textStart() && Text.at(At).isSpace(); --At)
      Right = std::max(Right, Line.cursorToX(At) + Metrics.horizontalAdvance(Text.at(At)));
    return Right;
  }

  // How many characters from Start fill Line with whole words within Width, the spaces after
  // the last word included; 0 when the first word alone is wider.
  static int WordsThatFit(QTextLine& Line, const QString& Text, int Start, qreal Width) {
    const int Length = int(Text.size());
    int Fits = 0;
    for (int End = Start; End < Length;) {
      while (End < Length && !Text.at(End).isSpace())
        ++End;
      // The spaces after the word, up to a line separator, which ends the line.
      bool LineEnds = false;
      while (End < Length && Text.at(End).isSpace() && !LineEnds)
        LineEnds = Text.at(End++) == QChar::LineSeparator;
      if (!EndLineAt(Line, End - Start) || Line.naturalTextWidth() > Width)
        break;
      Fits = End - Start;
      if (LineEnds)
        break;
    }
    return Fits;
  }

  // Lays Line out with Length characters. QTextLine::setNumColumns counts a run of spaces that
  // ends a line in a way of its own, so the count to ask for is searched.
  static bool EndLineAt(QTextLine& Line, int Length) {
    for (int Ask = Length; Ask > 0; --Ask) {
      Line.setNumColumns(Ask);
      if (Line.textLength() <= Length)
        return Line.textLength() == Length;
    }
    return false;
  }

  qreal FWidth = Unbounded;
  QSizeF FSize;
};

// The message in Qt's read-only text browser.
class TMessageText : public QTextBrowser {
public:
  using QTextBrowser::QTextBrowser;

protected:
  void mousePressEvent(QMouseEvent* Event) override {
    // A press starts a new selection, also inside the old one, rather than dragging the text out.
    if (Event->button() == Qt::LeftButton && !(Event->modifiers() & Qt::ShiftModifier)) {
      QTextCursor Cursor = textCursor();
      Cursor.clearSelection();
      setTextCursor(Cursor);
    }
    QTextBrowser::mousePressEvent(Event);
  }
};

namespace {

// A window manager's title bar holds an icon and up to three buttons beside the caption, each
// about as wide as the bar is high, and writes it in bold at the application's size or smaller.
int CaptionWidth(const QWidget& Box) {
  QFont Font = Box.font();
  Font.setBold(true);
  const int Bar = Box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &Box);
  return QFontMetrics(Font).horizontalAdvance(Box.windowTitle()) + 4 * Bar;
}

} // namespace

TErrorBox::TErrorBox(const QString& Caption, const QString& Message, QWidget* Parent)
    : QDialog(Parent) {
  setWindowTitle(Caption);
  FIcon = new QLabel(this);
  const int IconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  FIcon->setPixmap(style()
                       ->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this)
                       .pixmap(IconSize, IconSize));
  // A read-only text, selected by mouse and keys and copied as in any text field; a screen
  // reader reads it as a label named with the whole message.
  FText = new TMessageText(this);
  FText->setObjectName(QStringLiteral("ErrorMessage"));
  FText->setAccessibleName(Message);
  FText->setFrameShape(QFrame::NoFrame);
  FText->setFocusPolicy(Qt::StrongFocus);
  FText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  FText->viewport()->setAutoFillBackground(false);
  FLayout = new TMessageLayout(FText->document());
  FText->document()->setDocumentLayout(FLayout);
  FText->setPlainText(Message);
  FButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* Row = new QHBoxLayout;
  Row->addWidget(FIcon, 0, Qt::AlignTop);
  Row->addSpacing(8);
  Row->addWidget(FText, 1);
  auto* Layout = new QVBoxLayout(this);
  Layout->addLayout(Row);
  Layout->addWidget(FButtons);
  Layout->setSizeConstraint(QLayout::SetFixedSize);

  // Return and Space press OK, as on a message box; Tab reaches the text to select it.
  QPushButton* Ok = FButtons->button(QDialogButtonBox::Ok);
  Ok->setDefault(true);
  Ok->setFocus();
  FitToScreen(*Row);
}

QString TErrorBox::Message() const {
  return FText->toPlainText();
}

QWidget* TErrorBox::MessageView() const {
  return FText;
}

QPixmap TErrorBox::Icon() const {
  return FIcon->pixmap();
}

void TErrorBox::FitToScreen(const QLayout& Row) {
  const QWidget* Parent = parentWidget();
  const QScreen* Screen = Parent ? Parent->screen() : QGuiApplication::primaryScreen();
  QSize Room = Screen->availableGeometry().size();
  // The frame that the window manager puts around the owner will be around the box too.
  if (Parent && Parent->isVisible())
    Room -= Parent->frameGeometry().size() - Parent->size();

  // What the box needs around the text: its margins, the icon beside it, the button below.
  FText->setFixedSize(0, 0);
  layout()->activate();
  const QMargins Margins = layout()->contentsMargins();
  const int Beside = Margins.left() + Margins.right() + Row.sizeHint().width();
  const int CaretWidth = 1;
  const int MaxWidth = std::max(1, Room.width() - Beside - CaretWidth);
  const int MaxHeight = std::max(1, Room.height() - sizeHint().height());
  FButtons->setMinimumWidth(std::min(CaptionWidth(*this), Room.width()) - Margins.left() -
                            Margins.right());

  // As wide as its longest line, then as high as it wraps at that width, each up to the room.
  const qreal Longest = FLayout->LayOut(TMessageLayout::Unbounded);
  qreal Width = FLayout->LayOut(std::min(Longest, qreal(MaxWidth)));
  int ScrollBar = 0;
  if (FLayout->documentSize().height() > MaxHeight) {
    ScrollBar = FText->verticalScrollBar()->sizeHint().width();
    Width = FLayout->LayOut(std::min(Longest, qreal(std::max(1, MaxWidth - ScrollBar))));
  }
  const int Height = std::min(int(std::ceil(FLayout->documentSize().height())), MaxHeight);
  // A space that ends the longest line is not let past the room.
  const int Wide = std::min(int(std::ceil(Width)), std::max(1, MaxWidth - ScrollBar));
  FText->setFixedSize(Wide + CaretWidth + ScrollBar, Height);
}
