// logo_video: writes the demo project's film, so no video is kept in the sources.
//   logo_video OUT.avi
// 160 x 120 at 10 frames a second, 50 frames (5 s), Motion JPEG in an AVI (GStreamer's own
// elements, which the player decodes too): an orange sky over a green field, and a white ball
// that rolls across the field and back. The frame's corners stay sky and field throughout.
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFrames = 50;
constexpr int kHorizon = 70;  // the first row of the field
constexpr int kBall = 10;     // the ball's radius
constexpr GstClockTime kFrameTime = 100 * GST_MSECOND;

struct tRgb {
  uint8_t r, g, b;
};
constexpr tRgb kSky{230, 140, 40};
constexpr tRgb kField{30, 110, 50};
constexpr tRgb kWhite{250, 250, 250};

// Frame k's ball: from the field's left to its right in the first half, back in the second,
// always 20 pixels in from either side.
void DrawFrame(int k, uint8_t* pixels) {
  const int half = kFrames / 2;
  const int run = kWidth - 40;
  const int step = k < half ? k : kFrames - 1 - k;
  const int cx = 20 + run * step / (half - 1);
  const int cy = kHorizon + 25;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int dx = x - cx, dy = y - cy;
      const tRgb c = dx * dx + dy * dy <= kBall * kBall ? kWhite : y < kHorizon ? kSky : kField;
      uint8_t* p = pixels + 3 * (y * kWidth + x);
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
}

// Runs the pipeline, feeding its source every frame; false on an error or after 30 s.
bool Write(const std::string& path) {
  GError* error = nullptr;
  const std::string description =
      "appsrc name=src format=time caps=video/x-raw,format=RGB,width=" + std::to_string(kWidth) +
      ",height=" + std::to_string(kHeight) +
      ",framerate=10/1 ! videoconvert ! jpegenc quality=85 ! avimux ! filesink location=\"" +
      path + "\"";
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (error) {
    std::fprintf(stderr, "logo_video: %s\n", error->message);
    g_error_free(error);
    if (pipeline) gst_object_unref(pipeline);
    return false;
  }
  if (!pipeline) return false;
  bool ok = gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  if (ok) {
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    const gsize size = kWidth * kHeight * 3;
    for (int k = 0; k < kFrames; ++k) {
      GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
      GstMapInfo map;
      gst_buffer_map(buffer, &map, GST_MAP_WRITE);
      DrawFrame(k, map.data);
      gst_buffer_unmap(buffer, &map);
      GST_BUFFER_PTS(buffer) = GstClockTime(k) * kFrameTime;
      GST_BUFFER_DURATION(buffer) = kFrameTime;
      gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* m = gst_bus_timed_pop_filtered(
        bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
    if (m) gst_message_unref(m);
    gst_object_unref(bus);
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: logo_video OUT.avi\n");
    return 2;
  }
  gst_init(nullptr, nullptr);
  if (!Write(argv[1])) {
    std::fprintf(stderr, "logo_video: cannot write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
