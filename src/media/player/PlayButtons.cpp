/*
 * Builds a player's transport bar: toggle buttons with glyphs painted in code, a position slider
 * and a volume slider. A click on play, pause or stop finds which other button is down and hands
 * it to the owner's callback; the looks change separately, through ShowPlaying, ShowPaused and
 * ShowStopped. Mute differs, flipping its own look before it tells the owner. A 200 ms timer calls
 * OnPosition during play and, after AddRunOn, for a counted number of further ticks.
 */
#include "media/player/PlayButtons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <climits>

#include "media/lSlider.h"

namespace {

constexpr int kGlyphWidth = 14, kGlyphHeight = 15;
constexpr int kButtonSide = 21;
// The tool bars' places in the design, from the bar's bottom and right edges.
constexpr int kToolBarTop = 23, kToolBarHeight = 25;
constexpr int kToolBar1Left = 1, kToolBar1Width = 89;
// The distance from the right edge, so the mute button follows that edge: x is 372 at the design
// width and 472 when the bar is 100 wider.
constexpr int kToolBar2FromRight = TPlayButtons::kDesignWidth - 372, kToolBar2Width = 25;

enum class tGlyph { play, pause, stop, sound, muted };

// One 14 x 15 glyph in the colour given, transparent around it.
QPixmap DrawGlyph(tGlyph glyph, const QColor& colour) {
  QPixmap pixmap(kGlyphWidth, kGlyphHeight);
  // A new pixmap's contents are undefined, so it must be cleared before the glyph is drawn.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  switch (glyph) {
    case tGlyph::play: {
      QPainterPath path;
      path.moveTo(3, 2);
      path.lineTo(12, 7.5);
      path.lineTo(3, 13);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case tGlyph::pause:
      p.drawRect(3, 2, 3, 11);
      p.drawRect(8, 2, 3, 11);
      break;
    case tGlyph::stop:
      p.drawRect(3, 3, 9, 9);
      break;
    case tGlyph::sound:
    case tGlyph::muted: {
      QPainterPath speaker;
      speaker.moveTo(1, 5);
      speaker.lineTo(4, 5);
      speaker.lineTo(8, 1);
      speaker.lineTo(8, 14);
      speaker.lineTo(4, 10);
      speaker.lineTo(1, 10);
      speaker.closeSubpath();
      p.drawPath(speaker);
      // The speaker is filled without an outline, while the waves and the cross are strokes, so
      // brush and pen change roles here.
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(colour, 1));
      if (glyph == tGlyph::sound) {
        // Qt counts angles in sixteenths of a degree from three o'clock: the arc starts at -60
        // degrees and spans 120, opening towards the speaker.
        p.drawArc(QRect(7, 4, 4, 7), -60 * 16, 120 * 16);
        p.drawArc(QRect(7, 2, 6, 11), -60 * 16, 120 * 16);
      } else {
        p.drawLine(10, 5, 13, 10);
        p.drawLine(13, 5, 10, 10);
      }
      break;
    }
  }
  return pixmap;
}

// The normal glyph and its disabled form (grey with a white shadow).
QIcon GlyphIcon(tGlyph glyph) {
  QIcon icon;
  icon.addPixmap(DrawGlyph(glyph, Qt::black), QIcon::Normal);
  QPixmap disabled(kGlyphWidth, kGlyphHeight);
  disabled.fill(Qt::transparent);
  {
    // White goes down one pixel right and below, then grey over it, which leaves the white edge as
    // a shadow. The block ends the painter before the pixmap is handed to the icon.
    QPainter p(&disabled);
    p.drawPixmap(1, 1, DrawGlyph(glyph, Qt::white));
    p.drawPixmap(0, 0, DrawGlyph(glyph, QColor(0x80, 0x80, 0x80)));
  }
  icon.addPixmap(disabled, QIcon::Disabled);
  return icon;
}

TPlayToolButton* MakeButton(QWidget* bar, int index, const QIcon& icon, const char* name,
                            const char* hint) {
  auto* button = new TPlayToolButton(bar);
  button->setObjectName(name);
  button->setCheckable(true);
  button->setAutoRaise(true);
  // A click leaves the keyboard focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  button->setIcon(icon);
  button->setIconSize(QSize(kGlyphWidth, kGlyphHeight));
  button->setToolTip(hint);
  // Buttons stand side by side by index: play at 0, pause at 21, stop at 42.
  button->setGeometry(index * kButtonSide, 2, kButtonSide, kButtonSide);
  return button;
}

}  // namespace

TPlayButtons::TPlayButtons(QWidget* parent) : QFrame(parent) {
  setObjectName("TPlayButtons");
  resize(kDesignWidth, kDesignHeight);
  setAutoFillBackground(true);
  toolBar1_ = new QWidget(this);
  toolBar1_->setObjectName("ToolBar1");
  toolBar2_ = new QWidget(this);
  toolBar2_->setObjectName("ToolBar2");
  play_ = MakeButton(toolBar1_, 0, GlyphIcon(tGlyph::play), "PlayButton", "Play");
  pause_ = MakeButton(toolBar1_, 1, GlyphIcon(tGlyph::pause), "PauseButton", "Pause");
  // Together with the stop button set down below, this is the look of ShowStopped, so a new bar
  // starts as stopped.
  pause_->setEnabled(false);
  stop_ = MakeButton(toolBar1_, 2, GlyphIcon(tGlyph::stop), "StopButton", "Stop");
  stop_->SetDown(true);
  mute_ = MakeButton(toolBar2_, 0, GlyphIcon(tGlyph::sound), "MuteButton", "Mute");
  QObject::connect(play_, &QToolButton::clicked, this, [this] { PlayButtonClick(); });
  QObject::connect(pause_, &QToolButton::clicked, this, [this] { PauseButtonClick(); });
  QObject::connect(stop_, &QToolButton::clicked, this, [this] { StopButtonClick(); });
  QObject::connect(mute_, &QToolButton::clicked, this, [this] { MuteButtonClick(); });

  const QColor colour = palette().color(QPalette::Window);
  position_ = new TlSlider(this, colour, false, 100, 0, 0, 0, 100, 20);
  position_->setObjectName("PositionSlider");
  position_->SetThumbLength(16);
  position_->setToolTip("Seek Bar");
  volume_ = new TlSlider(this, colour, false, 10000, 0, width() - 49, height() - 22, 50, 20);
  volume_->setObjectName("VolumeSlider");
  volume_->SetThumbLength(16);
  // Halfway along 0..10000. No owner's handler can be installed yet, so this starting value is not
  // reported.
  volume_->SetPosition(5000);
  volume_->setToolTip("Volume Control");

  timer_.setInterval(200);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // A hidden widget gets its resizeEvent only when shown, so the children are placed now. LayOut
  // uses both tool bars and both sliders and must come after they are made.
  LayOut();
}

void TPlayButtons::LayOut() {
  const int w = width(), h = height();
  position_->setGeometry(0, 0, w, 20);
  toolBar1_->setGeometry(kToolBar1Left, h - (kDesignHeight - kToolBarTop), kToolBar1Width,
                         kToolBarHeight);
  toolBar2_->setGeometry(w - kToolBar2FromRight, h - (kDesignHeight - kToolBarTop),
                         kToolBar2Width, kToolBarHeight);
  volume_->setGeometry(w - 49, h - 22, 50, 20);
}

void TPlayButtons::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  LayOut();
}

void TPlayButtons::SetPositionChangeHandler(std::function<void(TlSlider&)> handler) {
  position_->OnChange = std::move(handler);
}

void TPlayButtons::SetVolumeChangeHandler(std::function<void(TlSlider&)> handler) {
  volume_->OnChange = std::move(handler);
}

// --- the clicks ---

void TPlayButtons::PlayButtonClick() {
  // Null when neither stop nor pause is down, as during play; the click then does nothing.
  TPlayToolButton* down = stop_->Down() ? stop_ : pause_->Down() ? pause_ : nullptr;
  if (down && OnPlay) OnPlay(*this, down);
}

void TPlayButtons::PauseButtonClick() {
  if (play_->Down() && OnPause) OnPause(*this, play_);
}

void TPlayButtons::StopButtonClick() {
  TPlayToolButton* down = play_->Down() ? play_ : pause_->Down() ? pause_ : nullptr;
  if (down && OnStop) OnStop(*this, down);
}

void TPlayButtons::MuteButtonClick() {
  mute_->SetDown(!mute_->Down());
  SetMuteImage(mute_->Down() ? 1 : 0);
  if (OnMute) OnMute(*this);
}

void TPlayButtons::SetMuteImage(int32_t image) {
  // Image 1 is the crossed-out speaker; other values show the sounding one.
  muteImage_ = image;
  mute_->setIcon(GlyphIcon(image == 1 ? tGlyph::muted : tGlyph::sound));
}

void TPlayButtons::Timer1Timer() {
  // Called before the lock is taken: the handler may call AddRunOn or RunOn, which lock the same
  // mutex and would otherwise deadlock.
  if (OnPosition) OnPosition(*this);
  std::lock_guard<std::mutex> guard(runOnLock_);
  if (play_->Down()) return;
  // Reached only with play up, so ticks during play use up no run-on. A count of 3 gives three
  // more reports, about 600 ms, and then the timer stops.
  --runOn_;
  if (runOn_ <= 0) timer_.stop();
}

// --- the looks ---

void TPlayButtons::ShowPlaying() {
  pause_->setEnabled(true);
  pause_->SetDown(false);
  stop_->SetDown(false);
  play_->SetDown(true);
  timer_.start();
}

void TPlayButtons::ShowPaused() {
  play_->SetDown(false);
  stop_->SetDown(false);
  pause_->SetDown(true);
  timer_.stop();
}

void TPlayButtons::ShowStopped() {
  pause_->setEnabled(false);
  play_->SetDown(false);
  pause_->SetDown(false);
  stop_->SetDown(true);
  timer_.stop();
}

// Call this after ShowPaused or ShowStopped when ticks should go on, since those stop the timer
// but leave the count alone. The sum is capped at INT32_MAX.
void TPlayButtons::AddRunOn(int32_t n) {
  std::lock_guard<std::mutex> guard(runOnLock_);
  runOn_ = std::min<int64_t>(runOn_ + n, INT32_MAX);
  if (runOn_ > 0) timer_.start();
}

int64_t TPlayButtons::RunOn() {
  std::lock_guard<std::mutex> guard(runOnLock_);
  return runOn_;
}

// --- the mouse ---

void TPlayButtons::mousePressEvent(QMouseEvent* event) {
  // An ignored mouse event goes on to the parent widget, so right clicks on the bar reach the
  // player while other buttons end here.
  event->setAccepted(event->button() != Qt::RightButton);
}

void TPlayButtons::mouseDoubleClickEvent(QMouseEvent* event) {
  event->setAccepted(event->button() != Qt::RightButton);
}

void TPlayButtons::mouseReleaseEvent(QMouseEvent* event) {
  event->setAccepted(event->button() != Qt::RightButton);
}

void TPlayButtons::mouseMoveEvent(QMouseEvent* event) {
  // A move event has no button of its own, so the held buttons are tested instead.
  event->setAccepted(!(event->buttons() & Qt::RightButton));
}
