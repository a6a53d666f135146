// Media graphs on GStreamer: one file played by a playbin whose pictures go into an appsink
// (BGRx, one buffer kept, the rest dropped) and whose sound goes to the sound device, or to a
// fakesink paced by the clock where there is none (LOGO_MEDIA_NULL_SINK=1, no sound server,
// logo-run without --media device). A timeline (Timeline.h) plays the same way through the
// editing services' pipeline, or renders into a file (an export graph, without pictures).
// Times are media times, 100 ns units, or frame numbers.
//
// The graph is the engine of the media player (GraphObject.h) and of anything else that plays
// a file into a picture: it knows nothing of widgets. Its calls are made one at a time: on the
// GUI thread for the media player, under the device's lock for the media control's video
// devices (MciVideo.h); Picture and NoticeHandled only take the graph's own lock and may come
// from another thread meanwhile. GStreamer's streaming threads only store the newest picture
// and the end notices under that lock and call the notice routine, which must only queue work.
// An export has a keeper besides, a thread of its own that ends it (stops it at its end, or on
// an error, or when nothing has reached its file for a while) and lets its pipeline go when
// the graph is destroyed, so no end of an export waits for the caller's thread.
//
// Waits are bounded: building waits at most 2 s for the first picture (past it there is no
// graph), a seek at most 200 ms for the new one (a timeline's 2 s), the discoverer 5 s, the
// destruction of an export half a second for its keeper (which goes on alone past it).
#pragma once
#include <QImage>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "media/ExportSettings.h"
#include "media/MediaTime.h"

typedef struct _GstElement GstElement;
class tTimeline;

enum class tTimeFormat : uint8_t { mediaTime, frame };

// Graph states: stopped, paused, running.
enum : int32_t { kGraphStopped = 0, kGraphPaused = 1, kGraphRunning = 2 };

// Makes GStreamer ready, once. Its plugin registry goes into the run's private temporary
// folder unless GST_REGISTRY names one, so no run writes under the user's home. False when
// GStreamer cannot start.
bool InitMediaGraphs();

// Whether sound may go to the sound device (logo-run allows it with --media device). Even then
// it goes there only while a sound server can be reached and LOGO_MEDIA_NULL_SINK is not 1.
void SetMediaGraphDeviceAllowed(bool allowed);
bool MediaGraphAudioToDevice();

// The position (1 to 14) of the name's extension among the still-image extensions, compared
// in capitals; -1 when it is none of them.
int32_t StillImageIndex(const std::string& fileName);

// The first video and the first audio stream of a file, -1 when absent (both -1 when the file
// cannot be read). The discoverer is given 5 s.
struct tMediaDetails {
  int32_t videoStream = -1;
  int32_t audioStream = -1;
};
// A text source name (TextSourceName.h) has a video stream 0 and no audio.
tMediaDetails GetMediaDetails(const std::string& fileName);

// A still image by its extension, else a file with a video or an audio stream.
bool IsPlayableFile(const std::string& fileName);

// How long a still picture plays when nothing says otherwise.
constexpr tMediaTime kDefaultStillDuration = 5 * kMediaTimeUnitsPerSecond;

// What a graph is built with besides its source.
struct tGraphOptions {
  // The effect filter (LogoElements.h) in front of the picture.
  bool wantEffect = false;
  // How long a still picture plays.
  tMediaTime stillDuration = kDefaultStillDuration;
  // Where the builders' step labels go (TraceStep); nowhere when unset.
  std::function<void(const std::string&)> trace;
  // How long a running export may write nothing into its file before it is ended as stalled.
  tMediaTime exportStall = 10 * kMediaTimeUnitsPerSecond;
};

// The builders' trace: the label goes where the options send it.
void TraceStep(const tGraphOptions& options, const std::string& label);

// Runs connect with the floating-point exceptions masked (the previous state comes back after
// it); an exception inside scraps what it made (scrap) and tries again, three attempts in all,
// the third exception going on to the caller.
void ConnectFrontEndWithRetry(const std::function<void()>& connect,
                              const std::function<void()>& scrap, int32_t attempts = 3);

class tMediaGraph {
 public:
  // What a streaming thread tells: a new picture, or the end of the media (or an error).
  enum tNotice : uint8_t { kNewPicture = 1, kEnded = 2 };
  using tNotify = std::function<void(tNotice)>;

  // The file (a path, never a URI) in a paused graph at its start, its first picture taken;
  // nil when nothing renders it or it does not settle within 2 s. notify may be called on any
  // thread from now on until the graph is destroyed; it is called once for each notice that
  // is not taken yet. A text source name plays its text, a still picture plays for the
  // options' time, both through a timeline of their own.
  static std::unique_ptr<tMediaGraph> FromFile(const std::string& fileName, tNotify notify,
                                               const tGraphOptions& options = {});
  // The timeline previewed (paused at its start, as FromFile), up to stop (kStopAtEnd: all of
  // it). The timeline stays the caller's and must outlive the graph; it is in one graph at a
  // time. Nil when it cannot be built; failures of the editing services raise.
  static std::unique_ptr<tMediaGraph> FromTimeline(tTimeline& timeline, tNotify notify,
                                                   const tGraphOptions& options,
                                                   tMediaTime stop = kStopAtEnd);
  // The timeline rendered into the output file, built but stopped, for the caller to run.
  // Nil with the reason in error (the kind, an element not installed, the timeline, a file
  // that cannot be written or that another export is writing). Running, it writes only that
  // file, exactly the timeline's frames (every one that starts before its end), and removes
  // it again when the export fails, stalls (nothing written for the options' exportStall) or
  // is given up; a file of that name it never began to write stays as it was. It runs once:
  // ended, it stays stopped. The end is told (kEnded) when the file is closed or removed.
  static std::unique_ptr<tMediaGraph> ForExport(tTimeline& timeline, const std::string& output,
                                                const tOutputSettings& settings, tNotify notify,
                                                std::string& error,
                                                const tGraphOptions& options = {});
  ~tMediaGraph();
  tMediaGraph(const tMediaGraph&) = delete;
  tMediaGraph& operator=(const tMediaGraph&) = delete;

  // The state the graph is in or going to.
  int32_t State();
  // Failures raise std::runtime_error. A stopped graph keeps its position: pausing or running
  // it again starts where it stopped.
  void Pause();
  void Run();
  void Stop();
  // Runs to the stop time (kStopAtEnd: the end; others are limited to the duration).
  void RunTo(tMediaTime stop);

  // 0 when unknown. Frames need a video stream with a frame rate (or a stream that counts
  // them); without, HasFrameFormat is false and frame answers are 0.
  int64_t Duration(tTimeFormat format);
  int64_t Position(tTimeFormat format);
  bool HasFrameFormat();
  // Moves to the target, clamped to 0..duration, keeping the state and the stop; waits at most
  // 200 ms for the new picture. Without force a target equal to the position does nothing.
  // True when it moved.
  bool Seek(tTimeFormat format, bool force, int64_t target);
  // The stop RunTo gave is forgotten: the next seek runs to the end.
  void ForgetStop() { segmentStop_ = -1; }

  // Hundredths of a decibel, -10000 (silence) to 0 (full); the linear factor is 10^(v/2000).
  void SetVolume(int32_t volume);
  double LinearVolume();
  static double VolumeFactor(int32_t volume);

  bool HasAudio();
  // The picture's natural size; 0 x 0 without video.
  void VideoSize(int32_t& width, int32_t& height);
  // The newest picture (RGB32), null without video; serial counts the pictures taken.
  QImage Picture(uint64_t* serial = nullptr);
  // The end notices that came since the last call (ends and errors).
  int32_t TakeEndNotices();
  // The notices the notify routine was told of and the caller has handled: it may be told
  // again from now on.
  void NoticeHandled(tNotice notice);

  // Graphs that exist (building ones included).
  static int32_t LiveCount();

  // The effect filter, nil unless the options asked for it.
  GstElement* Effect() const { return effect_; }
  // The pipeline as GStreamer describes it (its DOT graph).
  std::string Description();
  // An export graph: its output file, whether it was written to its end, and why it failed
  // (empty while it runs and when it completed). Any thread.
  bool IsExport() const { return !output_.empty(); }
  const std::string& Output() const { return output_; }
  bool Completed() const;
  std::string ExportFailure() const;
  // At the end of an export, told by its notice: the graph takes the keeper's outcome (stopped,
  // at the end when complete). Answers the error, empty when there was none.
  std::string FinishExport();
  // Whether the graph runs by a clock (an export with a group left out runs without).
  bool HasClock();
  // The first error the graph met, taken.
  std::string TakeError();

  // What the graph shares with GStreamer's streaming threads.
  struct tShared;

 private:
  tMediaGraph();
  // The pieces every builder shares: the picture's appsink and the sound's sink, and the
  // pause and wait of the start. Start false: nothing to show.
  void SetNotify(tNotify notify);
  GstElement* MakeVideoSink();
  static GstElement* MakeAudioSink();
  void WatchBus();
  bool Start();
  static std::unique_ptr<tMediaGraph> FromTextSource(const std::string& name, tNotify notify,
                                                     const tGraphOptions& options);
  static std::unique_ptr<tMediaGraph> FromStill(const std::string& fileName, tNotify notify,
                                                const tGraphOptions& options);
  void WaitSettled(int64_t timeoutNs);
  // An export: its file opened and locked against other exports, the probes that clip its
  // tracks at the timeline's end and watch what reaches the file, and its keeper started.
  bool KeepExport(tTimeline& timeline, const std::string& output, tMediaTime stall,
                  std::string& error);
  // An export's turn at the pipeline's state against its keeper: false (nothing to do) once
  // the export has ended. running: whether the owner runs it from now on.
  bool ExportTurn(std::unique_lock<std::mutex>& turn);
  void ExportRunning(bool running);
  // An export given to its keeper to end: waits half a second at most.
  void ReleaseExport();
  // A flushing, accurate seek to the position (and the stop, when setStop) and the wait for it.
  void SeekTo(int64_t positionNs, int64_t stopNs, bool setStop);
  void Restart(bool run);
  int64_t TimePosition();
  int64_t TimeDuration();
  static int64_t FramesToTime(int64_t frames, int32_t num, int32_t den);
  static int64_t TimeToFrames(int64_t ns, int32_t num, int32_t den);

  GstElement* pipeline_ = nullptr;
  GstElement* videoSink_ = nullptr;  // borrowed from the pipeline
  std::shared_ptr<tShared> shared_;
  bool stopped_ = false;          // in READY: the position is stoppedAt_
  int64_t stoppedAt_ = 0;         // ns
  int64_t segmentStop_ = -1;      // ns; -1: the end
  int64_t sought_ = -1;           // ns; a paused timeline's position since its seek, -1: ask
  int64_t knownDuration_ = 0;     // ns, read once the graph settled
  bool playbin_ = false;          // a playbin: its own volume and stream counts
  bool hasAudio_ = false;         // otherwise: whether there is sound
  GstElement* effect_ = nullptr;  // borrowed from the pipeline
  std::unique_ptr<tTimeline> ownTimeline_;  // a text or still source's
  std::string ownCopy_;           // a still's copy in the private folder
  std::string output_;            // an export's file
  std::thread keeper_;            // an export's keeper
  static std::atomic<int32_t> live_;
};
