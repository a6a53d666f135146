/*
 * Finds out what a media file holds, builds a GStreamer pipeline for it and drives that pipeline
 * through running, pausing, seeking and stopping. FromFile hands text sources and still images to
 * builders of their own and gives other files to a playbin, which counts as built once Start has
 * brought it to paused. Streaming threads leave pictures, ends and errors in shared_, and the
 * query methods read them there under its lock. Fields such as stopped_, stoppedAt_, segmentStop_
 * and sought_ are used without that lock, so calls on one graph must go one at a time. Times are
 * nanoseconds inside and 100 ns units in mediaTime.
 */
#include "media/player/MediaGraph.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "media/TextSourceName.h"
#include "media/player/LogoElements.h"
#include "media/player/MediaGraphShared.h"
#include "media/player/Timeline.h"
#include "platform/SoundServer.h"
#include "world/media/MediaCache.h"

namespace {

// In Start a pipeline still unsettled after this wait counts as failed; Restart only waits this
// long and then goes on.
constexpr int64_t kBuildWait = 2 * GST_SECOND;
// Running out of this wait is no error: SeekTo carries on with whatever state the pipeline has
// reached.
constexpr int64_t kSeekWait = 200 * GST_MSECOND;
constexpr int64_t kTimelineSeekWait = 2 * GST_SECOND;
// The limit for one file; GetMediaDetails blocks its caller for as long as the discoverer takes.
constexpr int64_t kDiscoverWait = 5 * GST_SECOND;
// The playbin's flags we leave out: subtitles drawn into the picture and visualisations.
constexpr guint kPlayFlagText = 0x4, kPlayFlagVis = 0x8;

// Atomic because it is shared by all graphs and read without a lock. It is asked when an audio
// sink is made, so a change leaves existing graphs as they are.
std::atomic<bool> gDeviceAllowed{true};

// The order matters: StillImageIndex returns the place in this table, counted from 1. The 14 is
// repeated in its loop, so both change together.
const char* const kStillImageExtensions[14] = {".BMP", ".JPG", ".JPE", ".JPEG", ".DIB",
                                               ".RLE", ".LGF", ".LGW", ".PZW", ".GIF",
                                               ".WMF", ".EMF", ".PNG", ".ICO"};

// Gives the extension with its dot, in ASCII capitals: "a/clip.tar.gz" gives ".GZ". A dot before
// the last slash belongs to a folder, so "my.dir/clip" gives an empty string.
std::string UpperExtension(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = fileName.substr(dot);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return ext;
}

// A path as GStreamer's file URI; empty when it cannot be made.
std::string FileUri(const std::string& fileName) {
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(fileName.c_str(), &error);
  if (error) g_error_free(error);
  if (!uri) return {};
  std::string text(uri);
  g_free(uri);
  return text;
}

// Running, pausing and stopping report a refused state change by this exception, while building a
// graph reports failure by returning nil. Callers have to handle both ways.
[[noreturn]] void Fail(const char* what) { throw std::runtime_error(what); }

// Ready and null both count as stopped, which fits Stop: it takes the pipeline down to ready only.
int32_t GraphStateOf(GstState s) {
  switch (s) {
    case GST_STATE_PLAYING:
      return kGraphRunning;
    case GST_STATE_PAUSED:
      return kGraphPaused;
    default:
      return kGraphStopped;
  }
}

}  // namespace

// ============================================================================================
// Set-up.

bool InitMediaGraphs() {
  // Runs once, on the first call, and the answer is kept: after a failure later calls return false
  // without trying again.
  static const bool ready = [] {
    // GStreamer keeps its plugin registry in the user's cache folder unless told otherwise,
    // its code compiler its files in the session's runtime folder, else in the user's home.
    KeepLibraryFilesPrivate();
    const char* registry = std::getenv("GST_REGISTRY");
    // Without a registry path GStreamer would write to the user's cache folder, so it is not
    // started at all.
    if (!registry || !*registry) return false;
    GError* error = nullptr;
    const bool ok = gst_init_check(nullptr, nullptr, &error);
    if (error) g_error_free(error);
    return ok;
  }();
  return ready;
}

void SetMediaGraphDeviceAllowed(bool allowed) { gDeviceAllowed.store(allowed); }

// Sound goes to the device only if the program allows it, LOGO_MEDIA_NULL_SINK is not exactly "1",
// and the sound server answers. The server is asked last, so the first two can rule it out without
// touching it.
bool MediaGraphAudioToDevice() {
  if (!gDeviceAllowed.load()) return false;
  const char* null = std::getenv("LOGO_MEDIA_NULL_SINK");
  if (null && std::strcmp(null, "1") == 0) return false;
  // The sound library would otherwise leave a folder in the user's home.
  return SoundServerReachable();
}

// Goes by the name alone and never opens the file: ".BMP" gives 1, ".ICO" gives 14, and no match
// gives -1. Callers therefore test for greater than 0.
int32_t StillImageIndex(const std::string& fileName) {
  const std::string ext = UpperExtension(fileName);
  for (int32_t i = 0; i < 14; ++i)
    if (ext == kStillImageExtensions[i]) return i + 1;
  return -1;
}

// Each failure on the way returns the details as they stand, so a file that cannot be read looks
// like one without streams.
tMediaDetails GetMediaDetails(const std::string& fileName) {
  tMediaDetails details;
  // Answered before GStreamer is started, since a text source counts as a picture stream without
  // being probed.
  if (IsTextSourceName(fileName)) {
    details.videoStream = 0;
    return details;
  }
  if (!InitMediaGraphs()) return details;
  const std::string uri = FileUri(fileName);
  if (uri.empty()) return details;
  // One discoverer, made once and kept; the calls take turns.
  static std::mutex lock;
  // Kept for the life of the process. If making it fails it stays nil, and the next call tries
  // again.
  static GstDiscoverer* discoverer = nullptr;
  std::lock_guard<std::mutex> guard(lock);
  if (!discoverer) {
    GError* error = nullptr;
    discoverer = gst_discoverer_new(kDiscoverWait, &error);
    if (error) g_error_free(error);
    if (!discoverer) return details;
  }
  GError* error = nullptr;
  GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri.c_str(), &error);
  if (error) g_error_free(error);
  if (!info) return details;
  if (gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
    GList* streams = gst_discoverer_info_get_stream_list(info);
    // Counts the streams without their containers. The first video and the first audio stream are
    // noted, and the others still take a number: video, subtitles, audio gives video 0 and audio
    // 2.
    int32_t index = 0;
    for (GList* s = streams; s; s = s->next) {
      auto* stream = static_cast<GstDiscovererStreamInfo*>(s->data);
      if (GST_IS_DISCOVERER_CONTAINER_INFO(stream)) continue;
      if (GST_IS_DISCOVERER_VIDEO_INFO(stream) && details.videoStream < 0)
        details.videoStream = index;
      else if (GST_IS_DISCOVERER_AUDIO_INFO(stream) && details.audioStream < 0)
        details.audioStream = index;
      ++index;
    }
    gst_discoverer_stream_info_list_free(streams);
  }
  gst_discoverer_info_unref(info);
  return details;
}

// A still image passes by its extension alone; other names that are not text sources are opened by
// the discoverer, which can take seconds.
bool IsPlayableFile(const std::string& fileName) {
  if (StillImageIndex(fileName) > 0) return true;
  const tMediaDetails d = GetMediaDetails(fileName);
  return d.videoStream >= 0 || d.audioStream >= 0;
}

namespace {

// Runs on whichever thread posts the message, often a streaming thread. The data is a plain
// pointer that holds no reference, which is why the destructor takes the handler off the bus.
GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
  auto* shared = static_cast<tMediaGraph::tShared*>(data);
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
      shared->Ended(true);
      break;
    case GST_MESSAGE_ERROR: {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      shared->Ended(false, error ? error->message : nullptr);
      if (error) g_error_free(error);
      break;
    }
    default:
      break;
  }
  // Nobody reads the bus: every message is dropped here, so none piles up. A message dropped
  // by the handler is the handler's to free; each holds its source, so one kept would keep
  // the whole graph alive.
  gst_message_unref(message);
  return GST_BUS_DROP;
}

// Called for the picture a pipeline shows on reaching paused, at the start or after a flushing
// seek. The pulled sample is ours and is released once TakeSample returns.
GstFlowReturn OnPreroll(GstAppSink* sink, gpointer data) {
  GstSample* sample = gst_app_sink_pull_preroll(sink);
  static_cast<tMediaGraph::tShared*>(data)->TakeSample(sample);
  if (sample) gst_sample_unref(sample);
  return GST_FLOW_OK;
}

// Called for pictures while running. Returning OK whatever was pulled keeps the stream flowing.
GstFlowReturn OnSample(GstAppSink* sink, gpointer data) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  static_cast<tMediaGraph::tShared*>(data)->TakeSample(sample);
  if (sample) gst_sample_unref(sample);
  return GST_FLOW_OK;
}

}  // namespace

// ============================================================================================
// The graph.

std::atomic<int32_t> tMediaGraph::live_{0};

tMediaGraph::tMediaGraph() : shared_(std::make_shared<tShared>()) { ++live_; }

tMediaGraph::~tMediaGraph() {
  {
    // Taking notifyLock waits for a thread that holds it now, so closed is set before any part of
    // the pipeline is taken down.
    std::lock_guard<std::mutex> guard(shared_->notifyLock);
    shared_->closed = true;
  }
  if (keeper_.joinable()) {
    // The keeper ends the export and lets the pipeline go; it holds a reference of its own.
    ReleaseExport();
    gst_object_unref(pipeline_);
  } else if (pipeline_) {
    // The streaming threads end here; no callback comes after it.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    if (GstBus* bus = gst_element_get_bus(pipeline_)) {
      gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
      gst_object_unref(bus);
    }
    gst_object_unref(pipeline_);
  }
  // Removed only after this object has given up its reference to the pipeline.
  if (!ownCopy_.empty()) ::unlink(ownCopy_.c_str());
  --live_;
}

int32_t tMediaGraph::LiveCount() { return live_.load(); }

// Stores the callback without a lock, so FromFile calls it before Start sets the streaming threads
// going.
void tMediaGraph::SetNotify(tNotify notify) { shared_->notify = std::move(notify); }

// Makes the sink that hands pictures to shared_ as BGRx. The element is returned for the caller to
// put into a pipeline; videoSink_ takes no reference and is good only as long as the pipeline
// holds the sink.
GstElement* tMediaGraph::MakeVideoSink() {
  GstElement* video = gst_element_factory_make("appsink", nullptr);
  if (!video) return nullptr;
  GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx");
  gst_app_sink_set_caps(GST_APP_SINK(video), caps);
  gst_caps_unref(caps);
  // One buffer with dropping on: a slow reader loses old pictures instead of holding up the
  // streaming thread.
  gst_app_sink_set_max_buffers(GST_APP_SINK(video), 1);
  gst_app_sink_set_drop(GST_APP_SINK(video), TRUE);
  // Sync shows pictures at their clock time. Without last-sample the sink does not keep an extra
  // reference to the newest picture.
  g_object_set(video, "sync", TRUE, "enable-last-sample", FALSE, nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_preroll = &OnPreroll;
  callbacks.new_sample = &OnSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(video), &callbacks, shared_.get(), nullptr);
  videoSink_ = video;
  return video;
}

GstElement* tMediaGraph::MakeAudioSink() {
  GstElement* audio = MediaGraphAudioToDevice() ? gst_element_factory_make("autoaudiosink", nullptr)
                                                : nullptr;
  if (!audio) {
    audio = gst_element_factory_make("fakesink", nullptr);
    if (!audio) return nullptr;
    // A fakesink does not wait for the clock by default; without sync the sound would be consumed
    // as fast as it is decoded.
    g_object_set(audio, "sync", TRUE, nullptr);
  }
  return audio;
}

// Must come before the first state change, so that errors raised while the pipeline is being built
// are noticed too.
void tMediaGraph::WatchBus() {
  GstBus* bus = gst_element_get_bus(pipeline_);
  gst_bus_set_sync_handler(bus, &OnBusMessage, shared_.get(), nullptr);
  gst_object_unref(bus);
  shared_->started.store(true, std::memory_order_release);
}

// Brings the pipeline to paused, where the first picture and usually the length are known. A
// refused change, a wait that runs out or an end noticed meanwhile fails the build; an unknown
// length does not.
bool tMediaGraph::Start() {
  WatchBus();
  if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
    return false;
  GstState state = GST_STATE_VOID_PENDING;
  const GstStateChangeReturn settled =
      gst_element_get_state(pipeline_, &state, nullptr, kBuildWait);
  if (settled == GST_STATE_CHANGE_FAILURE || settled == GST_STATE_CHANGE_ASYNC) return false;
  {
    // Errors while building leave no notice behind for the graph that works.
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (shared_->endNotices > 0) return false;
  }
  gint64 duration = 0;
  if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &duration) && duration > 0)
    knownDuration_ = duration;
  return true;
}

std::unique_ptr<tMediaGraph> tMediaGraph::FromFile(const std::string& fileName, tNotify notify,
                                                   const tGraphOptions& options) {
  TraceStep(options, "--------------- FileToGraph 1");
  if (IsTextSourceName(fileName)) return FromTextSource(fileName, std::move(notify), options);
  if (StillImageIndex(fileName) > 0) return FromStill(fileName, std::move(notify), options);
  if (!InitMediaGraphs()) return nullptr;
  const std::string uri = FileUri(fileName);
  if (uri.empty()) return nullptr;
  TraceStep(options, "FileToGraph 2");
  std::unique_ptr<tMediaGraph> graph(new tMediaGraph);
  graph->SetNotify(std::move(notify));
  GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
  if (!pipeline) return nullptr;
  // A new element has a floating reference. Sinking it here makes the graph its owner, so each
  // early return below frees the pipeline through the destructor.
  graph->pipeline_ = GST_ELEMENT(gst_object_ref_sink(pipeline));
  graph->playbin_ = true;
  g_object_set(pipeline, "uri", uri.c_str(), nullptr);
  // The flags are read first and written back with two bits cleared, so that playbin's other
  // defaults stay.
  guint flags = 0;
  g_object_get(pipeline, "flags", &flags, nullptr);
  g_object_set(pipeline, "flags", flags & ~(kPlayFlagText | kPlayFlagVis), nullptr);
  TraceStep(options, "FileToGraph 3");

  GstElement* video = graph->MakeVideoSink();
  if (!video) return nullptr;
  g_object_set(pipeline, "video-sink", video, nullptr);
  TraceStep(options, "FileToGraph 4");
  GstElement* audio = MakeAudioSink();
  if (!audio) return nullptr;
  g_object_set(pipeline, "audio-sink", audio, nullptr);
  TraceStep(options, "FileToGraph 5");
  if (options.wantEffect) {
    GstElement* effect = MakeEffectBin(graph->effect_);
    if (!effect) return nullptr;
    g_object_set(pipeline, "video-filter", effect, nullptr);
  }
  TraceStep(options, "FileToGraph 6");
  TraceStep(options, "FileToGraph 7");
  // Comes last because the address, the sinks and the filter have to be in place when playbin
  // builds its chain on the way to paused.
  if (!graph->Start()) return nullptr;
  TraceStep(options, "FileToGraph 8");
  return graph;
}

void tMediaGraph::WaitSettled(int64_t timeoutNs) {
  gst_element_get_state(pipeline_, nullptr, nullptr, GstClockTime(timeoutNs));
}

// Does a flushing, accurate seek and waits for it. A playbin is done after the short wait; a
// timeline is watched until its picture or position shows that the seek has arrived, for 2 seconds
// at most. Running out of time is not reported.
void tMediaGraph::SeekTo(int64_t positionNs, int64_t stopNs, bool setStop) {
  uint64_t before = 0;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    // Read before the seek, so that a picture arriving at once already counts as new.
    before = shared_->serial;
  }
  gst_element_seek(pipeline_, 1.0, GST_FORMAT_TIME,
                   GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                   positionNs, setStop ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, stopNs);
  // A graph that has not settled meanwhile settles on its own.
  WaitSettled(kSeekWait);
  if (playbin_) return;
  // A paused timeline stands where it was sought: the editing services' sinks can answer the
  // old position for a while after the new picture came.
  sought_ = State() == kGraphPaused ? positionNs : -1;
  // The editing services seek on a thread of their own, after the graph has settled: the
  // seek is done when the picture of its position came (or, without pictures, the position
  // is there).
  // A seek to where the picture already is may bring no new one: after a moment the picture
  // there counts.
  const gint64 start = g_get_monotonic_time();
  // The monotonic clock counts microseconds, so the wait is converted: 2,000,000,000 ns become
  // 2,000,000.
  const gint64 deadline = start + kTimelineSeekWait / GST_USECOND;
  while (g_get_monotonic_time() < deadline) {
    {
      std::lock_guard<std::mutex> guard(shared_->lock);
      const int64_t at = shared_->pictureAt;
      const int64_t ends = at + std::max<int64_t>(shared_->pictureLength, 1);
      // A picture counts if it covers the target, with a millisecond to spare on either side: one
      // at 960 ms lasting 40 ms serves targets from 959 ms to just under 1001 ms. A position below
      // 0 is accepted for any target.
      const bool there =
          at < 0 || (at <= positionNs + GST_MSECOND && positionNs < ends + GST_MSECOND);
      // 300000 is in microseconds: after 0.3 seconds the picture already there is accepted.
      const bool fresh = shared_->serial != before || g_get_monotonic_time() - start > 300000;
      if (there && fresh) return;
      if (shared_->width > 0) {
        g_usleep(5000);
        continue;
      }
    }
    gint64 at = 0;
    if (gst_element_query_position(pipeline_, GST_FORMAT_TIME, &at) && at == positionNs) return;
    g_usleep(5000);
  }
}

// Asks without waiting and prefers the pending state, so a graph on its way from paused to playing
// already reads as running.
int32_t tMediaGraph::State() {
  if (stopped_) return kGraphStopped;
  if (IsExport()) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    // An export that has ended reads as stopped even before FinishExport sets stopped_.
    if (shared_->outcome != tShared::kWorking) return kGraphStopped;
  }
  GstState current = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
  gst_element_get_state(pipeline_, &current, &pending, 0);
  return GraphStateOf(pending != GST_STATE_VOID_PENDING ? pending : current);
}

// Leaves stopped by way of paused, because a seek needs a settled pipeline. If pausing is refused,
// stopped_ stays true and the graph still counts as stopped.
void tMediaGraph::Restart(bool run) {
  if (IsExport()) {
    // From here the file sink empties the file: what it held is gone.
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->touched = true;
  }
  if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
    Fail("the graph cannot pause");
  WaitSettled(kBuildWait);
  // Has to come before SeekTo, whose State call would otherwise answer stopped and not keep the
  // sought position.
  stopped_ = false;
  // A playbin starts afresh from its stop; the editing services keep the segments of their
  // clips, so the stop is given again with the start.
  if (stoppedAt_ > 0) SeekTo(stoppedAt_, playbin_ ? -1 : segmentStop_, !playbin_);
  // Once running, a kept position would hide the moving one from TimePosition.
  if (run) sought_ = -1;
  if (run && gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    Fail("the graph cannot run");
}

void tMediaGraph::Pause() {
  // Declared at the top so that a lock ExportTurn puts into it lasts to the end of the method.
  std::unique_lock<std::mutex> turn;
  if (!ExportTurn(turn)) return;
  ExportRunning(false);
  if (stopped_) return Restart(false);
  if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
    Fail("the graph cannot pause");
}

void tMediaGraph::Run() {
  std::unique_lock<std::mutex> turn;
  if (!ExportTurn(turn)) return;
  sought_ = -1;
  ExportRunning(true);
  if (stopped_) return Restart(true);
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    Fail("the graph cannot run");
}

void tMediaGraph::Stop() {
  std::unique_lock<std::mutex> turn;
  if (!ExportTurn(turn)) return;
  if (stopped_) return;
  ExportRunning(false);
  // Read while the pipeline can still answer and before stopped_ is set, since TimePosition would
  // then return the old stoppedAt_. It also reads atEnd, so that flag is cleared only afterwards.
  stoppedAt_ = TimePosition();
  sought_ = -1;
  if (gst_element_set_state(pipeline_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
    Fail("the graph cannot stop");
  stopped_ = true;
  std::lock_guard<std::mutex> guard(shared_->lock);
  shared_->atEnd = false;
}

// Runs up to a stop in 100 ns units. With a length of 10 s, 30,000,000 becomes 3,000,000,000 ns,
// while 100,000,000 or more, or a negative value, means the end, kept as -1. An unchanged stop
// causes no seek, so playing goes on without a flush.
void tMediaGraph::RunTo(tMediaTime stop) {
  const int64_t duration = TimeDuration();
  int64_t stopNs = duration;
  if (stop != kStopAtEnd && stop >= 0 && stop < duration / 100) stopNs = stop * 100;
  const int64_t current = segmentStop_ < 0 ? duration : segmentStop_;
  if (stopNs != current && !stopped_) {
    const int64_t position = TimePosition();
    const bool toEnd = stopNs >= duration;
    segmentStop_ = toEnd ? -1 : stopNs;
    SeekTo(position, segmentStop_, true);
  } else if (stopNs != current) {
    // While stopped the new stop is only noted; the pipeline is not sought.
    segmentStop_ = stopNs >= duration ? -1 : stopNs;
  }
  Run();
}

// Falls back on the stored length while stopped, or when the pipeline gives none.
int64_t tMediaGraph::TimeDuration() {
  gint64 duration = 0;
  if (!stopped_ && gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &duration) &&
      duration > 0)
    return duration;
  return knownDuration_;
}

// The sources are asked in order: the place kept by Stop, the full length once at the end, the
// place of a paused timeline's last seek, and only then the pipeline. A failed query reads as 0.
int64_t tMediaGraph::TimePosition() {
  if (stopped_) return stoppedAt_;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (shared_->atEnd || shared_->outcome == tShared::kCompleted) return TimeDuration();
  }
  if (sought_ >= 0) return sought_;
  gint64 position = 0;
  if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &position) || position < 0)
    return 0;
  return position;
}

int64_t tMediaGraph::FramesToTime(int64_t frames, int32_t num, int32_t den) {
  // The start of the frame, rounded up so that it reads back as the same frame.
  const __int128 scaled = __int128(frames) * den * 1000000000;
  // At 30 frames a second frame 1 becomes 33333334 ns, which TimeToFrames reads as 1; rounded
  // down, 33333333 would read as 0. The 128-bit product keeps large frame numbers from
  // overflowing.
  return int64_t((scaled + num - 1) / num);
}

int64_t tMediaGraph::TimeToFrames(int64_t ns, int32_t num, int32_t den) {
  // Rounds down, so any time within a frame gives that frame: 1.02 s at 25 frames a second is 25.5
  // and gives 25.
  return int64_t(__int128(ns) * num / (__int128(den) * 1000000000));
}

// For frames the sink's own count comes first, then length times rate, and 0 if the rate is
// unknown.
int64_t tMediaGraph::Duration(tTimeFormat format) {
  const int64_t ns = TimeDuration();
  if (format == tTimeFormat::mediaTime) return ns / 100;
  gint64 frames = 0;
  if (!stopped_ && gst_element_query_duration(videoSink_, GST_FORMAT_DEFAULT, &frames) &&
      frames > 0)
    return frames;
  int32_t num = 0, den = 1;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    num = shared_->rateNum;
    den = shared_->rateDen;
  }
  if (num <= 0) return 0;
  // Adding half a frame rounds to the nearest count: 1.99 s at 25 frames a second is 49.75 and
  // gives 50.
  return int64_t((__int128(ns) * num + __int128(den) * 500000000) / (__int128(den) * 1000000000));
}

// With frames the known rate comes first and the sink's own count is the fallback, the other way
// round from Duration.
int64_t tMediaGraph::Position(tTimeFormat format) {
  const int64_t ns = TimePosition();
  if (format == tTimeFormat::mediaTime) return ns / 100;
  int32_t num = 0, den = 1;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    num = shared_->rateNum;
    den = shared_->rateDen;
  }
  if (num > 0) return TimeToFrames(ns, num, den);
  gint64 frames = 0;
  if (!stopped_ && gst_element_query_position(videoSink_, GST_FORMAT_DEFAULT, &frames) &&
      frames >= 0)
    return frames;
  return 0;
}

bool tMediaGraph::HasFrameFormat() {
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (shared_->rateNum > 0) return true;
  }
  gint64 frames = 0;
  return !stopped_ && gst_element_query_duration(videoSink_, GST_FORMAT_DEFAULT, &frames) &&
         frames > 0;
}

// Returns whether the position was set: false if the graph is already there and force is off, or
// if frames are asked for without a known rate. Targets outside the file are clamped, so frame 500
// of 300 becomes 300.
bool tMediaGraph::Seek(tTimeFormat format, bool force, int64_t target) {
  // Clamped first: a seek that would not move tells nothing.
  const int64_t duration = Duration(format);
  target = std::clamp<int64_t>(target, 0, std::max<int64_t>(duration, 0));
  if (!force && Position(format) == target) return false;
  int64_t ns = 0;
  if (format == tTimeFormat::mediaTime) {
    ns = target * 100;
  } else {
    int32_t num = 0, den = 1;
    {
      std::lock_guard<std::mutex> guard(shared_->lock);
      num = shared_->rateNum;
      den = shared_->rateDen;
    }
    if (num <= 0) return false;
    // Rounding the frame's start up could carry it past the end, so the length limits it.
    ns = std::min(FramesToTime(target, num, den), TimeDuration());
  }
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    // Cleared before the seek, or TimePosition would go on answering the full length.
    shared_->atEnd = false;
  }
  if (stopped_) {
    // Only noted while stopped; Restart seeks there when the graph leaves stopped.
    stoppedAt_ = ns;
    return true;
  }
  // The stop is given again: a forgotten one goes (-1 is the end).
  SeekTo(ns, segmentStop_, true);
  return true;
}

// Turns hundredths of a decibel into a linear factor: 0 gives 1, -2000 gives 0.1, and -10000 or
// less is silence. Values above 0 are held at 1, so nothing is amplified.
double tMediaGraph::VolumeFactor(int32_t volume) {
  if (volume <= -10000) return 0;
  return std::pow(10.0, double(std::min(volume, 0)) / 2000.0);
}

// Has no effect on graphs without a playbin, for which LinearVolume answers 1.
void tMediaGraph::SetVolume(int32_t volume) {
  if (playbin_) g_object_set(pipeline_, "volume", VolumeFactor(volume), nullptr);
}

double tMediaGraph::LinearVolume() {
  gdouble v = 1;
  if (playbin_) g_object_get(pipeline_, "volume", &v, nullptr);
  return v;
}

// A playbin is asked for its audio streams; for other graphs the stored flag answers.
bool tMediaGraph::HasAudio() {
  if (!playbin_) return hasAudio_;
  gint n = 0;
  g_object_get(pipeline_, "n-audio", &n, nullptr);
  return n > 0;
}

void tMediaGraph::VideoSize(int32_t& width, int32_t& height) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  width = shared_->width;
  height = std::max(shared_->height, 0);
}

// Picture and serial are read under one lock, so the number belongs to the picture returned.
// Copying a QImage shares its pixels, which keeps the lock short.
QImage tMediaGraph::Picture(uint64_t* serial) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  if (serial) *serial = shared_->serial;
  return shared_->picture;
}

// Reading and clearing under one lock means an end arriving meanwhile is counted either now or at
// the next call.
int32_t tMediaGraph::TakeEndNotices() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  const int32_t n = shared_->endNotices;
  shared_->endNotices = 0;
  return n;
}

// Clears only the pending mark of that notice; the number of ends stays until TakeEndNotices is
// called.
void tMediaGraph::NoticeHandled(tNotice notice) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  if (notice == kNewPicture) shared_->picturePending = false;
  if (notice == kEnded) shared_->endPending = false;
}

std::string tMediaGraph::TakeError() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  std::string error;
  error.swap(shared_->error);
  return error;
}

bool tMediaGraph::Completed() const {
  if (!IsExport()) return false;
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->outcome == tShared::kCompleted;
}

std::string tMediaGraph::ExportFailure() const {
  if (!IsExport()) return {};
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->failure;
}

// Brings the graph's own fields in line with an export that has ended. An empty result can mean
// still working, completed or no export at all, so Completed has to tell them apart.
std::string tMediaGraph::FinishExport() {
  if (!IsExport()) return {};
  tShared::tOutcome outcome = tShared::kWorking;
  std::string failure;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    outcome = shared_->outcome;
    failure = shared_->failure;
    shared_->error.clear();
  }
  if (outcome != tShared::kCompleted && outcome != tShared::kFailed) return {};
  // The keeper has stopped the pipeline (and closed or removed the file).
  if (outcome == tShared::kCompleted) stoppedAt_ = knownDuration_;
  stopped_ = true;
  sought_ = -1;
  return failure;
}
