// The editing tests' media: short clips GStreamer writes into the test's own temporary folder
// (a solid colour with a tone, Motion JPEG and PCM in an AVI), and what the discoverer reads
// back from a file (its duration, picture size and the kinds of its streams).
#pragma once
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <QImage>
#include <cstdlib>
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
        }
      }
    gst_discoverer_stream_info_list_free(videos);
    gst_discoverer_stream_info_list_free(audios);
  }
  if (info) gst_discoverer_info_unref(info);
  if (discoverer) g_object_unref(discoverer);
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
