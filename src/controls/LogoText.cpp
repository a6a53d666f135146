// The text box's control on Qt: positions that count a break as two, rendering into the
// display-mode picture, the modes and the editing box, growing, one-line boxes, keys and the
// frame that resizes the box.
#include "controls/LogoText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>

#include "controls/ControlsLayer.h"
#include "controls/FontBar.h"
#include "controls/RichText.h"
#include "core/names/NameCodes.h"
#include "core/support/GuiCall.h"
#include "platform/QtWindowControl.h"
#include "world/prims/OptionPrims.h"
#include "world/project/Project.h"

tServiceSlot<tTextBoxGraphics>& TextBoxGraphicsSlot() { return ControlsLayer().textBoxGraphics; }
tTextBoxGraphics& TextBoxGraphics() { return TextBoxGraphicsSlot().Get(); }

namespace {

// Logo counts a paragraph break as these two characters, while QTextDocument counts it as one
// position. The position, text and selection functions below convert between the two counts.
const QString kCrLf = QStringLiteral("\r\n");

// The window control of a text box: the bounds are the client area's, visibility is the box's
// shown flag, and the display graphic follows the enabled state and the hint.
class tTextWindowControl : public tQtWindowControl {
 public:
  explicit tTextWindowControl(tlogotext* box) : tQtWindowControl(box) {}
  // Asked anew at each call, and null when the widget is gone or is no tlogotext, which is why
  // every override here tests it before use.
  tlogotext* Box() const { return qobject_cast<tlogotext*>(Widget()); }
  tControlBounds Bounds() override {
    tlogotext* box = Box();
    if (!box) return {};
    const QRect c = box->ClientRect();
    return {c.x(), c.y(), c.width(), c.height()};
  }
  void SetBounds(const tControlBounds& b) override {
    if (tlogotext* box = Box())
      box->SetClientRect(QRect(b.left, b.top, std::max(b.width, 0), std::max(b.height, 0)));
  }
  // Answers the box's own flag rather than the widget's visibility: in display mode the widget is
  // hidden and the graphic stands in for it, yet the box still counts as shown.
  bool OwnVisible() override { return Box() && Box()->Shown(); }
  void SetOwnVisible(bool shown) override {
    if (tlogotext* box = Box()) box->SetShown(shown);
  }
  void SetEnabled(bool enabled) override {
    tQtWindowControl::SetEnabled(enabled);
    if (tlogotext* box = Box())
      if (tTextBoxGraphic* g = box->Graphic()) g->SetEnabled(enabled);
  }
  void SetHint(const std::string& text, bool enabled) override {
    tQtWindowControl::SetHint(text, enabled);
    if (tlogotext* box = Box())
      if (tTextBoxGraphic* g = box->Graphic()) g->SetHint(text);
  }
  // The display graphic moves with the control.
  void BringToFront() override {
    tQtWindowControl::BringToFront();
    if (tlogotext* box = Box())
      if (tTextBoxGraphic* g = box->Graphic()) g->ToFront();
  }
  void SendToBack() override {
    tQtWindowControl::SendToBack();
    if (tlogotext* box = Box())
      if (tTextBoxGraphic* g = box->Graphic()) g->ToBack();
  }
  // Giving the box its bridge also makes the display graphic and draws the first picture, so the
  // graphic calls in the other overrides do nothing until this has run with a non-null bridge.
  void SetBridge(tLogoGrObject* bridge) override {
    tQtWindowControl::SetBridge(bridge);
    if (tlogotext* box = Box()) box->SetParams(bridge);
  }
};

// The family is returned in the system's own spelling, since the comparison ignores case.
QString DefaultFace() {
  for (const QString& family : QFontDatabase::families())
    if (family.compare(QStringLiteral("Tahoma"), Qt::CaseInsensitive) == 0) return family;
  // By name: fontconfig stands in a face for it.
  return QStringLiteral("Arial");
}

}  // namespace

// Interned on first use and then kept in the controls layer; a zero code means it has not been
// interned yet.
tNameCode TextBoxVarCode() {
  if (!ControlsLayer().textBoxCode) ControlsLayer().textBoxCode = InternName("@TextBox");
  return ControlsLayer().textBoxCode;
}

// ============================================================================================
// Positions and rendering.

int32_t DocToLogoPosition(const QTextDocument& doc, int32_t docPosition) {
  // characterCount includes the closing paragraph separator, so the last cursor position is one
  // less. For the paragraphs "ab" and "cd", position 3 (before "c") lies in block 1 and becomes 4,
  // as in "ab\r\ncd".
  const int32_t p = std::clamp(docPosition, 0, std::max(doc.characterCount() - 1, 0));
  // Every break before the position counts once more.
  return p + doc.findBlock(p).blockNumber();
}

// Walks the paragraphs, with logoStart as the Logo position where the current one begins. With
// "ab" and "cd", 5 is past the first paragraph (0 to 2), so logoStart becomes 4 and the answer is
// 3 + 5 - 4 = 4. Position 3, between CR and LF, gives 3, the start of "cd". Zero and negative
// positions give 0.
int32_t LogoToDocPosition(const QTextDocument& doc, int32_t logoPosition) {
  if (logoPosition <= 0) return 0;
  int64_t logoStart = 0;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const int64_t textLength = b.length() - 1;
    if (logoPosition <= logoStart + textLength) return int32_t(b.position() + logoPosition - logoStart);
    if (!b.next().isValid()) break;
    logoStart += textLength + 2;
    // Inside the CR LF: the next paragraph's start.
    if (logoPosition < logoStart) return b.next().position();
  }
  // A position beyond the text ends up at the last cursor position.
  return std::max(doc.characterCount() - 1, 0);
}

// The two modes end differently: paragraphs get a CR LF only between them, while layout lines get
// one after each line, the last included. Layout lines follow the current wrapping, so the result
// depends on the box's width.
QString DocumentText(const QTextDocument& doc, bool layoutLines) {
  QString out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QString text = b.text();
    if (!layoutLines) {
      if (b != doc.begin()) out += kCrLf;
      out += text;
      continue;
    }
    const QTextLayout* layout = b.layout();
    // A paragraph that has not been laid out has no lines yet; it is written whole, as one line,
    // so that its text is not lost.
    if (!layout || layout->lineCount() == 0) {
      out += text + kCrLf;
      continue;
    }
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      out += text.mid(line.textStart(), line.textLength()) + kCrLf;
    }
  }
  return out;
}

QString WithParagraphBreaks(const QString& text) {
  QString out = text;
  // The pair must be replaced before the lone CR; the other way round, each CR LF would become two
  // breaks. "a\r\nb\rc" becomes "a\nb\nc".
  out.replace(kCrLf, QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return out;
}

namespace {

// Draws a clone of the document on a picture filled with the colour; with plain, letters
// without smoothing and, with black, all letters black.
QImage DrawClone(const QTextDocument& doc, QSize size, const QColor& fill, bool plain,
                 bool black) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(fill);
  // Width and letter formats are changed on a clone, so the live document keeps its layout, its
  // formats and its undo history, and sends no change signals.
  std::unique_ptr<QTextDocument> clone(doc.clone());
  clone->setTextWidth(size.width());
  if (plain || black) {
    QTextCursor all(clone.get());
    all.select(QTextCursor::Document);
    // Holds just the properties to override; merging leaves fonts, sizes and the rest as they
    // were, so both passes of a transparent picture lay the letters out alike.
    QTextCharFormat f;
    if (plain) f.setFontStyleStrategy(QFont::NoAntialias);
    if (black) f.setForeground(Qt::black);
    all.mergeCharFormat(f);
  }
  QPainter painter(&picture);
  QAbstractTextDocumentLayout::PaintContext context;
  // Letters without a colour of their own are drawn in the palette's text colour, whatever the
  // application's theme is.
  context.palette.setColor(QPalette::Text, Qt::black);
  context.clip = QRectF(QPointF(0, 0), QSizeF(size));
  clone->documentLayout()->draw(&painter, context);
  return picture;
}

}  // namespace

QImage RenderDocument(const QTextDocument& doc, QSize size, const QColor& colour,
                      bool transparent) {
  // An empty area gives a null picture, so callers must be ready for one.
  if (size.width() <= 0 || size.height() <= 0) return QImage();
  if (!transparent)
    return DrawClone(doc, size, colour, false, false).convertToFormat(QImage::Format_ARGB32);
  // The letters in their colours on black, and in black on white for the mask.
  const QImage letters = DrawClone(doc, size, Qt::black, true, false);
  // Both passes switch smoothing off. Smoothed edges would be blends with the black or white
  // ground and would leave a fringe around the letters once the ground is cut away.
  const QImage mask = DrawClone(doc, size, Qt::white, true, true);
  QImage picture(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y) {
    const QRgb* l = reinterpret_cast<const QRgb*>(letters.constScanLine(y));
    const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
    // The mask decides and the letters give the colour. A black mask pixel (grey 0) takes the
    // letter's pixel with full alpha; a white one (grey 255) becomes 0, fully transparent. Black
    // letters survive too, because the black ground of the first picture is never used to tell
    // letter from ground.
    for (int x = 0; x < size.width(); ++x)
      out[x] = qGray(m[x]) < 128 ? (l[x] | 0xFF000000u) : 0u;
  }
  return picture;
}

// Answers which edges a press at this point drags, as a sum of zone bits. In a box of 100 x 50
// with a frame of 4, (2, 10) is left and top, (2, 25) left alone and (50, 2) top. A one-line box
// has just its left and right edges, so (50, 2) gives none there; a frozen box has no zones.
uint8_t TextBoxFrameZone(int32_t width, int32_t height, int32_t frame, int32_t x, int32_t y,
                         bool oneLine, bool frozen) {
  const bool inFrame = x >= 0 && y >= 0 && x < width && y < height &&
                       (x < frame || y < frame || x >= width - frame || y >= height - frame);
  if (!inFrame || frozen) return kZoneNone;
  // Corners reach this many pixels along the frame, but no deeper than the frame itself, since
  // points inside were turned away above. In a box narrower than twice this, a point can count for
  // both sides, and left and top win because they are tested first.
  constexpr int32_t kCorner = 15;
  if (!oneLine) {
    const bool left = x < kCorner, right = x >= width - kCorner;
    const bool top = y < kCorner, bottom = y >= height - kCorner;
    if (left && top) return kZoneLeft | kZoneTop;
    if (right && top) return kZoneRight | kZoneTop;
    if (left && bottom) return kZoneLeft | kZoneBottom;
    if (right && bottom) return kZoneRight | kZoneBottom;
  }
  if (x < frame) return kZoneLeft;
  if (x >= width - frame) return kZoneRight;
  if (oneLine) return kZoneNone;
  return y < frame ? kZoneTop : kZoneBottom;
}

// ============================================================================================
// The control.

tlogotext::tlogotext(QWidget* parent, const tTextCreation& c) : QTextEdit(parent) {
  hide();
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(kFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Keeps Tab from moving the focus, so that it reaches KeyPress, where it toggles italics.
  setTabChangesFocus(false);
  setAcceptRichText(true);
  document()->setDocumentMargin(1);
  QFont font(DefaultFace());
  font.setPointSize(10);
  document()->setDefaultFont(font);
  setCurrentFont(font);
  SetColour(Qt::white);
  editing_ = c.editing;
  growOnTyping = c.growOnTyping;
  SetClientRect(QRect(c.x, c.y, c.width, c.height));
  // Comes after the bounds, because fitting an empty one-line box keeps the position and width it
  // finds and replaces the height alone.
  SetOneLine(c.oneLine);
  // Connected last, so that the set-up above does not count as a change of the text.
  connect(document(), &QTextDocument::contentsChanged, this, &tlogotext::OnChange);
  connect(this, &QTextEdit::selectionChanged, this, &tlogotext::OnSelectionChange);
  // From here on, changes of size, colour or text are allowed to draw the picture and send
  // notices.
  creating_ = false;
}

tlogotext::~tlogotext() {
  // The shared editing pointer must not outlive the box, or the next box to start editing would
  // call into a destroyed one.
  ForgetEditingTextBox(this);
  graphic_.reset();
  fontBar_.reset();
}

// A visible box answers from the bar itself; a hidden one answers with the wish that showEvent
// will carry out.
bool tlogotext::FontBarShown() const {
  return isVisible() ? fontBar_ && fontBar_->isVisible() : fontBarWanted;
}

void tlogotext::SetFontBarShown(bool shown) {
  fontBarWanted = shown;
  // For a hidden box the wish is all that is recorded; showEvent calls this again once the box
  // appears.
  if (!isVisible()) return;
  if (shown) {
    // The bar is made when first needed and placed just that once; afterwards SetClientRect moves
    // it along with the box.
    if (!fontBar_) {
      fontBar_ = std::make_unique<TFontSet>(this);
      fontBar_->PlaceAboveBox();
    }
    fontBar_->show();
    setFocus();
  } else if (fontBar_) {
    fontBar_->hide();
  }
}

void tlogotext::RefreshFontBar() {
  if (fontBar_) fontBar_->Refresh();
}

void tlogotext::focusInEvent(QFocusEvent* e) {
  QTextEdit::focusInEvent(e);
  RefreshFontBar();
}

void tlogotext::showEvent(QShowEvent* e) {
  QTextEdit::showEvent(e);
  // The bar comes back with the box.
  if (fontBarWanted) SetFontBarShown(true);
}

void tlogotext::hideEvent(QHideEvent* e) {
  QTextEdit::hideEvent(e);
  // The bar's real state becomes the wish for the next showEvent. It must be read before the bar
  // is hidden, as it would be false afterwards.
  fontBarWanted = fontBar_ && fontBar_->isVisible();
  if (fontBarWanted) fontBar_->hide();
}

// An unchecked cast: the bridge must be a tLogoTextParams, and callers test bridge_ for null
// before they use the result.
tLogoTextParams* tlogotext::Params() const { return static_cast<tLogoTextParams*>(bridge_); }

// A null bridge drops the display graphic, after which Render has nowhere to put a picture. A
// second non-null bridge keeps the graphic already made.
void tlogotext::SetParams(tLogoGrObject* bridge) {
  bridge_ = bridge;
  if (!bridge) {
    graphic_.reset();
    return;
  }
  if (!graphic_) graphic_ = TextBoxGraphics().Create(parentWidget(), bridge);
  // A new box shows its picture at once in display mode.
  Render();
}

bool tlogotext::Frozen() const { return bridge_ && Params()->IsFrozen(); }

// The area inside the frame, in the parent's coordinates; SetClientRect is the inverse.
QRect tlogotext::ClientRect() const {
  return QRect(x() + kFrame, y() + kFrame, std::max(width() - 2 * kFrame, 0),
               std::max(height() - 2 * kFrame, 0));
}

void tlogotext::SetClientRect(const QRect& c) {
  // The old size and offset must be taken before setGeometry, since ClientRect is computed from
  // the current geometry.
  const QSize before = ClientRect().size();
  const QPoint moved = c.topLeft() - ClientRect().topLeft();
  setGeometry(c.x() - kFrame, c.y() - kFrame, c.width() + 2 * kFrame, c.height() + 2 * kFrame);
  // The font bar follows the box.
  if (fontBar_ && !moved.isNull()) fontBar_->move(fontBar_->pos() + moved);
  if (graphic_) graphic_->MoveTo(ClientRect().topLeft());
  // A mere move reuses the picture. An editing box is not drawn here either, because leaving
  // editing renders it anew.
  if (!editing_ && ClientRect().size() != before && !creating_) Render();
}

void tlogotext::SetColour(const QColor& colour) {
  colour_ = colour;
  QPalette p = palette();
  p.setColor(QPalette::Base, colour);
  setPalette(p);
  // A hidden box is represented by its picture, which has the colour baked in.
  if (isHidden() && !creating_) Render();
}

void tlogotext::SetTransparent(bool on) {
  transparent_ = on;
  ApplyMode();
}

void tlogotext::ApplyMode() { SetEditing(editing_); }

// Switches between the live widget (editing) and its picture (display), so that one of them at
// most is on screen. It can be called again with the current mode to bring widget and graphic in
// line with the flags, which is what ApplyMode does.
void tlogotext::SetEditing(bool editing) {
  if (editing) {
    // Ends the editing of the previous box first. A stayEditing box does not register, so it
    // neither ends another's editing nor is ended by it.
    if (!stayEditing) MakeEditingTextBox(this);
    editing_ = true;
    if (graphic_) graphic_->SetShown(false);
    if (shown_) {
      // The box must be visible before Grow, which does nothing for a hidden one.
      show();
      Grow();
      setFocus();
    }
    return;
  }
  editing_ = false;
  // The picture is brought up to date before the graphic is shown below, so the text from before
  // the editing does not flash up.
  Render();
  // The focus is given up before hiding, since Qt may otherwise pass a hidden widget's focus on to
  // the next widget.
  if (hasFocus()) clearFocus();
  if (!stayEditing && ControlsLayer().editingBox == this) ControlsLayer().editingBox = nullptr;
  if (graphic_) graphic_->SetShown(shown_);
  hide();
}

void tlogotext::SetShown(bool shown) {
  if (shown == shown_) return;
  // Set before ApplyMode, because SetEditing reads it to decide whether the widget or the graphic
  // may appear. Hiding leaves editing_ alone, so the box comes back in the mode it had.
  shown_ = shown;
  if (shown) {
    ApplyMode();
    return;
  }
  if (hasFocus()) clearFocus();
  hide();
  if (graphic_) graphic_->SetShown(false);
}

void tlogotext::SetOneLine(bool on) {
  oneLine_ = on;
  setLineWrapMode(on ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
  if (!on) return;
  const QTextBlock first = document()->firstBlock();
  if (first.next().isValid()) {
    QTextCursor rest(document());
    // The end of the first paragraph, just before its separator. With "ab" and "cd" this is 0 + 3
    // - 1 = 2, so the break goes together with all that follows it.
    rest.setPosition(first.position() + first.length() - 1);
    rest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    rest.removeSelectedText();
  }
  FitOneLineHeight();
}

void tlogotext::FitOneLineHeight() {
  // The height follows the font just while the box is empty; once there is text, the height stays
  // as it is.
  if (!document()->isEmpty()) return;
  const QFontMetrics metrics(textCursor().charFormat().font());
  QRect c = ClientRect();
  c.setHeight(metrics.height() + 1);
  SetClientRect(c);
}

// Makes an editing box tall enough for its text. It runs after each change and when editing
// starts; a height that already suffices is left alone, so deleting text does not shrink the box.
void tlogotext::Grow() {
  if (isHidden() || !shown_ || !editing_) return;
  if (oneLine_) {
    FitOneLineHeight();
    return;
  }
  // While the frame is being dragged the mouse decides the size, and growing would work against
  // it.
  if (dragZone_ != kZoneNone || Frozen() || !growOnTyping) return;
  // The text is laid out at the present width first, so that the height below counts the wrapped
  // lines. A document height of 40.2 asks for 41 + 1 = 42 pixels.
  document()->setTextWidth(viewport()->width());
  const int32_t needed = int32_t(std::ceil(document()->size().height())) + 1;
  QRect c = ClientRect();
  if (c.height() >= needed) return;
  c.setHeight(needed);
  // Never past the bottom of the page.
  if (QWidget* parent = parentWidget()) {
    // y() is the outer top edge, so both the upper and the lower frame come off the room. With a
    // page 300 high, the box at 200 and a frame of 3, the client area gets 94 at most.
    const int32_t room = parent->height() - y() - 2 * kFrame;
    if (c.height() > room) c.setHeight(std::max(room, 0));
  }
  SetClientRect(c);
}

QString tlogotext::ValueText(bool layoutLines) const {
  return DocumentText(*document(), layoutLines);
}

void tlogotext::SetValueText(const QString& text) {
  // Replacing the text raises several change and selection signals. They are ignored while this
  // flag is set, and the single OnChange at the end does the work once, on the finished text.
  settingText_ = true;
  QTextCursor all(document());
  // Replacing through a cursor, unlike setPlainText, keeps the undo history.
  all.select(QTextCursor::Document);
  all.insertText(WithParagraphBreaks(text));
  QTextCursor start(document());
  setTextCursor(start);
  settingText_ = false;
  OnChange();
}

std::string tlogotext::RichText() const { return WriteRtf(DocumentToRich(*document())); }

void tlogotext::SetRichText(const tRichDocument& rich) {
  settingText_ = true;
  RichToDocument(rich, *document());
  setTextCursor(QTextCursor(document()));
  settingText_ = false;
  OnChange();
}

int32_t tlogotext::SelStart() const {
  return DocToLogoPosition(*document(), textCursor().selectionStart());
}

// Measured in Logo positions, so a break inside the selection counts as two. In "ab" and "cd",
// selecting from "b" to "c" covers document positions 1 to 4, which are 1 to 5 in Logo: length 4.
int32_t tlogotext::SelLength() const {
  const QTextCursor c = textCursor();
  return DocToLogoPosition(*document(), c.selectionEnd()) -
         DocToLogoPosition(*document(), c.selectionStart());
}

// Drops any selection, so a caller setting both must set the start before the length.
void tlogotext::SetSelStart(int32_t start) {
  QTextCursor c = textCursor();
  c.setPosition(LogoToDocPosition(*document(), start));
  setTextCursor(c);
}

void tlogotext::SetSelLength(int32_t length) {
  QTextCursor c = textCursor();
  const int32_t start = c.selectionStart();
  // Added in 64 bits, because a large length meaning "to the end" could overflow. The sum is then
  // capped at INT32_MAX, which LogoToDocPosition turns into the end of the text. A negative length
  // selects nothing.
  const int64_t end = int64_t(DocToLogoPosition(*document(), start)) + std::max(length, 0);
  c.setPosition(start);
  c.setPosition(LogoToDocPosition(*document(), int32_t(std::min<int64_t>(end, INT32_MAX))),
                QTextCursor::KeepAnchor);
  setTextCursor(c);
}

QString tlogotext::SelectedText() const {
  QString text = textCursor().selectedText();
  // Qt marks paragraph breaks in a selection with U+2029 rather than a line feed.
  text.replace(QChar::ParagraphSeparator, kCrLf);
  return text;
}

void tlogotext::SetSelectedText(const QString& text) {
  QTextCursor c = textCursor();
  c.insertText(WithParagraphBreaks(text));
  setTextCursor(c);
}

QColor tlogotext::SelectionColour() const {
  const QBrush b = textCursor().charFormat().foreground();
  // Text without a colour of its own is drawn black, so black is the answer.
  return b.style() == Qt::NoBrush ? QColor(Qt::black) : b.color();
}

void tlogotext::SetSelectionColour(const QColor& colour) {
  QTextCharFormat f;
  f.setForeground(colour);
  QTextCursor c = textCursor();
  c.mergeCharFormat(f);
  // The cursor's merge colours the selected text; this one sets the colour for what is typed next,
  // which matters when nothing is selected.
  mergeCurrentCharFormat(f);
}

QImage tlogotext::RenderToPicture() const {
  return RenderDocument(*document(), ClientRect().size(), colour_, transparent_);
}

void tlogotext::Render() {
  // Counts the requests, including those made before there is a graphic.
  ++renders_;
  if (!graphic_) return;
  graphic_->SetPicture(RenderToPicture());
  graphic_->MoveTo(ClientRect().topLeft());
}

bool tlogotext::Stamp() {
  // During editing the picture is not kept up to date, so it is drawn now; in display mode each
  // change has already drawn it.
  if (editing_) Render();
  return graphic_ && graphic_->Stamp();
}

// Runs once for each change from typing, or once at the end of a whole-text setter. The picture is
// redrawn before the Logo notice is sent, and a visible box grows afterwards.
void tlogotext::OnChange() {
  if (settingText_ || creating_) return;
  ProjectLoader().projectChanged = 1;
  if (oneLine_) FitOneLineHeight();
  if (isHidden()) Render();
  if (bridge_) Params()->ChangeNotices().Notice(0);
  Grow();
  RefreshFontBar();
}

void tlogotext::OnSelectionChange() {
  if (settingText_) return;
  if (isHidden()) Render();
  RefreshFontBar();
}

void tlogotext::ToggleStyle(int which) {
  // Read once and applied to the whole selection, so a selection of mixed style becomes uniform:
  // the opposite of the format found at the cursor. Any weight below Bold, DemiBold included,
  // turns bold first.
  const QTextCharFormat now = textCursor().charFormat();
  QTextCharFormat f;
  if (which == 0) f.setFontWeight(now.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
  if (which == 1) f.setFontItalic(!now.fontItalic());
  if (which == 2) f.setFontUnderline(!now.fontUnderline());
  QTextCursor c = textCursor();
  c.mergeCharFormat(f);
  mergeCurrentCharFormat(f);
}

void tlogotext::keyPressEvent(QKeyEvent* e) {
  KeyPress(e);
  // A key typed into a box lets the active tool go.
  ClearActiveToolButton();
}

void tlogotext::KeyPress(QKeyEvent* e) {
  // Drops the other modifier bits, above all the keypad's, so that Enter on the keypad counts as a
  // plain key.
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                       Qt::AltModifier | Qt::MetaModifier);
  const int key = e->key();
  if (mods == Qt::ControlModifier && (key == Qt::Key_B || key == Qt::Key_I || key == Qt::Key_U)) {
    ToggleStyle(key == Qt::Key_B ? 0 : key == Qt::Key_I ? 1 : 2);
    return;
  }
  // Tab is the character of Ctrl+I.
  if (mods == Qt::NoModifier && key == Qt::Key_Tab) {
    ToggleStyle(1);
    return;
  }
  if ((mods == Qt::ControlModifier && key == Qt::Key_V) ||
      (mods == Qt::ShiftModifier && key == Qt::Key_Insert)) {
    // Leads to insertFromMimeData, which cuts the text to its first line for a one-line box.
    paste();
    return;
  }
  if (mods == Qt::NoModifier) {
    if (oneLine_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) return;
    if (key == Qt::Key_F9) {
      // F9 is swallowed even when the option gives the function keys another use or the box is
      // hidden.
      if (Options().functionKeyMode.load() == 0 && isVisible()) SetFontBarShown(!FontBarShown());
      return;
    }
    if (key == Qt::Key_Escape || key == Qt::Key_F12) {
      // A stayEditing box swallows these keys and remains in editing.
      if (!stayEditing) {
        if (ControlsLayer().editingBox == this) ControlsLayer().editingBox = nullptr;
        SetEditing(false);
      }
      return;
    }
  }
  QTextEdit::keyPressEvent(e);
}

void tlogotext::insertFromMimeData(const QMimeData* source) {
  if (!oneLine_ || !source) {
    QTextEdit::insertFromMimeData(source);
    return;
  }
  // Only the first line goes in; the clipboard keeps what it holds.
  QString text = WithParagraphBreaks(source->text());
  const qsizetype end = text.indexOf(QLatin1Char('\n'));
  if (end >= 0) text.truncate(end);
  textCursor().insertText(text);
}

bool tlogotext::event(QEvent* e) {
  // The frame's own mouse events come here in the box's pixels (the scroll area leaves them
  // unhandled); the text's go through the viewport.
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint at = m->position().toPoint();
      // Presses on the text area or with another button go on to QTextEdit.
      if (m->button() != Qt::LeftButton || viewport()->geometry().contains(at)) break;
      dragZone_ = TextBoxFrameZone(width(), height(), kFrame, at.x(), at.y(), oneLine_, Frozen());
      if (dragZone_ == kZoneNone) break;
      // Taken in screen coordinates: dragging the left or top edge moves the box under the mouse,
      // so positions relative to the box would shift with each step.
      dragStart_ = m->globalPosition().toPoint();
      dragGeometry_ = geometry();
      return true;
    }
    case QEvent::MouseMove:
      if (dragZone_ == kZoneNone) break;
      FrameDragTo(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
      return true;
    case QEvent::MouseButtonRelease:
      if (dragZone_ == kZoneNone) break;
      dragZone_ = kZoneNone;
      return true;
    default:
      break;
  }
  return QTextEdit::event(e);
}

// Works from the geometry at the press, not from the last step, so a drag pushed past the smallest
// size and back again meets the mouse exactly. The edges not dragged stay where they were.
void tlogotext::FrameDragTo(QPoint global) {
  const QPoint d = global - dragStart_;
  QRect g = dragGeometry_;
  // QRect's right is left + width - 1, so keeping the edges this far apart leaves an outer size of
  // 2 * kFrame + 2, a client area of 2 pixels.
  const int32_t least = 2 * kFrame + 1;
  if (dragZone_ & kZoneLeft) g.setLeft(std::min(g.left() + d.x(), g.right() - least));
  if (dragZone_ & kZoneRight) g.setRight(std::max(g.right() + d.x(), g.left() + least));
  if (dragZone_ & kZoneTop) g.setTop(std::min(g.top() + d.y(), g.bottom() - least));
  if (dragZone_ & kZoneBottom) g.setBottom(std::max(g.bottom() + d.y(), g.top() + least));
  setGeometry(g);
  // The graphic is just moved; its picture takes the new size at the next Render, for instance
  // when editing ends.
  if (graphic_) graphic_->MoveTo(ClientRect().topLeft());
}

void tlogotext::enterEvent(QEnterEvent* e) {
  // Where boxes overlap, the one under the mouse comes to the front, so its frame and text can be
  // reached.
  raise();
  QTextEdit::enterEvent(e);
}

void tlogotext::leaveEvent(QEvent* e) { QTextEdit::leaveEvent(e); }

void tlogotext::changeEvent(QEvent* e) {
  QTextEdit::changeEvent(e);
  // Also catches the case where the parent is enabled or disabled, which does not pass through the
  // window control.
  if (e->type() == QEvent::EnabledChange && graphic_) graphic_->SetEnabled(isEnabled());
}

// --- the editing box ---

tlogotext* tlogotext::EditingBox() { return ControlsLayer().editingBox; }

void tlogotext::MakeEditingTextBox(tlogotext* box) {
  tlogotext*& editing = ControlsLayer().editingBox;
  if (editing && editing != box && !editing->stayEditing) {
    tlogotext* before = editing;
    // Cleared before the old box leaves editing, so that its SetEditing does not find itself
    // registered. A stayEditing box in this place is just replaced, without a change of mode.
    editing = nullptr;
    before->SetEditing(false);
  }
  editing = box;
}

// A null box means whichever one is being edited; a given box is ended only if it is that one.
void tlogotext::EndTextEditing(tlogotext* box) {
  tlogotext* editing = ControlsLayer().editingBox;
  if (!editing || (box && box != editing) || editing->stayEditing) return;
  ControlsLayer().editingBox = nullptr;
  editing->SetEditing(false);
}

// Clears the pointer without touching any box's mode, so the destructor can call it. A null box
// clears it whatever it holds.
void tlogotext::ForgetEditingTextBox(tlogotext* box) {
  tlogotext*& editing = ControlsLayer().editingBox;
  if (!box || editing == box) editing = nullptr;
}

// ============================================================================================
// The parameter object.

tWindowControl* tLogoTextParams::MakeControl(const tTextCreation& c) {
  tWindowControl* control = nullptr;
  // Widgets may be made only in the GUI thread, while a Logo object may be created from another.
  // The lambda writes to a local by reference, so this relies on the call returning only after the
  // lambda has run.
  CallInGuiThread([&] {
    auto* box = new tlogotext(static_cast<QWidget*>(c.parent), c);
    control = new tTextWindowControl(box);
  });
  return control;
}

tLogoTextParams::tLogoTextParams(tmultiobject* object, bool visible, const tTextCreation& c)
    : tLogoGrObject(MakeControl(c), visible, object), notices_(this, {BuiltinCodes().onChange}) {}

tLogoTextParams::~tLogoTextParams() = default;

// Null when the control is of another kind or its widget is gone, so callers must test the answer.
tlogotext* tLogoTextParams::Box() const {
  auto* c = dynamic_cast<tQtWindowControl*>(control);
  return c ? qobject_cast<tlogotext*>(c->Widget()) : nullptr;
}

void tLogoTextParams::Placed(bool loading) {
  tLogoGrObject::Placed(loading);
  notices_.Placed(loading);
}
