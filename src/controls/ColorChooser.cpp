/*
 * Shows a palette with sliders for picking a colour and hands the choice back as Logo text. A
 * click, a shade move or a move of the red, green or blue slider leads to Select or Refresh, which
 * bring the other parts into line and then call onChange; the form uses that to fill Edit1, whose
 * text is the result. Since changing one part triggers the others, the flags refreshing_ and
 * settingSliders_ break the circle. chooserColor wraps the form for the registry, and two classes
 * derived from it add a square for no colour.
 */
#include "controls/ColorChooser.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/ChooserKinds.h"
#include "controls/Choosers.h"
#include "core/errors/Errors.h"
#include "core/values/LogoStack.h"
#include "platform/Canvas.h"
#include "platform/CodePage.h"
#include "platform/ModalDialogDriver.h"
#include "world/prims/Colours.h"

namespace {

// A tColour has red in its lowest byte where Qt's QRgb has blue, so the value is converted before
// Qt sees it.
QColor ToQColor(tColour c) { return QColor::fromRgb(LogoColourToRgb(c)); }

// The trailing decimal digits taken off the name; the shade they give (6 without any).
QString SplitShade(const QString& name, int& shade) {
  // A name such as abc12 splits into abc and 12. Plain abc gives 6, the shade the adjustable
  // squares start with.
  qsizetype end = name.size();
  while (end > 0 && name[end - 1].isDigit()) --end;
  shade = end < name.size() ? name.mid(end).toInt() : 6;
  return name.left(end);
}

}  // namespace

QString ColourText(tColour colour) {
  // Tested first because the low three bytes of kNoColour are zero, just like those of [0 0 0].
  if (colour == kNoColour) return QStringLiteral("[]");
  const std::string name = ColourUiName(colour, true);
  if (!name.empty()) return ToUnicode(name);
  // Red is the lowest byte, so an unnamed 0x0A141E is written as [30 20 10].
  return QStringLiteral("[%1 %2 %3]")
      .arg(colour & 0xFF)
      .arg((colour >> 8) & 0xFF)
      .arg((colour >> 16) & 0xFF);
}

// ------------------------------------------------------------------ squares

tcolorsquare::tcolorsquare(QWidget* parent, int h, int shade, bool f)
    : QWidget(parent), hue(h), currentShade(shade), defaultShade(shade), fixed(f) {
  if (hue > 0) {
    // The hue's name: white and black are shades of the grey column.
    int digits = 0;
    // Shade 6 is used even for a square of another shade, so white and black get the same hint as
    // the grey square, and SlidersRule tells them apart by defaultShade.
    hint = SplitShade(ToUnicode(ColourUiName(ShadeColour(hue, 6), false)), digits);
    setToolTip(ToUnicode(ColourUiName(ShadeColour(hue, defaultShade), true)));
  }
}

void tcolorsquare::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect inner = rect().adjusted(3, 3, -3, -3);
  if (hue < 0) {
    p.fillRect(inner, Qt::white);
    p.setPen(Qt::black);
    p.drawText(inner, Qt::AlignCenter, caption);
  } else {
    // Painted with defaultShade, so the palette keeps its look while the slider changes
    // currentShade.
    p.fillRect(inner, ToQColor(ShadeColour(hue, defaultShade)));
  }
  if (selected) {
    QPen pen(palette().color(QPalette::WindowText), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen 2 wide, centred one pixel inside the edge, covers the outer two pixels and leaves one
    // free before the fill, which starts at 3.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

void tcolorsquare::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && onClick) onClick(this);
}

// Qt sends an ordinary press before the double click, so the square is already selected when this
// runs.
void tcolorsquare::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && onDoubleClick) onDoubleClick(this);
}

// ------------------------------------------------------------------ the control

tcolorcontrol::tcolorcontrol(QWidget* parent, const QString& noneCaption) : QWidget(parent) {
  // The left edge of the white and black column; a none square moves it from 2 to 47.
  int start = 2;
  // The Qt parent owns the squares, and squares_ only lists them. The control's onDoubleClick is
  // looked up at the time of the click, because it is assigned after construction.
  auto add = [this](tcolorsquare* s, int x, int y, int w, int h) {
    s->setGeometry(x, y, w, h);
    s->onClick = [this](tcolorsquare* sq) { Select(sq); };
    s->onDoubleClick = [this](tcolorsquare*) {
      if (onDoubleClick) onDoubleClick();
    };
    squares_.push_back(s);
    return s;
  };
  if (!noneCaption.isEmpty()) {
    none_ = add(new tcolorsquare(this, -1, 6, true), 2, 2, 45, 36);
    none_->caption = noneCaption;
    none_->setToolTip(noneCaption);
    start += 45;
  }
  white_ = add(new tcolorsquare(this, kGreyHue, 12, true), start, 2, 18, 18);
  black_ = add(new tcolorsquare(this, kGreyHue, 1, true), start, 20, 18, 18);
  for (int hue = 1; hue <= kHueCount; ++hue) {
    // Odd hues sit in the top row and even ones below: hues 1 and 2 share column 1, hues 15 and 16
    // column 8. Column 0 holds white and black.
    const int column = 1 + (hue - 1) / 2;
    const int y = (hue % 2) ? 2 : 20;
    tcolorsquare* s = add(new tcolorsquare(this, hue, 6, false), start + column * 18, y, 18, 18);
    if (hue == kGreyHue) grey_ = s;
  }
  const int x = start + 9 * 18;
  preview_ = new QFrame(this);
  preview_->setGeometry(x + 1, 5, 30, 30);
  preview_->setAutoFillBackground(true);
  shade_ = new QSlider(Qt::Horizontal, this);
  shade_->setObjectName("ShadeSlider");
  shade_->setRange(1, 12);
  shade_->setGeometry(x + 33, 9, 74, shade_->sizeHint().height());
  shade_->hide();
  // Connected after the range is set, because raising the minimum to 1 moves the value from 0 and
  // that change should not arrive as a shade move.
  connect(shade_, &QSlider::valueChanged, this, [this](int v) { ShadeChanged(v); });
  int top = 43;
  const int h = shade_->sizeHint().height();
  static const QColor marks[3] = {QColor(224, 0, 0), QColor(0, 128, 0), QColor(0, 0, 128)};
  static const char* const names[3] = {"RedSlider", "GreenSlider", "BlueSlider"};
  for (int i = 0; i < 3; ++i) {
    auto* mark = new QFrame(this);
    mark->setGeometry(4, top, h, h);
    QPalette pal = mark->palette();
    pal.setColor(QPalette::Window, marks[i]);
    mark->setPalette(pal);
    mark->setAutoFillBackground(true);
    mark->setStyleSheet(QStringLiteral("border-radius: %1px; background: %2;")
                            .arg(h / 2)
                            .arg(marks[i].name()));
    rgb_[i] = new QSlider(Qt::Horizontal, this);
    rgb_[i]->setObjectName(names[i]);
    rgb_[i]->setRange(0, 255);
    rgb_[i]->setGeometry(h + 7, top, 275, h);
    connect(rgb_[i], &QSlider::valueChanged, this, [this] { SlidersRule(); });
    top += h + 1;
  }
}

tColour tcolorcontrol::Colour() const {
  // A selected square decides, with its own current shade; the three colour sliders count only
  // while nothing is selected.
  if (selected_) {
    if (selected_->hue < 0) return kNoColour;
    return ShadeColour(selected_->hue, selected_->currentShade);
  }
  return MakeColour(uint32_t(rgb_[0]->value()), uint32_t(rgb_[1]->value()),
                    uint32_t(rgb_[2]->value()));
}

// The only place that changes selected_. Null clears the selection, and the shade slider is shown
// only for a square with a hue.
void tcolorcontrol::Select(tcolorsquare* square) {
  if (selected_) {
    selected_->selected = false;
    selected_->update();
  }
  selected_ = square;
  if (square) {
    square->selected = true;
    square->update();
  }
  const bool withHue = square && square->hue > 0;
  shade_->setVisible(withHue);
  if (withHue) {
    // The slider is set from the square here, so ShadeChanged must not take it for a move by the
    // user.
    const QSignalBlocker block(shade_);
    shade_->setValue(square->currentShade);
  }
  Refresh();
}

void tcolorcontrol::Refresh() {
  // SetSlidersFrom leads back here through SlidersRule and Select. That inner call stops at the
  // flag, so one change fires onChange once.
  if (refreshing_) return;
  refreshing_ = true;
  // isHidden reflects the explicit hiding in Select, so it is right even before the form is on
  // screen, when isVisible would still be false. Without a hue the colour sliders keep their
  // values.
  if (!shade_->isHidden()) SetSlidersFrom(Colour());
  // Read after the sliders are set, because SlidersRule may have selected another square.
  const tColour colour = Colour();
  QPalette pal = preview_->palette();
  pal.setColor(QPalette::Window, ToQColor(colour == kNoColour ? 0 : colour));
  preview_->setPalette(pal);
  preview_->setVisible(colour != kNoColour);
  preview_->update();
  refreshing_ = false;
  if (onChange) onChange();
}

void tcolorcontrol::SetSlidersFrom(tColour colour) {
  // Without the flag, the first setValue would look up a mix of new red with old green and blue.
  // The call at the end is needed because setValue signals nothing when the value stays: black on
  // fresh sliders at 0 0 0 still has to find its square.
  settingSliders_ = true;
  rgb_[0]->setValue(int(colour & 0xFF));
  rgb_[1]->setValue(int((colour >> 8) & 0xFF));
  rgb_[2]->setValue(int((colour >> 16) & 0xFF));
  settingSliders_ = false;
  SlidersRule();
}

void tcolorcontrol::SetColour(tColour colour) {
  if (colour == kNoColour) {
    Select(none_);
    return;
  }
  // No square is selected directly; SlidersRule finds the one that fits the colour or clears the
  // selection.
  SetSlidersFrom(colour);
}

void tcolorcontrol::SlidersRule() {
  if (settingSliders_) return;
  const tColour colour = MakeColour(uint32_t(rgb_[0]->value()), uint32_t(rgb_[1]->value()),
                                    uint32_t(rgb_[2]->value()));
  const QString name = ToUnicode(ColourUiName(colour, false));
  if (name.isEmpty()) {
    Select(nullptr);
    return;
  }
  int shade = 6;
  const QString base = SplitShade(name, shade);
  // A fixed square of exactly that shade (black, white) before the adjustable one.
  for (tcolorsquare* s : squares_) {
    // With the grey base, shade 12 selects the white square and shade 1 the black one. Other greys
    // reach the loop below and end on grey_.
    if (s->hue > 0 && s->fixed && s->hint == base && s->defaultShade == shade) {
      Select(s);
      return;
    }
  }
  for (auto it = squares_.rbegin(); it != squares_.rend(); ++it) {
    tcolorsquare* s = *it;
    if (s->hue <= 0 || s->fixed || s->hint != base) continue;
    // The shade has to be stored before Select, which copies it to the shade slider.
    if (!s->fixed) s->currentShade = shade;
    Select(s);
    return;
  }
  Select(nullptr);
}

void tcolorcontrol::ShadeChanged(int position) {
  if (!selected_) return;
  // White, grey and black act as one column: from white, a move to 7 selects grey_ at shade 7, and
  // a move to 1 selects the black square.
  if (selected_->fixed || selected_ == grey_) {
    if (position == 1) {
      Select(black_);
      return;
    }
    if (position == 12) {
      Select(white_);
      return;
    }
    grey_->currentShade = position;
    Select(grey_);
    return;
  }
  selected_->currentShade = position;
  Refresh();
}

// ------------------------------------------------------------------ the form

TColorForm::TColorForm(QWidget* parent, int helpContext, tColour colour, bool doIt, bool writeIt,
                       const QString& noneCaption)
    : TPrimCHform(parent, {"TColorForm", "TPrimCHform", "TLangForm"}, helpContext, doIt,
                  writeIt) {
  setWindowTitle(tr("Colours"));
  setFixedSize(409 + 96, 162 + 8);
  Edit1 = new QLineEdit(QStringLiteral("[255 255 255]"), this);
  Edit1->setObjectName("Edit1");
  Edit1->setReadOnly(true);
  Edit1->setGeometry(8, 8, 129, Edit1->sizeHint().height());
  Control = new tcolorcontrol(this, noneCaption);
  // bottom() is the last row inside Edit1, hence the + 1; the 4 is the gap.
  Control->setGeometry(Edit1->x() - 2, Edit1->geometry().bottom() + 1 + 4, 320, 150);
  PlaceButtons(409 - 8, 8, true);
  Control->onChange = [this] { Edit1->setText(ColourText(Control->Colour())); };
  Control->onDoubleClick = [this] { CloseByDoubleClick(); };
  Localise();
  ApplyFlags();
  // Comes after the callbacks are set, because it fires onChange, which replaces the text Edit1
  // was created with.
  Control->SetColour(colour);
}

void TColorForm::showEvent(QShowEvent* e) {
  TPrimCHform::showEvent(e);
  Edit1->setFocus();
}

// A list such as [10 20 30] needs no translation, and a name without one is returned as shown.
std::string TColorForm::ResultText() const {
  const std::string text = FromUnicode(Edit1->text());
  if (!text.empty() && text[0] == '[') return text;
  const std::string logo = TranslateColourName(text);
  return logo.empty() ? text : logo;
}

// The argument is both preset and answer. It is left alone when the form ends with a code other
// than 21.
bool ChooseColor(tColour& colour) {
  TColorForm form(nullptr, 0, colour, false, false, QString());
  if (form.ShowModal() != 21) return false;
  try {
    colour = LogoToColour(form.ResultText());
  } catch (const eLogoException&) {
    // A text that is no colour keeps the colour.
  }
  return true;
}

// ------------------------------------------------------------------ chooser classes

namespace {

class chooserColor : public tchooserprim {
 public:
  // Only the top value counts. An empty list stands for no colour, matching the [] that ColourText
  // writes, and without inputs the preset stays 0.
  void TakeInputs(tLogoStack& stack, int32_t count) override {
    if (count <= 0) return;
    tlogoobject* v = stack.Top();
    if (!v) return;
    colour_ = v->IsList() && v->IsEmpty() ? kNoColour : v->AsColour();
  }
  void MakeForm(const tChooserRun& run) override {
    form_ = std::make_unique<TColorForm>(nullptr, 0, colour_, run.doIt, run.writeIt,
                                         NoneCaption());
  }
  // A list goes out as it is, while a name gets the quote of a Logo word, so red becomes "red. The
  // text comes from form_, so this must run before FreeForm.
  std::string GetResultText() override {
    const std::string text = static_cast<TColorForm*>(form_.get())->ResultText();
    return !text.empty() && text[0] == '[' ? text : "\"" + text;
  }

 protected:
  // An empty caption leaves out the none square; a derived class that returns text here gets one.
  virtual QString NoneCaption() const { return QString(); }
  tColour colour_ = 0;
};

class chooserShapeColor : public chooserColor {
  QString NoneCaption() const override { return ChooserUIText("None", "None"); }
};

class chooserBorderColor : public chooserColor {
  QString NoneCaption() const override { return ChooserUIText("Usual", "Usual"); }
};

// These need static storage because the registry keeps their addresses. Only make is given, so
// they have no accept test and may also run on the GUI thread.
const tChooserClass kColor{&MakeChooser<chooserColor>};
const tChooserClass kShapeColor{&MakeChooser<chooserShapeColor>};
const tChooserClass kBorderColor{&MakeChooser<chooserBorderColor>};

}  // namespace

// Each setter is paired with the getter of the same property, whose value presets the dialog.
// Choosing the none square for setshapecolour, for example, gives that command with [] as its
// input.
void RegisterColourChoosers() {
  tchlist& list = ChooserList();
  list.AddChooser("setpencolour", "pencolour", kChooserFormat, kColor, 1);
  list.AddChooser("setbgcolour", "bgcolour", kChooserFormat, kColor, 1);
  list.AddChooser("setbgcolour_text", "bgcolour_text", kChooserFormat, kColor, 1);
  list.AddChooser("setbgcolour_slider", "bgcolour_slider", kChooserFormat, kColor, 1);
  list.AddChooser("setfillcolour", "fillcolour", kChooserFormat, kColor, 1);
  list.AddChooser("setshapecolour", "shapecolour", kChooserFormat, kShapeColor, 1);
  list.AddChooser("setbordercolour", "bordercolour", kChooserFormat, kBorderColor, 1);
  list.AddChooser("setbglinecolour", "bglinecolour", kChooserFormat, kColor, 1);
}
