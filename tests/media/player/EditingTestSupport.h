// The editing tests' media: short clips GStreamer writes into the test's own temporary folder
// (a solid colour with a tone, Motion JPEG and PCM in an AVI), what the discoverer reads back
// from a file (its duration, picture size and rate, the kinds of its streams), and what it
// decodes to (its pictures and samples, counted).
#pragma once
#include <gst/gst.h>
#include <gst/audio/audio.h>
#include <gst/pbutils/pbutils.h>

#include <QImage>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "media/player/MediaGraph.h"
#include "tests/media/player/PlayerFixtures.h"

namespace editingtest {

using playerfixtures::Launch;

// A clip of a solid colour (0xRRGGBB) with a tone of the frequency, seconds long, 160 x 120
// at 10 frames a second, sound 44100 Hz stereo.
inline bool WriteColourClip(const std::string& path, uint32_t rgb, int seconds, int tone) {
  const int frames = seconds * 10;
  char colour[16];
  std::snprintf(colour, sizeof colour, "0xff%06x", rgb & 0xFFFFFF);
  return Launch("videotestsrc pattern=solid-color foreground-color=" + std::string(colour) +
                " num-buffers=" + std::to_string(frames) +
                " ! video/x-raw,width=160,height=120,framerate=10/1 ! jpegenc ! avimux name=m"
                " ! filesink location=\"" + path + "\" audiotestsrc freq=" + std::to_string(tone) +
                " num-buffers=" + std::to_string(frames) +
                " samplesperbuffer=4410 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! m.");
}

struct tDiscovered {
  bool ok = false;
  int64_t durationNs = 0;
  int width = 0, height = 0;
  int rateNum = 0, rateDen = 1;  // the video's frame rate
  std::vector<std::string> kinds;  // the streams' caps names, in order
  bool Has(const std::string& kind) const {
    for (const std::string& k : kinds)
      if (k == kind) return true;
    return false;
  }
};

inline tDiscovered Discover(const std::string& path) {
  tDiscovered d;
  gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
  GstDiscoverer* discoverer = gst_discoverer_new(10 * GST_SECOND, nullptr);
  GstDiscovererInfo* info = uri && discoverer ? gst_discoverer_discover_uri(discoverer, uri, nullptr)
                                              : nullptr;
  g_free(uri);
  if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
    d.ok = true;
    d.durationNs = int64_t(gst_discoverer_info_get_duration(info));
    // The video streams, then the audio streams.
    GList* videos = gst_discoverer_info_get_video_streams(info);
    GList* audios = gst_discoverer_info_get_audio_streams(info);
    for (GList* list : {videos, audios})
      for (GList* s = list; s; s = s->next) {
        auto* stream = static_cast<GstDiscovererStreamInfo*>(s->data);
        if (GstCaps* caps = gst_discoverer_stream_info_get_caps(stream)) {
          d.kinds.push_back(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
          gst_caps_unref(caps);
        }
        if (GST_IS_DISCOVERER_VIDEO_INFO(stream)) {
          d.width = int(gst_discoverer_video_info_get_width(GST_DISCOVERER_VIDEO_INFO(stream)));
          d.height = int(gst_discoverer_video_info_get_height(GST_DISCOVERER_VIDEO_INFO(stream)));
          d.rateNum = int(gst_discoverer_video_info_get_framerate_num(GST_DISCOVERER_VIDEO_INFO(stream)));
          d.rateDen = int(gst_discoverer_video_info_get_framerate_denom(GST_DISCOVERER_VIDEO_INFO(stream)));
        }
      }
    gst_discoverer_stream_info_list_free(videos);
    gst_discoverer_stream_info_list_free(audios);
  }
  if (info) gst_discoverer_info_unref(info);
  if (discoverer) g_object_unref(discoverer);
  return d;
}

// What a file decodes to: its video frames and its audio samples (and their rate), counted
// buffer by buffer as they come out of the decoders; ok false when it cannot be decoded to its
// end within 30 s.
struct tDecoded {
  bool ok = false;
  int64_t frames = 0;
  int64_t samples = 0;
  int rate = 0;
};

namespace decoding {

// The counts, taken on the streaming threads under a lock the test's thread takes too; they
// are published to those threads by the flag (GStreamer hands its probes over through locks
// ThreadSanitizer cannot see).
struct tCounts {
  std::atomic<bool> ready{false};
  std::mutex lock;
  tDecoded decoded;
};

inline GstPadProbeReturn Count(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* counts = static_cast<tCounts*>(data);
  counts->ready.load(std::memory_order_acquire);
  std::lock_guard<std::mutex> guard(counts->lock);
  tDecoded* out = &counts->decoded;
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  GstCaps* caps = gst_pad_get_current_caps(pad);
  const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
  if (s && gst_structure_has_name(s, "video/x-raw")) {
    ++out->frames;
  } else if (GstAudioInfo audio; caps && gst_audio_info_from_caps(&audio, caps)) {
    out->rate = GST_AUDIO_INFO_RATE(&audio);
    out->samples += int64_t(gst_buffer_get_size(buffer)) / std::max(GST_AUDIO_INFO_BPF(&audio), 1);
  }
  if (caps) gst_caps_unref(caps);
  return GST_PAD_PROBE_OK;
}

// Each stream the decoder finds goes into a sink of its own (sound as 16-bit samples).
inline void Link(GstElement* decoder, GstPad* pad, gpointer data) {
  GstCaps* caps = gst_pad_query_caps(pad, nullptr);
  const bool video = gst_structure_has_name(gst_caps_get_structure(caps, 0), "video/x-raw");
  gst_caps_unref(caps);
  GstElement* bin = GST_ELEMENT(gst_element_get_parent(decoder));
  GstElement* sink = gst_parse_bin_from_description(
      video ? "fakesink sync=false" : "audioconvert ! audio/x-raw,format=S16LE,layout=interleaved ! fakesink sync=false",
      TRUE, nullptr);
  gst_bin_add(GST_BIN(bin), sink);
  gst_element_sync_state_with_parent(sink);
  GstPad* into = gst_element_get_static_pad(sink, "sink");
  gst_pad_link(pad, into);
  gst_pad_add_probe(into, GST_PAD_PROBE_TYPE_BUFFER, &Count, data, nullptr);
  gst_object_unref(into);
  gst_object_unref(bin);
}

}  // namespace decoding

inline tDecoded Decode(const std::string& path) {
  decoding::tCounts counts;
  tDecoded d;
  gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
  GstElement* pipeline = gst_pipeline_new(nullptr);
  GstElement* decoder = gst_element_factory_make("uridecodebin", nullptr);
  if (!uri || !decoder) {
    g_free(uri);
    gst_object_unref(pipeline);
    return d;
  }
  g_object_set(decoder, "uri", uri, nullptr);
  g_free(uri);
  gst_bin_add(GST_BIN(pipeline), decoder);
  g_signal_connect(decoder, "pad-added", G_CALLBACK(&decoding::Link), &counts);
  counts.ready.store(true, std::memory_order_release);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* m = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                             GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ended = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  std::lock_guard<std::mutex> guard(counts.lock);
  d = counts.decoded;
  d.ok = ended;
  return d;
}

// The colour at a place of a picture, and whether two colours are near (each part within tol).
inline QRgb At(const QImage& picture, double fx, double fy) {
  return picture.pixel(int(fx * (picture.width() - 1)), int(fy * (picture.height() - 1)));
}
inline bool Near(QRgb a, QRgb b, int tol = 24) {
  return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
         std::abs(qBlue(a) - qBlue(b)) <= tol;
}

}  // namespace editingtest
