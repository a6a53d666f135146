#include "media/player/ExportProfile.h"

#include <gst/gst.h>
#include <gst/pbutils/encoding-profile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "media/player/BufferMemory.h"
#include "media/player/StreamingTurn.h"

namespace {

struct tKindElements {
  const char* muxer;
  const char* video;  // nil: no video; "raw": unencoded
  const char* audio;  // nil: no audio; "raw": unencoded
};

const char* const kRaw = "raw";

// By output kind; 8 and 9 take the settings' own elements.
const tKindElements kKindElements[kOutputKindCount] = {
    {"asfmux", "avenc_wmv2", "avenc_wmav2"},  {"asfmux", nullptr, "avenc_wmav2"},
    {"mp4mux", "avenc_mpeg4", "voaacenc"},   {"avimux", "avenc_dvvideo", kRaw},
    {"avimux", kRaw, kRaw},                   {"avimux", "avenc_mpeg4", "lamemp3enc"},
    {"id3mux", nullptr, "lamemp3enc"},      {"wavenc", nullptr, kRaw},
    {"mp4mux", nullptr, nullptr},             {"avimux", nullptr, nullptr},
};

GstElementFactory* Factory(const std::string& name) {
  return name.empty() ? nullptr : gst_element_factory_find(name.c_str());
}

// The caps an element makes on its source pad, kept to their fixed fields that say the format
// (not its sizes and rates, which the restriction gives): "video/mpeg, mpegversion=4,
// systemstream=false".
GstCaps* OutputCaps(GstElementFactory* factory) {
  for (const GList* t = gst_element_factory_get_static_pad_templates(factory); t; t = t->next) {
    auto* templ = static_cast<GstStaticPadTemplate*>(t->data);
    if (templ->direction != GST_PAD_SRC) continue;
    GstCaps* caps = gst_static_caps_get(&templ->static_caps);
    if (gst_caps_is_empty(caps) || gst_caps_is_any(caps)) {
      gst_caps_unref(caps);
      continue;
    }
    const GstStructure* from = gst_caps_get_structure(caps, 0);
    GstStructure* to = gst_structure_new_empty(gst_structure_get_name(from));
    for (int i = 0; i < gst_structure_n_fields(from); ++i) {
      const char* field = gst_structure_nth_field_name(from, i);
      const GValue* value = gst_structure_get_value(from, field);
      const GType type = G_VALUE_TYPE(value);
      const bool size = std::strcmp(field, "width") == 0 || std::strcmp(field, "height") == 0 ||
                        std::strcmp(field, "rate") == 0 || std::strcmp(field, "channels") == 0;
      if (!size && (type == G_TYPE_INT || type == G_TYPE_BOOLEAN || type == G_TYPE_STRING))
        gst_structure_set_value(to, field, value);
    }
    gst_caps_unref(caps);
    GstCaps* result = gst_caps_new_empty();
    gst_caps_append_structure(result, to);
    return result;
  }
  return nullptr;
}

int32_t Clamp(int64_t v, int64_t lo, int64_t hi) { return int32_t(std::clamp(v, lo, hi)); }

// The encoder settings of a bit rate (bitRateMode) or a quality (0..100) for the encoders the
// system knows; others keep their defaults.
void AddEncoderSettings(const tOutputSettings& s, const std::string& video,
                        const std::string& audio, tExportPlan& plan) {
  auto& out = plan.encoderSettings;
  // An MP3 without a header of its length is read right only at a constant bit rate.
  if (audio == "lamemp3enc") out[audio] = {{"target", "bitrate"}, {"bitrate", "128"}, {"cbr", "true"}};
  if (s.number <= 0) return;
  if (s.bitRateMode) {
    const int64_t total = s.number;
    int64_t audioRate = video.empty() ? Clamp(total, 32000, 320000) : Clamp(total / 10, 32000, 192000);
    const int64_t videoRate = std::max<int64_t>(total - (audio.empty() ? 0 : audioRate), 50000);
    if (video == "avenc_mpeg4" || video == "avenc_wmv2")
      out[video] = {{"bitrate", std::to_string(videoRate)}};
    // Below 128 kbit/s LAME may lower the sample rate of its own accord, past what was agreed.
    if (audio == "lamemp3enc")
      out[audio] = {{"target", "bitrate"},
                    {"bitrate", std::to_string(std::max<int64_t>(audioRate, 128000) / 1000)},
                    {"cbr", "true"}};
    else if (audio == "avenc_aac" || audio == "avenc_wmav2" || audio == "voaacenc")
      out[audio] = {{"bitrate", std::to_string(audioRate)}};
    return;
  }
  const int32_t q = Clamp(s.number, 0, 100);
  if (video == "avenc_mpeg4" || video == "avenc_wmv2")
    out[video] = {{"pass", "quant"}, {"quantizer", std::to_string(2 + (100 - q) * 29 / 100)}};
  if (audio == "lamemp3enc")
    out[audio] = {{"target", "quality"}, {"quality", std::to_string((100 - q) / 25)}};
  else if (audio == "avenc_aac" || audio == "avenc_wmav2" || audio == "voaacenc")
    out[audio] = {{"bitrate", std::to_string(64000 + q * 1280)}};
}

// Adds the stream an element makes (kRaw: the unencoded one) within the restriction.
bool AddStream(GstEncodingContainerProfile* container, bool video, const std::string& element,
               const std::string& restriction, std::string& error) {
  GstCaps* caps = nullptr;
  if (element == kRaw) {
    caps = gst_caps_from_string(video ? "video/x-raw,format=I420"
                                      : "audio/x-raw,format=S16LE,layout=interleaved");
  } else {
    GstElementFactory* f = Factory(element);
    caps = f ? OutputCaps(f) : nullptr;
    if (f) gst_object_unref(f);
  }
  GstCaps* limit = gst_caps_from_string(restriction.c_str());
  GstEncodingProfile* stream = nullptr;
  if (caps && limit)
    stream = video ? GST_ENCODING_PROFILE(gst_encoding_video_profile_new(caps, nullptr, limit, 0))
                   : GST_ENCODING_PROFILE(gst_encoding_audio_profile_new(caps, nullptr, limit, 0));
  if (caps) gst_caps_unref(caps);
  if (limit) gst_caps_unref(limit);
  if (!stream) {
    error = "the element " + element + " makes no " + (video ? "video" : "audio");
    return false;
  }
  if (element != kRaw) gst_encoding_profile_set_preset_name(stream, element.c_str());
  return gst_encoding_container_profile_add_profile(container, stream);
}

std::string Missing(const std::string& element, const char* kind) {
  return "the export \"" + std::string(kind) + "\" needs the element " + element +
         ", which is not installed";
}

}  // namespace

bool MakeExportPlan(const tOutputSettings& settings, const tVideoFormat& project,
                    const tAudioFormat& projectAudio, tExportPlan& plan, std::string& error) {
  plan = tExportPlan();
  if (settings.outputKind >= kOutputKindCount) {
    error = "there is no export kind " + std::to_string(settings.outputKind);
    return false;
  }
  const char* kindText = kOutputKinds[settings.outputKind];
  const tKindElements& k = kKindElements[settings.outputKind];
  const bool advanced = settings.outputKind >= 8;
  std::string muxer = k.muxer;
  if (settings.outputKind == 8 && !settings.multiplexer.empty()) muxer = settings.multiplexer;
  std::string video = advanced ? settings.videoCompressor : (k.video ? k.video : "");
  std::string audio = advanced ? settings.audioCompressor : (k.audio ? k.audio : "");
  // Which streams the settings ask for, within what the kind can carry.
  if (settings.video.kind == 0) video.clear();
  if (settings.audio.kind == 0) audio.clear();
  if (video.empty() && audio.empty()) {
    error = "the export \"" + std::string(kindText) + "\" has nothing to write: no video and no audio";
    return false;
  }
  for (const std::string& name : {muxer, video, audio}) {
    if (name.empty() || name == kRaw) continue;
    GstElementFactory* f = Factory(name);
    if (!f) {
      error = Missing(name, kindText);
      return false;
    }
    // The encoding bin takes no element of the lowest rank (FFmpeg's experimental AAC).
    const guint rank = gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(f));
    gst_object_unref(f);
    if (rank < GST_RANK_MARGINAL) {
      error = "the export \"" + std::string(kindText) + "\" cannot use the element " + name +
              ": GStreamer offers it to no encoding";
      return false;
    }
  }

  GstElementFactory* muxFactory = Factory(muxer);
  GstCaps* muxCaps = OutputCaps(muxFactory);
  gst_object_unref(muxFactory);
  if (!muxCaps) {
    error = "the element " + muxer + " writes no file";
    return false;
  }
  GstEncodingContainerProfile* container =
      gst_encoding_container_profile_new("logo-export", nullptr, muxCaps, nullptr);
  gst_caps_unref(muxCaps);
  gst_encoding_profile_set_preset_name(GST_ENCODING_PROFILE(container), muxer.c_str());

  if (!video.empty()) {
    // The picture: the preset's, or the project's for "optimal" and an unsized custom format;
    // DV has the two sizes of its standard.
    tVideoFormat f = settings.video;
    if (f.kind == 1 || f.width <= 0 || f.height <= 0) f = project;
    if (f.framesPerSecond <= 0) f.framesPerSecond = project.framesPerSecond > 0 ? project.framesPerSecond : 15;
    std::string restriction;
    if (video == "avenc_dvvideo") {
      restriction = settings.video.height == 480
                        ? "video/x-raw,width=720,height=480,framerate=30000/1001,pixel-aspect-ratio=8/9"
                        : "video/x-raw,width=720,height=576,framerate=25/1,pixel-aspect-ratio=16/15";
    } else {
      const int fpsN = int(std::lround(f.framesPerSecond * 1000));
      restriction = "video/x-raw,width=" + std::to_string(f.width & ~1) +
                    ",height=" + std::to_string(f.height & ~1) + ",framerate=" +
                    std::to_string(fpsN) + "/1000,pixel-aspect-ratio=1/1";
    }
    if (!AddStream(container, true, video, restriction, error)) {
      gst_encoding_profile_unref(container);
      return false;
    }
    plan.video = true;
  }
  if (!audio.empty()) {
    tAudioFormat a = settings.audio;
    if (a.kind == 1 || a.channels == 0 || a.sampleRate == 0) a = projectAudio;
    if (a.channels == 0) a.channels = 2;
    if (a.sampleRate == 0) a.sampleRate = 44100;
    const std::string restriction = "audio/x-raw,channels=" + std::to_string(a.channels) +
                                    ",rate=" + std::to_string(a.sampleRate);
    if (!AddStream(container, false, audio, restriction, error)) {
      gst_encoding_profile_unref(container);
      return false;
    }
    plan.audio = true;
  }
  AddEncoderSettings(settings, video == kRaw ? "" : video, audio == kRaw ? "" : audio, plan);
  plan.profile = GST_ENCODING_PROFILE(container);
  return true;
}

// ============================================================================================
// The encoders as they come.

namespace {

// The stamps of the pictures that went into an encoder, in order. Made on one thread and used on
// the streaming threads, it is published to them by its flag (GStreamer hands the probes over
// through its own locks, which ThreadSanitizer cannot see).
struct tStamps : tStreamingData {
  std::mutex lock;
  std::deque<std::pair<GstClockTime, GstClockTime>> queue;
};

GstPadProbeReturn StampIn(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* stamps = static_cast<tStamps*>(data);
  const tStreamingTurn turn(*stamps);
  const auto stamp = BufferStamps(GST_PAD_PROBE_INFO_BUFFER(info));
  std::lock_guard<std::mutex> guard(stamps->lock);
  stamps->queue.push_back(stamp);
  return GST_PAD_PROBE_OK;
}

GstClockTime SegmentStart(GstPad* pad) {
  GstClockTime start = 0;
  if (GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0)) {
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    start = segment->start;
    gst_event_unref(event);
  }
  return start;
}

GstPadProbeReturn StampOut(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* stamps = static_cast<tStamps*>(data);
  const tStreamingTurn turn(*stamps);
  std::pair<GstClockTime, GstClockTime> stamp{GST_CLOCK_TIME_NONE, GST_CLOCK_TIME_NONE};
  {
    std::lock_guard<std::mutex> guard(stamps->lock);
    if (stamps->queue.empty()) return GST_PAD_PROBE_OK;
    stamp = stamps->queue.front();
    stamps->queue.pop_front();
  }
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  // FFmpeg's "no stamp" arrives as the lowest 64-bit number.
  const GstClockTime pts = BufferStamps(buffer).first;
  if (GST_CLOCK_TIME_IS_VALID(pts) && pts != GstClockTime(G_MININT64)) return GST_PAD_PROBE_OK;
  if (!GST_CLOCK_TIME_IS_VALID(stamp.first)) return GST_PAD_PROBE_OK;
  // The encoder moves its output segment ahead of its input one (room for early decoding
  // stamps); the stamp moves with it.
  GstElement* encoder = GST_ELEMENT(gst_pad_get_parent(pad));
  GstPad* sink = encoder ? gst_element_get_static_pad(encoder, "sink") : nullptr;
  const GstClockTime shift = SegmentStart(pad) - (sink ? SegmentStart(sink) : 0);
  if (sink) gst_object_unref(sink);
  if (encoder) gst_object_unref(encoder);
  buffer = gst_buffer_make_writable(buffer);
  SetBufferStamps(buffer, stamp.first + shift, stamp.second);
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  return GST_PAD_PROBE_OK;
}

// What the watch knows, made before the pipeline runs and only read after, published as the
// stamps are.
struct tWatch : tStreamingData {
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> settings;
};

void ElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (!factory) return;
  const std::string name = GST_OBJECT_NAME(factory);
  auto* watch = static_cast<tWatch*>(data);
  const tStreamingTurn turn(*watch);
  if (auto found = watch->settings.find(name); found != watch->settings.end())
    for (const auto& [property, value] : found->second)
      if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), property.c_str()))
        gst_util_set_object_arg(G_OBJECT(element), property.c_str(), value.c_str());
  const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
  if (name.rfind("avenc_", 0) != 0 || !klass || !std::strstr(klass, "Encoder/Video")) return;
  RestoreEncoderStamps(element);
}

}  // namespace

void RestoreEncoderStamps(GstElement* element) {
  GstPad* sink = gst_element_get_static_pad(element, "sink");
  GstPad* src = gst_element_get_static_pad(element, "src");
  if (sink && src) {
    auto* stamps = new tStamps;
    stamps->Publish();
    g_object_set_data_full(G_OBJECT(element), "logo-stamps", stamps, &DeleteAfterUses<tStamps>);
    gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, &StampIn, stamps, nullptr);
    gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, &StampOut, stamps, nullptr);
  }
  if (sink) gst_object_unref(sink);
  if (src) gst_object_unref(src);
}

void WatchExportEncoders(GstElement* pipeline, const tExportPlan& plan) {
  auto* watch = new tWatch;
  watch->settings = plan.encoderSettings;
  watch->Publish();
  g_object_set_data_full(G_OBJECT(pipeline), "logo-export-watch", watch, &DeleteAfterUses<tWatch>);
  g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&ElementAdded), watch);
}
