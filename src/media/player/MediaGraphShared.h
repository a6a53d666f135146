// What a media graph shares with GStreamer's streaming threads and, for an export, with its
// keeper (MediaGraph.cpp, MediaGraphExport.cpp; no other file sees it).
#pragma once
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QImage>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "media/player/MediaGraph.h"

// The pictures of an export kept to the frame slots that start before the end (ns): watches
// the encoding's rate converters as they come; before the render settings are given.
void WatchExportFrames(GstElement* pipeline, int64_t endNs);

struct tMediaGraph::tShared {
  // Set once everything above the pipeline's start is written; every streaming thread reads it
  // first, so what the graph's thread made (the lock among it) is published to them by it,
  // not only by GStreamer's own hand-over of its tasks, which ThreadSanitizer cannot see.
  std::atomic<bool> started{false};
  std::mutex lock;
  tNotify notify;
  QImage picture;
  uint64_t serial = 0;
  int64_t pictureAt = -1;     // the picture's stream time (ns), -1 unknown
  int64_t pictureLength = 0;  // and how long it stands
  int32_t width = 0, height = 0;
  int32_t rateNum = 0, rateDen = 1;
  int32_t endNotices = 0;
  std::string error;           // the first error's text
  bool atEnd = false;          // the media played to its end: the position is the duration
  bool picturePending = false;  // a picture notice is out
  bool endPending = false;      // an end notice is out

  // The notices stop with the graph: Tell holds this while it calls notify, and the graph's
  // destruction closes them under it, so none is told once the graph is gone.
  std::mutex notifyLock;
  bool closed = false;

  // An export and its keeper (all under lock; wake tells the keeper something changed).
  enum tOutcome : uint8_t { kWorking, kFinishing, kCompleted, kFailed };
  bool isExport = false;
  std::condition_variable wake;
  std::condition_variable let;  // the keeper let go of the pipeline
  bool running = false;         // the owner runs it: a time without writing counts as a stall
  bool teardown = false;        // the graph goes: the keeper lets go
  bool released = false;
  bool touched = false;         // the file sink opened (and emptied) the file
  tOutcome outcome = kWorking;
  std::string failure;          // why it failed
  // The owner's state changes and the keeper's end take turns.
  std::mutex stateLock;
  // Monotonic time (µs) of the last buffer that reached the file; the stream time (ns) the
  // timeline's tracks reached. Written by the streaming threads without the lock.
  std::atomic<int64_t> lastWrite{0};
  std::atomic<int64_t> reached{0};
  // Each such probe reads started first and counts itself out here when it is done; the keeper
  // reads the count after the pipeline stopped, so what the probes did comes before the part
  // is freed (GStreamer's own end of its threads is not seen by ThreadSanitizer).
  std::atomic<uint64_t> probeUses{0};

  // The notice goes out once until the graph's thread has handled it. notify is set before
  // the pipeline starts and never changes.
  void Tell(tNotice notice, bool tell) {
    if (!tell) return;
    std::lock_guard<std::mutex> guard(notifyLock);
    if (!closed && notify) notify(notice);
  }

  // The end of the media or an error. An export's keeper takes it from here.
  void Ended(bool eos, const char* why = nullptr) {
    started.load(std::memory_order_acquire);
    bool tell = false;
    {
      std::lock_guard<std::mutex> guard(lock);
      if (eos) atEnd = true;
      if (!eos && error.empty()) error = why && *why ? why : "the media graph failed";
      if (isExport) {
        wake.notify_all();
        return;
      }
      ++endNotices;
      tell = !endPending;
      endPending = true;
    }
    Tell(kEnded, tell);
  }

  // An export's end, told by its keeper once the file is closed or removed.
  void ExportEnded() {
    bool tell = false;
    {
      std::lock_guard<std::mutex> guard(lock);
      ++endNotices;
      tell = !endPending;
      endPending = true;
    }
    Tell(kEnded, tell);
  }

  void TakeSample(GstSample* sample) {
    started.load(std::memory_order_acquire);
    if (!sample) return;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return;
    int64_t at = -1, length = 0;
    if (GST_BUFFER_PTS_IS_VALID(buffer))
      if (const GstSegment* segment = gst_sample_get_segment(sample)) {
        const guint64 stream =
            gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        if (GST_CLOCK_TIME_IS_VALID(stream)) at = int64_t(stream);
      }
    if (GST_BUFFER_DURATION_IS_VALID(buffer)) length = int64_t(GST_BUFFER_DURATION(buffer));
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return;
    const int w = GST_VIDEO_FRAME_WIDTH(&frame), h = GST_VIDEO_FRAME_HEIGHT(&frame);
    QImage image(w, h, QImage::Format_RGB32);
    if (!image.isNull()) {
      const auto* from = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
      const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
      for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(from + size_t(y) * size_t(stride));
        auto* to = reinterpret_cast<uint32_t*>(image.scanLine(y));
        // BGRx in memory is 0xxxRRGGBB: the padding byte becomes opaque.
        for (int x = 0; x < w; ++x) to[x] = row[x] | 0xFF000000u;
      }
    }
    gst_video_frame_unmap(&frame);
    if (image.isNull()) return;
    bool tell = false;
    {
      std::lock_guard<std::mutex> guard(lock);
      picture = std::move(image);
      pictureAt = at;
      pictureLength = length;
      ++serial;
      width = w;
      height = h;
      rateNum = GST_VIDEO_INFO_FPS_N(&info);
      rateDen = std::max(GST_VIDEO_INFO_FPS_D(&info), 1);
      tell = !picturePending;
      picturePending = true;
    }
    Tell(kNewPicture, tell);
  }
};
