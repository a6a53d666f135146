/*
 * Shows the melody composer: a staff, a piano keyboard, a palette of notes and signs, and
 * playback. Mouse and key input becomes a tComposerNote that goes to model_, which holds the
 * melody and may refuse a change; after a change the form adjusts the scroll bar, the melody text
 * and the staff. Playing is a chain of single-shot timers, one note each, so the event loop keeps
 * running between notes. The flags drag_, playing_ and sounding_ decide which input is taken, and
 * closing waits for a sounding note to end.
 */
#include "media/Composer.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "core/names/LangUI.h"
#include "core/services/ClipboardService.h"
#include "core/services/LogoDialogs.h"
#include "media/lSlider.h"
#include "platform/CodePage.h"
#include "world/media/Music.h"

namespace {

// The instrument numbers behind the ten quick buttons, in button order. Each number also labels
// its button and is the key for looking up the instrument's name.
constexpr int32_t kInstrumentTags[10] = {1, 10, 19, 38, 48, 55, 74, 79, 114, 53};
// Lengths are fractions of a whole note: 1 is a whole note, 4 a quarter, 64 a sixty-fourth. The
// order here is the order of the pictures in both palette groups.
constexpr int32_t kPaletteLengths[7] = {1, 2, 4, 8, 16, 32, 64};

// The dictionary's text comes in the program's code page and is converted; the fallback is used
// when the key has no text.
QString Ui(const char* key, const char* fallback) {
  const std::string text = GetUIString(key);
  return text.empty() ? QString::fromLatin1(fallback) : ToUnicode(text);
}

// Lengths 8, 16, 32 and 64 give 1, 2, 3 and 4 flags; anything shorter than 8 in number gives none.
int32_t FlagCount(int32_t length) {
  int32_t n = 0;
  for (int32_t l = 8; l <= length; l *= 2) ++n;
  return n;
}

// Where the five lines of a key-signature picture put a note: the top line (F of octave 3)
// 9 pixels down, 4 pixels a step.
double KeyY(int32_t octave, int32_t step) { return 9 - 4.0 * ((octave * 7 + step) - (3 * 7 + 3)); }

}  // namespace

// ------------------------------------------------------------------ pictures

void DrawComposerNote(QPainter& p, QPointF head, int32_t length, bool stemDown) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.2));
  // Whole and half notes have an open head; from the quarter on it is filled.
  p.setBrush(length >= 4 ? QBrush(Qt::black) : Qt::NoBrush);
  p.translate(head);
  // The inner save confines the tilt to the head, so the stem and flags are drawn upright.
  p.save();
  p.rotate(-20);
  p.drawEllipse(QRectF(-4.2, -2.8, 8.4, 5.6));
  p.restore();
  if (length > 1) {
    // An upward stem stands at the right of the head and a downward one at the left. dir is the
    // sign of y along the stem, so the same arithmetic serves both.
    const double sx = stemDown ? -3.8 : 3.8;
    const double dir = stemDown ? 1 : -1;
    p.drawLine(QPointF(sx, 0), QPointF(sx, dir * 21));
    const int32_t flags = FlagCount(length);
    for (int32_t i = 0; i < flags; ++i) {
      // Flags start at the stem's far end and step 4 pixels towards the head. A sixteenth with its
      // stem up has them at y -21 and -17.
      const double y = dir * (21 - 4 * i);
      QPainterPath flag(QPointF(sx, y));
      flag.cubicTo(QPointF(sx + 1, y - dir * 4), QPointF(sx + 7, y - dir * 5),
                   QPointF(sx + 5, y - dir * 10));
      p.setBrush(Qt::NoBrush);
      p.drawPath(flag);
    }
  }
  p.restore();
}

void DrawComposerRest(QPainter& p, QPointF m, int32_t length) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(Qt::black);
  if (length == 1) {
    p.drawRect(QRectF(m.x() - 5, m.y() - 8, 10, 4));
  } else if (length == 2) {
    p.drawRect(QRectF(m.x() - 5, m.y() - 4, 10, 4));
  } else if (length == 4) {
    QPainterPath z(QPointF(m.x() - 2, m.y() - 10));
    z.lineTo(m.x() + 3, m.y() - 4);
    z.lineTo(m.x() - 2, m.y() + 1);
    z.lineTo(m.x() + 3, m.y() + 6);
    z.cubicTo(QPointF(m.x() - 3, m.y() + 3), QPointF(m.x() - 4, m.y() + 8),
              QPointF(m.x() + 1, m.y() + 11));
    p.setBrush(Qt::NoBrush);
    p.drawPath(z);
  } else {
    const int32_t flags = FlagCount(length);
    // The stroke grows 4 pixels for each flag, so an eighth rest ends 8 pixels below m and a
    // sixty-fourth 20 below.
    p.drawLine(QPointF(m.x() + 3, m.y() - 8), QPointF(m.x() - 2, m.y() + 4 + 4 * flags));
    for (int32_t i = 0; i < flags; ++i) {
      const double y = m.y() - 7 + 4 * i;
      p.drawEllipse(QPointF(m.x() - 3 + 0.4 * i, y), 1.6, 1.6);
      p.drawLine(QPointF(m.x() - 3 + 0.4 * i, y + 1), QPointF(m.x() + 3 - 0.4 * i, y - 1));
    }
  }
  p.restore();
}

void DrawComposerSign(QPainter& p, QPointF at, tNoteSign sign) {
  // Callers pass the sign of a note unchecked, so a note without one must draw nothing here. Past
  // this test, whatever is neither sharp nor flat is drawn as a natural.
  if (sign == tNoteSign::none) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.1));
  const double x = at.x(), y = at.y();
  if (sign == tNoteSign::sharp) {
    p.drawLine(QPointF(x - 1.5, y - 6), QPointF(x - 1.5, y + 6));
    p.drawLine(QPointF(x + 1.5, y - 7), QPointF(x + 1.5, y + 5));
    p.setPen(QPen(Qt::black, 1.8));
    p.drawLine(QPointF(x - 3.5, y - 1.5), QPointF(x + 3.5, y - 3));
    p.drawLine(QPointF(x - 3.5, y + 3), QPointF(x + 3.5, y + 1.5));
  } else if (sign == tNoteSign::flat) {
    p.drawLine(QPointF(x - 2, y - 9), QPointF(x - 2, y + 3));
    QPainterPath bowl(QPointF(x - 2, y + 3));
    bowl.cubicTo(QPointF(x + 4, y), QPointF(x + 3, y - 4), QPointF(x - 2, y - 1));
    p.drawPath(bowl);
  } else {
    p.drawLine(QPointF(x - 2, y - 7), QPointF(x - 2, y + 3));
    p.drawLine(QPointF(x + 2, y - 3), QPointF(x + 2, y + 7));
    p.setPen(QPen(Qt::black, 1.8));
    p.drawLine(QPointF(x - 2, y - 1.5), QPointF(x + 2, y - 2.5));
    p.drawLine(QPointF(x - 2, y + 2.5), QPointF(x + 2, y + 1.5));
  }
  p.restore();
}

void DrawComposerDot(QPainter& p, QPointF at) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawEllipse(at, 1.6, 1.6);
  p.restore();
}

QPixmap ClefPicture() {
  QPixmap pm(28, 56);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.6));
  // The lines of the staff are 12, 20 ... 44 pixels down; the curl rounds G (the second line
  // from the bottom, y 36).
  QPainterPath clef(QPointF(15, 52));
  clef.cubicTo(QPointF(11, 54), QPointF(9, 49), QPointF(13, 47));
  clef.lineTo(QPointF(14, 4));
  clef.cubicTo(QPointF(22, 8), QPointF(20, 16), QPointF(9, 28));
  clef.cubicTo(QPointF(2, 36), QPointF(8, 44), QPointF(15, 44));
  clef.cubicTo(QPointF(23, 44), QPointF(22, 32), QPointF(15, 32));
  clef.cubicTo(QPointF(10, 32), QPointF(10, 39), QPointF(14, 39));
  p.drawPath(clef);
  return pm;
}

// The scale number encodes the signature: 1 to 7 are that many sharps, 8 to 14 are one to seven
// flats, and anything else is plain lines. Scale 3 has three sharps and scale 10 three flats.
QPixmap KeySignaturePicture(int32_t scale) {
  QPixmap pm(50, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(160, 160, 160));
  for (int32_t i = 0; i < 5; ++i) p.drawLine(0, 9 + 8 * i, 49, 9 + 8 * i);
  // The signs stand where the treble clef puts them: sharps on F C G D A E B, flats on
  // B E A D G C F, alternating up and down.
  static const int32_t sharpOctave[7] = {3, 3, 3, 3, 2, 3, 2};
  static const int32_t sharpStep[7] = {3, 0, 4, 1, 5, 2, 6};
  static const int32_t flatOctave[7] = {2, 3, 2, 3, 2, 3, 2};
  static const int32_t flatStep[7] = {6, 2, 5, 1, 4, 0, 3};
  const bool sharps = scale >= 1 && scale <= 7;
  const int32_t count = sharps ? scale : scale >= 8 && scale <= 14 ? scale - 7 : 0;
  for (int32_t i = 0; i < count; ++i) {
    // The first sharp, octave 3 step 3, falls on y 9, the top line; the second, octave 3 step 0,
    // is three steps lower, at y 21.
    const double y = sharps ? KeyY(sharpOctave[i], sharpStep[i]) : KeyY(flatOctave[i], flatStep[i]);
    DrawComposerSign(p, QPointF(5 + 6 * i, y), sharps ? tNoteSign::sharp : tNoteSign::flat);
  }
  return pm;
}

// The box has no behaviour of its own: each event goes to the callback the form has set, and an
// event without one is ignored.
void TComposerBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (onPaint) onPaint(p);
}
void TComposerBox::mousePressEvent(QMouseEvent* e) {
  if (onPress) onPress(e);
}
void TComposerBox::mouseMoveEvent(QMouseEvent* e) {
  if (onMove) onMove(e);
}
void TComposerBox::mouseReleaseEvent(QMouseEvent* e) {
  if (onRelease) onRelease(e);
}
// Qt sends a double click in place of the second press. Passing it on as a press keeps fast
// clicking on the piano keys from losing every other note.
void TComposerBox::mouseDoubleClickEvent(QMouseEvent* e) {
  if (onDoubleClick) onDoubleClick(e);
  else if (onPress) onPress(e);
}

// ------------------------------------------------------------------ the scale dialog

namespace {

// Each item is its scale's picture on the window colour.
class tScaleDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The row number is the scale number, and the picture is drawn from it alone; the item's text is
  // not used.
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    p->fillRect(option.rect, option.palette.color(QPalette::Base));
    p->drawPixmap(option.rect.left(), option.rect.top() + 1, KeySignaturePicture(index.row()));
    // A frame shows the choice.
    if (option.state & QStyle::State_Selected) {
      p->setPen(option.palette.color(QPalette::Highlight));
      p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {54, 50};
  }
};

}  // namespace

TStupDlg::TStupDlg(QWidget* parent) : TLangForm(parent, {"TStupDlg", "TLangForm"}) {
  setWindowTitle(QStringLiteral("Choose a Scale"));
  setFixedSize(465, 111);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setGeometry(8, 8, 433, 65);
  ListBox1->setFlow(QListView::LeftToRight);
  ListBox1->setWrapping(false);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setItemDelegate(new tScaleDelegate(ListBox1));
  // One row for each scale in numeric order, so that the current row can be read as the scale. The
  // text is a filler the delegate does not show.
  for (int32_t i = 0; i < kComposerScales; ++i) ListBox1->addItem(QStringLiteral("x"));
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { done(1); });
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setGeometry(136, 80, 75, 25);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setGeometry(248, 80, 75, 25);
  // The dialog answers 1 for OK or a double click and 2 for Cancel. DefineScale takes the choice
  // only on 1.
  connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
  Localise();
}

// Gives -1 when no row is chosen, which DefineScale tests for.
int32_t TStupDlg::ItemIndex() const { return ListBox1->currentRow(); }
void TStupDlg::SetItemIndex(int32_t index) { ListBox1->setCurrentRow(index); }

// ------------------------------------------------------------------ the composer

// The caller's octave changes nothing: a melody's notes are read from octave 3, and the form
// writes every note's octave itself.
TPlayChooser::TPlayChooser(QWidget* parent, const std::string& melody, bool writeIt, bool doIt,
                           int32_t defaultLength, [[maybe_unused]] int32_t octave, int32_t tempo,
                           int32_t program, int32_t octaves, int32_t textLimit)
    : TLangForm(parent, {"TPlayChooser", "TLangForm"}),
      model_(defaultLength, tempo, program, octaves, textLimit),
      writeItAllowed_(writeIt),
      doItAllowed_(doIt),
      instrumentAtCreation_(program),
      tempoAtCreation_(tempo) {
  dragTimer_.setSingleShot(true);
  noteTimer_.setSingleShot(true);
  connect(&dragTimer_, &QTimer::timeout, this, [this] { DragTimerFired(); });
  connect(&noteTimer_, &QTimer::timeout, this, [this] { NoteTimerFired(); });
  // A tempo the model reports reaches the music player and the label from here. The slider is not
  // moved, so code that loads a melody sets its position itself.
  model_.OnTempo = [this](int32_t t) {
    SetMusicTempo(t);
    ShowTempo();
  };
  // Moves the pressed look from the old instrument's button to the new one's. An instrument
  // without a quick button leaves all ten up.
  model_.OnInstrument = [this](int32_t old, int32_t now) {
    for (QToolButton* b : instrumentButtons) {
      const int32_t tag = b->property("tag").toInt();
      if (tag == old) b->setChecked(false);
      if (tag == now) b->setChecked(true);
    }
  };
  // The widgets come before the melody is loaded, since the model's callbacks work on them.
  Build(doIt, writeIt);
  SetMusicTempo(model_.Tempo());
  if (!melody.empty()) model_.LoadMelodyText(melody, false);
  // The melody's header may have brought a tempo and an instrument of its own.
  tempoSlider->SetPosition(model_.Tempo());
  // The list has rows 0 to 127 only, so an instrument outside that range shows the nearest end.
  idInstrList->setCurrentIndex(std::clamp(model_.Instrument(), 0, 127));
  if (model_.Instrument() != program) SetInstrument(model_.Instrument());
  FollowScroll();
  // A melody longer than the staff opens at its end, where the next note is added.
  if (model_.Count() > VisibleSlots()) scrol->setValue(scrol->maximum());
  RefreshText();
  // Until this point OnTempoSlider ignores the slider, so placing it from the melody's tempo is
  // not taken for a change by the user.
  ready_ = true;
  Localise();
  // Used on its own (neither Do it nor Write it) the form is answered by OK; the relabel
  // comes after the dictionary's own caption for Do it.
  if (!doIt && !writeIt) {
    const std::string ok = GetUISectionString("$common", "OKBtn");
    DoItbtn->setText(ok.empty() ? QStringLiteral("OK") : ToUnicode(ok));
  }
  (DoItbtn->isEnabled() ? DoItbtn : WriteItbtn)->setFocus();
}

TPlayChooser::~TPlayChooser() {
  // The music player's tempo and instrument outlive the form, so a note still sounding is stopped
  // and the values passed to the constructor are put back, whatever was tried out here.
  if (sounding_) StopNotes({soundingNote_});
  SetMusicTempo(tempoAtCreation_);
  SetInstrument(instrumentAtCreation_);
}

void TPlayChooser::Build(bool doIt, bool writeIt) {
  // The English texts here stand where the dictionary's [PlayChooser] has none (Localise).
  setWindowTitle(QStringLiteral("Compose a Melody"));
  setFixedSize(616, 396);
  const tStaffLayout& layout = model_.Layout();

  auto tool = [this](const char* name, const char* hint, bool toggle, int x) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setToolTip(QString::fromLatin1(hint));
    b->setCheckable(toggle);
    b->setGeometry(x, 4, 24, 24);
    // Without focus on the tool buttons, letter keys typed after a click still go to the form and
    // enter notes.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  buRecord = tool("buRecord", "Record Keystrokes", true, 4);
  buRecord->setText(QStringLiteral("\u25CF"));
  buPlay = tool("buPlay", "Play", true, 30);
  buPlay->setText(QStringLiteral("\u25B6"));
  buStop = tool("buStop", "Stop", false, 56);
  buStop->setText(QStringLiteral("\u25A0"));
  buClear = tool("buClear", "Erase All", false, 82);
  buClear->setText(QStringLiteral("\u2715"));
  buRepro = tool("buRepro", "Sound When Editing On/Off", true, 112);
  buRepro->setText(QStringLiteral("\u266A"));
  buHighLight = tool("buHighLight", "Highlight When Playing", true, 138);
  buHighLight->setText(QStringLiteral("\u25AE"));
  buScales = tool("buScales", "Define Scale", false, 164);
  buScales->setText(QStringLiteral("#"));
  for (int i = 0; i < 10; ++i) {
    QToolButton* b = tool(("bu" + std::to_string(i + 1)).c_str(), "", true, 200 + 26 * i);
    const int32_t tag = kInstrumentTags[i];
    // The callback for instrument changes finds the button to press by this property.
    b->setProperty("tag", tag);
    b->setText(QString::number(tag));
    b->setToolTip(ToUnicode(GetUISectionString("instrumentNames", std::to_string(tag))));
    connect(b, &QToolButton::clicked, this, [this, b, tag] {
      // The group's state is the instrument's, not the click's.
      b->setChecked(model_.Instrument() == tag);
      if (playing_ || sounding_) return;
      SelectInstrument(tag, true);
    });
    instrumentButtons[size_t(i)] = b;
  }
  // A click on a checkable button flips it. While a melody plays the button is pressed back down,
  // because Stop is what ends playing.
  connect(buPlay, &QToolButton::clicked, this, [this](bool down) {
    if (down && !playing_) Play();
    else if (!down && playing_) buPlay->setChecked(true);
  });
  connect(buStop, &QToolButton::clicked, this, [this] { Stop(); });
  connect(buClear, &QToolButton::clicked, this, [this] { EraseAll(); });
  connect(buScales, &QToolButton::clicked, this, [this] { DefineScale(); });

  // The staff with the clef and the key signature at its left.
  const int32_t staffTop = 32, staffHeight = layout.SystemHeight() + 4;
  // The clef, key signature and staff boxes touch one another, at x 4, 32 and 84, and share top
  // and height, so their staff lines sit at the same level.
  idKluc = new TComposerBox(this);
  idKluc->setObjectName("idKluc");
  idKluc->setGeometry(4, staffTop, 28, staffHeight);
  idStup = new TComposerBox(this);
  idStup->setObjectName("idStup");
  idStup->setGeometry(32, staffTop, 52, staffHeight);
  idNotes = new TComposerBox(this);
  idNotes->setObjectName("idNotes");
  idNotes->setGeometry(84, staffTop, 528, staffHeight);
  idNotes->setMouseTracking(false);
  auto frameBox = [](QPainter& p, const QWidget* w) {
    p.fillRect(w->rect(), w->palette().color(QPalette::Base));
    p.setPen(Qt::black);
    p.drawRect(w->rect().adjusted(0, 0, -1, -1));
  };
  idKluc->onPaint = [this, frameBox](QPainter& p) {
    frameBox(p, idKluc);
    // The top staff line lies 8 * above pixels into the system. Taking off the 12 pixels of the
    // clef picture's own top margin brings the two together.
    p.drawPixmap(0, SystemRect().top() + 8 * model_.Layout().above - 12, ClefPicture());
  };
  idStup->onPaint = [this, frameBox](QPainter& p) {
    frameBox(p, idStup);
    p.drawPixmap(1, SystemRect().top() + 8 * model_.Layout().above - 9,
                 KeySignaturePicture(model_.Scale()));
  };
  idStup->onDoubleClick = [this](QMouseEvent*) { DefineScale(); };
  idStup->onPress = [](QMouseEvent*) {};
  idNotes->onPaint = [this](QPainter& p) { PaintStaff(p); };
  idNotes->onPress = [this](QMouseEvent* e) { StaffPress(e); };
  idNotes->onRelease = [this](QMouseEvent* e) { StaffRelease(e); };
  // Mouse tracking is off, so moves come only with a button down. The cursor is made again on each
  // one, so Shift, Ctrl or Alt pressed during the drag shows with the next move.
  idNotes->onMove = [this](QMouseEvent* e) {
    if (drag_ == tDrag::staffHold && heldItem_ >= 0) {
      const tComposerNote& n = model_.Items()[size_t(heldItem_)];
      idNotes->setCursor(DragCursor(n.IsRest() ? kPaletteRest + n.length : n.length,
                                    e->modifiers(), n.dotted));
    }
  };

  const int32_t scrolTop = staffTop + staffHeight;
  scrol = new QScrollBar(Qt::Horizontal, this);
  scrol->setObjectName("scrol");
  scrol->setGeometry(84, scrolTop, 528, 16);
  scrol->setEnabled(false);
  scrol->setRange(0, 0);
  // firstVisible_ follows the bar's value here; scrolling therefore goes through scrol and not
  // through the field.
  connect(scrol, &QScrollBar::valueChanged, this, [this](int v) {
    firstVisible_ = v;
    idNotes->update();
  });
  idPlayedit = new QLabel(this);
  idPlayedit->setObjectName("idPlayedit");
  idPlayedit->setFrameStyle(QFrame::Box | QFrame::Plain);
  idPlayedit->setGeometry(4, scrolTop + 18, 608, 20);
  idPlayedit->setTextFormat(Qt::PlainText);

  const int32_t copyTop = 284;
  idKeyboard = new TComposerBox(this);
  idKeyboard->setObjectName("idKeyboard");
  const int32_t keyboardTop = scrolTop + 40;
  // The staff's height depends on the layout, while the Copy row is fixed at 284. The keyboard
  // takes the room between them, but at least 24 pixels.
  idKeyboard->setGeometry(4, keyboardTop, 608, std::max(copyTop - 8 - keyboardTop, 24));
  idKeyboard->onPaint = [this](QPainter& p) { PaintKeyboard(p); };
  idKeyboard->onPress = [this](QMouseEvent* e) { KeyboardPress(e); };

  idCopy = new QPushButton(QStringLiteral("Copy"), this);
  idCopy->setObjectName("idCopy");
  idCopy->setGeometry(4, copyTop, 75, 25);
  idCopy->setAutoDefault(false);
  idPaste = new QPushButton(QStringLiteral("Paste"), this);
  idPaste->setObjectName("idPaste");
  idPaste->setGeometry(84, copyTop, 75, 25);
  idPaste->setAutoDefault(false);
  connect(idCopy, &QPushButton::clicked, this, [this] { Copy(); });
  connect(idPaste, &QPushButton::clicked, this, [this] { Paste(); });

  // The palette: lengths and the dot, rests and the signs.
  NotesGroup = new QGroupBox(this);
  NotesGroup->setObjectName("NotesGroup");
  NotesGroup->setGeometry(168, copyTop - 6, 200, 48);
  GroupBox2 = new QGroupBox(this);
  GroupBox2->setObjectName("GroupBox2");
  GroupBox2->setGeometry(372, copyTop - 6, 240, 48);
  // Makes one palette picture. The tag says what it stands for: a plain length, kPaletteRest plus
  // a length, or the dot or a sign, and the painting, dragging and dropping code all branch on it.
  auto picture = [this](QGroupBox* group, int32_t tag, int index, const char* name) {
    auto* box = new TComposerBox(group, tag);
    box->setObjectName(name);
    box->setGeometry(4 + 24 * index, 6, 23, 38);
    box->onPaint = [this, box](QPainter& p) { PaintPalette(p, *box); };
    box->onPress = [this, box](QMouseEvent* e) { PalettePress(box, e); };
    box->onRelease = [this, box](QMouseEvent* e) { PaletteRelease(box, e); };
    box->onMove = [this, box](QMouseEvent* e) {
      // Before the drag cursor is shown the press may still be a click, so moving changes nothing
      // yet.
      if (drag_ == tDrag::palettePress && dragShown_)
        box->setCursor(DragCursor(dragTag_, e->modifiers(), false));
    };
    palette_.push_back(box);
  };
  for (int i = 0; i < 7; ++i)
    picture(NotesGroup, kPaletteLengths[i], i, ("Image" + std::to_string(i + 1)).c_str());
  picture(NotesGroup, kPaletteDot, 7, "Image8");
  for (int i = 0; i < 7; ++i)
    picture(GroupBox2, kPaletteRest + kPaletteLengths[i], i,
            ("Image" + std::to_string(i + 9)).c_str());
  picture(GroupBox2, kPaletteSharp, 7, "Image16");
  picture(GroupBox2, kPaletteFlat, 8, "Image17");

  const int32_t bottomTop = copyTop + 48;
  idInstrList = new QComboBox(this);
  idInstrList->setObjectName("idInstrList");
  idInstrList->setGeometry(4, bottomTop, 160, 24);
  // Row i is instrument i, which lets the form use the list's index as the instrument number.
  for (int32_t i = 0; i < 128; ++i) {
    const std::string name = GetUISectionString("instrumentNames", std::to_string(i));
    idInstrList->addItem(QString::number(i) + QLatin1Char(' ') + ToUnicode(name));
  }
  idInstrList->setCurrentIndex(std::clamp(model_.Instrument(), 0, 127));
  // activated comes only from the user's choice, so the form can set the current row itself
  // without coming back here. A choice made during play is undone.
  connect(idInstrList, &QComboBox::activated, this, [this](int index) {
    if (!playing_) SelectInstrument(index, false);
    else idInstrList->setCurrentIndex(model_.Instrument());
  });
  tempoSlider = new TlSlider(this, palette().color(QPalette::Button), false, 360, 30, 168,
                             bottomTop, 350, 24);
  tempoSlider->setObjectName("tempoSlider");
  tempoSlider->setToolTip(Ui("SetTempo", "Set the tempo"));
  tempoSlider->SetPosition(model_.Tempo());
  tempoSlider->OnChange = [this](TlSlider&) { OnTempoSlider(); };
  tempoText = new QLabel(this);
  tempoText->setObjectName("tempoText");
  tempoText->setGeometry(522, bottomTop, 90, 24);
  ShowTempo();

  const int32_t buttonsTop = 366;
  DoItbtn = new QPushButton(QStringLiteral("&Do it!"), this);
  DoItbtn->setObjectName("DoItbtn");
  WriteItbtn = new QPushButton(QStringLiteral("&Write it!"), this);
  WriteItbtn->setObjectName("WriteItbtn");
  Cancelbtn = new QPushButton(QStringLiteral("Cancel"), this);
  Cancelbtn->setObjectName("Cancelbtn");
  DoItbtn->setGeometry(372, buttonsTop, 75, 25);
  WriteItbtn->setGeometry(452, buttonsTop, 75, 25);
  Cancelbtn->setGeometry(532, buttonsTop, 75, 25);
  // Do it is the form's default button; switching autoDefault off on the others keeps Return with
  // it when one of them has the focus.
  DoItbtn->setDefault(true);
  WriteItbtn->setAutoDefault(false);
  Cancelbtn->setAutoDefault(false);
  // The results are 21 for Do it, 22 for Write it and 2 for Cancel. All pass through done, which
  // may put the closing off.
  connect(DoItbtn, &QPushButton::clicked, this, [this] { done(21); });
  connect(WriteItbtn, &QPushButton::clicked, this, [this] { done(22); });
  connect(Cancelbtn, &QPushButton::clicked, this, [this] { done(2); });
  if (!doIt && !writeIt) WriteItbtn->hide();
  EnableControls(true);

  buRecord->setChecked(true);
  buRepro->setChecked(true);
  buHighLight->setChecked(true);
  for (QToolButton* b : instrumentButtons)
    b->setChecked(b->property("tag").toInt() == model_.Instrument());
}

// ------------------------------------------------------------------ geometry

QRect TPlayChooser::SystemRect() const {
  // The staff area in the coordinates of idNotes. Build makes the box 4 pixels taller than the
  // system, which leaves 2 above and 2 below.
  return QRect(0, 2, idNotes->width(), model_.Layout().SystemHeight());
}

int32_t TPlayChooser::HeadY(int32_t octave, int32_t step) const {
  const QRect s = SystemRect();
  // The layout functions measure upwards from the system's bottom edge, so that edge is passed and
  // not the top.
  return NoteHeadY(model_.Layout(), s.top() + s.height(), octave, step);
}

// A slot cut off at the right edge is not counted.
int32_t TPlayChooser::VisibleSlots() const { return idNotes->width() / kSlotWidth; }

int32_t TPlayChooser::SlotCentreX(int32_t slot) const {
  return SystemRect().left() + (slot - 1) * kSlotWidth + kSlotWidth / 2;
}

// Gives the slot under a point, counted from 1 at the melody's start, or -1 off the staff. With
// offset 0 it names the item pointed at; with half a slot it names the nearest gap. On the right
// half of the first item these are 1 and 2.
int32_t TPlayChooser::SlotAt(QPoint at, int32_t offset) const {
  const QRect s = SystemRect();
  if (!s.contains(at)) return -1;
  return (at.x() + offset - s.left()) / kSlotWidth + 1 + firstVisible_;
}

// Shares the -1 of SlotAt for a point off the staff, so callers test both results before placing
// anything.
int32_t TPlayChooser::DiatonicAtPoint(QPoint at) const {
  const QRect s = SystemRect();
  if (!s.contains(at)) return -1;
  return DiatonicAt(model_.Layout(), s.top() + s.height(), at.y());
}

TComposerBox* TPlayChooser::PalettePicture(int32_t tag) const {
  for (TComposerBox* b : palette_)
    if (b->tag == tag) return b;
  return nullptr;
}

// ------------------------------------------------------------------ drawing

void TPlayChooser::PaintStaff(QPainter& p) {
  p.fillRect(idNotes->rect(), idNotes->palette().color(QPalette::Base));
  p.setPen(Qt::black);
  p.drawRect(idNotes->rect().adjusted(0, 0, -1, -1));
  const tStaffLayout& layout = model_.Layout();
  const QRect s = SystemRect();
  const int32_t topLine = s.top() + 8 * layout.above;
  const int32_t bottomLine = topLine + 32;
  for (int32_t i = 0; i < 5; ++i) p.drawLine(1, topLine + 8 * i, s.right() - 1, topLine + 8 * i);
  const int32_t visible = VisibleSlots();
  for (int32_t slot = 0; slot < visible; ++slot) {
    const int32_t index = firstVisible_ + slot;
    if (index >= model_.Count()) break;
    // The item being dragged is shown by the cursor, so its slot stays blank until the drop.
    if (index == heldItem_) continue;
    const tComposerNote& n = model_.Items()[size_t(index)];
    const double cx = s.left() + slot * kSlotWidth + kSlotWidth / 2.0;
    if (n.IsRest()) {
      DrawComposerRest(p, QPointF(cx, topLine + 16), n.length);
      if (n.dotted) DrawComposerDot(p, QPointF(cx + 7, topLine + 12));
    } else {
      // The scale decides how a note is written, so the line and the sign come from DisplayNote
      // and not from the note's own octave and semitone.
      const tNoteDisplay d = DisplayNote(model_.Scale(), n);
      const int32_t y = HeadY(d.octave, d.step);
      p.setPen(Qt::black);
      // Short lines for heads above the staff, one every 8 pixels as far as the head. A head 16
      // pixels above the top line gets two, and one 12 above gets one.
      for (int32_t ly = topLine - 8; ly >= y - 1; ly -= 8)
        p.drawLine(QPointF(cx - 7, ly), QPointF(cx + 7, ly));
      for (int32_t ly = bottomLine + 8; ly <= y + 1; ly += 8)
        p.drawLine(QPointF(cx - 7, ly), QPointF(cx + 7, ly));
      // Octave 2 step 6 is the middle line; from there upwards the stem points down, which keeps
      // it within the staff.
      const bool stemDown = d.octave * 7 + d.step >= 2 * 7 + 6;
      DrawComposerNote(p, QPointF(cx, y), n.length, stemDown);
      DrawComposerSign(p, QPointF(cx - 9, y), d.sign);
      if (n.dotted) DrawComposerDot(p, QPointF(cx + 7, y - (d.step % 2 == 0 ? 2 : 0)));
    }
    if (index == highlighted_) {
      p.save();
      // Exclusive-or keeps the note readable under the marker: cyan over white shows red, and over
      // black it stays cyan.
      p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p.setPen(QPen(Qt::cyan, 2));
      p.drawLine(QPointF(cx, s.top() + 1), QPointF(cx, s.bottom() - 1));
      p.restore();
    }
  }
}

void TPlayChooser::PaintKeyboard(QPainter& p) {
  const QRect r = idKeyboard->rect();
  p.fillRect(r, Qt::white);
  p.setPen(Qt::black);
  p.drawRect(r.adjusted(0, 0, -1, -1));
  const tStaffLayout& layout = model_.Layout();
  const int32_t keys = 7 * layout.octaves;
  // The key width is a fraction, so any number of octaves fills the box exactly. KeyboardPress
  // divides by the same width.
  const double kw = double(r.width()) / keys;
  const double blackHeight = r.height() * 3.0 / 5.0;
  static const char kLetters[] = "cdefgab";
  for (int32_t k = 0; k < keys; ++k) {
    const double x = k * kw;
    p.drawLine(QPointF(x, 0), QPointF(x, r.height()));
    // The letters stand on octave 2, the octave that typed letters enter.
    if (layout.lowestOctave + k / 7 == 2)
      p.drawText(QRectF(x, r.height() - 16, kw, 14), Qt::AlignCenter,
                 QString(QLatin1Char(kLetters[k % 7])));
  }
  // The black keys need a pass of their own: painted along with the white ones, the right half of
  // each would be crossed by the next key's edge.
  for (int32_t k = 0; k < keys; ++k) {
    const int32_t note = k % 7;
    // There is no black key after e and b, nor after the last white key, where it would stick out
    // of the box.
    if (note == 2 || note == 6 || k == keys - 1) continue;
    // A black key covers the last quarter of one white key and the first quarter of the next, in
    // the upper three fifths. KeyboardPress tests the same fractions, so change them in both
    // places.
    p.fillRect(QRectF(k * kw + kw * 0.75, 0, kw * 0.5, blackHeight), Qt::black);
  }
}

void TPlayChooser::PaintPalette(QPainter& p, const TComposerBox& box) {
  p.fillRect(box.rect(), box.palette().color(QPalette::Window));
  const QPointF centre(box.width() / 2.0, box.height() / 2.0);
  const int32_t tag = box.tag;
  if (tag >= 1 && tag <= 64) {
    // The head is set 9 pixels below the centre, because the stem rises 21 above it.
    DrawComposerNote(p, QPointF(centre.x() - 2, centre.y() + 9), tag, false);
  } else if (tag > kPaletteRest && tag <= kPaletteRest + 64) {
    DrawComposerRest(p, centre, tag - kPaletteRest);
  } else if (tag == kPaletteSharp) {
    DrawComposerSign(p, centre, tNoteSign::sharp);
  } else if (tag == kPaletteFlat) {
    DrawComposerSign(p, centre, tNoteSign::flat);
  } else if (tag == kPaletteDot) {
    DrawComposerDot(p, centre);
  }
  // The frame marks the palette length and the default dot.
  if ((tag == model_.PaletteLength()) || (tag == kPaletteDot && defaultDotted_)) {
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.rect().adjusted(0, 0, -1, -1));
  }
}

QCursor TPlayChooser::DragCursor(int32_t tag, Qt::KeyboardModifiers mods, bool dotted) const {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const QPointF head(16, 24);
  if (tag >= 1 && tag <= 64) {
    DrawComposerNote(p, head, tag, false);
    if (mods & Qt::ShiftModifier) DrawComposerSign(p, QPointF(6, 24), tNoteSign::sharp);
    else if (mods & Qt::ControlModifier) DrawComposerSign(p, QPointF(6, 24), tNoteSign::flat);
    // Alt reverses the dot: a dotted note loses it and a plain one gains it, as the drop will do.
    if (dotted != bool(mods & Qt::AltModifier)) DrawComposerDot(p, QPointF(23, 24));
  } else if (tag > kPaletteRest && tag <= kPaletteRest + 64) {
    DrawComposerRest(p, QPointF(16, 16), tag - kPaletteRest);
  } else if (tag == kPaletteSharp || tag == kPaletteFlat) {
    DrawComposerSign(p, QPointF(16, 16), tag == kPaletteSharp ? tNoteSign::sharp : tNoteSign::flat);
  } else {
    DrawComposerDot(p, QPointF(16, 16));
  }
  // The painter must let go of the pixmap before the cursor is made from it.
  p.end();
  // The hot spot is the centre of the note's head, so the head drawn in the cursor shows the line
  // the note will land on. Rests, signs and the dot use the middle of the picture.
  return QCursor(pm, 16, tag >= 1 && tag <= 64 ? 24 : 16);
}

// ------------------------------------------------------------------ changes

void TPlayChooser::RefreshText() {
  // Brings the melody text, the staff and the key signature in line with the model. It leaves the
  // scroll range alone; where the number of items may have changed, FollowScroll has to run first.
  idPlayedit->setText(ToUnicode(model_.Text()));
  idNotes->update();
  idStup->update();
}

void TPlayChooser::FollowScroll() {
  // The bar counts whole items: with 30 slots and 34 items it runs from 0 to 4.
  const int32_t over = model_.Count() - VisibleSlots();
  if (over > 0) {
    scrol->setRange(0, over);
    scrol->setEnabled(!playing_);
  } else {
    scrol->setRange(0, 0);
    scrol->setEnabled(false);
  }
  // Shrinking the range can pull the bar's value down, so the first visible item is read back from
  // it.
  firstVisible_ = scrol->value();
}

// Moves the view by the least amount that shows the item. With 30 slots from item 0, item 30 sets
// the bar to 1. The bar cuts the value to its range, so after an insertion FollowScroll must come
// first.
void TPlayChooser::ScrollTo(int32_t position) {
  const int32_t visible = VisibleSlots();
  if (position < firstVisible_) scrol->setValue(position);
  else if (position >= firstVisible_ + visible) scrol->setValue(position - visible + 1);
  firstVisible_ = scrol->value();
}

bool TPlayChooser::SelectInstrument(int32_t program, bool updateList) {
  if (!model_.SelectInstrument(program)) {
    // The model refused, so the list goes back to the instrument still in force.
    idInstrList->setCurrentIndex(model_.Instrument());
    return false;
  }
  SetInstrument(model_.Instrument());
  if (updateList) idInstrList->setCurrentIndex(model_.Instrument());
  RefreshText();
  return true;
}

bool TPlayChooser::InsertNote(const tComposerNote& note, bool append, int32_t position) {
  // A refusal leaves the model and the view as they were, and callers use the answer to decide
  // whether to sound the note.
  if (!model_.InsertNote(note, append, position)) return false;
  FollowScroll();
  // A drop can lie well past the end of the melody, so the view follows the last item at most.
  ScrollTo(std::min(position, model_.Count() - 1));
  RefreshText();
  return true;
}

void TPlayChooser::ShowTempo() {
  // The label is the last widget Build makes for the tempo, so there may be nothing to write to
  // yet.
  if (!tempoText) return;
  tempoText->setText(ToUnicode(FormatUIString("perminute", std::to_string(model_.Tempo()))));
}

void TPlayChooser::OnTempoSlider() {
  if (!ready_) return;
  // A position of 0 or less counts as a tempo of 1.
  const int32_t p = std::max(tempoSlider->Position(), 1);
  if (p == model_.Tempo()) return;
  if (!model_.SetTempo(p)) {
    // The model refused the tempo. Should moving the slider back report a change, the equality
    // test above ends it there.
    tempoSlider->SetPosition(model_.Tempo());
    return;
  }
  RefreshText();
}

void TPlayChooser::EnableControls(bool on) {
  // Stop is left out, as are the record, sound and highlight switches, so these still work during
  // play. Cancel is off until the play ends.
  for (QWidget* w : std::initializer_list<QWidget*>{buPlay, idInstrList, tempoSlider, Cancelbtn,
                                                    idCopy, idPaste, buClear, buScales})
    w->setEnabled(on);
  for (QToolButton* b : instrumentButtons) b->setEnabled(on);
  // With neither Do it nor Write it allowed, the Do it button serves as OK and has to stay usable.
  const bool plainOk = !doItAllowed_ && !writeItAllowed_;
  DoItbtn->setEnabled(on && (doItAllowed_ || plainOk));
  WriteItbtn->setEnabled(on && writeItAllowed_);
  scrol->setEnabled(on && model_.Count() > VisibleSlots());
}

// ------------------------------------------------------------------ sounding and playing

void TPlayChooser::PlayComposerNote(const tComposerNote& note, int32_t program) {
  // A new note cuts off the one before it; soundingNote_ holds a single note, so the old one could
  // not be stopped later.
  if (sounding_) {
    noteTimer_.stop();
    StopNotes({soundingNote_});
  }
  int32_t ms = MusicDuration(note.length);
  // A dot adds half: 500 ms becomes 750.
  if (note.dotted) ms += ms / 2;
  // A rest starts no sound, but sounding_ and the timer run as for a note, so it takes its time in
  // a play.
  if (note.IsRest()) {
    soundingNote_ = kRestNote;
  } else {
    SetInstrument(program);
    // Octave 2, semitone 1 gives 24 + 1 + 36 = 61.
    soundingNote_ = 12 * note.octave + note.semitone + 36;
    StartNotes({soundingNote_});
  }
  sounded_.push_back(soundingNote_);
  sounding_ = true;
  // A duration rounded down to 0 still waits one millisecond.
  noteTimer_.start(std::max(ms, 1));
}

void TPlayChooser::NoteTimerFired() {
  // Stop calls this directly, before the time is up, so the timer must not fire again for the same
  // note.
  noteTimer_.stop();
  if (!sounding_) return;
  StopNotes({soundingNote_});
  // Cleared before PlayNext, which may start the next note and set it again.
  sounding_ = false;
  if (playing_) {
    // Someone asked to close during this play, so PlayNext must finish and not start another note.
    if (pendingResult_) stopRequested_ = true;
    ++playIndex_;
    PlayNext();
  }
  // The closing that done put off. Any play has ended above, so nothing sounds and the form can
  // go.
  if (pendingResult_ && !sounding_) done(pendingResult_);
}

void TPlayChooser::Play() {
  if (playing_ || drag_ != tDrag::none || model_.Count() == 0) {
    // The click has already flipped the button; this puts it back to what is really happening.
    buPlay->setChecked(playing_);
    return;
  }
  // A note sounding from an edit would run into the melody's first one, and its timer would
  // advance the play.
  if (sounding_) {
    noteTimer_.stop();
    StopNotes({soundingNote_});
    sounding_ = false;
  }
  playing_ = true;
  stopRequested_ = false;
  // A stop asked for before this play must not end it; PlayNext tests the flag before each note.
  GuiMusicStop() = 0;
  buPlay->setChecked(true);
  EnableControls(false);
  if (buHighLight->isChecked()) scrol->setValue(0);
  playIndex_ = 0;
  PlayNext();
}

// One step of the play. It starts a single note and returns; the note's timer leads through
// NoteTimerFired back here with the next index.
void TPlayChooser::PlayNext() {
  if (stopRequested_ || GuiMusicStop() || playIndex_ >= model_.Count()) {
    FinishPlay();
    return;
  }
  // Read at each note, so highlighting can be switched while the melody plays.
  if (buHighLight->isChecked()) {
    highlighted_ = playIndex_;
    ScrollTo(playIndex_);
    idNotes->update();
  }
  PlayComposerNote(model_.Items()[size_t(playIndex_)], model_.Instrument());
}

void TPlayChooser::Stop() {
  if (!playing_) return;
  // Must be set before NoteTimerFired, whose call to PlayNext would otherwise go on with the next
  // note.
  stopRequested_ = true;
  // The sounding note ends now, and with it the play.
  if (sounding_) NoteTimerFired();
  else FinishPlay();
}

void TPlayChooser::FinishPlay() {
  playing_ = false;
  // No item has index -1, so the next painting shows no marker.
  highlighted_ = -1;
  buPlay->setChecked(false);
  EnableControls(true);
  idNotes->update();
}

// ------------------------------------------------------------------ editing commands

void TPlayChooser::EraseAll() {
  if (playing_ || drag_ != tDrag::none || model_.Count() == 0) return;
  const int answer = MessageDlgLang(GetUIString("eraseallnotes"), GetUIString("erasenotes"),
                                    4 | (diQuestion << 4));
  // Any answer but yes, closing the box included, keeps the notes.
  if (answer != mrYes) return;
  model_.EraseAll();
  scrol->setValue(0);
  FollowScroll();
  RefreshText();
}

void TPlayChooser::DefineScale() {
  // A double click on the key signature also comes here, and that box is not disabled during play
  // as the button is.
  if (playing_) return;
  TStupDlg dialog(this);
  dialog.SetItemIndex(model_.Scale());
  if (dialog.ShowModal() != 1) return;
  const int32_t scale = dialog.ItemIndex();
  // With no row chosen the index is -1 and the scale stays.
  if (scale >= 0) model_.SetScale(scale);
  RefreshText();
}

void TPlayChooser::Copy() {
  if (playing_) return;
  ClipboardService().SetText(model_.CopyText());
}

void TPlayChooser::Paste() {
  if (playing_) return;
  const std::string text = ClipboardService().GetText();
  // The first argument tells the model whether the clipboard held any text.
  model_.Paste(!text.empty(), text);
  if (idInstrList->currentIndex() != model_.Instrument())
    idInstrList->setCurrentIndex(model_.Instrument());
  // The slider shows the tempo; one beyond its range stays the melody's.
  ready_ = false;
  tempoSlider->SetPosition(model_.Tempo());
  ready_ = true;
  // The pasted melody may name another instrument, so the player is given the model's.
  SetInstrument(model_.Instrument());
  FollowScroll();
  if (model_.Count() > VisibleSlots()) scrol->setValue(scrol->maximum());
  RefreshText();
}

// ------------------------------------------------------------------ staff, palette, keys

tNoteModifier TPlayChooser::ModifierOf(Qt::KeyboardModifiers mods) const {
  // Shift wins when both keys are down, as it does in the drag cursor.
  if (mods & Qt::ShiftModifier) return tNoteModifier::sharp;
  if (mods & Qt::ControlModifier) return tNoteModifier::flat;
  return tNoteModifier::none;
}

void TPlayChooser::SoundIfRepro(const tComposerNote& note) {
  if (buRepro->isChecked() && !note.IsRest()) PlayComposerNote(note, model_.Instrument());
}

bool TPlayChooser::PlaceAt(QPoint at, int32_t length, bool rest, bool dotted,
                           Qt::KeyboardModifiers mods) {
  // The half slot picks the nearest gap. A drop on the right half of the first item gives slot 2,
  // so position 1, right after it; on the left half it gives position 0.
  const int32_t slot = SlotAt(at, kSlotWidth / 2);
  const int32_t diatonic = DiatonicAtPoint(at);
  if (slot < 0 || diatonic < 0) return false;
  tComposerNote note;
  note.length = int16_t(length);
  note.dotted = dotted;
  // PlaceNote works out the pitch from the height, the scale and the modifier, and writes it into
  // note. Where it finds none, the beep tells the user and nothing is inserted.
  if (!PlaceNote(model_.Layout(), model_.Scale(), diatonic, ModifierOf(mods), rest, note)) {
    QApplication::beep();
    return false;
  }
  const int32_t position = slot - 1;
  if (!InsertNote(note, true, position)) return false;
  SoundIfRepro(note);
  return true;
}

void TPlayChooser::StaffPress(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !CanEdit()) return;
  const QPoint at = e->position().toPoint();
  const int32_t slot = SlotAt(at, 0);
  // One slot past the last item is allowed, since that is where a note is added at the end.
  if (slot < 0 || slot > model_.Count() + 1) return;
  drag_ = tDrag::staffPress;
  pressAt_ = at;
  pressSlot_ = slot;
  pressMods_ = e->modifiers();
  heldItem_ = -1;
  // What the press means is open until the timer or the release. Released first, it places a new
  // note; held for kStaffHoldMs, it picks up the item under it.
  dragTimer_.start(kStaffHoldMs);
}

void TPlayChooser::DragTimerFired() {
  dragTimer_.stop();
  // In the free slot after the last item there is nothing to pick up, so the state stays
  // staffPress and the release still places a note.
  if (drag_ == tDrag::staffPress) {
    // Held over an item: it is picked up.
    if (pressSlot_ - 1 >= model_.Count()) return;
    drag_ = tDrag::staffHold;
    heldItem_ = pressSlot_ - 1;
    const tComposerNote& n = model_.Items()[size_t(heldItem_)];
    idNotes->setCursor(DragCursor(n.IsRest() ? kPaletteRest + n.length : n.length, pressMods_,
                                  n.dotted));
    idNotes->update();
  } else if (drag_ == tDrag::palettePress && !dragShown_) {
    dragShown_ = true;
    if (TComposerBox* b = PalettePicture(dragTag_))
      b->setCursor(DragCursor(dragTag_, pressMods_, defaultDotted_));
  }
}

// Puts back all drag state and cursors. The held item's index is lost here, so StaffRelease copies
// it first.
void TPlayChooser::EndDrag() {
  dragTimer_.stop();
  drag_ = tDrag::none;
  heldItem_ = -1;
  dragShown_ = false;
  idNotes->unsetCursor();
  for (TComposerBox* b : palette_) b->unsetCursor();
  idNotes->update();
}

void TPlayChooser::StaffRelease(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  const Qt::KeyboardModifiers mods = e->modifiers();
  if (drag_ == tDrag::staffPress) {
    EndDrag();
    // A short click places a note of the palette's length. The release point decides where, not
    // the press.
    PlaceAt(at, model_.PaletteLength(), false, defaultDotted_, mods);
    return;
  }
  if (drag_ != tDrag::staffHold) return;
  const int32_t from = heldItem_;
  // A copy, because the changes below may move or remove the item in the model's list.
  const tComposerNote old = model_.Items()[size_t(from)];
  EndDrag();
  const int32_t slot = SlotAt(at, kSlotWidth / 2);
  const int32_t diatonic = DiatonicAtPoint(at);
  if (slot < 0 || diatonic < 0) {
    // Dropped off the staff: deleted.
    model_.RemoveNote(from);
    FollowScroll();
    RefreshText();
    return;
  }
  tComposerNote moved = old;
  if (mods & Qt::AltModifier) moved.dotted = !old.dotted;
  // Works on the copy, so when the place is refused the item stays in the melody as it was.
  if (!PlaceNote(model_.Layout(), model_.Scale(), diatonic, ModifierOf(mods), old.IsRest(),
                 moved)) {
    QApplication::beep();
    return;
  }
  // A rest has no pitch to take from the height of the drop, so it keeps the octave it had.
  if (old.IsRest()) moved.octave = old.octave;
  const int32_t to = slot - 1;
  // The gaps on both sides of an item leave it where it is: item 3 dropped in gap 3 or 4 stays
  // third in count from 0 and only its pitch or dot changes. Any other gap moves it.
  const bool done = (to == from || to == from + 1) ? model_.ReplaceNote(from, moved)
                                                   : model_.MoveNote(from, to, moved);
  FollowScroll();
  RefreshText();
  if (done) SoundIfRepro(moved);
}

void TPlayChooser::PalettePress(TComposerBox* box, QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !CanEdit() || sounding_) return;
  const int32_t tag = box->tag;
  const bool item = (tag >= 1 && tag <= 64) || (tag > kPaletteRest && tag <= kPaletteRest + 64);
  // A full melody takes no more notes or rests, but the dot and the signs still work, as they
  // change items already there.
  if (item && model_.Full()) return;
  drag_ = tDrag::palettePress;
  dragTag_ = tag;
  pressMods_ = e->modifiers();
  // A click sets something only for the lengths and the dot, so those wait kPaletteHoldMs before
  // they look like a drag. The others can only be dragged, and their cursor changes at once.
  const bool atOnce = tag > kPaletteRest && tag != kPaletteDot;
  dragShown_ = atOnce;
  if (atOnce) box->setCursor(DragCursor(tag, pressMods_, false));
  else dragTimer_.start(kPaletteHoldMs);
}

void TPlayChooser::PaletteRelease(TComposerBox* box, QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || drag_ != tDrag::palettePress) return;
  const int32_t tag = dragTag_;
  // The release is delivered to the picture that took the press, wherever the pointer is now, so
  // the point goes through screen coordinates to reach the staff's.
  const QPoint global = box->mapToGlobal(e->position().toPoint());
  const Qt::KeyboardModifiers mods = e->modifiers();
  EndDrag();
  const QPoint onStaff = idNotes->mapFromGlobal(global);
  if (SystemRect().contains(onStaff)) {
    PaletteDrop(tag, onStaff, mods);
    return;
  }
  // Let go neither on the staff nor on the picture: the drag is given up without effect.
  if (!box->rect().contains(box->mapFromGlobal(global))) return;
  if (tag >= 1 && tag <= 64) {
    model_.SetPaletteLength(tag);
  } else if (tag == kPaletteDot) {
    defaultDotted_ = !defaultDotted_;
  }
  // The frame may have moved from one length to another, or the dot's may have changed, so all
  // pictures are painted again.
  for (TComposerBox* b : palette_) b->update();
}

void TPlayChooser::PaletteDrop(int32_t tag, QPoint at, Qt::KeyboardModifiers mods) {
  const bool dotted = (mods & Qt::AltModifier) ? !defaultDotted_ : defaultDotted_;
  if (tag >= 1 && tag <= 64) {
    PlaceAt(at, tag, false, dotted, mods);
    return;
  }
  if (tag > kPaletteRest && tag <= kPaletteRest + 64) {
    // A rest takes no sharp or flat, so Shift and Ctrl are dropped; Alt has already been used for
    // the dot.
    PlaceAt(at, tag - kPaletteRest, true, dotted, Qt::NoModifier);
    return;
  }
  if (tag == kPaletteDot) {
    // Right of a note: the slot after it.
    const int32_t index = SlotAt(at, kSlotWidth / 2) - 2;
    // The gap less 2 is the item at its left. On the right half of the first item the slot is 2
    // and the index 0; on its left half the index is -1 and nothing happens.
    if (index < 0 || index >= model_.Count()) return;
    tComposerNote n = model_.Items()[size_t(index)];
    // Set and not reversed, so a second dot dropped on the same note changes nothing.
    n.dotted = 1;
    if (model_.ReplaceNote(index, n)) SoundIfRepro(n);
    RefreshText();
    return;
  }
  // A sign belongs to the item right under the pointer, so there is no half-slot shift here.
  const int32_t index = SlotAt(at, 0) - 1;
  if (index < 0 || index >= model_.Count()) return;
  tComposerNote n = model_.Items()[size_t(index)];
  if (n.IsRest()) return;
  const int32_t t = n.semitone;
  if (tag == kPaletteSharp) {
    // Semitones count from 1. A sharp is taken by c, d, f, g and a (1, 3, 6, 8, 10); e and b have
    // no black key above them, and a note already on a black key is left alone.
    if (t != 1 && t != 3 && t != 6 && t != 8 && t != 10) return;
    n.semitone = t + 1;
    // The spelling records how a black key is written. Semitone 7 comes from f with a sharp as
    // spelling 1 and from g with a flat as spelling 0.
    n.spelling = 1;
  } else {
    // A flat is taken by d, e, g, a and b; c and f have no black key below them.
    if (t != 3 && t != 5 && t != 8 && t != 10 && t != 12) return;
    n.semitone = t - 1;
    n.spelling = 0;
  }
  if (model_.ReplaceNote(index, n)) SoundIfRepro(n);
  RefreshText();
}

// The common end of the piano keys and the typed letters. With recording off the note can still
// sound, so the keys serve for trying out; with it on, a note the model refuses stays silent.
void TPlayChooser::Record(const tComposerNote& note) {
  bool inserted = true;
  if (buRecord->isChecked()) inserted = InsertNote(note, true, model_.Count());
  if (inserted && buRepro->isChecked()) PlayComposerNote(note, model_.Instrument());
}

void TPlayChooser::KeyboardPress(QMouseEvent* e) {
  // Clicks are not queued: while a note sounds, the next one is ignored.
  if (e->button() != Qt::LeftButton || sounding_ || model_.Full() || playing_) return;
  const QPointF at = e->position();
  const QRect r = idKeyboard->rect();
  if (!r.contains(at.toPoint())) return;
  const tStaffLayout& layout = model_.Layout();
  const double kw = double(r.width()) / (7 * layout.octaves);
  // The clamp guards the right edge, where rounding could give a key one past the last.
  const int32_t key = std::clamp(int32_t(at.x() / kw), 0, 7 * layout.octaves - 1);
  const int32_t step = key % 7;
  tComposerNote note;
  note.octave = int16_t(layout.lowestOctave + key / 7);
  note.semitone = NaturalSemitone(step);
  // Black keys hit here are written as sharps, so both halves of one give the same note: from c it
  // is semitone 1 + 1, from d it is 3 - 1.
  note.spelling = 1;
  note.dotted = defaultDotted_;
  note.length = int16_t(model_.PaletteLength());
  if (at.y() < r.height() * 3.0 / 5.0) {
    // How far into the white key the click lies. With keys 20 pixels wide, x 36 is key 1 at 0.8,
    // so in the upper part it hits the black key after d.
    const double within = at.x() / kw - key;
    // The left quarter belongs to the black key before, which c and f do not have. The lowest key
    // is a c, so the note cannot fall below the keyboard.
    if (within < 0.25 && step != 0 && step != 3) --note.semitone;
    else if (within > 0.75 && step != 2 && step != 6 && key != 7 * layout.octaves - 1)
      ++note.semitone;
  }
  Record(note);
}

void TPlayChooser::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // Letters with Ctrl or Alt go to the base form, so the button shortcuts such as Alt+D do not
  // enter notes.
  const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (plain && key >= Qt::Key_A && key <= Qt::Key_H) {
    if (playing_ || sounding_ || handlingKey_ || model_.Full()) return;
    // Keeps a key that arrives while this one is still being handled from entering a second note.
    handlingKey_ = true;
    // "CDEFGAH" with B taken as H.
    static const int32_t kStepOfKey[8] = {5, 6, 0, 1, 2, 3, 4, 6};
    tComposerNote note;
    note.octave = 2;
    // The table is indexed from A: the key C gives step 0, G step 4, A step 5, and both B and H
    // step 6.
    note.semitone = NaturalSemitone(kStepOfKey[key - Qt::Key_A]);
    note.spelling = 1;
    note.dotted = defaultDotted_;
    note.length = int16_t(model_.PaletteLength());
    Record(note);
    handlingKey_ = false;
    e->accept();
    return;
  }
  TLangForm::keyPressEvent(e);
}

// ------------------------------------------------------------------ closing

void TPlayChooser::done(int result) {
  // A drag under way keeps the form open; a sounding note keeps it open until it ends (a
  // play stops with it), so the first close asked for meanwhile is not lost.
  if (drag_ != tDrag::none) {
    // The request is dropped here, not remembered: the user is still dragging and has to ask again
    // afterwards.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) return;
    // The button is up but its release never came (the window lost the mouse): no drag.
    EndDrag();
  }
  if (sounding_) {
    // The first answer counts, so Cancel pressed after Do it does not replace it. NoteTimerFired
    // calls back with this result when the note ends.
    if (!pendingResult_) pendingResult_ = result;
    return;
  }
  // Cleared so that a later timer does not try to close the form a second time.
  pendingResult_ = 0;
  TLangForm::done(result);
}
