/*
 * Lets a user pick the input of a Logo command in a form: a dial with an angle box, or a text line
 * with a preview in a given font. A chooser takes the heading or font from the stack before it
 * makes the form, since the form is built from those values, and reads the result text from the
 * form afterwards. On the dial, the mouse and the keyboard set the same angle: the paint box
 * passes positions to the form, which writes the angle into the edit box, whose change handler
 * checks it and has the pointer redrawn.
 */
#include "controls/AngleChoosers.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

#include "controls/Choosers.h"
#include "core/support/IntGeometry.h"
#include "core/values/LogoStack.h"
#include "platform/CodePage.h"

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;

// Shifts an angle by whole turns into the range from 0 up to but not including 360: -45 becomes
// 315 and 360 becomes 0.
long double Normalised(long double a) {
  while (a < 0) a += 360;
  while (a >= 360) a -= 360;
  return a;
}

QString AngleText(long double a) {
  // A whole angle shows without a point, 90.0 as 90; others keep up to 12 significant digits.
  if (a == std::floor(a)) return QString::number(qlonglong(a));
  return QString::number(double(a), 'g', 12);
}

}  // namespace

// Accepts what may stand in the box while an angle is being typed: an empty text or a lone minus
// counts as 0, and both -360 and 360 are allowed. A refused text leaves value unchanged.
bool ValidAngleText(const QString& text, long double& value) {
  // Every character is checked, however long the text.
  if (text.isEmpty() || text == QLatin1String("-")) {
    value = 0;
    return true;
  }
  // Both 5. and .5 match, but a lone point, a plus sign or an exponent does not.
  static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
  if (!number.match(text).hasMatch()) return false;
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || v < -360 || v > 360) return false;
  value = v;
  return true;
}

// ------------------------------------------------------------------ the dial

TAnglePaintBox::TAnglePaintBox(TAngleForm* form) : QWidget(form), form_(form) {
  setObjectName("PaintBox1");
}

void TAnglePaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  form_->PaintDial(p);
}

void TAnglePaintBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The flag makes later moves turn the pointer only after a left press, while the press itself
  // already moves it.
  form_->SetDragging(true);
  form_->MoveTo(e->position().toPoint().x(), e->position().toPoint().y());
}

void TAnglePaintBox::mouseMoveEvent(QMouseEvent* e) {
  if (form_->Dragging()) form_->MoveTo(e->position().toPoint().x(), e->position().toPoint().y());
}

void TAnglePaintBox::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) form_->SetDragging(false);
}

// The first press of the pair has already set the angle. Qt's default handler, which would call
// mousePressEvent again, is not used, so no new drag starts.
void TAnglePaintBox::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) form_->CloseByDoubleClick();
}

TAngleForm::TAngleForm(QWidget* parent, int helpContext, bool writeIt, bool doIt, int direction,
                       long double angle, long double base)
    : TPrimCHform(parent, {"TAngleForm", "TPrimCHform", "TLangForm"}, helpContext, doIt,
                  writeIt),
      angle_(angle),
      base_(base),
      direction_(direction ? direction : 1) {
  setWindowTitle(tr("Turn"));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(8, 8, 105, Edit1->sizeHint().height());
  PaintBox1 = new TAnglePaintBox(this);
  PaintBox1->setGeometry(8, 40, 145, 145);
  w_ = 145;
  h_ = 145;
  cx_ = w_ / 2;
  cy_ = h_ / 2;
  // Multiplying before dividing keeps the integer result: 145 * 45 / 145 is 45, where 45 / 145
  // alone would be 0.
  radius_ = h_ * 45 / 145;
  labelHeight_ = h_ * 9 / 145;
  PlaceButtons(165, 8, true);
  setFixedSize(165 + 88 + 8, 40 + 145 + 8);
  Localise();
  ApplyFlags();
  DrawBackground();
  // Connected before ShowAngle, so that the starting text passes through Edit1Change too and, when
  // valid, becomes the text to fall back on.
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  ShowAngle();
}

// Turns a heading, with 0 up and growing clockwise, into a pixel. Cosine and sine start at the
// right and y grows downwards, hence the minus 90: heading 0 gives the point above the centre, 90
// the one to its right.
QPointF TAngleForm::DialPoint(long double d, double distance) const {
  const long double r = (d - 90) * kPi / 180;
  return QPointF(cx_ + double(std::cos(r)) * distance, cy_ + double(std::sin(r)) * distance);
}

// Draws the fixed part of the dial once, so that a drag repaints only this image and the pointer.
// The sizes, base_ and direction_ must be set before.
void TAngleForm::DrawBackground() {
  const QPalette pal = QApplication::palette();
  background_ = QImage(w_, h_, QImage::Format_RGB32);
  background_.fill(pal.color(QPalette::Base));
  QPainter p(&background_);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor text = pal.color(QPalette::Text);
  const QColor grey = pal.color(QPalette::Disabled, QPalette::Text);
  p.setPen(text);
  p.drawEllipse(QPoint(cx_, cy_), radius_, radius_);
  QFont font = QApplication::font();
  font.setPixelSize(std::max(1, labelHeight_));
  font.setWeight(QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  p.setFont(font);
  for (int v = 0; v < 360; v += 45) {
    // With base 90 and direction -1 the label 45 stands at heading 45, and the label 0 at 90.
    const QPointF at = DialPoint(v * direction_ + base_, radius_ + 11);
    const QString label = QString::number(v);
    p.setPen(v % 90 == 0 ? text : grey);
    const QRectF box(at.x() - 12, at.y() - labelHeight_, 24, 2 * labelHeight_);
    p.drawText(box, Qt::AlignCenter, label);
  }
  p.setPen(text);
  p.drawLine(DialPoint(base_, radius_), DialPoint(base_ + 180, radius_));
  p.drawLine(DialPoint(base_ + 90, radius_), DialPoint(base_ + 270, radius_));
  p.setPen(QColor(192, 192, 192));
  p.drawLine(DialPoint(base_ + 45, radius_), DialPoint(base_ + 225, radius_));
  p.drawLine(DialPoint(base_ + 135, radius_), DialPoint(base_ + 315, radius_));
}

void TAngleForm::PaintDial(QPainter& p) {
  p.drawImage(QPoint(1, 1), background_, QRect(1, 1, w_ - 2, h_ - 2));
  QPen pen(QColor(255, 0, 0), 3);
  p.setPen(pen);
  p.drawLine(QPointF(cx_, cy_), DialPoint(angle_ * direction_ + base_, radius_ - 2));
}

void TAngleForm::ShowAngle() {
  PaintBox1->update();
  // A changed text runs Edit1Change, which sets angle_ again from the text as rounded for display.
  Edit1->setText(AngleText(angle_));
}

void TAngleForm::MoveTo(int x, int y) {
  const int dx = x - cx_, dy = y - cy_;
  long double a;
  if (dx != 0) {
    // The arctangent covers only the right half, so the left half is turned by 180: the offset 10,
    // -10 gives 45, while -10, -10 gives 135 - 180 = -45, later normalised to 315.
    a = RoundHalfAwayInt(std::atan(static_cast<long double>(dy) / dx) * 180 / kPi) + 90;
    if (dx < 0) a -= 180;
    a = direction_ * (a - base_);
    // More than 48 pixels from the centre, out where the labels are, the angle snaps to the
    // nearest multiple of 45: 67 gives 45, 68 gives 90, and 340 gives 360, which ends as 0.
    if ((radius_ + 3) * (radius_ + 3) < dx * dx + dy * dy) {
      a = Normalised(a);
      a = a < 22.5L ? 0 : (static_cast<long long>(std::trunc(a - 22.5L)) / 45 + 1) * 45;
    }
  } else {
    // Straight above or below the centre there is no slope to divide by; the centre itself counts
    // as below.
    a = dy < 0 ? -direction_ * base_ : direction_ * (180 - base_);
  }
  angle_ = Normalised(a);
  ShowAngle();
}

void TAngleForm::Edit1Change() {
  // Putting the old text back below signals a change again, which must not be handled as typing.
  if (reentered_) return;
  const QString text = Edit1->text();
  long double value = 0;
  if (ValidAngleText(text, value)) {
    lastText_ = text;
    lastStart_ = Edit1->selectionStart() >= 0 ? Edit1->selectionStart() : Edit1->cursorPosition();
    lastLength_ = Edit1->selectionLength();
    angle_ = value;
    // Only the dial is redrawn: ShowAngle would rewrite the text under the user's hands, turning
    // 5. into 5.
    PaintBox1->update();
    // An empty text or a lone minus may stand while typing but cannot be chosen as a result.
    EnableChoice(!(text.isEmpty() || text == QLatin1String("-")));
    return;
  }
  reentered_ = true;
  // A refused change is undone: 36 made into 361 becomes 36 again, with the cursor or selection
  // recorded at the last accepted change.
  Edit1->setText(lastText_);
  if (lastLength_ > 0)
    Edit1->setSelection(lastStart_, lastLength_);
  else
    Edit1->setCursorPosition(std::min<int>(lastStart_, int(lastText_.size())));
  reentered_ = false;
}

void TAngleForm::showEvent(QShowEvent* e) {
  TPrimCHform::showEvent(e);
  Edit1->setFocus();
  Edit1->selectAll();
}

// ------------------------------------------------------------------ the label text box

std::string BarredWord(const std::string& text) {
  // Inside bars nothing escapes: a typed bar closes them, is written escaped and opens them
  // again.
  std::string out = "\"|";
  // The text a|b becomes "|a|\||b| and an empty text becomes "||.
  for (char c : text) {
    if (c == '|')
      out += "|\\||";
    else
      out += c;
  }
  return out + "|";
}

TLabelForm::TLabelForm(QWidget* parent, int helpContext, bool writeIt, bool doIt,
                       QRgb textColour, const LogoFontRec& font)
    : TPrimCHform(parent, {"TLabelForm", "TPrimCHform", "TLangForm"}, helpContext, doIt,
                  writeIt),
      colour_(textColour) {
  setWindowTitle(tr("Type Your Text"));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(8, 8, 353, Edit1->sizeHint().height());
  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::Box);
  panel->setGeometry(8, 40, 353, 121);
  PaintBox1 = new QWidget(panel);
  PaintBox1->setObjectName("PaintBox1");
  PaintBox1->setGeometry(1, 1, 351, 119);
  PaintBox1->installEventFilter(this);
  // The row starts at 85, which leaves 3 * 88 + 2 * 6 = 276 pixels up to the text line's right
  // edge at 361.
  PlaceButtons(8 + 353 - 3 * 88 - 2 * 6, 170, false);
  setFixedSize(8 + 353 + 8, 170 + DoItBtn()->sizeHint().height() + 8);
  // An empty face or System, like a size of 0 or less, leaves Qt's default in place.
  if (!font.face.empty() && font.face != "System") font_.setFamily(ToUnicode(font.face));
  if (font.size > 0) font_.setPointSize(font.size);
  font_.setBold(font.Has(LogoFontRec::kBold));
  font_.setItalic(font.Has(LogoFontRec::kItalic));
  font_.setUnderline(font.Has(LogoFontRec::kUnderline));
  font_.setStrikeOut(font.Has(LogoFontRec::kStrikeOut));
  connect(Edit1, &QLineEdit::textChanged, PaintBox1, qOverload<>(&QWidget::update));
  Localise();
  ApplyFlags();
}

// Paints the preview for the plain widget in the panel, reading the text line afresh each time;
// true keeps the event from the widget's own handler.
bool TLabelForm::eventFilter(QObject* o, QEvent* e) {
  if (o == PaintBox1 && e->type() == QEvent::Paint) {
    QPainter p(PaintBox1);
    p.fillRect(PaintBox1->rect(), QApplication::palette().color(QPalette::Base));
    p.setFont(font_);
    p.setPen(QColor::fromRgb(colour_));
    p.drawText(QRect(0, 0, PaintBox1->width(), PaintBox1->height()),
               Qt::AlignLeft | Qt::AlignTop, Edit1->text());
    return true;
  }
  return TPrimCHform::eventFilter(o, e);
}

void TLabelForm::showEvent(QShowEvent* e) {
  TPrimCHform::showEvent(e);
  Edit1->setFocus();
}

std::string TLabelForm::ResultText() const { return BarredWord(FromUnicode(Edit1->text())); }

// ------------------------------------------------------------------ chooser classes

namespace {

class chooserAngle : public tchooserprim {
 public:
  void TakeInputs(tLogoStack& stack, int32_t count) override {
    if (count <= 0) return;
    tlogoobject* v = stack.Top();
    // Without a number the starting values stay, so the dial opens at 0.
    if (!v || !v->IsNumber()) return;
    TakeHeading(v->AsReal());
  }
  void MakeForm(const tChooserRun& run) override {
    form_ = std::make_unique<TAngleForm>(nullptr, 0, run.writeIt, run.doIt,
                                         direction_ ? direction_ : 1, angle_, base_);
  }
  std::string GetResultText() override {
    return static_cast<TAngleForm*>(form_.get())->ResultText();
  }

 protected:
  virtual void TakeHeading(long double heading) { angle_ = heading; }
  long double base_ = 0;
  long double angle_ = 0;
  int direction_ = 0;
};

// The pointer starts at the heading and the dial counts the turn from there.
template <int kDirection>
class ChooserLTRT : public chooserAngle {
 public:
  ChooserLTRT() { direction_ = kDirection; }

 protected:
  // At heading 90 the pointer starts at 90 with a turn of 0; a turn of 45 then points to 135 for
  // right and to 45 for left.
  void TakeHeading(long double heading) override {
    base_ = heading;
    angle_ = 0;
  }
};

class chooserLabel : public tchooserprim {
 public:
  void TakeInputs(tLogoStack& stack, int32_t count) override {
    if (count <= 0) return;
    tlogoobject* v = stack.Top();
    if (!v) return;
    font_ = FontFromValue(v, DefaultFontRec());
  }
  void MakeForm(const tChooserRun& run) override {
    form_ = std::make_unique<TLabelForm>(nullptr, 0, run.writeIt, run.doIt,
                                         QApplication::palette().color(QPalette::Text).rgb(),
                                         font_);
  }
  std::string GetResultText() override {
    return static_cast<TLabelForm*>(form_.get())->ResultText();
  }

 private:
  LogoFontRec font_ = DefaultFontRec();
};

const tChooserClass kLeft{&MakeChooser<ChooserLTRT<-1>>};
const tChooserClass kRight{&MakeChooser<ChooserLTRT<1>>};
const tChooserClass kSetHeading{&MakeChooser<chooserAngle>};
const tChooserClass kLabel{&MakeChooser<chooserLabel>};

}  // namespace

void RegisterAngleChoosers() {
  tchlist& list = ChooserList();
  list.AddChooser("left", "heading", kChooserFormat, kLeft, 1);
  list.AddChooser("right", "heading", kChooserFormat, kRight, 1);
  list.AddChooser("setheading", "heading", kChooserFormat, kSetHeading, 1);
  list.AddChooser("label", "font", kChooserFormat, kLabel, 1);
  list.AddChooser("label2", "font", kChooserFormat, kLabel, 1);
}
