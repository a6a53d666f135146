/*
 * Plays media files through a tMediaGraph as MCI video devices, shows them in Qt windows with
 * buttons, and keeps the list of those windows for the MCI engine. Calls that move a device take
 * lock_, end the play under way and then seek or run the graph. The graph's notices touch just the
 * shared tEnd, under its own lock, and reach a window through sinks that post to the GUI thread.
 * Where both locks are needed, lock_ is taken first. A window and the engine share one device, so
 * the buttons also follow plays they did not start.
 */
#include "media/player/MciVideo.h"

#include <QApplication>
#include <QButtonGroup>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/names/NameCompare.h"
#include "core/processes/Processes.h"
#include "core/support/GuiCall.h"
#include "media/player/GraphObject.h"
#include "media/player/WindowFrame.h"

// ============================================================================================
// The device.

// What the graph's notices touch: the play under way and the window's picture sink.
struct tGraphVideo::tEnd {
  // Guards the members below. It is not held while an event is set or a callback runs.
  std::mutex lock;
  // True from just before the graph runs until EndPlay; whoever clears it first settles how the
  // play ended.
  bool playing = false;
  bool reachedEnd = false;  // the last play ran to its stop
  tFinishedEvent done;
  // Belongs to one play and is dropped when that play is cut short, whereas picture and state stay
  // for the plays after it.
  std::function<void()> completed;
  std::function<void()> picture;
  std::function<void()> state;
};

namespace {

// Graph positions are in media time units; the device's own are milliseconds or frames.
constexpr int64_t kUnitsPerMs = kMediaTimeUnitsPerSecond / 1000;

// The play under way ends: its event set, its completion run only when it reached its stop.
void EndPlay(tGraphVideo::tEnd& end, bool reached) {
  tFinishedEvent done;
  std::function<void()> completed, state;
  {
    std::lock_guard<std::mutex> guard(end.lock);
    // Makes the end a one-time affair: a stop and an end notice can both arrive, and the later one
    // finds nothing left to do.
    if (!end.playing) return;
    end.playing = false;
    end.reachedEnd = reached;
    done = std::move(end.done);
    end.done.reset();
    if (reached) completed = std::move(end.completed);
    end.completed = nullptr;
    // Copied rather than moved, since the sink serves the next play too.
    state = end.state;
  }
  // Called with the lock released, so that a callback may ask Playing() without blocking itself.
  // StopLocked still holds lock_ here, though, so the state sink must not call methods that take
  // it.
  if (done) done->Set();
  if (completed) completed();
  if (state) state();
}

// The length in ms of an MPEG audio file of constant rate, from its first frame's bit rate and
// the file's size: the graph knows none before it has played through a file with no Xing
// header. 0 when the file does not start (after an ID3v2 tag) with two frames in a row.
int64_t MpegAudioLengthMs(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  unsigned char head[10] = {};
  int64_t start = 0;
  // The size holds 7 bits a byte: the bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, and with the 10
  // header bytes the sound starts at 267.
  if (std::fread(head, 1, 10, file) == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3') {
    // A synchsafe size, and ten more bytes with a footer.
    start = 10 + ((int64_t(head[6] & 0x7F) << 21) | (int64_t(head[7] & 0x7F) << 14) |
                  (int64_t(head[8] & 0x7F) << 7) | int64_t(head[9] & 0x7F)) +
            ((head[5] & 0x10) ? 10 : 0);
  }
  std::fseek(file, 0, SEEK_END);
  int64_t end = std::ftell(file);
  unsigned char tag[3] = {};
  // An ID3v1 tag fills the last 128 bytes and would otherwise count as sound.
  if (end >= 128 && std::fseek(file, long(end - 128), SEEK_SET) == 0 &&
      std::fread(tag, 1, 3, file) == 3 && tag[0] == 'T' && tag[1] == 'A' && tag[2] == 'G')
    end -= 128;
  // A frame header's bit rate (kbit/s), sample rate and frame size; 0 when it is none.
  static const int kRates[2][3][15] = {
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
  // The MPEG-1 rates; MPEG-2 halves them and MPEG-2.5 quarters them, by the shift below.
  static const int kSampleRates[3] = {44100, 48000, 32000};
  // Worked example: the bytes FF FB 90 mean MPEG-1, layer III, rate index 9 and sample index 0,
  // that is 128 kbit/s at 44100 Hz without padding. The size is 144 * 128 * 1000 / 44100 = 417
  // bytes.
  auto frame = [](const unsigned char* h, int& kbps) -> int64_t {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;
    const int rateIndex = h[2] >> 4, sampleIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    // Reserved versions and layers, the free and the invalid bit rate and the reserved sample rate
    // are refused. This also keeps the table indexes in range and the divisor above 0.
    if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3)
      return 0;
    const int mpeg2 = version == 3 ? 0 : 1;
    const int layerIndex = 3 - layer;  // 0: layer I
    kbps = kRates[mpeg2][layerIndex][rateIndex];
    const int rate = kSampleRates[sampleIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    if (layerIndex == 0) return (12 * kbps * 1000 / rate + padding) * 4;
    // A layer III frame of MPEG-2 or 2.5 holds half the samples, hence half the factor.
    const int factor = layerIndex == 2 && mpeg2 ? 72 : 144;
    return factor * kbps * 1000 / rate + padding;
  };
  unsigned char first[4] = {}, second[4] = {};
  int kbps = 0, nextKbps = 0;
  int64_t size = 0;
  if (start < end && std::fseek(file, long(start), SEEK_SET) == 0 &&
      std::fread(first, 1, 4, file) == 4)
    size = frame(first, kbps);
  // Eleven set bits can turn up by chance in other data. A second valid header exactly where the
  // first frame ends makes that far less likely.
  const bool two = size > 0 && std::fseek(file, long(start + size), SEEK_SET) == 0 &&
                   std::fread(second, 1, 4, file) == 4 && frame(second, nextKbps) > 0;
  std::fclose(file);
  if (!two || kbps <= 0) return 0;
  // Bits divided by kbit/s are milliseconds: 4,000,000 bytes at 128 give 250,000.
  return (end - start) * 8 / kbps;
}

}  // namespace

std::shared_ptr<tGraphVideo> tGraphVideo::Open(const std::string& path) {
  std::shared_ptr<tGraphVideo> video(new tGraphVideo);
  // Held by the device and by the graph's callback, so a late notice still finds it. The callback
  // captures no pointer to the device itself.
  auto end = std::make_shared<tEnd>();
  video->end_ = end;
  video->graph_ = tMediaGraph::FromFile(path, [end](tMediaGraph::tNotice notice) {
    // An end notice ends the play; any other notice is passed on as a new picture.
    if (notice == tMediaGraph::kEnded) return EndPlay(*end, true);
    std::function<void()> sink;
    {
      std::lock_guard<std::mutex> guard(end->lock);
      sink = end->picture;
    }
    if (sink) sink();
  });
  if (!video->graph_) return nullptr;
  int32_t width = 0, height = 0;
  video->graph_->VideoSize(width, height);
  // The estimate is for files without a known duration and without a picture.
  if (video->graph_->Duration(tTimeFormat::mediaTime) <= 0 && width == 0)
    video->estimatedMs_ = MpegAudioLengthMs(path);
  return video;
}

tGraphVideo::~tGraphVideo() {
  // Whoever waits for the play's event is released first, without the completion being run. The
  // picture sink goes before the graph, whose threads could still call it.
  EndPlay(*end_, false);
  SetPictureSink(nullptr);
  // The streaming threads end with the graph.
  graph_.reset();
}

int64_t tGraphVideo::LengthLocked() {
  if (frames_) return graph_->Duration(tTimeFormat::frame);
  const int64_t ms = graph_->Duration(tTimeFormat::mediaTime) / kUnitsPerMs;
  // The estimate stands in for milliseconds only; in frames the graph's own count is the answer.
  return ms > 0 ? ms : estimatedMs_;
}

// Finishes a play that reached a stop before the file's end. The notice only sets reachedEnd; the
// work on the graph is done here, under lock_, by the next call that needs the position or moves
// the device.
void tGraphVideo::SettleLocked() {
  if (playTo_ < 0) return;
  {
    std::lock_guard<std::mutex> guard(end_->lock);
    if (end_->playing || !end_->reachedEnd) return;
    // Taken back, so that one end is settled once.
    end_->reachedEnd = false;
  }
  // Paused where the play stopped, with no stop left in the graph.
  try {
    graph_->Pause();
  } catch (const std::exception&) {
  }
  graph_->ForgetStop();
  // The unit is the one the play was started in, since SetFrames may have changed frames_ since.
  graph_->Seek(playToFrames_ ? tTimeFormat::frame : tTimeFormat::mediaTime, true,
               playToFrames_ ? playTo_ : playTo_ * kUnitsPerMs);
  playTo_ = -1;
}

int64_t tGraphVideo::PositionLocked() {
  // Settled first, so that after a play to a stop the position read is that stop.
  SettleLocked();
  return frames_ ? graph_->Position(tTimeFormat::frame)
                 : graph_->Position(tTimeFormat::mediaTime) / kUnitsPerMs;
}

bool tGraphVideo::SetFrames(bool frames) {
  std::lock_guard<std::mutex> guard(lock_);
  // A refusal leaves the unit as it was, so a file without frames goes on in milliseconds.
  if (frames && !graph_->HasFrameFormat()) return false;
  frames_ = frames;
  return true;
}

int64_t tGraphVideo::Length() {
  std::lock_guard<std::mutex> guard(lock_);
  return LengthLocked();
}

int64_t tGraphVideo::Position() {
  std::lock_guard<std::mutex> guard(lock_);
  return PositionLocked();
}

// The caller holds lock_. With no play under way EndPlay does nothing, so stopping twice does no
// harm.
void tGraphVideo::StopLocked(bool pausing) {
  SettleLocked();
  try {
    graph_->Pause();
  } catch (const std::exception&) {
    // The graph stays where it was; the play still counts as stopped.
  }
  paused_ = pausing;
  EndPlay(*end_, false);
}

// A negative from means the current position, a negative to the end; both count in the current
// unit. A play already under way is stopped: its event is set, its completion is not run.
int32_t tGraphVideo::Play(int64_t from, int64_t to, tFinishedEvent done,
                          std::function<void()> completed) {
  std::lock_guard<std::mutex> guard(lock_);
  const int64_t length = LengthLocked();
  // Checked before anything is stopped, so a refused call leaves the current play alone.
  if (from > length || to > length || (from >= 0 && to >= 0 && to < from)) return kMciOutOfRange;
  // Read before StopLocked, while the graph is still where the caller saw it.
  const int64_t position = PositionLocked();
  StopLocked(false);
  // At the stop already: from the start again.
  if (from < 0 && position >= (to >= 0 ? to : length)) from = 0;
  const tTimeFormat format = frames_ ? tTimeFormat::frame : tTimeFormat::mediaTime;
  if (from >= 0) graph_->Seek(format, true, frames_ ? from : from * kUnitsPerMs);
  // An end left over from an earlier play is cleared before playing is set, or it could be taken
  // for the end of this one.
  graph_->TakeEndNotices();
  graph_->NoticeHandled(tMediaGraph::kEnded);
  tMediaTime stop = kStopAtEnd;
  if (to >= 0 && to < length) {
    // RunTo takes media time, so a frame is converted by its share of the length: frame 100 of 250
    // in a 10 second file gives 4 seconds.
    const int64_t frames = graph_->Duration(tTimeFormat::frame);
    stop = !frames_ ? to * kUnitsPerMs
                    : frames > 0 ? graph_->Duration(tTimeFormat::mediaTime) * to / frames : 0;
  }
  // A play to the very end needs no settling, so it leaves no stop here.
  playTo_ = to >= 0 && to < length ? to : -1;
  playToFrames_ = frames_;
  std::function<void()> state;
  {
    std::lock_guard<std::mutex> endGuard(end_->lock);
    // Set before the graph runs. A short play can end on another thread at once, and EndPlay would
    // ignore a notice that came while playing was still false.
    end_->playing = true;
    end_->reachedEnd = false;
    end_->done = std::move(done);
    end_->completed = std::move(completed);
    state = end_->state;
  }
  try {
    graph_->RunTo(stop);
  } catch (const std::exception&) {
    // Sets the event the caller may be waiting for, although the play never began.
    EndPlay(*end_, false);
    return kMciUnsupported;
  }
  paused_ = false;
  if (state) state();
  return 0;
}

void tGraphVideo::Stop(bool pausing) {
  std::lock_guard<std::mutex> guard(lock_);
  StopLocked(pausing);
}

int32_t tGraphVideo::Seek(int64_t target) {
  std::lock_guard<std::mutex> guard(lock_);
  if (target < 0 || target > LengthLocked()) return kMciOutOfRange;
  StopLocked(false);
  // The play can reach its stop after StopLocked has settled and before it calls EndPlay. Settling
  // again removes that stop from the graph before the new seek.
  SettleLocked();
  playTo_ = -1;
  graph_->Seek(frames_ ? tTimeFormat::frame : tTimeFormat::mediaTime, true,
               frames_ ? target : target * kUnitsPerMs);
  return 0;
}

// Counts in frames whatever unit is set. A step beyond either end is refused, but the play has
// been stopped by then.
int32_t tGraphVideo::Step(int64_t frames) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!graph_->HasFrameFormat()) return kMciUnsupported;
  SettleLocked();
  const int64_t count = graph_->Duration(tTimeFormat::frame);
  StopLocked(false);
  playTo_ = -1;
  const int64_t target = graph_->Position(tTimeFormat::frame) + frames;
  // The last frame is count - 1.
  if (target < 0 || target >= count) return kMciOutOfRange;
  graph_->Seek(tTimeFormat::frame, true, target);
  return 0;
}

bool tGraphVideo::Playing() {
  // Takes only the inner lock, which lets Paused() call it with lock_ held.
  std::lock_guard<std::mutex> guard(end_->lock);
  return end_->playing;
}

bool tGraphVideo::Paused() {
  std::lock_guard<std::mutex> guard(lock_);
  return paused_ && !Playing();
}

// rect is left, top, width and height. Until Put has set a destination, both questions get the
// video's natural size at 0, 0.
void tGraphVideo::Where(bool source, int32_t rect[4]) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!source && destinationSet_) {
    std::copy(destination_, destination_ + 4, rect);
    return;
  }
  rect[0] = rect[1] = 0;
  graph_->VideoSize(rect[2], rect[3]);
}

int32_t tGraphVideo::Put(const int32_t rect[4]) {
  std::lock_guard<std::mutex> guard(lock_);
  // No size: back to the natural one.
  destinationSet_ = rect[2] >= 0 && rect[3] >= 0;
  // Only remembered for Where(); no widget is moved from here.
  if (destinationSet_) std::copy(rect, rect + 4, destination_);
  return 0;
}

void tGraphVideo::SetPictureSink(std::function<void()> sink) {
  // A notice that has already copied the old sink may still call it after this returns, so a sink
  // must cope with a late call.
  std::lock_guard<std::mutex> guard(end_->lock);
  end_->picture = std::move(sink);
}

void tGraphVideo::SetStateSink(std::function<void()> sink) {
  std::lock_guard<std::mutex> guard(end_->lock);
  end_->state = std::move(sink);
}

QImage tGraphVideo::TakePicture() {
  // Works without lock_, so fetching a picture does not wait for a seek or play in progress.
  QImage picture = graph_->Picture();
  graph_->NoticeHandled(tMediaGraph::kNewPicture);
  return picture;
}

void tGraphVideo::NaturalSize(int32_t& width, int32_t& height) { graph_->VideoSize(width, height); }

// ============================================================================================
// The player window.

TPlayerWindow::TPlayerWindow(QWidget* parent, tPlayerVideoMaker& maker, tMciEngine& engine,
                             uint32_t style)
    : QWidget(parent, parent ? Qt::WindowFlags(Qt::Widget) : TopLevelFlags(style)),
      maker_(maker),
      engine_(engine),
      client_(new QWidget(this)),
      bar_(new QWidget(this)),
      caption_(new TCaptionBar(this)),
      panel_(new TVideoPanel(client_)),
      group_(new QButtonGroup(this)),
      style_(style),
      drawn_(::DrawnStyle(parent ? style | wstyle::kChild : style & ~wstyle::kChild)) {
  // close() thereby destroys the window, and the destructor closes its device.
  setAttribute(Qt::WA_DeleteOnClose);
  caption_->SetStyle(drawn_);
  caption_->OnBox = [this](TCaptionBar::tBox box) { BoxClicked(box); };
  client_->setAutoFillBackground(true);
  // The black shows around the video where its aspect does not fill the client area.
  QPalette black = client_->palette();
  black.setColor(QPalette::Window, Qt::black);
  client_->setPalette(black);
  static const char* const kCaptions[kButtonCount] = {"P", "S", "B", "E", "<", ">"};
  for (int i = 0; i < kButtonCount; ++i) {
    auto* button = new QToolButton(bar_);
    button->setText(kCaptions[i]);
    button->setCheckable(true);
    button->setGeometry(24 * i, 4, 23, 22);
    // They stay disabled until OpenFile has a video for them to act on.
    button->setEnabled(false);
    group_->addButton(button, i);
    buttons_[i] = button;
  }
  // clicked comes from the user and not from setChecked, so SetDown can change the buttons without
  // starting these handlers.
  QObject::connect(buttons_[kPlay], &QAbstractButton::clicked, this, [this] { PlayClicked(); });
  QObject::connect(buttons_[kPause], &QAbstractButton::clicked, this, [this] { PauseClicked(); });
  QObject::connect(buttons_[kRewind], &QAbstractButton::clicked, this, [this] { RewindClicked(); });
  QObject::connect(buttons_[kForward], &QAbstractButton::clicked, this,
                   [this] { ForwardClicked(); });
  QObject::connect(buttons_[kStepBack], &QAbstractButton::clicked, this,
                   [this] { StepClicked(-1); });
  QObject::connect(buttons_[kStep], &QAbstractButton::clicked, this, [this] { StepClicked(1); });
}

// Must run in the GUI thread. On failure it returns null with the reason in code; on success the
// window belongs to itself and to the maker's list.
TPlayerWindow* TPlayerWindow::Create(tPlayerVideoMaker& maker, tMciEngine& engine,
                                     const tMciWindowRequest& request, const std::string& path,
                                     int32_t& code, int32_t& deviceId) {
  auto* parent = request.child ? static_cast<QWidget*>(request.parent) : nullptr;
  auto* window = new TPlayerWindow(parent, maker, engine, request.style);
  window->bar_->setVisible(request.buttons);
  window->setWindowTitle(QString::fromLocal8Bit(request.caption.c_str()));
  window->caption_->SetCaption(window->windowTitle());
  window->move(request.left, request.top);
  QSize size = window->size();
  if (request.width != 0) size.setWidth(request.width);
  if (request.height != 0) size.setHeight(request.height);
  window->resize(size);
  if (!window->OpenFile(path)) {
    code = kMciFileNotFound;
    delete window;
    return nullptr;
  }
  const int32_t id = engine.AddDevice(request.alias, window->video_);
  if (id < 0) {
    // A negative id is the error code with its sign turned.
    code = -id;
    delete window;
    return nullptr;
  }
  // Set only once the engine has taken the device. On the failures above it is still empty, so the
  // destructor does not close another device of the same alias.
  window->alias_ = request.alias;
  deviceId = id;
  maker.Enter(window);
  // Without a size, the client area takes the video's and the bar's; the decoration comes on
  // top of it.
  const QSize decoration = StyleDecorationSize(window->drawn_);
  if (request.width == 0) size.setWidth(window->naturalWidth_ + decoration.width());
  if (request.height == 0)
    size.setHeight(window->naturalHeight_ + (request.buttons ? kBarHeight : 0) +
                   decoration.height());
  window->resize(size);
  // A top-level window without a sizing frame keeps the size it opens with.
  if (!parent && !(request.style & wstyle::kSizeFrame)) window->setFixedSize(size);
  window->LayOut();
  window->SetDown(kPause, true);
  window->setEnabled(!(request.style & wstyle::kDisabled));
  // The window system maximizes and minimizes top-level windows; a child has to do it itself
  // within its parent.
  if (!parent && (request.style & wstyle::kMaximized)) {
    window->showMaximized();
  } else if (!parent && (request.style & wstyle::kMinimized)) {
    window->showMinimized();
  } else {
    if (request.style & wstyle::kMaximized) window->SetMaximized(true);
    else if (request.style & wstyle::kMinimized) window->SetMinimized(true);
    window->show();
  }
  code = 0;
  return window;
}

TPlayerWindow::~TPlayerWindow() {
  if (video_) {
    // The sinks go before the stop, which would otherwise report a state change to a window being
    // destroyed.
    video_->SetPictureSink(nullptr);
    video_->SetStateSink(nullptr);
    video_->Stop(false);
  }
  // The device the engine holds under the alias goes with the window.
  if (!alias_.empty()) engine_.CloseDevice(alias_, video_.get());
  maker_.Leave(this);
}

bool TPlayerWindow::OpenFile(const std::string& path) {
  for (QAbstractButton* b : buttons_) b->setEnabled(false);
  video_ = tGraphVideo::Open(path);
  if (!video_) return false;
  // Refused for files without frames, which stay in milliseconds. start_ and length_ are read
  // afterwards so that they are in the unit chosen here.
  video_->SetFrames(true);
  video_->NaturalSize(naturalWidth_, naturalHeight_);
  start_ = video_->Position();
  length_ = video_->Length();
  // GStreamer's threads tell through the GUI call queue; the window may be gone by then.
  QPointer<TPlayerWindow> self(this);
  video_->SetPictureSink([self] {
    PostToGuiThread([self] {
      // Tested in the GUI thread, where the window is also deleted, so it cannot vanish between
      // the test and the call.
      if (self) self->NewPicture();
    });
  });
  video_->SetStateSink([self] {
    PostToGuiThread([self] {
      if (self) self->PlayStateChanged();
    });
  });
  panel_->SetVideoShown(true);
  // A picture that arrived before the sink was set is fetched now.
  NewPicture();
  for (QAbstractButton* b : buttons_) b->setEnabled(true);
  return true;
}

void TPlayerWindow::NewPicture() {
  if (video_) panel_->SetPicture(video_->TakePicture());
}

void TPlayerWindow::resizeEvent(QResizeEvent*) { LayOut(); }

void TPlayerWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintStyleFrame(p, drawn_, rect());
}

void TPlayerWindow::LayOut() {
  const QRect inner = StyleClientRect(drawn_, rect());
  if (HasCaptionBar(drawn_)) {
    // The caption bar lies above the client rectangle, in the space the frame leaves for it.
    caption_->setGeometry(inner.left(), inner.top() - kCaptionBarHeight, inner.width(),
                          kCaptionBarHeight);
    caption_->show();
  } else {
    caption_->hide();
  }
  // isVisibleTo answers whether the bar would show along with the window. Create lays out before
  // show(), when isVisible would still be false.
  const int barHeight = bar_->isVisibleTo(this) ? std::min(kBarHeight, inner.height()) : 0;
  const int W = inner.width(), H = std::max(inner.height() - barHeight, 0);
  client_->setGeometry(inner.left(), inner.top(), W, H);
  bar_->setGeometry(inner.left(), inner.top() + H, W, barHeight);
  // Sound files, and resizes before a file is open, have no picture to place.
  if (naturalWidth_ <= 0 || naturalHeight_ <= 0) {
    panel_->setGeometry(0, 0, 0, 0);
    return;
  }
  // Fitted, keeping its aspect, and centred; small videos grow too.
  const QRect fit = TPlayerObject::LayoutRect(W, H, naturalWidth_, naturalHeight_, true, true);
  const int w = fit.width(), h = fit.height();
  panel_->setGeometry(fit);
  panel_->SetVideoRect(QRect(0, 0, w, h));
  if (video_) {
    const int32_t rect[4] = {0, 0, w, h};
    // Keeps the device's destination equal to what is shown, so that Where() answers the current
    // size.
    video_->Put(rect);
  }
}

void TPlayerWindow::SetMaximized(bool on) {
  if (on == maximized_ || !parentWidget()) return;
  if (on) {
    // A minimized window's geometry is not its normal one. Going from normal to minimized to
    // maximized and back therefore still ends at the first geometry.
    if (!minimized_) normal_ = geometry();
    minimized_ = false;
    maximized_ = true;
    setGeometry(parentWidget()->rect());
  } else {
    maximized_ = false;
    setGeometry(normal_);
  }
}

void TPlayerWindow::SetMinimized(bool on) {
  if (on == minimized_ || !parentWidget()) return;
  if (on) {
    // The same rule the other way round: what was saved before maximizing is kept.
    if (!maximized_) normal_ = geometry();
    maximized_ = false;
    minimized_ = true;
    // Only the frame and the caption bar are left.
    setGeometry(normal_.left(), normal_.top(), normal_.width(),
                StyleDecorationSize(drawn_).height());
  } else {
    minimized_ = false;
    setGeometry(normal_);
  }
}

void TPlayerWindow::BoxClicked(int box) {
  switch (box) {
    case TCaptionBar::kCloseBox:
      // As the system menu's close: the window goes, its device with it.
      close();
      break;
    case TCaptionBar::kMaximizeBox:
      SetMaximized(!maximized_);
      break;
    case TCaptionBar::kMinimizeBox:
      SetMinimized(!minimized_);
      break;
  }
}

void TPlayerWindow::SetDown(tButton b, bool down) {
  // The group keeps one button down; letting one up needs it let go for a moment.
  group_->setExclusive(false);
  if (down)
    for (QAbstractButton* other : buttons_) other->setChecked(false);
  buttons_[b]->setChecked(down);
  group_->setExclusive(true);
}

void TPlayerWindow::PlayClicked() {
  if (!video_ || playing_) return;
  // At the end: from the start again.
  if (video_->Position() - start_ >= length_) video_->Seek(start_);
  stopped_ = false;
  SetDown(kPlay, true);
  // Set before Play, so that the state notice the play sends finds nothing to change.
  playing_ = true;
  // Both positions are left open, so it plays from where it stands to the end.
  const int32_t code = video_->Play(-1, -1, tFinishedEvent(), nullptr);
  if (code) {
    playing_ = false;
    SetDown(kPause, true);
    QApplication::beep();
  }
}

void TPlayerWindow::PlayStateChanged() {
  // Until Create has registered the device the alias is empty, and the buttons are left to Create.
  if (!video_ || alias_.empty()) return;
  // The notice came through a queue and may be out of date, so the device is asked for its state
  // now.
  const bool playing = video_->Playing();
  if (playing == playing_) return;
  playing_ = playing;
  if (playing) {
    stopped_ = false;
    SetDown(kPlay, true);
  } else {
    SetDown(kPause, true);
  }
}

void TPlayerWindow::PauseClicked() {
  if (!video_) return;
  stopped_ = true;
  playing_ = false;
  // Stops without marking the device paused, so Paused() answers false after this button.
  video_->Stop(false);
  SetDown(kPause, true);
}

void TPlayerWindow::RewindClicked() {
  if (!video_) return;
  SetDown(kRewind, true);
  playing_ = false;
  // Seek stops the play first, which is why playing_ is cleared above.
  video_->Seek(0);
  SetDown(kPause, true);
  raise();
}

void TPlayerWindow::ForwardClicked() {
  if (!video_) return;
  SetDown(kForward, true);
  playing_ = false;
  // The length itself is a valid target: Seek refuses only what lies beyond it.
  video_->Seek(video_->Length());
  SetDown(kPause, true);
}

void TPlayerWindow::StepClicked(int32_t by) {
  if (!video_) return;
  const tButton button = by < 0 ? kStepBack : kStep;
  SetDown(button, true);
  playing_ = false;
  // A refused step only beeps.
  if (video_->Step(by) != 0) {
    ++beeps_;
    QApplication::beep();
  }
  SetDown(kPause, true);
}

// ============================================================================================
// The maker.

std::shared_ptr<tMciVideo> tPlayerVideoMaker::Open(const std::string& path) {
  return tGraphVideo::Open(path);
}

int32_t tPlayerVideoMaker::OpenWindow(tMciEngine& engine, const tMciWindowRequest& request,
                                      const std::string& path, int32_t& deviceId) {
  // Without widgets (a run without window) there is nowhere to show it.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return kMciUnsupported;
  // Filled in by the call below, which must have finished before this function returns, as the
  // lambda holds references to its locals.
  int32_t code = kMciUnsupported;
  CallInGuiThread([&] { TPlayerWindow::Create(*this, engine, request, path, code, deviceId); });
  return code;
}

bool tPlayerVideoMaker::CloseWindow(const std::string& alias) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  bool found = false;
  CallInGuiThread([&] {
    for (TPlayerWindow* window : windows_)
      if (CompareLogoNames(window->Alias(), alias) == 0) {
        found = true;
        // The destructor calls Leave, which changes windows_ during this loop, so the loop must be
        // left at once.
        delete window;
        return;
      }
  });
  return found;
}

// The newest goes in front, so among equal aliases CloseWindow finds the latest window first.
void tPlayerVideoMaker::Enter(TPlayerWindow* window) { windows_.insert(windows_.begin(), window); }

void tPlayerVideoMaker::Leave(TPlayerWindow* window) {
  // Does nothing for a window that never entered, as when Create fails and deletes it.
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

tPlayerVideoMaker& PlayerVideoMaker() {
  // Never destroyed: windows may go at the program's end.
  static auto* maker = new tPlayerVideoMaker;
  return *maker;
}

void RegisterMciVideoMaker(tMciEngine& engine) {
  // GStreamer starts with the first graph (InitMediaGraphs): a start without video pays
  // nothing for its plugin registry.
  engine.SetVideoMaker(&PlayerVideoMaker());
}
