// The media control's mpegvideo devices (MciEngine.h) on the media player's graph, and
// openvideo's player window. The program registers the maker with its engine at start-up
// (RegisterMciVideoMaker), since the media control's library cannot link this one.
//
// Threads: a device is called by Logo processes through the engine and by its window on the
// GUI thread; its graph calls go one at a time under the device's lock. The graph's notices
// (streaming threads) only take the device's small end state: an end sets the waiting play's
// event and runs its completion, a picture queues a repaint of the window, if any. Player
// windows are made, used and destroyed on the GUI thread only.
#pragma once
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/MciEngine.h"
#include "media/player/MediaGraph.h"

class QAbstractButton;
class QButtonGroup;
class TCaptionBar;
class TVideoPanel;

class tGraphVideo final : public tMciVideo {
 public:
  // Nil when the graph cannot be built for the file.
  static std::shared_ptr<tGraphVideo> Open(const std::string& path);
  ~tGraphVideo() override;

  bool SetFrames(bool frames) override;
  int64_t Length() override;
  int64_t Position() override;
  int32_t Play(int64_t from, int64_t to, tFinishedEvent done,
               std::function<void()> completed) override;
  void Stop(bool pausing) override;
  int32_t Seek(int64_t target) override;
  int32_t Step(int64_t frames) override;
  bool Playing() override;
  bool Paused() override;
  void Where(bool source, int32_t rect[4]) override;
  int32_t Put(const int32_t rect[4]) override;

  // Told on a streaming thread of each new picture (it must only queue work); nil: nobody.
  void SetPictureSink(std::function<void()> sink);
  // Told whenever a play starts or ends, whoever started it (a window's button or a command),
  // on the thread that did it or a streaming thread: it must only queue work. Nil: nobody.
  void SetStateSink(std::function<void()> sink);
  // The newest picture; the sink is told of the next one from now on. Touches only what the
  // graph shares with its streaming threads, so it needs not wait for the device's lock.
  QImage TakePicture();
  void NaturalSize(int32_t& width, int32_t& height);

  struct tEnd;

 private:
  tGraphVideo() = default;
  void StopLocked(bool pausing);
  // A play that stopped short of the end leaves the graph at the end of its segment: it is
  // put back at the play's stop.
  void SettleLocked();
  int64_t LengthLocked();
  int64_t PositionLocked();

  std::mutex lock_;  // the graph's calls
  std::unique_ptr<tMediaGraph> graph_;
  std::shared_ptr<tEnd> end_;
  bool frames_ = false;
  bool paused_ = false;
  int64_t estimatedMs_ = 0;  // an MPEG audio file's length while the graph knows none
  int64_t playTo_ = -1;  // the stop of the last play, -1: the end
  bool playToFrames_ = false;
  bool destinationSet_ = false;
  int32_t destination_[4] = {0, 0, 0, 0};
};

class tPlayerVideoMaker;

// openvideo's window: the video area (the picture fitted and centred) above an optional bar of
// six buttons (Play, Pause, Back to the start, End, step back, step), on a device of its own.
// Its style bits give its decoration (WindowFrame.h): drawn in the page for a child, through the
// window manager for a window of its own; disabled, maximised and minimised it starts so. The
// buttons follow the device, whoever plays it.
class TPlayerWindow : public QWidget {
 public:
  static constexpr int kBarHeight = 31;
  enum tButton { kPlay, kPause, kRewind, kForward, kStepBack, kStep, kButtonCount };

  // On the GUI thread. Nil with code set when the file cannot be opened or the alias is taken.
  static TPlayerWindow* Create(tPlayerVideoMaker& maker, tMciEngine& engine,
                               const tMciWindowRequest& request, const std::string& path,
                               int32_t& code, int32_t& deviceId);
  ~TPlayerWindow() override;

  const std::string& Alias() const { return alias_; }
  uint32_t Style() const { return style_; }
  // The decoration the window draws itself.
  uint32_t DrawnStyle() const { return drawn_; }
  TCaptionBar* CaptionBar() const { return caption_; }
  bool Maximized() const { return maximized_; }
  bool Minimized() const { return minimized_; }
  // A child's maximise and minimise boxes; again restores it.
  void SetMaximized(bool on);
  void SetMinimized(bool on);
  QWidget* Client() const { return client_; }
  QWidget* Bar() const { return bar_; }
  TVideoPanel* Panel() const { return panel_; }
  QAbstractButton* Button(tButton b) const { return buttons_[b]; }
  tGraphVideo* Video() const { return video_.get(); }
  bool IsPlaying() const { return playing_; }
  // How often a refused step beeped.
  int32_t Beeps() const { return beeps_; }

  void PlayClicked();
  void PauseClicked();
  void RewindClicked();
  void ForwardClicked();
  void StepClicked(int32_t by);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TPlayerWindow(QWidget* parent, tPlayerVideoMaker& maker, tMciEngine& engine, uint32_t style);
  bool OpenFile(const std::string& path);
  void LayOut();
  void NewPicture();
  // The device started or ended a play: the buttons show it.
  void PlayStateChanged();
  void BoxClicked(int box);
  void SetDown(tButton b, bool down);

  tPlayerVideoMaker& maker_;
  tMciEngine& engine_;
  std::string alias_;
  std::shared_ptr<tGraphVideo> video_;
  QWidget* client_;
  QWidget* bar_;
  TCaptionBar* caption_;
  TVideoPanel* panel_;
  QAbstractButton* buttons_[kButtonCount] = {};
  QButtonGroup* group_;
  uint32_t style_ = 0, drawn_ = 0;
  bool maximized_ = false, minimized_ = false;
  QRect normal_;  // the bounds before maximising or minimising
  int32_t naturalWidth_ = 0, naturalHeight_ = 0;
  int64_t start_ = 0, length_ = 0;
  bool playing_ = false;
  bool stopped_ = true;
  int32_t beeps_ = 0;
};

class tPlayerVideoMaker final : public tMciVideoMaker {
 public:
  std::shared_ptr<tMciVideo> Open(const std::string& path) override;
  int32_t OpenWindow(tMciEngine& engine, const tMciWindowRequest& request,
                     const std::string& path, int32_t& deviceId) override;
  bool CloseWindow(const std::string& alias) override;

  // GUI thread: the player windows, newest first.
  const std::vector<TPlayerWindow*>& Windows() const { return windows_; }
  void Enter(TPlayerWindow* window);
  void Leave(TPlayerWindow* window);

 private:
  std::vector<TPlayerWindow*> windows_;
};

// The program's maker, registered with the engine (once, at start-up).
tPlayerVideoMaker& PlayerVideoMaker();
void RegisterMciVideoMaker(tMciEngine& engine);
