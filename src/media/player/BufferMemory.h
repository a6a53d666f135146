// The memory of GStreamer's buffers (their pictures, sounds and stamps) is handed from one of its
// streaming threads to another through GLib's locks and GStreamer's buffer pools, which
// ThreadSanitizer cannot see. Our code that reads or writes that memory in place, and nothing
// else, is kept out of its instrumentation, as GStreamer's own elements are.
#pragma once
#include <gst/gst.h>

#include <utility>

#define LOGO_BUFFER_MEMORY __attribute__((no_sanitize("thread"), noinline))

// A buffer's presentation stamp and duration.
LOGO_BUFFER_MEMORY inline std::pair<GstClockTime, GstClockTime> BufferStamps(GstBuffer* buffer) {
  return {GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer)};
}

// Stamps a writable buffer: presentation and decoding stamp, and duration.
LOGO_BUFFER_MEMORY inline void SetBufferStamps(GstBuffer* buffer, GstClockTime pts,
                                               GstClockTime duration) {
  GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = pts;
  GST_BUFFER_DURATION(buffer) = duration;
}
