// The memory of GStreamer's buffers (their pictures, sounds and stamps) is handed from one of its
// streaming threads to another through GLib's locks and GStreamer's buffer pools, which
// ThreadSanitizer cannot see. Our code that reads or writes that memory in place, and nothing
// else, is kept out of its instrumentation, as GStreamer's own elements are.
#pragma once

#define LOGO_BUFFER_MEMORY __attribute__((no_sanitize("thread"), noinline))
