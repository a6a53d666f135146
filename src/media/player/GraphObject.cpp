/*
 * Shows a media graph's pictures in a black panel and passes a player's commands on to that graph.
 * Notices from the graph's threads travel through NoticeRoute to Notice on the object's own
 * thread, which hands the newest picture to the panel or, at the end of the media, halts the graph
 * and tells the state change. The panel keeps the last picture it was given, so seeks and a change
 * of owner push a fresh one through ShowPicture. Without a graph, queries answer zero, false or
 * stopped, and commands to the graph do nothing.
 */
#include "media/player/GraphObject.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <stdexcept>

#include "core/support/GuiCall.h"

// ============================================================================================
// The video panel.

TVideoPanel::TVideoPanel(QWidget* parent) : QWidget(parent) {
  // With these two settings Qt does not clear the widget before painting, which avoids flicker; in
  // return paintEvent must cover every pixel it is asked for.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVideoPanel::SetPicture(const QImage& picture) {
  picture_ = picture;
  // While the video is hidden the picture is only stored; SetVideoShown repaints, so the latest
  // one appears at once.
  if (videoShown_) update();
}

void TVideoPanel::SetVideoRect(const QRect& rect) {
  if (rect == videoRect_) return;
  videoRect_ = rect;
  update();
}

void TVideoPanel::SetVideoShown(bool shown) {
  if (shown == videoShown_) return;
  videoShown_ = shown;
  update();
}

void TVideoPanel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // The black fill comes first and covers the whole exposed area, since the picture may leave
  // borders or be missing altogether.
  p.fillRect(event->rect(), Qt::black);
  if (videoShown_ && !picture_.isNull() && !videoRect_.isEmpty())
    p.drawImage(videoRect_, picture_);
}

// ============================================================================================
// The player object.

void TPlayerObject::SetState(int32_t state) {
  switch (state) {
    case kGraphStopped:
      Stop();
      break;
    case kGraphPaused:
      Pause();
      break;
    case kGraphRunning:
      Play(kStopAtEnd);
      break;
    default:
      break;
  }
}

void TPlayerObject::SetKeepAspect(bool keep) {
  if (keep == keepAspect_) return;
  keepAspect_ = keep;
  Layout();
}

void TPlayerObject::SetCentred(bool centred) {
  if (centred == centred_) return;
  centred_ = centred;
  Layout();
}

void TPlayerObject::DoPositionChange() {
  if (OnPositionChange) OnPositionChange(*this);
}

void TPlayerObject::DoStateChange() {
  if (OnStateChange) OnStateChange(*this);
}

void TPlayerObject::DoPlay() {
  if (OnPlay) OnPlay(*this);
}

// The smaller of the two ratios wins, so the video fits both ways. A 1920 x 1080 video in an 800 x
// 600 owner has ratios 0.556 and 0.417, giving 800 x 450: at (0, 75) when centred, else at the top
// left corner. A size of zero or less fills the owner, which also keeps the division from meeting
// zero.
QRect TPlayerObject::LayoutRect(int32_t ownerWidth, int32_t ownerHeight, int32_t width,
                                int32_t height, bool keepAspect, bool centred) {
  if (!keepAspect || width <= 0 || height <= 0) return QRect(0, 0, ownerWidth, ownerHeight);
  const double s = std::min(double(ownerHeight) / height, double(ownerWidth) / width);
  const int32_t w = int32_t(std::lround(width * s)), h = int32_t(std::lround(height * s));
  if (!centred) return QRect(0, 0, w, h);
  return QRect((ownerWidth - w) / 2, (ownerHeight - h) / 2, w, h);
}

// ============================================================================================
// The graph object.

tMediaGraph::tNotify TGraphObject::NoticeRoute() {
  // The graph's threads tell through the GUI call queue; a notice still queued when the object
  // has gone finds its token expired. Without a GUI thread the notice waits for the object's
  // own thread: run here it would act on the graph from inside GStreamer's streaming thread.
  std::weak_ptr<int> alive = alive_;
  // The closure shares the list itself, so adding a held notice does not reach through the object.
  std::shared_ptr<tHeldNotices> held = held_;
  return [this, alive, held](tMediaGraph::tNotice notice) {
    std::function<void()> routine = [this, alive, notice] {
      if (alive.lock()) Notice(notice);
    };
    if (TryPostToGuiThread(routine)) return;
    std::lock_guard<std::mutex> guard(held->lock);
    held->notices.push_back(notice);
  };
}

int32_t TGraphObject::ServeNotices() {
  std::vector<tMediaGraph::tNotice> notices;
  {
    // The list is swapped out under the lock and run after its release, so the graph's threads can
    // go on adding; what they add meanwhile waits for the next call.
    std::lock_guard<std::mutex> guard(held_->lock);
    notices.swap(held_->notices);
  }
  for (tMediaGraph::tNotice notice : notices) Notice(notice);
  return int32_t(notices.size());
}

std::string TGraphObject::ExportError() const {
  if (!exportError_.empty() || !graph_) return exportError_;
  return graph_->ExportFailure();
}

TGraphObject::TGraphObject(const std::string& fileName, TVideoPanel* owner, bool wantEffect,
                           bool wantGrabber, const tGraphOptions& options)
    : fileName_(fileName) {
  if (!IsPlayableFile(fileName)) throw std::runtime_error("Cannot play file " + fileName);
  owner_ = owner;
  // The wantEffect argument overrides the field of the same name in the caller's options, which
  // stay untouched.
  tGraphOptions given = options;
  given.wantEffect = wantEffect;
  Build([&](tMediaGraph::tNotify notify) {
    return tMediaGraph::FromFile(fileName, std::move(notify), given);
  }, wantGrabber);
}

void TGraphObject::Build(const tBuilder& build, bool wantGrabber) {
  try {
    graph_ = build(NoticeRoute());
  } catch (...) {
    // The object exists without graph.
    graph_.reset();
  }
  // Media without video never gets the grabber, even when it was asked for.
  if (graph_ && HasVideo()) {
    grabber_ = wantGrabber;
    ShowPicture();
    Layout();
  }
}

TGraphObject::~TGraphObject() {
  // The graph's threads end first, then the notices still queued find the token gone.
  graph_.reset();
  alive_.reset();
}

void TGraphObject::Notice(tMediaGraph::tNotice notice) {
  if (!graph_) return;
  graph_->NoticeHandled(notice);
  if (notice == tMediaGraph::kNewPicture) {
    ShowPicture();
    return;
  }
  // Without an end left to take, the notice stops here, with neither a halt nor an event.
  // Otherwise listeners hear of the state change even when the halt throws.
  if (graph_->TakeEndNotices() <= 0) return;
  try {
    HaltAtEnd();
  } catch (...) {
  }
  DoStateChange();
}

void TGraphObject::ShowPicture() {
  // The owner is a QPointer, which turns null when the panel is destroyed, so later pictures are
  // simply dropped.
  if (graph_ && owner_) owner_->SetPicture(graph_->Picture());
}

tMediaTime TGraphObject::GetDuration() {
  return graph_ ? graph_->Duration(tTimeFormat::mediaTime) : 0;
}

int32_t TGraphObject::GetState() {
  // Set only while Play is at work, so an OnPlay handler already sees the player running.
  if (playRequest_) return kGraphRunning;
  return graph_ ? graph_->State() : kGraphStopped;
}

bool TGraphObject::IsRunning() { return GetState() == kGraphRunning; }

tMediaTime TGraphObject::GetPosition() {
  return graph_ ? graph_->Position(tTimeFormat::mediaTime) : 0;
}

void TGraphObject::SetPosition(tMediaTime position) { Seek(false, position); }

bool TGraphObject::GetVideoVisible() { return graph_ && owner_ && owner_->VideoShown(); }

void TGraphObject::SetVideoVisible(bool visible) {
  if (owner_) owner_->SetVideoShown(visible);
}

void TGraphObject::GetVideoSize(int32_t& width, int32_t& height) {
  width = height = 0;
  if (graph_) graph_->VideoSize(width, height);
}

bool TGraphObject::HasFrameFormat() { return graph_ && graph_->HasFrameFormat(); }

int64_t TGraphObject::GetFramePosition() {
  return graph_ ? graph_->Position(tTimeFormat::frame) : 0;
}

void TGraphObject::SetFramePosition(int64_t frame) {
  if (!graph_) return;
  graph_->Seek(tTimeFormat::frame, true, frame);
  // The picture is handed over whatever the seek answered, unlike in Seek.
  ShowPicture();
}

void TGraphObject::SetOwner(TVideoPanel* owner) {
  if (owner == owner_) return;
  owner_ = owner;
  ShowPicture();
  Layout();
}

void TGraphObject::Layout() {
  if (!graph_ || !owner_ || !HasVideo()) return;
  int32_t w = 0, h = 0;
  GetVideoSize(w, h);
  // The rectangle follows from the panel's size at this moment, so a resized panel needs another
  // Layout.
  owner_->SetVideoRect(LayoutRect(owner_->width(), owner_->height(), w, h, keepAspect_, centred_));
}

void TGraphObject::Play(tMediaTime stop) {
  if (!graph_) return;
  try {
    playRequest_ = true;
    DoPlay();
    graph_->RunTo(stop);
  } catch (...) {
  }
  // Reached after success and failure alike; from here GetState reports the graph's own state
  // again. An exception from an OnPlay handler is swallowed too, and then the graph is not
  // started.
  playRequest_ = false;
}

void TGraphObject::Stop() {
  if (!graph_) return;
  graph_->Stop();
  DoStateChange();
}

void TGraphObject::Pause() {
  if (!graph_) return;
  graph_->Pause();
  DoStateChange();
}

void TGraphObject::Seek(bool force, tMediaTime position) {
  // A seek the graph turns down changes no picture and raises no event.
  if (!graph_ || !graph_->Seek(tTimeFormat::mediaTime, force, position)) return;
  ShowPicture();
  DoPositionChange();
}

bool TGraphObject::HasAudio() { return graph_ && graph_->HasAudio(); }

bool TGraphObject::HasVideo() {
  int32_t w = 0, h = 0;
  GetVideoSize(w, h);
  return w > 0;
}

void TGraphObject::SetVolume(int32_t volume) {
  if (graph_) graph_->SetVolume(volume);
}

int64_t TGraphObject::GetFrameCount() { return graph_ ? graph_->Duration(tTimeFormat::frame) : 0; }

void TGraphObject::HaltAtEnd() {
  if (!graph_) return;
  // An export's result text is kept in the object, where ExportError looks before asking the
  // graph.
  if (graph_->IsExport())
    exportError_ = graph_->FinishExport();
  else
    graph_->Pause();
}
