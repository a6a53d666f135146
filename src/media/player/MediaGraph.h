// Media graphs on GStreamer: one file played by a playbin whose pictures go into an appsink
// (BGRx, one buffer kept, the rest dropped) and whose sound goes to the sound device, or to a
// fakesink paced by the clock where there is none (LOGO_MEDIA_NULL_SINK=1, no sound server,
// logo-run without --media device). Times are media times, 100 ns units, or frame numbers.
//
// The graph is the engine of the media player (GraphObject.h) and of anything else that plays
// a file into a picture: it knows nothing of widgets. Its calls are made one at a time: on the
// GUI thread for the media player, under the device's lock for the media control's video
// devices (MciVideo.h); Picture and NoticeHandled only take the graph's own lock and may come
// from another thread meanwhile. GStreamer's streaming threads only store the newest picture
// and the end notices under that lock and call the notice routine, which must only queue work.
//
// Waits are bounded: building waits at most 2 s for the first picture (past it there is no
// graph), a seek at most 200 ms for the new one, the discoverer 5 s.
#pragma once
#include <QImage>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

typedef struct _GstElement GstElement;

// A signed count of 100-nanosecond units; one second is 10,000,000.
using tMediaTime = int64_t;
constexpr tMediaTime kMediaTimeUnitsPerSecond = 10000000;
// A stop time meaning the end of the media.
constexpr tMediaTime kStopAtEnd = -3;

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
tMediaDetails GetMediaDetails(const std::string& fileName);

// A still image by its extension, else a file with a video or an audio stream.
bool IsPlayableFile(const std::string& fileName);

class tMediaGraph {
 public:
  // What a streaming thread tells: a new picture, or the end of the media (or an error).
  enum tNotice : uint8_t { kNewPicture = 1, kEnded = 2 };
  using tNotify = std::function<void(tNotice)>;

  // The file (a path, never a URI) in a paused graph at its start, its first picture taken;
  // nil when nothing renders it or it does not settle within 2 s. notify may be called on any
  // thread from now on until the graph is destroyed; it is called once for each notice that
  // is not taken yet.
  static std::unique_ptr<tMediaGraph> FromFile(const std::string& fileName, tNotify notify);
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

  // What the graph shares with GStreamer's streaming threads.
  struct tShared;

 private:
  tMediaGraph();
  void WaitSettled(int64_t timeoutNs);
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
  int64_t knownDuration_ = 0;     // ns, read once the graph settled
  static std::atomic<int32_t> live_;
};
