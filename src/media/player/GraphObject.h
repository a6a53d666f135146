// The player objects over a media graph (MediaGraph.h): TPlayerObject, what a player of media
// offers (state, positions in media time and in frames, the picture's place in its owner, the
// events), and TGraphObject, one file played through a graph, a timeline previewed, or a
// timeline exported into a file. The owner is a video panel, a black widget that shows the
// graph's newest picture in the rectangle Layout gives it. A graph object asked for them has
// the effect filter in front of its picture and can copy its current picture out (the grabber).
//
// Everything runs on the GUI thread; the graph's notices reach it through the event queue,
// never a nested loop. Where no GUI thread is registered (a program or test without windows)
// the object belongs to the thread that uses it, and the notices wait for it to call
// ServeNotices. A graph object whose graph could not be built exists without graph and
// answers 0, false or nothing.
#pragma once
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/player/MediaGraph.h"
#include "media/player/VideoObject.h"

class tlogoobject;
class tTimeline;

// A picture as a block: the 40-byte bitmap header of a 32-bit picture from the top down
// (negative height), then its pixels, blue, green, red and a padding byte each.
struct tFrameBlock {
  std::vector<uint8_t> bytes;  // empty: no picture
};
// The graph's current picture: the picture it holds, waiting at most waitMs for a first one.
// GrabBitmap raises std::runtime_error "GrabBitmap failed" when there is none; GrabDIB never
// raises and leaves the block empty.
QImage GrabBitmap(tMediaGraph& graph, int32_t waitMs = 2000);
void GrabDIB(tMediaGraph& graph, tFrameBlock& block, int32_t waitMs = 2000);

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

class TPlayerObject : public tBaseVideoObject {
 public:
  using tEvent = std::function<void(TPlayerObject&)>;
  // The state changed (a stop, a pause, the end); Play starts; a seek moved the position.
  tEvent OnStateChange, OnPlay, OnPositionChange;

  tMediaTime GetDuration() override = 0;
  // A player's duration is its media's.
  bool CanSetDuration() override { return false; }
  const char* ClassName() const override { return "TPlayerObject"; }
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
  // The effect filter's six parameters; nothing here.
  virtual void SetEffectParams(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);
  // The current picture: a null image (an empty block) without grabber.
  virtual QImage CaptureFrameBitmap() = 0;
  virtual void CaptureFrameDIB(tFrameBlock& block) = 0;
  // Writes the graph's description into the run's private folder under the name's file part;
  // answers the path written, empty when nothing was.
  virtual std::string SaveGraph(const std::string& fileName) = 0;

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
  TGraphObject(const std::string& fileName, TVideoPanel* owner, bool wantEffect = false,
               bool wantGrabber = false, const tGraphOptions& options = {});
  // The timeline previewed in the owner: a paused graph at its start, or (building failed)
  // no graph. The timeline must outlive the object.
  TGraphObject(tTimeline& timeline, TVideoPanel* owner, bool wantEffect = false,
               bool wantGrabber = false, const tGraphOptions& options = {});
  // The timeline exported into the output file when played; std::runtime_error naming the
  // cause when the export cannot be built. The timeline must outlive the object. Destroying
  // it gives the export up without waiting for it (half a second at most).
  TGraphObject(tTimeline& timeline, const std::string& output, const tOutputSettings& settings,
               const tGraphOptions& options = {});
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
  // The six go to the filter as a, b, c, d, f, e; a value outside its parameter's range raises
  // std::runtime_error naming it. A graph not running draws its picture again.
  void SetEffectParams(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) override;
  // A graph not running renders its current position's picture afresh first and is left as
  // it was; "GrabBitmap failed" when no picture comes.
  QImage CaptureFrameBitmap() override;
  void CaptureFrameDIB(tFrameBlock& block) override;
  // The current picture as an image value of the image layer (nil without grabber or picture).
  // The caller holds the interpreter lock.
  tlogoobject* CaptureFrameImage();
  std::string SaveGraph(const std::string& fileName) override;
  const char* ClassName() const override { return "TGraphObject"; }

  bool HasAudio();
  bool HasVideo();
  // Hundredths of a decibel, -10000 silence to 0 full.
  void SetVolume(int32_t volume);
  int64_t GetFrameCount();
  // At the end of the media: the graph pauses, so its last picture stays; an export stops (and
  // a failed one removes its file). Failures raise.
  void HaltAtEnd();
  // An export: whether its file was written to the end, and why not; both known as soon as
  // the export has ended, before its notice is served.
  bool IsExport() const { return graph_ && graph_->IsExport(); }
  bool ExportCompleted() const { return graph_ && graph_->Completed(); }
  std::string ExportError() const;

  // Without a GUI thread: runs the graph's notices that came since the last call (a picture
  // shown, the halt at the end and the state change); answers how many ran. With one they
  // come through its queue and none waits here.
  int32_t ServeNotices();

  const std::string& FileName() const { return fileName_; }
  // Nil without graph.
  tMediaGraph* Graph() const { return graph_.get(); }

 private:
  // A notice of the graph's streaming threads, now on this thread.
  void Notice(tMediaGraph::tNotice notice);
  // What the graph's threads tell, routed to Notice through the event queue.
  tMediaGraph::tNotify NoticeRoute();
  // Builds the graph (a failure leaves none), shows its first picture, and keeps the grabber
  // where there is a picture.
  using tBuilder = std::function<std::unique_ptr<tMediaGraph>(tMediaGraph::tNotify)>;
  void Build(const tBuilder& build, bool wantGrabber);
  template <class Copy>
  void Capture(Copy copy);
  void ShowPicture();

  std::string fileName_;
  std::unique_ptr<tMediaGraph> graph_;
  // Lives as long as the object: the notices queued for the GUI thread hold it weakly.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // The notices that wait for ServeNotices (no GUI thread); the graph's threads add to them.
  struct tHeldNotices {
    std::mutex lock;
    std::vector<tMediaGraph::tNotice> notices;
  };
  std::shared_ptr<tHeldNotices> held_ = std::make_shared<tHeldNotices>();
  bool playRequest_ = false;
  bool grabber_ = false;
  std::string exportError_;
};
