// The media player's control, its window control and its parameter object, with the events
// they start.
#include "media/player/MediaPlayer.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/support/GuiCall.h"
#include "media/lSlider.h"
#include "media/player/GraphObject.h"
#include "media/player/PlayButtons.h"
#include "media/player/WindowFrame.h"

namespace {

// The width of a player of sound alone.
constexpr int kSoundWidth = 320;
// The volume a file opens with, in hundredths of a decibel (the volume slider's middle).
constexpr int32_t kOpeningVolume = -500;

}  // namespace

// The reference writes the interned code back into the shared services, so the name is interned on
// the first call and later calls return the stored code.
tNameCode MediaPlayerVarCode() {
  tNameCode& code = MediaPlayerServices().code;
  if (!code) code = InternName("@MediaPlayer");
  return code;
}

// ============================================================================================
// The control.

tLogoMediaPlayer::tLogoMediaPlayer(QWidget* parent, bool showButtons, int32_t left, int32_t top)
    : QWidget(parent) {
  hide();
  setFocusPolicy(Qt::NoFocus);
  setGeometry(left, top, 0, 0);
  // A right press on the caption bar is the player's right press at (0, 0).
  captionBar_ = new TCaptionBar(this);
  captionBar_->OnRightPress = [this](QMouseEvent* e) {
    CaptionPressed(e->button(), e->modifiers(), e->globalPosition().toPoint());
  };
  bar_ = new TPlayButtons(this);
  bar_->OnPlay = [this](TPlayButtons&, TPlayToolButton*) { Play(); };
  bar_->OnStop = [this](TPlayButtons&, TPlayToolButton*) { StopAndRewind(); };
  bar_->OnPause = [this](TPlayButtons&, TPlayToolButton*) { Pause(); };
  bar_->OnMute = [this](TPlayButtons&) { Mute(); };
  bar_->OnPosition = [this](TPlayButtons&) { UpdateSlider(); };
  bar_->SetPositionChangeHandler([this](TlSlider&) { SeekFromSlider(); });
  bar_->SetVolumeChangeHandler([this](TlSlider&) { SetVolumeFromSlider(); });
  bar_->hide();
  panel_ = new TVideoPanel(this);
  panel_->show();
  ShowBar(showButtons);
  // ShowBar goes through SetBoundsCounted when it shows the bar, which counts as a resize.
  // Clearing the mark lets the first video still choose the window's size.
  resized_ = false;
}

tLogoMediaPlayer::~tLogoMediaPlayer() {
  // The callbacks go before the graph, so whatever the graph reports while it is destroyed no
  // longer reaches the owner.
  bridge_ = nullptr;
  OnStateEvent = nullptr;
  OnPositionEvent = nullptr;
  graph_.reset();
}

int32_t tLogoMediaPlayer::BarHeight() const { return TPlayButtons::kDesignHeight; }

QRect tLogoMediaPlayer::ClientRect() const { return StyleClientRect(style_, rect()); }

// The caption bar sits just above the client rectangle. The button bar takes the bottom of the
// client, and the video panel gets what is left, never less than zero.
void tLogoMediaPlayer::LayOut() {
  const QRect client = ClientRect();
  if (CaptionBar()) {
    captionBar_->setGeometry(client.left(), client.top() - kCaptionBarHeight, client.width(),
                             kCaptionBarHeight);
    captionBar_->show();
    captionBar_->update();
  } else {
    captionBar_->hide();
  }
  int videoHeight = client.height();
  if (barShown_) {
    const int barHeight = std::min(BarHeight(), client.height());
    // QRect::bottom() is the last row inside, hence the + 1. With a client of 240 rows from 0 and
    // a bar of 30, the bar starts at 239 + 1 - 30 = 210 and the panel covers rows 0 to 209.
    bar_->setGeometry(client.left(), client.bottom() + 1 - barHeight, client.width(), barHeight);
    videoHeight -= barHeight;
  }
  panel_->setGeometry(client.left(), client.top(), client.width(), std::max(videoHeight, 0));
  if (graph_) graph_->Layout();
}

void tLogoMediaPlayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

// Bounds given from outside. A change of size, not a mere move, sets resized_, which makes
// OpenResolved keep the size instead of fitting the window to the video. The comparison has to
// come before setGeometry.
void tLogoMediaPlayer::SetBoundsCounted(const QRect& bounds) {
  if (bounds.size() != size()) resized_ = true;
  setGeometry(bounds);
  // Qt holds back the resize event of a hidden widget until it is shown, so the children are
  // placed here as well.
  LayOut();
}

// Sizes the player chooses itself: resized_ stays as it is, so they do not pass for a size the
// user wanted.
void tLogoMediaPlayer::SetAutoBounds(int32_t width, int32_t height) {
  setGeometry(x(), y(), std::max(width, 0), std::max(height, 0));
  LayOut();
}

void tLogoMediaPlayer::SetBoundsByUser(const QRect& bounds) { SetBoundsCounted(bounds); }

// --- the file ---

void tLogoMediaPlayer::OpenResolved(const std::string& name, const std::string& path) {
  // The old graph goes first, so a failed open leaves the player empty. An empty path just closes
  // the file and records the name.
  graph_.reset();
  frames_ = false;
  panel_->SetPicture(QImage());
  if (path.empty()) {
    fileName_ = name;
    return;
  }
  try {
    // The graph is configured in a local and moved to graph_ afterwards. If a setter throws it is
    // destroyed, and until the move the handlers that test graph_ do nothing.
    auto graph = std::make_unique<TGraphObject>(path, panel_);
    graph->OnPlay = [this](TPlayerObject&) {
      if (OnStateEvent) OnStateEvent();
    };
    graph->OnStateChange = [this](TPlayerObject&) { StateChanged(); };
    graph->OnPositionChange = [this](TPlayerObject&) {
      if (OnPositionEvent) OnPositionEvent();
    };
    graph->SetCentred(true);
    graph->SetKeepAspect(true);
    graph->SetVideoVisible(true);
    graph->SetVolume(kOpeningVolume);
    graph_ = std::move(graph);
    frames_ = graph_->HasVideo();
    const int32_t barHeight = barShown_ ? BarHeight() : 0;
    if (frames_) {
      // The video sets the window's size unless a size was given. A window no higher than its bar
      // has no room for a picture, so it is fitted even then.
      if (!resized_ || height() == barHeight) {
        int32_t w = 0, h = 0;
        graph_->GetVideoSize(w, h);
        SetAutoBounds(w, h + barHeight);
        resized_ = false;
      }
    } else {
      // Sound has no picture, so the bar is the whole player and is shown even if it was switched
      // off.
      if (!barShown_) ShowBar(true);
      if (resized_ && width() != 0) {
        SetAutoBounds(width(), BarHeight());
      } else {
        SetAutoBounds(kSoundWidth, BarHeight());
        resized_ = false;
      }
    }
    // Media time counts 100 ns units and the slider milliseconds: one second is 10000000 units, or
    // 1000 on the slider. The clamp keeps the range within int32_t, about 24.8 days.
    const int64_t ms = graph_->GetDuration() / 10000;
    bar_->PositionSlider()->SetRange(0, 0, int32_t(std::clamp<int64_t>(ms, 0, INT32_MAX)));
    const bool audio = graph_->HasAudio();
    // The button is released to match the opening volume the new graph was just given.
    bar_->MuteButton()->SetDown(false);
    bar_->MuteButton()->setEnabled(audio);
    bar_->SetMuteImage(audio ? 0 : 1);
    bar_->VolumeSlider()->setEnabled(audio);
    LayOut();
  } catch (...) {
    // A graph that failed after the move is dropped too, so graph_ is never left half set up; the
    // caller gets the exception.
    graph_.reset();
    frames_ = false;
    throw;
  }
  fileName_ = name;
}

// --- playing ---

void tLogoMediaPlayer::Play() {
  if (!graph_) return;
  try {
    // Play at the end starts over from the beginning. Errors of the graph are swallowed here, as
    // in the other playing methods that catch them.
    if (graph_->GetPosition() >= graph_->GetDuration()) {
      graph_->SetPosition(0);
      bar_->AddRunOn(1);
    }
    bar_->ShowPlaying();
    graph_->Play(kStopAtEnd);
  } catch (...) {
  }
}

void tLogoMediaPlayer::Pause() {
  if (!graph_) return;
  try {
    // The bar changes before the graph does, because a state change reported during the call runs
    // StateChanged, which reads the pause button.
    bar_->ShowPaused();
    graph_->Pause();
    bar_->AddRunOn(1);
  } catch (...) {
  }
}

// The graph ends up paused just as after Pause. Only the buttons tell the two apart, and
// MediaPlayerState reads them to report a stop.
void tLogoMediaPlayer::Stop() {
  if (!graph_) return;
  try {
    bar_->ShowStopped();
    // Paused, not stopped: a stopped player keeps its last picture.
    graph_->Pause();
    bar_->AddRunOn(1);
  } catch (...) {
  }
}

void tLogoMediaPlayer::StopAndRewind() {
  Stop();
  SetPositionUnits(0);
}

// With the pause button down the bar stays as it is; otherwise it goes back to stopped. The owner
// is told last, when the bar already shows the new state.
void tLogoMediaPlayer::StateChanged() {
  if (!bar_->PauseButton()->Down()) bar_->ShowStopped();
  bar_->AddRunOn(1);
  if (OnStateEvent) OnStateEvent();
}

// The unit depends on the file: frame numbers with video, 100 ns units for sound alone.
// PositionUnits and DurationUnits choose by the same flag, so their values belong together.
void tLogoMediaPlayer::SetPositionUnits(int64_t units) {
  if (!graph_) return;
  try {
    if (frames_)
      graph_->SetFramePosition(units);
    else
      graph_->SetPosition(units);
    bar_->AddRunOn(1);
  } catch (...) {
  }
}

int64_t tLogoMediaPlayer::PositionUnits() {
  if (!graph_) return 0;
  try {
    return frames_ ? graph_->GetFramePosition() : graph_->GetPosition();
  } catch (...) {
    return 0;
  }
}

int64_t tLogoMediaPlayer::DurationUnits() {
  if (!graph_) return 0;
  try {
    return frames_ ? graph_->GetFrameCount() : graph_->GetDuration();
  } catch (...) {
    return 0;
  }
}

int32_t tLogoMediaPlayer::MediaPlayerState() {
  if (!graph_) return kGraphStopped;
  const int32_t s = graph_->GetState();
  // Stop only pauses the graph, so a paused graph with the stop button down is reported as
  // stopped.
  return s == kGraphPaused && bar_->StopButton()->Down() ? kGraphStopped : s;
}

// --- the bar ---

void tLogoMediaPlayer::ShowBar(bool shown) {
  // Set before the early return, so the widget's visibility is applied even when barShown_ already
  // has this value.
  bar_->setVisible(shown);
  if (shown == barShown_) return;
  barShown_ = shown;
  QRect r = geometry();
  // The window grows or shrinks by the bar, so the picture keeps its area: 240 high without a bar
  // of 30 becomes 270 with it.
  r.setHeight(std::max(0, r.height() + (shown ? BarHeight() : -BarHeight())));
  SetBoundsCounted(r);
}

void tLogoMediaPlayer::SeekFromSlider() {
  if (updatingSlider_ || !graph_) return;
  // While this is set, UpdateSlider ignores position reports that the seek itself causes, so the
  // slider is not moved under the user's hand.
  seekingFromSlider_ = true;
  // Widened before multiplying: five minutes are 300000 on the slider and 3000000000 units, too
  // many for 32 bits.
  graph_->SetPosition(int64_t(bar_->PositionSlider()->Position()) * 10000);
  seekingFromSlider_ = false;
}

void tLogoMediaPlayer::UpdateSlider() {
  if (seekingFromSlider_ || !graph_) return;
  // The reverse guard: moving the slider may call its change handler, and SeekFromSlider must not
  // turn that into a seek to the rounded millisecond.
  updatingSlider_ = true;
  const int64_t ms = graph_->GetPosition() / 10000;
  bar_->PositionSlider()->SetPosition(int32_t(std::clamp<int64_t>(ms, 0, INT32_MAX)));
  updatingSlider_ = false;
}

// Maps the slider to hundredths of a decibel on an exponential curve: position 0 gives -10000,
// 5000 gives about -499.7, rounded to -500 (kOpeningVolume), and 10000 gives 0.
int32_t tLogoMediaPlayer::SliderVolume(int32_t position) {
  return int32_t(std::lround(std::exp(-0.000589 * position) * -10027.77778 + 27.77778));
}

void tLogoMediaPlayer::SetVolumeFromSlider() {
  // While muted, moving the slider leaves the graph silent; Mute reads the slider again when the
  // button is released.
  if (!graph_ || bar_->MuteButton()->Down()) return;
  graph_->SetVolume(SliderVolume(bar_->VolumeSlider()->Position()));
}

void tLogoMediaPlayer::Mute() {
  if (!graph_) return;
  if (bar_->MuteButton()->Down())
    graph_->SetVolume(-10000);
  else
    SetVolumeFromSlider();
}

// --- the window ---

void tLogoMediaPlayer::SetBorderStyle(int32_t style) {
  // The caption style is remembered and put back, so clearing the border and frame bits cannot
  // cost the player its caption bar.
  const bool caption = CaptionBar();
  style_ &= ~(kStyleBorder | kStyleFrame);
  if (style == 1) style_ |= kStyleBorder;
  if (style == 2) style_ |= kStyleFrame;
  if (caption) style_ |= kStyleCaption;
  LayOut();
  update();
}

int32_t tLogoMediaPlayer::BorderStyle() const {
  // The frame is tested first, so a style with both bits reads as 2.
  if (style_ & kStyleFrame) return 2;
  if (style_ & kStyleBorder) return 1;
  return 0;
}

void tLogoMediaPlayer::SetCaptionBar(bool on) {
  if (on)
    style_ |= kStyleCaption;
  else
    style_ &= ~kStyleCaption;
  LayOut();
  update();
}

void tLogoMediaPlayer::SetMaximized(bool on) {
  // Without this a second call would store the maximized geometry as the normal bounds, and the
  // old size would be lost.
  if (on == Maximized()) return;
  if (on) {
    normalBounds_ = geometry();
    style_ |= kStyleMaximized;
    SetBoundsCounted(parentWidget() ? parentWidget()->rect() : geometry());
  } else {
    style_ &= ~kStyleMaximized;
    SetBoundsCounted(normalBounds_);
  }
}

void tLogoMediaPlayer::SetCaption(const QString& caption) {
  caption_ = caption;
  captionBar_->SetCaption(caption);
}

void tLogoMediaPlayer::CaptionPressed(Qt::MouseButton button, Qt::KeyboardModifiers keys,
                                      QPoint global) {
  if (!bridge_) return;
  // The pressed button is added to the application's button state, so the event shows it as held
  // in any case.
  tMouseInput in =
      tQtWindowControl::MouseInput(button, QGuiApplication::mouseButtons() | button, keys,
                                   QPoint(0, 0), global);
  bridge_->MouseDownEvent(in);
}

void tLogoMediaPlayer::mousePressEvent(QMouseEvent* event) {
  // Without the bar a click on the picture plays and pauses.
  if (event->button() == Qt::LeftButton && !barShown_ && graph_) {
    if (graph_->GetState() == kGraphRunning)
      Pause();
    else
      Play();
  }
  QWidget::mousePressEvent(event);
}

void tLogoMediaPlayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintStyleFrame(p, style_, rect());
}

// ============================================================================================
// The window control.

tPlayerWindowControl::tPlayerWindowControl(tLogoMediaPlayer* player) : tQtWindowControl(player) {}

tLogoMediaPlayer* tPlayerWindowControl::Player() const {
  return static_cast<tLogoMediaPlayer*>(Widget());
}

void tPlayerWindowControl::SetBounds(const tControlBounds& b) {
  if (tLogoMediaPlayer* player = Player())
    player->SetBoundsByUser(QRect(b.left, b.top, std::max(b.width, 0), std::max(b.height, 0)));
}

void tPlayerWindowControl::SetBridge(tLogoGrObject* bridge) {
  tQtWindowControl::SetBridge(bridge);
  // The player needs the bridge itself, because CaptionPressed sends its mouse event directly.
  if (tLogoMediaPlayer* player = Player()) player->SetBridge(bridge);
}

// ============================================================================================
// The parameter object.

tWindowControl* tPlayerParams::MakeControl(const tPlayerCreation& c) {
  tWindowControl* control = nullptr;
  // Widgets must be made in the GUI thread. This runs before the base class is constructed, so it
  // must not touch the object's members.
  CallInGuiThread([&] {
    auto* player =
        new tLogoMediaPlayer(static_cast<QWidget*>(c.parent), c.showButtons, c.left, c.top);
    control = new tPlayerWindowControl(player);
  });
  return control;
}

tPlayerParams::tPlayerParams(tmultiobject* object, bool visible, const tPlayerCreation& creation)
    : tLogoGrObject(MakeControl(creation), visible, object) {
  CallInGuiThread([this] {
    auto* c = dynamic_cast<tPlayerWindowControl*>(control);
    if (tLogoMediaPlayer* player = c ? c->Player() : nullptr) {
      player->OnStateEvent = [this] { StateEvent(); };
      player->OnPositionEvent = [this] { PositionEvent(); };
    }
  });
}

// The callbacks capture this, so they are taken off in case the player outlives the object.
// Nothing may be thrown out of a destructor.
tPlayerParams::~tPlayerParams() {
  try {
    CallInGuiThread([this] {
      auto* c = dynamic_cast<tPlayerWindowControl*>(control);
      if (tLogoMediaPlayer* player = c ? c->Player() : nullptr) {
        player->OnStateEvent = nullptr;
        player->OnPositionEvent = nullptr;
      }
    });
  } catch (...) {
  }
}

// Runs f on the player in the GUI thread. A missing player is only noted there, and the error is
// raised after the call has returned, in the caller's thread.
void tPlayerParams::WithPlayer(const std::function<void(tLogoMediaPlayer&)>& f) {
  bool gone = false;
  CallInGuiThread([&] {
    auto* c = dynamic_cast<tPlayerWindowControl*>(control);
    tLogoMediaPlayer* player = c ? c->Player() : nullptr;
    if (!player) {
      gone = true;
      return;
    }
    f(*player);
  });
  if (gone) RaiseCode(erInitMedia);
}

// --- the events ---

void tPlayerParams::StateEvent() { Notice(state_, BuiltinCodes().onPlayStateChange, &StateDone); }

void tPlayerParams::PositionEvent() {
  Notice(position_, BuiltinCodes().onPositionChange, &PositionDone);
}

// Keeps one run per event at a time. Notices that come during a run merge into a single further
// one: three of them lead to one more run, not three.
void tPlayerParams::Notice(tEventRun& run, tNameCode event, void (*done)(void*, void*)) {
  if (run.running) {
    run.pending = true;
    return;
  }
  run.pending = false;
  // Set before Start, which may call Ended at once when there is no handler; set afterwards, it
  // would block the event for good.
  run.running = true;
  Start(run, event, done);
}

void tPlayerParams::Start(tEventRun& run, tNameCode event, void (*done)(void*, void*)) {
  tmultiobject* o = object;
  if (!o || !event || !o->MayHandle(event)) {
    // Without a handler the run is over at once.
    Ended(run, event, done);
    return;
  }
  tGuiStart start;
  start.resolve = &ResolveEventHandler;
  start.data = event;
  try {
    tGuiStartedProcess::Create(start, tDoneCallback{done, this, o});
  } catch (...) {
    // No process means no done callback, so the run is closed here; otherwise later notices would
    // wait for an end that never comes.
    run.running = run.pending = false;
  }
}

void tPlayerParams::Ended(tEventRun& run, tNameCode event, void (*done)(void*, void*)) {
  if (!run.pending) {
    run.running = false;
    return;
  }
  // Cleared before the restart, so without a handler Start and Ended call each other just once
  // more and then finish. running stays set throughout.
  run.pending = false;
  Start(run, event, done);
}

void tPlayerParams::StateDone(void* target, void*) {
  // The target is the this that Start put into the done callback.
  auto* params = static_cast<tPlayerParams*>(target);
  params->Ended(params->state_, BuiltinCodes().onPlayStateChange, &StateDone);
}

void tPlayerParams::PositionDone(void* target, void*) {
  auto* params = static_cast<tPlayerParams*>(target);
  params->Ended(params->position_, BuiltinCodes().onPositionChange, &PositionDone);
}
