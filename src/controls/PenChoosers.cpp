// The list choosers of line patterns, line widths and fill patterns: one edit box over a list
// whose rows show each choice as the project's Canvas draws it.
#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <array>

#include "controls/ChooserForms.h"
#include "controls/ChooserKinds.h"
#include "controls/Choosers.h"
#include "controls/PenChoosers.h"
#include "core/values/LogoStack.h"
#include "platform/Canvas.h"
#include "platform/CodePage.h"

namespace {

// Shared by the delegate's row size, the list's height and the arrow's centring, so all three
// change together.
constexpr int kRowHeight = 16;
// Indexed by row, so row 4 stands for width 7. The form shows 7 rows for widths, and valueOf
// indexes this table without a check, so the table and that row count must be changed together.
constexpr std::array<int, 7> kWidths = {1, 2, 3, 5, 7, 10, 15};
constexpr int kMaxPreviewWidth = 255;

QRgb WindowColour() { return QApplication::palette().color(QPalette::Base).rgb(); }
QRgb TextColour() { return QApplication::palette().color(QPalette::Text).rgb(); }

// The arrow that marks the selected row of a line list.
void DrawArrow(Canvas& c, int left, int top) {
  // Pen and brush share one colour, so the outline merges with the filled triangle. With top 0 the
  // corners are (1,4), (9,8) and (1,12), which stays left of the line that starts at x 14.
  c.SetPen(TextColour(), 1, PenStyle::Solid);
  c.SetBrush(TextColour(), BrushStyle::Solid);
  const int mid = top + kRowHeight / 2;
  c.Polygon({QPoint(left + 1, mid - 4), QPoint(left + 9, mid), QPoint(left + 1, mid + 4)});
}

// Draws in a fixed order: the row is cleared first, then the arrow goes into the left margin, and
// the sample line comes last under a clip. Clearing later would wipe the arrow.
void DrawLineRow(Canvas& c, bool selected, PenStyle style, int width) {
  const int w = c.Width(), h = c.Height();
  c.SetPen(WindowColour(), 1, PenStyle::Solid);
  c.SetBrush(WindowColour(), BrushStyle::Solid);
  c.FillRect(0, 0, w, h);
  if (selected) DrawArrow(c, 0, 0);
  // Keeps a thick line out of the arrow's margin. In a row 100 wide the clip starts at 14 and is
  // 84 wide; max keeps the width from going negative in a very narrow row.
  c.SetClipRect(QRect(14, 0, std::max(0, w - 2 - 14), h));
  c.SetBackground(false);
  c.SetPen(TextColour(), width, style);
  c.MoveTo(14, h / 2);
  c.LineTo(w - 2, h / 2);
  // The canvas belongs to the caller, so the clip must not outlive this row.
  c.ClearClip();
}

void DrawFillRow(Canvas& c, int pattern, bool selected) {
  const int w = c.Width(), h = c.Height();
  c.SetPen(WindowColour(), 1, PenStyle::Solid);
  c.SetBrush(WindowColour(), BrushStyle::Solid);
  c.FillRect(0, 0, w, h);
  c.SetBackground(true, WindowColour());
  // Pattern 0 is mapped to Solid by hand, while the others are cast straight to BrushStyle. The
  // enum's values must therefore stay in step with the pattern numbers 1 to 6.
  c.SetBrush(qRgb(0, 0, 0), pattern == 0 ? BrushStyle::Solid : BrushStyle(pattern));
  c.SetPen(qRgb(255, 255, 255), 1, PenStyle::Solid);
  c.Rectangle(2, 2, w - 2, h - 2);
  // The selection frame is drawn last with a clear brush, so it surrounds the sample, which is
  // inset by 2, without painting over it.
  if (selected) {
    c.SetPen(qRgb(0, 0, 0), 1, PenStyle::Solid);
    c.SetBrush(0, BrushStyle::Clear);
    c.Rectangle(0, 0, w, h);
  }
}

}  // namespace

// ------------------------------------------------------------------ the preview

TStaticLine::TStaticLine(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Box);
  setLineWidth(1);
}

void TStaticLine::SetLineWidth(int width) {
  // A width of 300 becomes 255 and a negative one becomes 0, which paintEvent shows as an empty
  // box.
  width_ = std::clamp(width, 0, kMaxPreviewWidth);
  update();
}

void TStaticLine::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  // A widget of 2 pixels or less in either direction has no inside left to draw.
  if (inner.isEmpty()) return;
  // The line is drawn on an image as large as the whole widget, so the widget's own coordinates
  // apply. Only the inner part is copied back, which leaves the frame painted by QFrame intact.
  QImage image(size(), QImage::Format_RGB32);
  image.fill(WindowColour());
  if (width_ > 0) {
    Canvas c(image);
    c.SetPen(TextColour(), width_, PenStyle::Solid);
    // Both ends are pulled in by half the width. For width 15 in a preview 161 high, the line runs
    // from y 9 to y 151.
    c.MoveTo(width() / 2, width_ / 2 + 2);
    c.LineTo(width() / 2, height() - width_ / 2 - 3);
  }
  QPainter p(this);
  p.drawImage(inner.topLeft(), image, inner);
}

// ------------------------------------------------------------------ the forms

TPenListForm::TPenListForm(tPenChooser kind, int nameCode, int value, bool doIt, bool writeIt)
    : Tchsimple(nullptr,
                {kind == tPenChooser::linePattern ? "TChPenPattern"
                 : kind == tPenChooser::lineWidth ? "TchPenWidth"
                                                  : "Tchpattern",
                 "Tchsimple", "TPrimCHform", "TLangForm"},
                std::to_string(value), nameCode,
                kind == tPenChooser::linePattern ? 709
                : kind == tPenChooser::lineWidth ? 711
                                                 : 713,
                doIt, writeIt),
      kind_(kind) {
  setWindowTitle(kind == tPenChooser::linePattern ? tr("Line Patterns")
                 : kind == tPenChooser::lineWidth ? tr("Line Widths")
                                                  : tr("Fill Patterns"));
  // Must agree with the values each kind allows: line patterns 0 to 4 give 5 rows, fill patterns 0
  // to 6 and the seven entries of kWidths give 7.
  const int rows = kind == tPenChooser::linePattern ? 5 : 7;
  Edit1->setGeometry(8, 8, 105, Edit1->sizeHint().height());
  // The list is exactly as high as its rows, 5 x 16 = 80 plus the frame for line patterns, which
  // is why both scroll bars can be switched off.
  ListBox1->setGeometry(8, 16 + Edit1->height(), 105, rows * kRowHeight + 2 * ListBox1->frameWidth());
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setUniformItemSizes(true);
  // The drawing function runs long after the constructor has returned, so it captures kind by
  // value. It uses v as the choice itself, a style, a width or a pattern, not as a row number.
  ListBox1->setItemDelegate(new TChooserRowDelegate(
      ListBox1, kRowHeight, [kind](Canvas& c, int v, bool selected) {
        if (kind == tPenChooser::linePattern)
          DrawLineRow(c, selected, PenStyle(v), 1);
        else if (kind == tPenChooser::lineWidth)
          DrawLineRow(c, selected, PenStyle::Solid, v);
        else
          DrawFillRow(c, v, selected);
      }));
  // Tracks the rightmost edge used so far; the preview, when there is one, pushes the buttons and
  // the form's width further right.
  int right = ListBox1->geometry().right();
  if (kind == tPenChooser::lineWidth) {
    Preview = new TStaticLine(this);
    Preview->setObjectName("Preview");
    Preview->setGeometry(120, 16, 97, 161);
    right = Preview->geometry().right();
  }
  const int by = PlaceButtons(right + 12, 8, true);
  const int bottom = std::max({ListBox1->geometry().bottom(), by,
                               Preview ? Preview->geometry().bottom() : 0});
  setFixedSize(right + 12 + 88 + 8, bottom + 9);
  // For patterns the row number is the value. Widths need the table in both directions: valueOf
  // turns a row into a width, and the loop below finds the row of the given width.
  int initialRow = value;
  std::function<int(int)> valueOf = [](int n) { return n; };
  if (kind == tPenChooser::lineWidth) {
    valueOf = [](int n) { return kWidths[size_t(n)]; };
    // Stays when the width is not in the table. Width 5 selects row 3, but width 4 matches nothing
    // and keeps 65535, outside rows 0 to 6, while the text handed to AddPair is still "4".
    initialRow = 65535;
    for (size_t i = 0; i < kWidths.size(); ++i)
      if (kWidths[i] == value) initialRow = int(i);
  }
  setTabOrder(Edit1, ListBox1);
  AddPair(ListBox1, Edit1, valueOf, initialRow, 1, 0, rows - 1, std::to_string(value));
  if (Preview) {
    auto update = [this] {
      bool ok = false;
      // Text that is not a number, including an empty box, gives width 0 and so a preview without
      // a line.
      const int w = Edit1->text().toInt(&ok);
      Preview->SetLineWidth(ok ? w : 0);
    };
    connect(Edit1, &QLineEdit::textChanged, this, update);
    // The signal reports only later changes, so the first width has to be drawn by a direct call.
    update();
  }
  Localise();
  ApplyFlags();
}

int32_t RunPenChooser(tPenChooser chooser, int32_t value, std::string& text) {
  TPenListForm form(chooser, 0, value, true, false);
  // Only 21 and 22 reach the caller as they are; any other code is turned into kChooserCancelled.
  // Code 2 also empties the text.
  const int code = form.ShowModal();
  text = code == 2 ? "" : form.ResultText();
  return code == 21 || code == 22 ? code : kChooserCancelled;
}

// ------------------------------------------------------------------ chooser classes

namespace {

template <tPenChooser kKind>
class chooserPen : public tchooserprim {
 public:
  // Without a number on top of the stack the default value stays. Patterns are brought into the
  // range of their rows, so line pattern 9 opens as 4; a width is passed on unchanged, because it
  // need not match a row.
  void TakeInputs(tLogoStack& stack, int32_t count) override {
    if (count <= 0) return;
    tlogoobject* v = stack.Top();
    if (!v || !v->IsNumber()) return;
    value_ = v->AsInteger();
    if (kKind == tPenChooser::linePattern) value_ = std::clamp(value_, 0, 4);
    if (kKind == tPenChooser::fillPattern) value_ = std::clamp(value_, 0, 6);
  }
  void MakeForm(const tChooserRun& run) override {
    form_ = std::make_unique<TPenListForm>(kKind, int(run.name), value_, run.doIt, run.writeIt);
  }
  std::string GetResultText() override {
    // The cast relies on MakeForm, which puts a TPenListForm into form_; call this only after it
    // and while the form still exists.
    return static_cast<TPenListForm*>(form_.get())->ResultText();
  }

 private:
  // The starting value when no usable input is given: width 1, or pattern 0.
  int32_t value_ = kKind == tPenChooser::lineWidth ? 1 : 0;
};

const tChooserClass kPenPattern{&MakeChooser<chooserPen<tPenChooser::linePattern>>};
const tChooserClass kPenWidth{&MakeChooser<chooserPen<tPenChooser::lineWidth>>};
const tChooserClass kFillPattern{&MakeChooser<chooserPen<tPenChooser::fillPattern>>};

}  // namespace

void RegisterPenChoosers() {
  // The pen and bgLine primitives of one kind share a chooser class and so open the same form.
  tchlist& list = ChooserList();
  list.AddChooser("setpenpattern", "penpattern", kChooserFormat, kPenPattern, 1);
  list.AddChooser("setbgLinePattern", "bgLinePattern", kChooserFormat, kPenPattern, 1);
  list.AddChooser("setpenwidth", "penwidth", kChooserFormat, kPenWidth, 1);
  list.AddChooser("setbgLineWidth", "bgLineWidth", kChooserFormat, kPenWidth, 1);
  list.AddChooser("setfillpattern", "fillpattern", kChooserFormat, kFillPattern, 1);
}
