// An export's keeper: the thread that ends an export graph (at its end, on an error, or when
// nothing has reached its file for the stall bound) and lets its pipeline go when the graph is
// destroyed; the export's file, held against other exports; the probes that watch what reaches
// the file; and the pictures kept to the timeline's frames.
#include <errno.h>
#include <fcntl.h>
#include <ges/ges.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "media/player/BufferMemory.h"
#include "media/player/MediaGraphShared.h"
#include "media/player/StreamingTurn.h"
#include "media/player/Timeline.h"

namespace {

using tShared = tMediaGraph::tShared;

// How long the destruction of an export waits for its keeper to let the pipeline go.
constexpr auto kReleaseWait = std::chrono::milliseconds(500);
// How often a keeper looks whether a running export still writes.
constexpr int64_t kStallLookUs = 100000;

// Nanoseconds for a message.
std::string Seconds(int64_t ns) { return MediaSecondsText(ns / 100); }

// The export's file as the export found it: opened (so it is there), locked against other
// exports, and known by its inode, so only the file it wrote is ever removed.
struct tExportFile {
  std::string path;
  int fd = -1;
  bool created = false;  // not there before
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool removed = false;
};

// The probes a keeper takes off again: they sit on the timeline's own pads, which outlive the
// export.
using tProbes = std::vector<std::pair<GstPad*, gulong>>;

void RemoveProbes(tProbes& probes) {
  for (auto& [pad, id] : probes) {
    gst_pad_remove_probe(pad, id);
    gst_object_unref(pad);
  }
  probes.clear();
}

// Removes the file when the export emptied or made it and it is still the one it wrote; a
// file it never touched stays as it was, and nothing but a plain file is ever removed.
void RemoveExportFile(tExportFile& file, bool touched) {
  if (file.removed || !file.regular || (!touched && !file.created)) return;
  struct stat now {};
  if (::stat(file.path.c_str(), &now) == 0 && now.st_dev == file.device &&
      now.st_ino == file.inode)
    ::unlink(file.path.c_str());
  file.removed = true;
}

// How far the timeline's tracks have come, for the stall's message.
GstPadProbeReturn CountReached(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* shared = static_cast<tShared*>(data);
  const tStreamingTurn turn(shared->started, shared->probeUses);
  GstClockTime at = BufferStamps(GST_PAD_PROBE_INFO_BUFFER(info)).first;
  if (!GST_CLOCK_TIME_IS_VALID(at)) return GST_PAD_PROBE_OK;
  if (GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0)) {
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    if (segment->format == GST_FORMAT_TIME) at = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, at);
    gst_event_unref(event);
  }
  if (!GST_CLOCK_TIME_IS_VALID(at)) return GST_PAD_PROBE_OK;
  int64_t reached = shared->reached.load(std::memory_order_relaxed);
  while (int64_t(at) > reached &&
         !shared->reached.compare_exchange_weak(reached, int64_t(at), std::memory_order_relaxed)) {
  }
  return GST_PAD_PROBE_OK;
}

// The pictures at the file's frame rate, as the encoding's rate converter makes them: exactly
// the frame slots that start before the timeline's end. The converter sees one segment without
// a stop, so at the end it sends the picture it holds once more at the next slot (past the end
// where the mixer's last picture started off the grid, as after a transition), and does not
// fill up to the end where the timeline's rate is lower than the file's. One per converter,
// used only on its streaming thread; made on the thread that added the converter, it is
// published to the streaming thread by its flag and freed after the last use its count shows
// (GStreamer hands probes over through its own locks, which ThreadSanitizer cannot see).
struct tFrameSlots : tStreamingData {
  ~tFrameSlots() {
    if (last) gst_buffer_unref(last);
  }
  int64_t end = 0;            // ns
  GstBuffer* last = nullptr;  // the newest picture let through
};

// The end a pipeline's converters keep to, published as the slots are.
struct tFramesWatch : tStreamingData {
  int64_t end = 0;
};

// The picture again at another slot, continuing the stream.
LOGO_BUFFER_MEMORY GstBuffer* RepeatedPicture(GstBuffer* picture, GstClockTime at,
                                              GstClockTime length) {
  GstBuffer* copy = gst_buffer_copy(picture);
  SetBufferStamps(copy, at, length);
  GST_BUFFER_FLAG_UNSET(copy, GST_BUFFER_FLAG_DISCONT);
  return copy;
}

GstPadProbeReturn KeepToTheEnd(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* slots = static_cast<tFrameSlots*>(data);
  const tStreamingTurn turn(*slots);
  if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const GstClockTime pts = BufferStamps(buffer).first;
    if (!GST_CLOCK_TIME_IS_VALID(pts)) return GST_PAD_PROBE_OK;
    if (int64_t(pts) >= slots->end) return GST_PAD_PROBE_DROP;
    gst_buffer_replace(&slots->last, buffer);
    return GST_PAD_PROBE_OK;
  }
  if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_EOS || !slots->last)
    return GST_PAD_PROBE_OK;
  GstCaps* caps = gst_pad_get_current_caps(pad);
  GstVideoInfo video;
  const bool known = caps && gst_video_info_from_caps(&video, caps) && video.fps_n > 0 &&
                     video.fps_d > 0;
  if (caps) gst_caps_unref(caps);
  GstBuffer* last = slots->last;
  slots->last = nullptr;
  // The pad is at its end already: the missing pictures go straight to the next element.
  GstPad* peer = known ? gst_pad_get_peer(pad) : nullptr;
  if (peer) {
    // The slots still missing before the end show the last picture.
    const auto slotTime = [&](guint64 n) {
      return gst_util_uint64_scale(n, guint64(video.fps_d) * GST_SECOND, guint64(video.fps_n));
    };
    guint64 n = gst_util_uint64_scale_round(BufferStamps(last).first, guint64(video.fps_n),
                                            guint64(video.fps_d) * GST_SECOND) + 1;
    while (int64_t(slotTime(n)) < slots->end) {
      GstBuffer* copy = RepeatedPicture(last, slotTime(n), slotTime(n + 1) - slotTime(n));
      if (gst_pad_chain(peer, copy) != GST_FLOW_OK) break;
      ++n;
    }
    gst_object_unref(peer);
  }
  gst_buffer_unref(last);
  return GST_PAD_PROBE_OK;
}

// The rate converters of the encoding (not those inside the timeline's sources) as they come.
void RateConverterAdded(GstBin*, GstBin* bin, GstElement* element, gpointer data) {
  auto* watch = static_cast<tFramesWatch*>(data);
  const tStreamingTurn turn(*watch);
  GstElementFactory* factory = gst_element_get_factory(element);
  if (!factory || std::strcmp(GST_OBJECT_NAME(factory), "videorate") != 0) return;
  bool encoding = false;
  for (GstObject* up = GST_OBJECT(bin); up && !encoding; up = GST_OBJECT_PARENT(up))
    encoding = std::strcmp(G_OBJECT_TYPE_NAME(up), "GstEncodeBin") == 0;
  if (!encoding) return;
  GstPad* src = gst_element_get_static_pad(element, "src");
  if (!src) return;
  auto* slots = new tFrameSlots;
  slots->end = watch->end;
  slots->Publish();
  gst_pad_add_probe(src, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                    &KeepToTheEnd, slots, &DeleteAfterUses<tFrameSlots>);
  gst_object_unref(src);
}

GstPadProbeReturn CountWrite(GstPad*, GstPadProbeInfo*, gpointer data) {
  auto* shared = static_cast<tShared*>(data);
  const tStreamingTurn turn(shared->started, shared->probeUses);
  shared->lastWrite.store(g_get_monotonic_time(), std::memory_order_relaxed);
  return GST_PAD_PROBE_OK;
}

// The element that writes the file: the pipeline's sink with a URI.
GstElement* FileSink(GstElement* pipeline) {
  GstElement* found = nullptr;
  GstIterator* it = gst_bin_iterate_sinks(GST_BIN(pipeline));
  GValue item = G_VALUE_INIT;
  while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    auto* element = GST_ELEMENT(g_value_get_object(&item));
    if (GST_IS_URI_HANDLER(element) &&
        gst_uri_handler_get_uri_type(GST_URI_HANDLER(element)) == GST_URI_SINK)
      found = GST_ELEMENT(gst_object_ref(element));
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  return found;
}

// The keeper's work, on its own thread, until the graph goes; it holds a reference of the
// pipeline and the shared part for as long as it runs.
void Keep(std::shared_ptr<tShared> s, GstElement* pipeline, tExportFile file, tProbes probes,
          int64_t stallUs, int64_t durationNs) {
  std::unique_lock<std::mutex> guard(s->lock);
  while (!s->teardown) {
    if (s->outcome != tShared::kWorking) {
      s->wake.wait(guard);
      continue;
    }
    std::string failure;
    const bool ended = s->error.empty() && s->atEnd;
    bool stalled = false;
    if (!s->error.empty()) {
      failure = s->error;
    } else if (!ended) {
      if (!s->running || stallUs <= 0) {
        s->wake.wait(guard);
        continue;
      }
      const int64_t idle = g_get_monotonic_time() - s->lastWrite.load(std::memory_order_relaxed);
      if (idle < stallUs) {
        s->wake.wait_for(guard, std::chrono::microseconds(std::min(stallUs - idle, kStallLookUs)));
        continue;
      }
      stalled = true;
      failure = "the export stalled: nothing reached " + file.path + " for " +
                Seconds(stallUs * 1000) + " (the timeline had come to " +
                Seconds(s->reached.load(std::memory_order_relaxed)) + " of " +
                Seconds(durationNs) + ")";
    }
    // A state change of the owner's ends first; then it finds the export ended.
    guard.unlock();
    {
      std::lock_guard<std::mutex> turn(s->stateLock);
      guard.lock();
      const bool still = s->outcome == tShared::kWorking && !s->teardown &&
                         (!stalled || s->running);
      // Until the file is closed or removed the export is finishing: the owner leaves it be,
      // and the outcome it sees is the last word.
      if (still) s->outcome = tShared::kFinishing;
      guard.unlock();
      if (!still) {
        guard.lock();
        continue;
      }
    }
    if (ended) {
      // Stopping closes the file: only then is it complete.
      gst_element_set_state(pipeline, GST_STATE_NULL);
      guard.lock();
      failure = s->error;
      guard.unlock();
    }
    if (!failure.empty()) {
      guard.lock();
      const bool touched = s->touched;
      guard.unlock();
      RemoveExportFile(file, touched);
    }
    guard.lock();
    s->outcome = failure.empty() ? tShared::kCompleted : tShared::kFailed;
    s->failure = failure;
    guard.unlock();
    s->ExportEnded();
    // A failed or stalled export has gone already, even when its pipeline cannot be stopped.
    if (!ended) gst_element_set_state(pipeline, GST_STATE_NULL);
    guard.lock();
  }
  const bool keep = s->outcome == tShared::kCompleted;
  const bool touched = s->touched;
  guard.unlock();
  if (!keep) RemoveExportFile(file, touched);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  RemoveProbes(probes);
  if (GstBus* bus = gst_element_get_bus(pipeline)) {
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
  }
  gst_object_unref(pipeline);
  ::close(file.fd);
  s->probeUses.load(std::memory_order_acquire);
  guard.lock();
  s->released = true;
  s->let.notify_all();
}

}  // namespace

bool tMediaGraph::KeepExport(tTimeline& timeline, const std::string& output, tMediaTime stall,
                             std::string& error) {
  tExportFile file;
  file.path = output;
  // Opened without emptying it (a FIFO neither blocks): the file sink empties it when it runs.
  file.fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
  if (file.fd >= 0) {
    file.created = true;
  } else if (errno == EEXIST) {
    file.fd = ::open(output.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (file.fd < 0) {
    error = "the export cannot write " + output + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(file.fd, &info) == 0) {
    file.regular = S_ISREG(info.st_mode);
    file.device = info.st_dev;
    file.inode = info.st_ino;
  }
  if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(file.fd);
    error = "the file " + output + " is being written by another export";
    return false;
  }

  // How far the tracks have come, and the writes counted.
  tProbes probes;
  GList* tracks = ges_timeline_get_tracks(timeline.Native());
  for (GList* t = tracks; t; t = t->next) {
    GstPad* pad = ges_timeline_get_pad_for_track(timeline.Native(), GES_TRACK(t->data));
    if (!pad) continue;
    const gulong id = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &CountReached,
                                        shared_.get(), nullptr);
    if (id) probes.emplace_back(GST_PAD(gst_object_ref(pad)), id);
  }
  g_list_free_full(tracks, gst_object_unref);
  if (GstElement* sink = FileSink(pipeline_)) {
    if (GstPad* pad = gst_element_get_static_pad(sink, "sink")) {
      gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                        &CountWrite, shared_.get(), nullptr);
      gst_object_unref(pad);
    }
    gst_object_unref(sink);
  }

  output_ = output;
  try {
    keeper_ = std::thread(&Keep, shared_, GST_ELEMENT(gst_object_ref(pipeline_)), file, probes,
                          stall > 0 ? stall / 10 : 0, knownDuration_);
  } catch (const std::system_error&) {
    RemoveProbes(probes);
    gst_object_unref(pipeline_);
    output_.clear();
    if (file.created) ::unlink(output.c_str());
    ::close(file.fd);
    error = "the export cannot start";
    return false;
  }
  return true;
}

bool tMediaGraph::ExportTurn(std::unique_lock<std::mutex>& turn) {
  if (!IsExport()) return true;
  turn = std::unique_lock<std::mutex>(shared_->stateLock);
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->outcome == tShared::kWorking;
}

void tMediaGraph::ExportRunning(bool running) {
  if (!IsExport()) return;
  std::lock_guard<std::mutex> guard(shared_->lock);
  // A stall counts from the start of the run.
  if (running && !shared_->running)
    shared_->lastWrite.store(g_get_monotonic_time(), std::memory_order_relaxed);
  shared_->running = running;
  shared_->wake.notify_all();
}

void tMediaGraph::ReleaseExport() {
  std::unique_lock<std::mutex> guard(shared_->lock);
  shared_->teardown = true;
  shared_->wake.notify_all();
  const bool let = shared_->let.wait_for(guard, kReleaseWait, [&] { return shared_->released; });
  guard.unlock();
  // A keeper still stopping a pipeline that does not stop goes on alone; it holds what it uses.
  if (let)
    keeper_.join();
  else
    keeper_.detach();
}

void WatchExportFrames(GstElement* pipeline, int64_t endNs) {
  auto* watch = new tFramesWatch;
  watch->end = endNs;
  watch->Publish();
  g_object_set_data_full(G_OBJECT(pipeline), "logo-export-frames", watch,
                         &DeleteAfterUses<tFramesWatch>);
  g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&RateConverterAdded), watch);
}
