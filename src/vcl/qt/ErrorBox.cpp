#include "ErrorBox.h"

#include "WidgetHandle.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The message as plain text, broken between words, and inside a word only where that word alone
// is wider than a line, such as a long path. It is not edited, but can be selected by mouse and
// keys and copied. It lays itself out for a width it is given, never for the size it has.
class TMessageText : public QAbstractScrollArea {
public:
  // Wider than any screen, and within what a text layout can measure.
  static constexpr qreal Unbounded = 1e6;

  TMessageText(const QString& Message, QWidget* Parent)
      : QAbstractScrollArea(Parent), FText(Message) {
    setObjectName(QStringLiteral("ErrorMessage"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text lies on the box itself, as a label's does.
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    // QTextLayout breaks a line at the line separator, not at a line feed; one character stands
    // for one, so that offsets stay those of the message.
    QString Shown = Message;
    Shown.replace(u'\n', QChar::LineSeparator);
    FLayout.setText(Shown);
    FLayout.setFont(font());
    FLayout.setCacheEnabled(true);
    QTextOption Option;
    Option.setWrapMode(QTextOption::WrapAnywhere);
    FLayout.setTextOption(Option);
  }

  const QString& Text() const { return FText; }

  // Breaks the text into lines no wider than Width; gives the width of its longest line.
  qreal LayOut(qreal Width) {
    FLayout.beginLayout();
    qreal Longest = 0, Y = 0;
    for (int Start = 0;;) {
      QTextLine Line = FLayout.createLine();
      if (!Line.isValid())
        break;
      const int Columns = WordsThatFit(Line, FLayout.text(), Start, Width);
      if (Columns > 0)
        EndLineAt(Line, Columns);
      else
        Line.setLineWidth(Width); // the word alone is wider: as much of it as fits
      Line.setPosition({0, Y});
      Y += Line.height();
      Longest = std::max(Longest, Line.naturalTextWidth());
      Start = Line.textStart() + Line.textLength();
      if (Start >= int(FText.size()))
        break;
    }
    FLayout.endLayout();
    FHeight = Y;
    return Longest;
  }
  qreal TextHeight() const { return FHeight; }

  // Sets the text's visible height; beyond it the text scrolls.
  void SetVisibleHeight(int Height) {
    const int Full = int(std::ceil(FHeight));
    verticalScrollBar()->setRange(0, std::max(0, Full - Height));
    verticalScrollBar()->setPageStep(Height);
    verticalScrollBar()->setSingleStep(QFontMetrics(font()).lineSpacing());
  }

  int SelectionStart() const { return std::min(FAnchor, FPosition); }
  int SelectionEnd() const { return std::max(FAnchor, FPosition); }
  int Position() const { return FPosition; }
  void Select(int Anchor, int Position) {
    FAnchor = Bounded(Anchor);
    FPosition = Bounded(Position);
    viewport()->update();
    QAccessibleTextSelectionEvent Event(this, SelectionStart(), SelectionEnd());
    Event.setCursorPosition(FPosition);
    QAccessible::updateAccessibility(&Event);
  }

  // Where a character is drawn, in the viewport's coordinates; a space at a line's end is drawn
  // nowhere and gets no width beyond the line.
  QRect CharacterRect(int Offset) const {
    const QTextLine Line = LineOf(Offset);
    if (!Line.isValid())
      return {};
    const qreal Right = Line.x() + Line.naturalTextWidth();
    const qreal From = std::min(Line.cursorToX(Offset), Right);
    const qreal To = std::min(Line.cursorToX(Offset + 1), Right);
    const QPointF Origin = TextOrigin();
    return QRectF(Origin.x() + std::min(From, To), Origin.y() + Line.y(), std::abs(To - From),
                  Line.height())
        .toAlignedRect();
  }

  // The cursor position nearest to a point of the viewport.
  int OffsetAt(const QPointF& Point) const {
    const QPointF At = Point - TextOrigin();
    for (int I = 0; I < FLayout.lineCount(); ++I) {
      const QTextLine Line = FLayout.lineAt(I);
      if (At.y() < Line.y() + Line.height() || I == FLayout.lineCount() - 1)
        return Line.xToCursor(At.x());
    }
    return 0;
  }

  void ShowOffset(int Offset) {
    const QTextLine Line = FLayout.lineForTextPosition(Bounded(Offset));
    if (!Line.isValid())
      return;
    QScrollBar* Bar = verticalScrollBar();
    if (Line.y() < Bar->value())
      Bar->setValue(int(Line.y()));
    else if (Line.y() + Line.height() > Bar->value() + viewport()->height())
      Bar->setValue(int(std::ceil(Line.y() + Line.height())) - viewport()->height());
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter Painter(viewport());
    Painter.setPen(palette().color(QPalette::WindowText));
    QList<QTextLayout::FormatRange> Selections;
    if (SelectionEnd() > SelectionStart()) {
      QTextLayout::FormatRange Selected;
      Selected.start = SelectionStart();
      Selected.length = SelectionEnd() - SelectionStart();
      Selected.format.setBackground(palette().brush(QPalette::Highlight));
      Selected.format.setForeground(palette().brush(QPalette::HighlightedText));
      Selections.append(Selected);
    }
    FLayout.draw(&Painter, TextOrigin(), Selections);
    if (hasFocus())
      FLayout.drawCursor(&Painter, TextOrigin(), FPosition);
  }

  void mousePressEvent(QMouseEvent* Event) override {
    if (Event->button() != Qt::LeftButton)
      return QAbstractScrollArea::mousePressEvent(Event);
    const int At = OffsetAt(Event->position());
    Select(Event->modifiers() & Qt::ShiftModifier ? FAnchor : At, At);
  }
  void mouseMoveEvent(QMouseEvent* Event) override {
    if (!(Event->buttons() & Qt::LeftButton))
      return QAbstractScrollArea::mouseMoveEvent(Event);
    Select(FAnchor, OffsetAt(Event->position()));
    ShowOffset(FPosition);
  }
  void mouseReleaseEvent(QMouseEvent* Event) override {
    if (Event->button() == Qt::LeftButton)
      CopyTo(QClipboard::Selection);
    QAbstractScrollArea::mouseReleaseEvent(Event);
  }
  void mouseDoubleClickEvent(QMouseEvent* Event) override {
    if (Event->button() != Qt::LeftButton)
      return QAbstractScrollArea::mouseDoubleClickEvent(Event);
    // The word under the pointer: the run of characters between spaces.
    const int At = OffsetAt(Event->position());
    int Start = At, End = At;
    while (Start > 0 && !FText.at(Start - 1).isSpace())
      --Start;
    while (End < int(FText.size()) && !FText.at(End).isSpace())
      ++End;
    Select(Start, End);
    CopyTo(QClipboard::Selection);
  }

  void keyPressEvent(QKeyEvent* Event) override {
    if (Event == QKeySequence::SelectAll) {
      Select(0, int(FText.size()));
      CopyTo(QClipboard::Selection);
    } else if (Event == QKeySequence::Copy) {
      CopyTo(QClipboard::Clipboard);
    } else if (!MoveCursor(Event)) {
      // Page keys scroll; Return, Esc and the rest are the box's.
      QAbstractScrollArea::keyPressEvent(Event);
    }
  }

  void contextMenuEvent(QContextMenuEvent* Event) override {
    // Qt's own words for these actions, as its text fields show them.
    const auto Word = [](const char* Text, QKeySequence::StandardKey Key) {
      return QCoreApplication::translate("QWidgetTextControl", Text) + u'\t' +
             QKeySequence(Key).toString(QKeySequence::NativeText);
    };
    QMenu Menu(this);
    QAction* Copy = Menu.addAction(Word("&Copy", QKeySequence::Copy),
                                   [this] { CopyTo(QClipboard::Clipboard); });
    Copy->setEnabled(SelectionEnd() > SelectionStart());
    Menu.addSeparator();
    Menu.addAction(Word("Select All", QKeySequence::SelectAll),
                   [this] { Select(0, int(FText.size())); });
    Menu.exec(Event->globalPos());
  }

  void focusInEvent(QFocusEvent* Event) override {
    viewport()->update();
    QAbstractScrollArea::focusInEvent(Event);
  }
  void focusOutEvent(QFocusEvent* Event) override {
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(Event);
  }

private:
  // The line that holds the character at Offset; lineForTextPosition gives the line before for
  // the first character of a line, whose position ends that line too.
  QTextLine LineOf(int Offset) const {
    for (int I = 0; I < FLayout.lineCount(); ++I) {
      const QTextLine Line = FLayout.lineAt(I);
      if (Offset < Line.textStart() + Line.textLength())
        return Line;
    }
    return {};
  }
  QPointF TextOrigin() const { return {0, -qreal(verticalScrollBar()->value())}; }
  int Bounded(int Position) const { return std::clamp(Position, 0, int(FText.size())); }

  // Moves the caret for a key that moves it, extending the selection with Shift.
  bool MoveCursor(QKeyEvent* Event) {
    struct TMove {
      QKeySequence::StandardKey Move, Extend;
      int (TMessageText::*To)(int) const;
    };
    static const TMove Moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, &TMessageText::NextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
         &TMessageText::PreviousChar},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, &TMessageText::NextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
         &TMessageText::PreviousWord},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine,
         &TMessageText::LineStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, &TMessageText::LineEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
         &TMessageText::TextStart},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument,
         &TMessageText::TextEnd},
    };
    for (const TMove& M : Moves) {
      const bool Extend = Event == M.Extend;
      if (!Extend && Event != M.Move)
        continue;
      const int To = (this->*M.To)(FPosition);
      Select(Extend ? FAnchor : To, To);
      ShowOffset(To);
      return true;
    }
    return false;
  }
  int NextChar(int At) const { return FLayout.nextCursorPosition(At); }
  int PreviousChar(int At) const { return FLayout.previousCursorPosition(At); }
  int NextWord(int At) const { return FLayout.nextCursorPosition(At, QTextLayout::SkipWords); }
  int PreviousWord(int At) const {
    return FLayout.previousCursorPosition(At, QTextLayout::SkipWords);
  }
  int LineStart(int At) const { return FLayout.lineForTextPosition(At).textStart(); }
  int LineEnd(int At) const {
    const QTextLine Line = FLayout.lineForTextPosition(At);
    const int End = Line.textStart() + Line.textLength();
    // Before the space or separator after which a line breaks, as in a text field.
    return End < int(FText.size()) && FText.at(End - 1).isSpace() ? End - 1 : End;
  }
  int TextStart(int) const { return 0; }
  int TextEnd(int) const { return int(FText.size()); }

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

  void CopyTo(QClipboard::Mode Mode) const {
    if (SelectionEnd() == SelectionStart())
      return;
    if (Mode == QClipboard::Selection && !QGuiApplication::clipboard()->supportsSelection())
      return;
    QGuiApplication::clipboard()->setText(
        FText.mid(SelectionStart(), SelectionEnd() - SelectionStart()), Mode);
  }

  QString FText;
  QTextLayout FLayout;
  qreal FHeight = 0;
  int FAnchor = 0, FPosition = 0;
};

namespace {

// A screen reader reads the message as a label whose name is the whole text, and can locate and
// select its characters.
class TMessageTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  explicit TMessageTextAccessible(TMessageText* Widget)
      : QAccessibleWidget(Widget, QAccessible::StaticText), FText(*Widget) {}

  void* interface_cast(QAccessible::InterfaceType Type) override {
    if (Type == QAccessible::TextInterface)
      return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
  }
  QString text(QAccessible::Text Type) const override {
    if (Type == QAccessible::Name)
      return FText.Text();
    return QAccessibleWidget::text(Type);
  }
  QAccessible::State state() const override {
    QAccessible::State State = QAccessibleWidget::state();
    State.readOnly = true;
    State.selectableText = true;
    return State;
  }

  void selection(int Index, int* Start, int* End) const override {
    const bool Has = Index == 0 && selectionCount() == 1;
    *Start = Has ? FText.SelectionStart() : 0;
    *End = Has ? FText.SelectionEnd() : 0;
  }
  int selectionCount() const override {
    return FText.SelectionEnd() > FText.SelectionStart() ? 1 : 0;
  }
  void addSelection(int Start, int End) override { setSelection(0, Start, End); }
  void removeSelection(int) override { FText.Select(FText.Position(), FText.Position()); }
  void setSelection(int, int Start, int End) override { FText.Select(Start, End); }
  int cursorPosition() const override { return FText.Position(); }
  void setCursorPosition(int Position) override { FText.Select(Position, Position); }
  QString text(int Start, int End) const override { return FText.Text().mid(Start, End - Start); }
  int characterCount() const override { return int(FText.Text().size()); }
  QRect characterRect(int Offset) const override {
    const QRect InView = FText.CharacterRect(Offset);
    if (InView.isNull())
      return {};
    return {FText.viewport()->mapToGlobal(InView.topLeft()), InView.size()};
  }
  int offsetAtPoint(const QPoint& Point) const override {
    return FText.OffsetAt(FText.viewport()->mapFromGlobal(QPointF(Point)));
  }
  void scrollToSubstring(int Start, int) override { FText.ShowOffset(Start); }
  QString attributes(int, int* Start, int* End) const override {
    *Start = 0;
    *End = characterCount();
    return {};
  }

private:
  TMessageText& FText;
};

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
  UseAccessible<TMessageText, TMessageTextAccessible>();
  setWindowTitle(Caption);
  FIcon = new QLabel(this);
  const int IconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  FIcon->setPixmap(style()
                       ->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this)
                       .pixmap(IconSize, IconSize));
  FText = new TMessageText(Message, this);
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
  return FText->Text();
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
  const qreal Longest = FText->LayOut(TMessageText::Unbounded);
  qreal Width = FText->LayOut(std::min(Longest, qreal(MaxWidth)));
  int ScrollBar = 0;
  if (FText->TextHeight() > MaxHeight) {
    ScrollBar = FText->verticalScrollBar()->sizeHint().width();
    Width = FText->LayOut(std::min(Longest, qreal(std::max(1, MaxWidth - ScrollBar))));
  }
  const int Height = std::min(int(std::ceil(FText->TextHeight())), MaxHeight);
  FText->setFixedSize(int(std::ceil(Width)) + CaretWidth + ScrollBar, Height);
  FText->SetVisibleHeight(Height);
}
