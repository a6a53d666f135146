// The Logo buttons: their faces and controls on Qt, the parameter objects with the queue of
// clicks, and what a click, a completion and the down command run.
#include "controls/LogoButtons.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "controls/ControlsLayer.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/support/GuiCall.h"
#include "platform/CodePage.h"
#include "world/services/WindowServices.h"

namespace {

// More clicks than a person makes while the interpreter is busy.
constexpr size_t kMaxQueuedClicks = 1024;

// A short process a button starts from the GUI thread: it runs its work under the interpreter
// lock with the button as its object, so the button's end stops it, and runs no Logo code of
// its own. Its name tells what it does.
class tButtonProcess final : public tGuiStartedProcess {
 public:
  enum tWork : uint32_t { kTakeClicks, kClearTool };
  static tProcessRef Start(tWork work, tlogoobject* object, tDoneCallback done) {
    tGuiStart start;
    start.resolve = &Resolve;
    start.data = work;
    done.forObject = object;
    return Launch(new tButtonProcess(start, done));
  }
  // The done routines: the clicks taken, or nothing to report.
  static void ClicksTaken(void* target, void* sender) {
    static_cast<tLogoButtonsParams*>(target)->ClicksTaken(static_cast<tLogoprocess*>(sender));
  }
  static void Ended(void*, void*) {}

 protected:
  using tGuiStartedProcess::tGuiStartedProcess;
  void Run() override {
    struct tEnded {
      std::atomic<uint8_t>& flag;
      ~tEnded() { flag.store(1, std::memory_order_release); }
    } ended{stopRequested};
    if (!object) return;
    if (data == kClearTool) {
      // Only the tool that was active when the key came.
      if (WindowServices().ActiveToolButton() == object) SetActiveToolButton(nullptr);
      return;
    }
    if (auto* button = dynamic_cast<tlogobut*>(object))
      if (tLogoButtonsParams* params = button->Params()) params->TakeClicks(this);
  }

 private:
  static tlogoobject* Resolve(tlogoobject*, uint32_t work, std::string& name) {
    name = work == kClearTool ? "@cleartool" : "@buttonclick";
    return nullptr;
  }
};

}  // namespace

void StartClearToolButton(tmultiobject* button) {
  if (!button) return;
  try {
    tButtonProcess::Start(tButtonProcess::kClearTool, button,
                          tDoneCallback{&tButtonProcess::Ended, button, nullptr});
  } catch (...) {
    // No process could be made: the tool stays active.
  }
}

tNameCode ToolButtonVarCode() {
  if (!ControlsLayer().toolButtonCode) ControlsLayer().toolButtonCode = InternName("@ToolButton");
  return ControlsLayer().toolButtonCode;
}

// ============================================================================================
// The face.

void tButtonGlyphImage::SetPictures(const std::vector<tPicturePixels>& pictures) {
  faces_.clear();
  width_ = height_ = 0;
  for (const tPicturePixels& p : pictures) {
    if (p.width <= 0 || p.height <= 0 ||
        p.pixels.size() != size_t(p.width) * size_t(p.height))
      break;
    tFace face;
    face.colours = QImage(p.width, p.height, QImage::Format_RGB32);
    face.mask = QImage(p.width, p.height, QImage::Format_RGB32);
    for (int y = 0; y < p.height; ++y) {
      const uint32_t* from = p.pixels.data() + size_t(y) * size_t(p.width);
      QRgb* colours = reinterpret_cast<QRgb*>(face.colours.scanLine(y));
      QRgb* mask = reinterpret_cast<QRgb*>(face.mask.scanLine(y));
      for (int x = 0; x < p.width; ++x) {
        colours[x] = from[x] | 0xFF000000u;
        mask[x] = (from[x] >> 24) == 0 ? 0xFFFFFFFFu : 0xFF000000u;
      }
    }
    width_ = std::max(width_, p.width);
    height_ = std::max(height_, p.height);
    faces_.push_back(std::move(face));
    if (faces_.size() == 3) break;
  }
  Changed();
}

int32_t tButtonGlyphImage::FrameSetOf(TButtonState state, bool mouseIn) const {
  if (faces_.empty()) return -1;
  if (mouseIn && state != bsDisabled && state != bsPressed) state = bsHot;
  int32_t frameSet = state == bsHot ? 1 : state == bsPressed ? 2 : 0;
  while (frameSet >= PictureCount()) --frameSet;
  return frameSet;
}

void tButtonGlyphImage::DrawFace(QPainter& painter, QPoint at, TButtonState state,
                                 bool transparent, bool mouseIn) {
  const int32_t frameSet = FrameSetOf(state, mouseIn);
  if (frameSet < 0 || width_ <= 0 || height_ <= 0) return;
  if (!transparent && owner_)
    painter.fillRect(QRect(at, QSize(width_, height_)), owner_->palette().color(QPalette::Button));
  const tFace& face = faces_[size_t(frameSet)];
  const QPoint corner(at.x() + (width_ - face.colours.width()) / 2,
                      at.y() + (height_ - face.colours.height()) / 2);
  // Through the mask as pictures draw everywhere: the mask ANDed, the colours XORed.
  painter.save();
  painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  painter.drawImage(corner, face.mask);
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.drawImage(corner, face.colours);
  painter.restore();
}

// ============================================================================================
// The controls.

tLogoSimpleButton::tLogoSimpleButton(QWidget* parent) : TLogoSpeedButton(parent) {
  RecreateGlyph();
}

std::unique_ptr<TButtonGlyph> tLogoSimpleButton::CreateGlyph() {
  return std::make_unique<tButtonGlyphImage>(this);
}

tButtonGlyphImage* tLogoSimpleButton::ImageFace() const {
  return dynamic_cast<tButtonGlyphImage*>(Face());
}

bool tLogoSimpleButton::Tracking() const {
  return bridge_ && (bridge_->moving || bridge_->resizing);
}

void tLogoSimpleButton::mousePressEvent(QMouseEvent* e) {
  const tMouseInput in = tQtWindowControl::MouseInput(*e);
  if (Tracking()) {
    bridge_->MouseDownEvent(in);
    return;
  }
  if (e->button() == Qt::LeftButton) {
    WindowServices().ForceForeground();
    if (bridge_) {
      bridge_->SetClickPos(in.x, in.y);
      bridge_->AdjustClickPos();
    }
    Press(e->position().toPoint());
    return;
  }
  if (bridge_) bridge_->MouseDownEvent(in);
}

void tLogoSimpleButton::mouseMoveEvent(QMouseEvent* e) {
  MoveTo(e->position().toPoint());
  if (bridge_) bridge_->MouseMoveEvent(tQtWindowControl::MouseInput(*e));
}

void tLogoSimpleButton::mouseReleaseEvent(QMouseEvent* e) {
  const tMouseInput in = tQtWindowControl::MouseInput(*e);
  if (Tracking()) {
    bridge_->MouseUpEvent(in);
    return;
  }
  if (e->button() == Qt::LeftButton) {
    Release(e->position().toPoint());
    return;
  }
  if (bridge_) bridge_->MouseUpEvent(in);
}

void tLogoSimpleButton::MouseEnterNotice() {
  TLogoSpeedButton::MouseEnterNotice();
  if (bridge_) bridge_->MouseEnterEvent();
}

void tLogoSimpleButton::MouseLeaveNotice() {
  TLogoSpeedButton::MouseLeaveNotice();
  if (bridge_) bridge_->MouseLeaveEvent();
}

void tLogoButtons::SetSwitch(bool value) {
  switch_ = value;
  if (value) return;
  SetGroupIndex(0);
  SetAllowAllUp(true);
}

void tLogoButtons::SetSwitchGroup(int32_t group) { SetGroupIndex(switch_ ? group : 0); }

void tLogoButtons::SetSwitchAllUp(bool value) { SetAllowAllUp(switch_ ? value : true); }

tLogoButtonsParams* tLogoButtons::Params() const {
  return dynamic_cast<tLogoButtonsParams*>(Bridge());
}

bool tLogoButtons::CanPress() {
  tLogoButtonsParams* params = Params();
  return params && (userCanStop || !params->PushRunning());
}

void tLogoButtons::Pressed() {
  tLogoButtonsParams* params = Params();
  if (!params) return;
  tButtonClick click;
  click.nowDown = Down();
  click.isSwitch = switch_;
  click.useWho = useWho;
  params->Clicked(click);
}

tButtonWindowControl::tButtonWindowControl(tLogoSimpleButton* button)
    : tQtWindowControl(button, kTrackingEnds) {}

void tButtonWindowControl::SetBounds(const tControlBounds& b) {
  if (auto* button = qobject_cast<tLogoSimpleButton*>(Widget()))
    button->SetBoundsRect(QRect(b.left, b.top, std::max(b.width, 0), std::max(b.height, 0)));
}

void tButtonWindowControl::SetBridge(tLogoGrObject* bridge) {
  tQtWindowControl::SetBridge(bridge);
  if (auto* button = qobject_cast<tLogoSimpleButton*>(Widget())) button->SetBridge(bridge);
}

// ============================================================================================
// The parameter objects.

tWindowControl* tLogoButtonsParams::MakeControl(const tButtonCreation& c) {
  tWindowControl* control = nullptr;
  const QString caption = ToUnicode(c.caption);
  CallInGuiThread([&] {
    auto* button = new tLogoButtons(static_cast<QWidget*>(c.parent));
    button->hide();
    button->SetTransparent(true);
    button->move(c.left, c.top);
    if (c.width > 0 && c.height > 0) button->resize(c.width, c.height);
    button->SetSwitch(c.isSwitch);
    button->SetSwitchGroup(c.group);
    button->SetSwitchAllUp(c.allUp);
    button->SetFlat(c.flat);
    button->SetCaption(caption);
    button->SetLayout(TButtonLayout(std::clamp(c.style, 0, 3)));
    button->SetFullPictures(c.fullPicture);
    button->ImageFace()->SetPictures(c.faces);
    control = new tButtonWindowControl(button);
  });
  return control;
}

tLogoButtonsParams::tLogoButtonsParams(tmultiobject* object, bool visible,
                                       const tButtonCreation& creation)
    : tLogoGrObject(MakeControl(creation), visible, object) {}

tLogoButtonsParams::~tLogoButtonsParams() {
  tlogoobject* picture = picture_;
  picture_ = nullptr;
  tlogoobject::Release(picture);
}

tLogoButtons* tLogoButtonsParams::Button() const {
  auto* c = dynamic_cast<tQtWindowControl*>(control);
  return c ? qobject_cast<tLogoButtons*>(c->Widget()) : nullptr;
}

template <class F>
void tLogoButtonsParams::WithButton(F&& f) {
  CallInGuiThread([&] {
    if (tLogoButtons* button = Button()) f(button);
  });
}

// --- the GUI thread ---

void tLogoButtonsParams::Clicked(const tButtonClick& click) {
  tButtonClick queued = click;
  queued.startsPush = click.kind == tButtonClick::kClick && click.nowDown;
  std::lock_guard<std::mutex> guard(lock_);
  // A flood of clicks while the interpreter is busy is bounded; the rest are lost.
  if (clicks_.size() >= kMaxQueuedClicks) return;
  clicks_.push_back(queued);
  if (queued.startsPush) ++pendingPushes_;
  // One process at a time takes the queue; the one started or taking takes this click too.
  if (taker_) return;
  try {
    // Under the queue's lock, so the process cannot finish before it is known.
    taker_ = tButtonProcess::Start(tButtonProcess::kTakeClicks, object,
                                   tDoneCallback{&tButtonProcess::ClicksTaken, this, nullptr})
                 .get();
  } catch (...) {
    // No process could be made: the clicks are lost, as on a machine out of threads.
    DropClicks();
  }
}

void tLogoButtonsParams::DropClicks() {
  for (const tButtonClick& c : clicks_)
    if (c.startsPush) --pendingPushes_;
  clicks_.clear();
  taker_ = nullptr;
}

void tLogoButtonsParams::ClicksTaken(tLogoprocess* taker) {
  std::lock_guard<std::mutex> guard(lock_);
  // A taker that was stopped before it took them all leaves its clicks unrun.
  if (taker_ == taker) DropClicks();
}

bool tLogoButtonsParams::PushRunning() {
  std::lock_guard<std::mutex> guard(lock_);
  return !pushName_.empty() || pendingPushes_ > 0;
}

void tLogoButtonsParams::PushDone(void* target, void* sender) {
  auto* params = static_cast<tLogoButtonsParams*>(target);
  // On the GUI thread a process ended; elsewhere no process started, and the caller, which
  // holds the interpreter lock, runs the completion at once.
  if (OnGuiThread())
    params->PushEnded(static_cast<tLogoprocess*>(sender)->name, true);
  else
    params->PushEnded(std::string(), false);
}

void tLogoButtonsParams::PushEnded(const std::string& endedName, bool byProcess) {
  if (byProcess) {
    // Only the push that is still the button's own lets it up: one stopped by a click has
    // been let go already.
    std::lock_guard<std::mutex> guard(lock_);
    if (endedName.empty() || endedName != pushName_) return;
    pushName_.clear();
  }
  WithButton([](tLogoButtons* button) {
    if (!button->IsSwitch()) button->SetDown(false);
  });
}

// --- under the interpreter lock ---

void tLogoButtonsParams::TakeClicks(tLogoprocess* taker) {
  try {
    for (;;) {
      tButtonClick click;
      {
        std::lock_guard<std::mutex> guard(lock_);
        if (taker_ != taker) return;
        if (clicks_.empty()) {
          taker_ = nullptr;
          return;
        }
        click = clicks_.front();
        clicks_.pop_front();
      }
      struct tCounted {
        tLogoButtonsParams* params;
        bool push;
        ~tCounted() {
          if (!push) return;
          std::lock_guard<std::mutex> guard(params->lock_);
          --params->pendingPushes_;
        }
      } counted{this, click.startsPush};
      RunClick(click);
    }
  } catch (...) {
    // Stopped (the button ends, or every process stops): the clicks left are dropped.
    std::lock_guard<std::mutex> guard(lock_);
    if (taker_ == taker) DropClicks();
    throw;
  }
}

void tLogoButtonsParams::StartPush(tNameCode event, bool useWho, tButtonProcessClass kind,
                                   bool force, bool keep) {
  std::string name;
  RunButtonProcess(object, event, kind, name, force, useWho,
                   tDoneCallback{&PushDone, this, object});
  if (!keep) return;
  // The push cannot end before its name is kept: it needs the lock this process holds.
  std::lock_guard<std::mutex> guard(lock_);
  pushName_ = name;
}

void tLogoButtonsParams::RunClick(const tButtonClick& click) {
  if (!object || !object->Alive()) return;
  std::string running;
  if (!click.nowDown) {
    std::lock_guard<std::mutex> guard(lock_);
    running.swap(pushName_);
  }
  if (!running.empty()) AllThreads().StopByName(running);
  if (click.nowDown)
    StartPush(BuiltinCodes().onPush, click.useWho, tButtonProcessClass::plain, false, true);
  else if (click.isSwitch)
    StartPush(BuiltinCodes().onRelease, click.useWho, tButtonProcessClass::plain, false, true);
}

void tLogoButtonsParams::SetDownCommand(bool value) {
  bool changed = false;
  tButtonClick click;
  WithButton([&](tLogoButtons* button) {
    if (button->Down() == value) return;
    button->SetDown(value);
    if (button->Down() != value) return;
    changed = true;
    click.nowDown = value;
    click.isSwitch = button->IsSwitch();
    click.useWho = button->useWho;
  });
  if (!changed) return;
  RunClick(click);
  WithButton([](tLogoButtons* button) { button->update(); });
}

void tLogoButtonsParams::SetPicture(tlogoobject* kept, const std::vector<tPicturePixels>& faces) {
  SetRef(picture_, kept);
  WithButton([&](tLogoButtons* button) { button->ImageFace()->SetPictures(faces); });
}

// --- tool buttons ---

void tToolButtonParams::RunClick(const tButtonClick& click) {
  if (!object || !object->Alive()) return;
  if (click.kind == tButtonClick::kToolPushEnded) {
    ToolPushEnded();
    return;
  }
  // Neither name is kept, and the page lends nothing.
  if (click.nowDown) {
    StartPush(BuiltinCodes().onPush, false, tButtonProcessClass::toolPressed, true, false);
  } else {
    if (WindowServices().ActiveToolButton() == object) AssignActiveToolButton(nullptr);
    StartPush(BuiltinCodes().onRelease, false, tButtonProcessClass::plain, false, false);
  }
}

void tToolButtonParams::PushEnded(const std::string&, bool byProcess) {
  if (!byProcess) {
    ToolPushEnded();
    return;
  }
  // The GUI thread makes no tool active: that takes the lock.
  tButtonClick ended;
  ended.kind = tButtonClick::kToolPushEnded;
  Clicked(ended);
}

void tToolButtonParams::ToolPushEnded() {
  if (!object || !object->Alive()) return;
  bool down = false;
  WithButton([&](tLogoButtons* button) { down = button->Down(); });
  if (down) AssignActiveToolButton(object);
  RunEvent(object, BuiltinCodes().onClick, tDoneCallback{});
}

void tToolButtonParams::SetDownCommand(bool value) {
  bool changed = false;
  WithButton([&](tLogoButtons* button) {
    if (button->Down() == value) return;
    button->SetDown(value);
    changed = button->Down() == value;
  });
  if (!changed || !object) return;
  tRefHolder hold(object);
  if (value) {
    // The tool active before comes up first (its release runs), then this one's push.
    SetActiveToolButton(nullptr);
    RunEventAndWait(object, BuiltinCodes().onPush);
    bool down = false;
    WithButton([&](tLogoButtons* button) { down = button->Down(); });
    if (down) AssignActiveToolButton(object);
  } else {
    if (WindowServices().ActiveToolButton() == object) AssignActiveToolButton(nullptr);
    RunEventAndWait(object, BuiltinCodes().onRelease);
  }
  WithButton([](tLogoButtons* button) { button->update(); });
}
