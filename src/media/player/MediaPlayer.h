// The Logo class "MediaPlayer": a media player on a page, the picture of a media file (or a
// black area for sound) above an optional transport bar, with properties for the file, the
// position, the play state, the bar and the window's decoration, commands that play, pause,
// stop and move, and the events onPlayStateChange and onPositionChange.
//
// The visible-object pattern: the class object (tPlayerPrototype) holds the property commands
// and methods, each player is a tlogovideo whose parameter object (tPlayerParams, in its
// variable "@MediaPlayer") owns the control (tLogoMediaPlayer), which owns the graph object of
// the open file (GraphObject.h) and the transport bar (PlayButtons.h).
//
// Units: with video, positions and durations are frame numbers (answered as reals, set as
// integers); without, seconds. The bar's position slider counts milliseconds; the volume
// slider runs 0..10000 and becomes hundredths of a decibel.
//
// Threads: the control, its bar and its graph belong to the GUI thread. The property commands
// run on the calling process, read and make Logo values there and hand the GUI thread plain
// numbers and text; the media cache is asked on the process too. The events start from the GUI
// thread as processes that find their handler once they hold the interpreter lock; at most one
// handler of each event runs per player, notices meanwhile collapsing into one more run.
#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/support/LogoTypes.h"
#include "media/player/WindowFrame.h"
#include "platform/QtWindowControl.h"
#include "world/objects/Container.h"
#include "world/services/PlayerServices.h"

class TGraphObject;
class TPlayButtons;
class TVideoPanel;
class tPlayerParams;

// The code of "@MediaPlayer", the variable of a player's parameter object.
tNameCode MediaPlayerVarCode();

// ============================================================================================
// The control.

class tLogoMediaPlayer : public QWidget {
 public:
  // Window style bits the decoration keeps, as the window's own style held them.
  static constexpr uint32_t kStyleFrame = wstyle::kSizeFrame;
  static constexpr uint32_t kStyleBorder = wstyle::kBorder;
  static constexpr uint32_t kStyleCaption = wstyle::kCaption;  // the border included
  static constexpr uint32_t kStyleMaximized = wstyle::kMaximized;

  // Hidden, at (left, top), with the bar shown or not.
  tLogoMediaPlayer(QWidget* parent, bool showButtons, int32_t left, int32_t top);
  ~tLogoMediaPlayer() override;

  // The bridge of its Logo object (its mouse events go there), and the two Logo events.
  void SetBridge(tLogoGrObject* bridge) { bridge_ = bridge; }
  std::function<void()> OnStateEvent, OnPositionEvent;

  // --- the file ---
  const std::string& FileName() const { return fileName_; }
  // The graph goes, then the file opens from its path (empty: not found while a project
  // loads, the player stays empty). std::exception when it cannot, the name not kept.
  void OpenResolved(const std::string& name, const std::string& path);

  // --- playing; graph errors are swallowed ---
  void Play();
  void Pause();
  // Stopped, the position kept (the picture stays).
  void Stop();
  // The Stop button: stopped at the start.
  void StopAndRewind();
  // Units: frames with video, media time without.
  void SetPositionUnits(int64_t units);
  int64_t PositionUnits();
  int64_t DurationUnits();
  bool Frames() const { return frames_; }
  // 0 stopped (no graph, graph stopped, or paused with Stop down), 1 paused, 2 playing.
  int32_t MediaPlayerState();

  // --- the bar ---
  void ShowBar(bool shown);
  bool BarShown() const { return barShown_; }
  // The volume slider's position as the graph's volume, unless muted.
  void SetVolumeFromSlider();
  void Mute();
  static int32_t SliderVolume(int32_t position);

  // --- the window ---
  // 0 no border, 1 thin border, 2 sizeable frame; the caption bar stays as it was.
  void SetBorderStyle(int32_t style);
  int32_t BorderStyle() const;
  void SetCaptionBar(bool on);
  bool CaptionBar() const { return HasCaptionBar(style_); }
  void SetMaximized(bool on);
  bool Maximized() const { return (style_ & kStyleMaximized) != 0; }
  uint32_t WindowStyle() const { return style_; }
  void SetCaption(const QString& caption);
  QString Caption() const { return caption_; }
  // The client area inside the border and the caption bar.
  QRect ClientRect() const;

  // Bounds a program or the mouse gives: every change of size counts as a resize.
  void SetBoundsByUser(const QRect& bounds);
  bool Resized() const { return resized_; }

  TGraphObject* Graph() const { return graph_.get(); }
  TPlayButtons* Bar() const { return bar_; }
  TVideoPanel* Panel() const { return panel_; }

  // A right press on the caption bar reaches the Logo object as one at (0, 0).
  void CaptionPressed(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint global);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Automatic sizing: the bounds change without counting as a resize.
  void SetAutoBounds(int32_t width, int32_t height);
  void SetBoundsCounted(const QRect& bounds);
  void LayOut();
  void StateChanged();
  void SeekFromSlider();
  void UpdateSlider();
  int32_t BarHeight() const;

  tLogoGrObject* bridge_ = nullptr;
  std::string fileName_;
  bool barShown_ = false;
  std::unique_ptr<TGraphObject> graph_;
  TPlayButtons* bar_;
  TVideoPanel* panel_;
  TCaptionBar* captionBar_;
  bool seekingFromSlider_ = false;
  bool updatingSlider_ = false;
  bool resized_ = false;
  bool frames_ = false;
  uint32_t style_ = 0;
  QString caption_;
  QRect normalBounds_;
};

// The player's window control: the bounds a program gives count as a resize, and the bridge
// is the player's too.
class tPlayerWindowControl : public tQtWindowControl {
 public:
  explicit tPlayerWindowControl(tLogoMediaPlayer* player);
  tLogoMediaPlayer* Player() const;
  void SetBounds(const tControlBounds& bounds) override;
  void SetBridge(tLogoGrObject* bridge) override;
};

// ============================================================================================
// The parameter object and the Logo objects.

// What a new player's control is made from, read on the process.
struct tPlayerCreation {
  void* parent = nullptr;  // the place's control (a QWidget)
  int32_t left = 0, top = 0;
  int32_t width = 0, height = 0;  // 0: from the media
  bool showButtons = true;
  std::string fileName;
};

class tPlayerParams : public tLogoGrObject {
 public:
  // Under the interpreter lock; the control is made in the GUI thread.
  tPlayerParams(tmultiobject* object, bool visible, const tPlayerCreation& creation);
  ~tPlayerParams() override;
  const char* ClassName() const override { return "tPlayerParams"; }

  // Runs f with the player in the GUI thread; erInitMedia (84) when the control has gone.
  void WithPlayer(const std::function<void(tLogoMediaPlayer&)>& f);

  // --- GUI thread: the events, one handler process of each at a time ---
  void StateEvent();
  void PositionEvent();

 private:
  struct tEventRun {
    bool running = false;
    bool pending = false;
  };
  void Notice(tEventRun& run, tNameCode event, void (*done)(void*, void*));
  void Start(tEventRun& run, tNameCode event, void (*done)(void*, void*));
  void Ended(tEventRun& run, tNameCode event, void (*done)(void*, void*));
  static void StateDone(void* target, void* sender);
  static void PositionDone(void* target, void* sender);
  static tWindowControl* MakeControl(const tPlayerCreation& creation);

  tEventRun state_, position_;
};

class tlogovideo : public tControlObject {
 public:
  void InitTable() override;
  void ReadCreationParams() override;
  const char* ClassName() const override { return "tlogovideo"; }
};

class tPlayerPrototype : public tLogoControlPrototype {
 public:
  void InitTable() override;
  const char* ClassName() const override { return "tPlayerPrototype"; }
};

// The process side of setting the file: a name equal to the current one (as Logo names
// compare) does nothing; one the media cache cannot find is erFileProblem (42), except while a
// project loads (the player stays empty, the name kept); one that cannot be opened is 42.
void OpenMediaFile(tPlayerParams* params, const std::string& name);

// Makes the class "MediaPlayer" and names it in the main world object. Once, at start-up.
void RegisterMediaPlayerClass();

// The start-up's player service: it registers the class, and keeps its code.
class tMediaPlayerServices final : public tPlayerServices {
 public:
  void RegisterMediaPlayerClass() override { ::RegisterMediaPlayerClass(); }
  tNameCode code = 0;  // interned on first use
};
tMediaPlayerServices& MediaPlayerServices();
