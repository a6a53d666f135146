// The player objects over a media graph (MediaGraph.h): TPlayerObject, what a player of media
// offers (state, positions in media time and in frames, the picture's place in its owner, the
// events), and TGraphObject, one file played through a graph. The owner is a video panel, a
// black widget that shows the graph's newest picture in the rectangle Layout gives it.
//
// Everything runs on the GUI thread; the graph's notices reach it through the event queue,
// never a nested loop. A graph object whose graph could not be built exists without graph and
// answers 0, false or nothing.
#pragma once
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "media/player/MediaGraph.h"

// Black, with the picture drawn scaled into the video rectangle while the video is shown.
class TVideoPanel : public QWidget {
 public:
  explicit TVideoPanel(QWidget* parent);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  void SetVideoRect(const QRect& rect);
  QRect VideoRect() const { return videoRect_; }
  void SetVideoShown(bool shown);
  bool VideoShown() const { return videoShown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QRect videoRect_;
  bool videoShown_ = false;
};

class TPlayerObject {
 public:
  using tEvent = std::function<void(TPlayerObject&)>;
  // The state changed (a stop, a pause, the end); Play starts; a seek moved the position.
  tEvent OnStateChange, OnPlay, OnPositionChange;

  virtual ~TPlayerObject() = default;

  virtual tMediaTime GetDuration() = 0;
  // 0 stopped, 1 paused, 2 running (also while Play starts the graph).
  virtual int32_t GetState() = 0;
  virtual bool IsRunning() = 0;
  virtual tMediaTime GetPosition() = 0;
  // A seek without force.
  virtual void SetPosition(tMediaTime position) = 0;
  virtual bool GetVideoVisible() = 0;
  virtual void SetVideoVisible(bool visible) = 0;
  virtual void GetVideoSize(int32_t& width, int32_t& height) = 0;
  virtual bool HasFrameFormat() = 0;
  virtual int64_t GetFramePosition() = 0;
  // A forced seek to the frame; no position event.
  virtual void SetFramePosition(int64_t frame) = 0;
  // The panel the picture shows in; the same owner again does nothing.
  virtual void SetOwner(TVideoPanel* owner) = 0;
  virtual void Layout() = 0;
  // Every failure is swallowed.
  virtual void Play(tMediaTime stop) = 0;
  // Failures raise std::runtime_error; both then tell the state change.
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  // When it moved, the position event.
  virtual void Seek(bool force, tMediaTime position) = 0;

  // 0 Stop, 1 Pause, 2 Play to the end; anything else nothing.
  void SetState(int32_t state);
  void SetKeepAspect(bool keep);
  void SetCentred(bool centred);
  bool KeepAspect() const { return keepAspect_; }
  bool Centred() const { return centred_; }

  void DoPositionChange();
  void DoStateChange();
  void DoPlay();

  // Where a video of w x h stands in an owner of W x H: kept in proportion (and centred) when
  // asked and both sides are known, else filling the owner.
  static QRect LayoutRect(int32_t ownerWidth, int32_t ownerHeight, int32_t width, int32_t height,
                          bool keepAspect, bool centred);

 protected:
  bool keepAspect_ = false;
  bool centred_ = false;
  QPointer<TVideoPanel> owner_;
};

class TGraphObject : public TPlayerObject {
 public:
  // std::runtime_error "Cannot play file " + the name when it is not playable; else the object,
  // with a paused graph at the start or (building failed quietly) without graph.
  TGraphObject(const std::string& fileName, TVideoPanel* owner);
  ~TGraphObject() override;
  TGraphObject(const TGraphObject&) = delete;
  TGraphObject& operator=(const TGraphObject&) = delete;

  tMediaTime GetDuration() override;
  int32_t GetState() override;
  bool IsRunning() override;
  tMediaTime GetPosition() override;
  void SetPosition(tMediaTime position) override;
  bool GetVideoVisible() override;
  void SetVideoVisible(bool visible) override;
  void GetVideoSize(int32_t& width, int32_t& height) override;
  bool HasFrameFormat() override;
  int64_t GetFramePosition() override;
  void SetFramePosition(int64_t frame) override;
  void SetOwner(TVideoPanel* owner) override;
  void Layout() override;
  void Play(tMediaTime stop) override;
  void Stop() override;
  void Pause() override;
  void Seek(bool force, tMediaTime position) override;

  bool HasAudio();
  bool HasVideo();
  // Hundredths of a decibel, -10000 silence to 0 full.
  void SetVolume(int32_t volume);
  int64_t GetFrameCount();
  // At the end of the media: the graph pauses, so its last picture stays. Failures raise.
  void HaltAtEnd();

  const std::string& FileName() const { return fileName_; }
  // Nil without graph.
  tMediaGraph* Graph() const { return graph_.get(); }

 private:
  // A notice of the graph's streaming threads, now on this thread.
  void Notice(tMediaGraph::tNotice notice);
  void ShowPicture();

  std::string fileName_;
  std::unique_ptr<tMediaGraph> graph_;
  // Lives as long as the object: the notices queued for the GUI thread hold it weakly.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool playRequest_ = false;
};
