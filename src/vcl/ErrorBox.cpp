/*
 * Shows an error message in a modal box with an icon, selectable text and an OK button. The
 * constructor builds the widgets and the layout, then FitToScreen measures the text and fixes its
 * size, from which the layout derives the size of the box. Because the message sits in a text edit
 * rather than a label, a separate accessible class presents it to screen readers as static text
 * and maps character offsets to cursor positions and screen rectangles.
 */
#include "ErrorBox.h"

#include "WidgetHandle.h"

#include <QAccessibleWidget>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The message as plain text that breaks at word boundaries, and anywhere in a word longer than a
// line, such as a path; the text is not edited, but can be selected by mouse and keys and copied.
class TMessageText : public QTextEdit {
public:
  TMessageText(const QString& Message, QWidget* Parent) : QTextEdit(Parent) {
    setObjectName(QStringLiteral("ErrorMessage"));
    setFrameShape(QFrame::NoFrame);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no margin, the width and height that FitToScreen reads from the document are those of
    // the text alone.
    document()->setDocumentMargin(0);
    // The text lies on the box itself, as a label's does.
    viewport()->setAutoFillBackground(false);
    setPlainText(Message);
  }
};

// A screen reader reads the message as a label whose name is the whole text, and can locate and
// select its characters.
class TMessageTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  explicit TMessageTextAccessible(TMessageText* Widget)
      : QAccessibleWidget(Widget, QAccessible::StaticText), FText(*Widget) {}

  // The cast matters: the text interface is the second base class, so its address differs from
  // that of the object, and a plain this returned as void* would point at the wrong part.
  void* interface_cast(QAccessible::InterfaceType Type) override {
    if (Type == QAccessible::TextInterface)
      return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
  }
  QString text(QAccessible::Text Type) const override {
    if (Type == QAccessible::Name)
      return FText.toPlainText();
    return QAccessibleWidget::text(Type);
  }
  QAccessible::State state() const override {
    QAccessible::State State = QAccessibleWidget::state();
    State.readOnly = true;
    State.selectableText = true;
    return State;
  }

  void selection(int Index, int* Start, int* End) const override {
    const QTextCursor Cursor = FText.textCursor();
    *Start = *End = 0;
    // A text edit has at most one selection, so any index but 0, or no selection at all, yields
    // the empty range 0 to 0.
    if (Index == 0 && Cursor.hasSelection()) {
      *Start = Cursor.selectionStart();
      *End = Cursor.selectionEnd();
    }
  }
  int selectionCount() const override { return FText.textCursor().hasSelection() ? 1 : 0; }
  void addSelection(int Start, int End) override { setSelection(0, Start, End); }
  void removeSelection(int) override {
    QTextCursor Cursor = FText.textCursor();
    Cursor.clearSelection();
    FText.setTextCursor(Cursor);
  }
  void setSelection(int, int Start, int End) override {
    // textCursor returns a copy, so a change shows only once setTextCursor hands it back.
    QTextCursor Cursor = FText.textCursor();
    Cursor.setPosition(Bounded(Start));
    // The first move drops the anchor at Start and this one leaves it there, so the text between
    // is selected, also when End lies before Start.
    Cursor.setPosition(Bounded(End), QTextCursor::KeepAnchor);
    FText.setTextCursor(Cursor);
  }
  int cursorPosition() const override { return FText.textCursor().position(); }
  void setCursorPosition(int Position) override {
    QTextCursor Cursor = FText.textCursor();
    Cursor.setPosition(Bounded(Position));
    FText.setTextCursor(Cursor);
  }
  QString text(int Start, int End) const override {
    return FText.toPlainText().mid(Start, End - Start);
  }
  int characterCount() const override { return int(FText.toPlainText().size()); }
  // Finds the paragraph, then the wrapped line within it, then the character's left and right
  // edges, and converts the result from document to screen coordinates. An offset without a
  // laid-out line gives an empty rectangle.
  QRect characterRect(int Offset) const override {
    const QTextBlock Block = FText.document()->findBlock(Offset);
    const QTextLayout* Layout = Block.layout();
    if (!Block.isValid() || !Layout)
      return {};
    // Lines count from the start of their paragraph: offset 12 in a block that begins at 10 is
    // position 2.
    const int InBlock = Offset - Block.position();
    const QTextLine Line = Layout->lineForTextPosition(InBlock);
    if (!Line.isValid())
      return {};
    // In right-to-left text the next position lies further left, hence the minimum and the
    // absolute width below.
    const qreal From = Line.cursorToX(InBlock), To = Line.cursorToX(InBlock + 1);
    // Subtracting the scroll values turns document coordinates into those of the viewport.
    const QPointF Origin = Layout->position() - QPointF(FText.horizontalScrollBar()->value(),
                                                        FText.verticalScrollBar()->value());
    const QRect InView = QRectF(Origin.x() + std::min(From, To), Origin.y() + Line.y(),
                                std::abs(To - From), Line.height())
                             .toAlignedRect();
    return {FText.viewport()->mapToGlobal(InView.topLeft()), InView.size()};
  }
  int offsetAtPoint(const QPoint& Point) const override {
    return FText.cursorForPosition(FText.viewport()->mapFromGlobal(Point)).position();
  }
  void scrollToSubstring(int Start, int) override {
    QTextCursor Cursor = FText.textCursor();
    Cursor.setPosition(Bounded(Start));
    FText.setTextCursor(Cursor);
    FText.ensureCursorVisible();
  }
  QString attributes(int, int* Start, int* End) const override {
    *Start = 0;
    *End = characterCount();
    return {};
  }

private:
  // The count itself is a valid position, the one after the last character: with 5 characters, 9
  // becomes 5 and -1 becomes 0.
  int Bounded(int Position) const { return std::clamp(Position, 0, characterCount()); }

  TMessageText& FText;
};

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
  // The box follows its size hint and cannot be resized by hand, so fixing the size of the text is
  // enough to size the whole box.
  Layout->setSizeConstraint(QLayout::SetFixedSize);

  // Return and Space press OK, as on a message box; Tab reaches the text to select it.
  QPushButton* Ok = FButtons->button(QDialogButtonBox::Ok);
  Ok->setDefault(true);
  Ok->setFocus();
  FitToScreen();
}

QString TErrorBox::Message() const {
  return FText->toPlainText();
}

QPixmap TErrorBox::Icon() const {
  return FIcon->pixmap();
}

void TErrorBox::FitToScreen() {
  const QWidget* Parent = parentWidget();
  const QScreen* Screen = Parent ? Parent->screen() : QGuiApplication::primaryScreen();
  QSize Room = Screen->availableGeometry().size();
  // The frame that the window manager puts around the owner will be around the box too.
  if (Parent && Parent->isVisible())
    Room -= Parent->frameGeometry().size() - Parent->size();
  // With the text shrunk to nothing, the size hint is what the icon, the button and the margins
  // need; taking it from the room leaves the space for the text. The layout must be activated
  // first, so that the hint reflects the new size.
  FText->setFixedSize(0, 0);
  layout()->activate();
  Room -= sizeHint();

  // As wide as its longest line, then as high as it wraps at that width, each up to the room.
  QTextDocument* Document = FText->document();
  // A width of -1 turns wrapping off, so the ideal width is that of the longest line.
  Document->setTextWidth(-1);
  // Rounding up and adding the cursor and a spare pixel keeps that line from wrapping: 200.3 with
  // a cursor of 1 gives 203.
  const int Longest = int(std::ceil(Document->idealWidth())) + FText->cursorWidth() + 1;
  const int Width = std::max(1, std::min(Longest, Room.width()));
  // The height depends on where lines wrap, so the final width must be set before it is measured.
  Document->setTextWidth(Width);
  const int Height = int(std::ceil(Document->size().height()));
  // Text higher than the room is cut to it and scrolls; the lower limit of 1 covers a room that is
  // zero or negative.
  FText->setFixedSize(Width, std::max(1, std::min(Height, Room.height())));
}
