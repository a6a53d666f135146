/*
 * Makes the tests' media files by running GStreamer pipelines that end in a filesink, and waiting
 * on each pipeline's bus for the end of the stream. WritePlayerFixtures walks a table of file
 * names and writers and stops at the first writer that fails. The simpler writers hand a launch
 * line to Launch; the grey AVI and the MP4 need the pipeline in hand before or while it runs, so
 * they parse it themselves and share RunToEnd with Launch. The files that are no media are plain
 * zeros written without GStreamer. InitMediaGraphs has to succeed before the first pipeline is
 * built.
 */
#include "tests/media/player/PlayerFixtures.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <fstream>
#include <functional>
#include <vector>

#include "media/player/ExportProfile.h"
#include "media/player/MediaGraph.h"

namespace playerfixtures {

namespace {

// Runs a pipeline to its end; false on an error or after 30 s.
bool RunToEnd(GstElement* pipeline, const std::function<void(GstElement*)>& feed = nullptr) {
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    return false;
  // The feed runs on this thread once the pipeline is started, and has to end the stream itself:
  // without that no EOS message comes and the wait below lasts its full 30 s.
  if (feed) feed(pipeline);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Messages of other types are dropped while waiting. A timeout gives null, which counts as a
  // failure just as an error message does.
  GstMessage* m = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                             GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  // An element must be back in the NULL state before its last reference goes, and the callers
  // unref the pipeline right after this.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  return ok;
}


bool HasElement(const char* name) {
  GstElementFactory* f = gst_element_factory_find(name);
  if (f) gst_object_unref(f);
  // The reference is already given back; the pointer is compared with null, not followed.
  return f != nullptr;
}

bool WriteWave(const std::string& path, int buffers) {
  // 8000 samples a second in buffers of 1000: 20 buffers are 2.5 s exactly.
  return Launch("audiotestsrc num-buffers=" + std::to_string(buffers) +
                " samplesperbuffer=1000 ! audio/x-raw,format=S16LE,rate=8000,channels=1 ! "
                "wavenc ! filesink location=\"" + path + "\"");
}

// 30 frames at 10 a second make 3 s; the width is all that differs between the two videos.
bool WriteTheora(const std::string& path, int width) {
  return Launch("videotestsrc num-buffers=30 ! video/x-raw,width=" + std::to_string(width) +
                ",height=240,framerate=10/1 ! theoraenc ! oggmux ! filesink location=\"" + path +
                "\"");
}

bool WriteSmallAvi(const std::string& path) {
  return Launch("videotestsrc num-buffers=20 ! video/x-raw,format=I420,width=64,height=48,"
                "framerate=10/1 ! avimux ! filesink location=\"" + path + "\"");
}

bool WriteMp3(const std::string& path, int buffers, bool xing) {
  // Buffers of 1000 samples at 32000 Hz, 32 a second; a Xing header tells the length before
  // the file has been played through.
  return Launch("audiotestsrc num-buffers=" + std::to_string(buffers) +
                " samplesperbuffer=1000 ! audio/x-raw,format=S16LE,rate=32000,channels=1 ! "
                "lamemp3enc target=bitrate bitrate=64 cbr=true ! " +
                (xing ? "xingmux ! " : "") + "filesink location=\"" + path + "\"");
}

bool WriteGreyAvi(const std::string& path) {
  GError* error = nullptr;
  // The muxer comes first in the line so that the appsrc branch can link to it by name, at
  // mux.video_0.
  GstElement* pipeline = gst_parse_launch(
      ("avimux name=mux ! filesink location=\"" + path +
       "\" appsrc name=src format=time caps=video/x-raw,format=BGR,width=320,height=240,"
       "framerate=10/1 ! mux.video_0").c_str(),
      &error);
  if (error) g_error_free(error);
  if (!pipeline) return false;
  const bool ok = RunToEnd(pipeline, [](GstElement* p) {
    GstElement* src = gst_bin_get_by_name(GST_BIN(p), "src");
    // Three bytes a pixel; a row is 960 bytes, a multiple of four, so it needs no padding.
    const size_t size = 320 * 240 * 3;
    for (int k = 0; k < kGreyFrames; ++k) {
      GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
      // The same byte for blue, green and red gives grey. The last frame, k = 12, is 240; a frame
      // 13 would be 260 and wrap round to 4.
      gst_buffer_memset(buffer, 0, guint8(20 * k), size);
      GST_BUFFER_PTS(buffer) = GstClockTime(k) * 100 * GST_MSECOND;
      GST_BUFFER_DURATION(buffer) = 100 * GST_MSECOND;
      // The push takes over the buffer's reference, so there is no unref here.
      gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
  });
  gst_object_unref(pipeline);
  return ok;
}

bool WriteMp4(const std::string& path) {
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(
      ("videotestsrc num-buffers=30 ! video/x-raw,width=320,height=240,framerate=10/1 ! "
       "videoconvert ! avenc_mpeg4 name=encoder ! mp4mux ! filesink location=\"" + path + "\"")
          .c_str(),
      &error);
  if (error) g_error_free(error);
  if (!pipeline) return false;
  // Debian 12's libav encoders hand out buffers without time stamps: the export's own mend.
  GstElement* encoder = gst_bin_get_by_name(GST_BIN(pipeline), "encoder");
  // Done before RunToEnd starts the data flowing, because mp4mux refuses buffers without a time
  // stamp.
  RestoreEncoderStamps(encoder);
  gst_object_unref(encoder);
  const bool ok = RunToEnd(pipeline);
  gst_object_unref(pipeline);
  return ok;
}

bool WriteBytes(const std::string& path, size_t count) {
  std::ofstream out(path, std::ios::binary);
  const std::vector<char> zeros(count, 0);
  // If the file did not open, the stream is already failed and this writes nothing, so the one
  // check below covers both.
  out.write(zeros.data(), std::streamsize(zeros.size()));
  return bool(out);
}

}  // namespace

bool Launch(const std::string& description) {
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  // The parser can set an error and still return a pipeline, so the pointer decides and the error
  // is just freed.
  if (error) g_error_free(error);
  if (!pipeline) return false;
  const bool ok = RunToEnd(pipeline);
  gst_object_unref(pipeline);
  return ok;
}

bool CanWriteMp4() {
  return InitMediaGraphs() && HasElement("avenc_mpeg4") && HasElement("mp4mux") &&
         HasElement("avdec_mpeg4");
}

bool WritePlayerFixtures(const std::string& folder, std::string& failed) {
  if (!InitMediaGraphs()) {
    failed = "GStreamer";
    return false;
  }
  // "out" becomes "out/" and "out/" stays; an empty folder stays empty, which means the working
  // directory.
  const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  struct tStep {
    const char* name;
    std::function<bool(const std::string&)> write;
  };
  std::vector<tStep> steps = {
      {kWave, [](const std::string& p) { return WriteWave(p, 20); }},
      {kShortWave, [](const std::string& p) { return WriteWave(p, 3); }},
      {kVideo320, [](const std::string& p) { return WriteTheora(p, 320); }},
      {kVideo640, [](const std::string& p) { return WriteTheora(p, 640); }},
      {kGreyAvi, &WriteGreyAvi},
      {kVideo64, &WriteSmallAvi},
      {kMp3, [](const std::string& p) { return WriteMp3(p, 32, true); }},
      {kPlainMp3, [](const std::string& p) { return WriteMp3(p, 64, false); }},
      {kNoMedia, [](const std::string& p) { return WriteBytes(p, 4096); }},
      {kFakeJpeg, [](const std::string& p) { return WriteBytes(p, 4096); }},
  };
  // A machine without the MP4 elements skips that file and still succeeds.
  if (CanWriteMp4()) steps.push_back({kMp4, &WriteMp4});
  for (const tStep& s : steps)
    if (!s.write(dir + s.name)) {
      failed = s.name;
      return false;
    }
  return true;
}

}  // namespace playerfixtures
