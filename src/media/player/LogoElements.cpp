/*
 * Implements two GStreamer filters on the library's filter base classes, with the functions that
 * register them, set their values and wrap one for a graph. Values arrive as GObject properties,
 * lie in atomics, and are read once a picture or buffer by the streaming thread, which then
 * changes the data in place. A picture goes through Pixelate, Relief and Tone in that order, each
 * skipped when its values are neutral. Sound goes through Gargle, which carries a running sample
 * count from buffer to buffer so that the wave does not break between them. The elements must be
 * registered before they can be made by name.
 */
#include "media/player/LogoElements.h"

#include <gst/audio/gstaudiofilter.h>
#include <gst/gst.h>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <cmath>
#include <cstring>
#include <vector>

#include "media/player/BufferMemory.h"
#include "media/player/MediaGraph.h"

// ============================================================================================
// logoeffect.

namespace {

// GObject keeps id 0 for itself, so the real ids start at 1. The six from brightness to fade stand
// in the order of kEffectParameters, since an id less kPropBrightness is the index into values:
// relief is 4 and lies in values[3].
enum { kPropZero, kPropBrightness, kPropContrast, kPropSaturation, kPropRelief, kPropSquare,
       kPropFade, kPropColour };

struct tLogoEffect {
  // The base must stay the first member: GObject hands out pointers to it, and LOGO_EFFECT only
  // reinterprets them.
  GstVideoFilter parent;
  // Set from any thread, read by the streaming thread once a picture. Made on one thread and
  // used on a streaming thread, they are published to it by the flag.
  std::atomic<bool> ready;
  std::atomic<int32_t> values[6];
  std::atomic<uint32_t> colour;
};
struct tLogoEffectClass {
  GstVideoFilterClass parent;
};

#define LOGO_EFFECT(o) (reinterpret_cast<tLogoEffect*>(o))

// The macro defines logo_effect_get_type and binds logo_effect_class_init and logo_effect_init by
// name, so these functions cannot be renamed alone.
G_DEFINE_TYPE(tLogoEffect, logo_effect, GST_TYPE_VIDEO_FILTER)

void LogoEffectSet(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  tLogoEffect* self = LOGO_EFFECT(object);
  // The range is not checked here, because GObject checks a value against its parameter spec
  // before it calls the setter.
  if (id >= kPropBrightness && id <= kPropFade)
    self->values[id - kPropBrightness].store(g_value_get_int(value));
  else if (id == kPropColour)
    self->colour.store(g_value_get_uint(value) & 0xFFFFFF);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

void LogoEffectGet(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  tLogoEffect* self = LOGO_EFFECT(object);
  if (id >= kPropBrightness && id <= kPropFade)
    g_value_set_int(value, self->values[id - kPropBrightness].load());
  else if (id == kPropColour)
    g_value_set_uint(value, self->colour.load());
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

// The byte offsets of red, green and blue in a pixel of the format.
bool ChannelOffsets(GstVideoFormat format, int& r, int& g, int& b) {
  // These four are the formats the pad templates offer, four bytes to a pixel in one plane. A
  // format added there needs its case here.
  switch (format) {
    case GST_VIDEO_FORMAT_BGRx:
    case GST_VIDEO_FORMAT_BGRA:
      b = 0, g = 1, r = 2;
      return true;
    case GST_VIDEO_FORMAT_RGBx:
    case GST_VIDEO_FORMAT_RGBA:
      r = 0, g = 1, b = 2;
      return true;
    default:
      return false;
  }
}

uint8_t Clamp255(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// The weights add up to 256, so the shift by 8 keeps white at 255. Red 200, green 100, blue 50
// give 31850 >> 8 = 124.
LOGO_BUFFER_MEMORY int Luma(const uint8_t* p, int r, int g, int b) {
  return (77 * p[r] + 150 * p[g] + 29 * p[b]) >> 8;
}

// Replaces each block by its average. square must be at least 1, or the loops would not advance;
// the caller passes 2 and above.
LOGO_BUFFER_MEMORY void Pixelate(uint8_t* data, int stride, int w, int h, int square) {
  for (int by = 0; by < h; by += square)
    for (int bx = 0; bx < w; bx += square) {
      // Blocks at the right and lower edge are cut to the picture: with a width of 100 and a
      // square of 64, the second block covers columns 64 to 99.
      const int ex = std::min(bx + square, w), ey = std::min(by + square, h);
      // One sum for each byte of the pixel, the fourth included. The largest block, 64 by 64, sums
      // to at most 1,044,480, far inside 32 bits.
      uint32_t sum[4] = {};
      for (int y = by; y < ey; ++y)
        for (int x = bx; x < ex; ++x)
          for (int c = 0; c < 4; ++c) sum[c] += data[size_t(y) * size_t(stride) + size_t(x) * 4 + size_t(c)];
      const uint32_t n = uint32_t((ex - bx) * (ey - by));
      for (int y = by; y < ey; ++y)
        for (int x = bx; x < ex; ++x)
          for (int c = 0; c < 4; ++c)
            data[size_t(y) * size_t(stride) + size_t(x) * 4 + size_t(c)] = uint8_t(sum[c] / n);
    }
}

LOGO_BUFFER_MEMORY void Relief(uint8_t* data, int stride, int w, int h, int relief, int r, int g, int b) {
  // The brightness of the whole picture is taken first, because the pixels are overwritten in
  // place and later ones still need their neighbours' old values.
  std::vector<uint8_t> luma(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      luma[size_t(y) * size_t(w) + size_t(x)] =
          uint8_t(Luma(data + size_t(y) * size_t(stride) + size_t(x) * 4, r, g, b));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // At the borders the pixel's own row or column stands in for the missing neighbour.
      const int x0 = std::max(x - 1, 0), y0 = std::max(y - 1, 0);
      const int x1 = std::min(x + 1, w - 1), y1 = std::min(y + 1, h - 1);
      const int d = luma[size_t(y1) * size_t(w) + size_t(x1)] - luma[size_t(y0) * size_t(w) + size_t(x0)];
      // The difference runs from upper left to lower right. An even area gives 128; a difference
      // of 20 at relief 50 gives 128 + 40 = 168, and at relief -50 it gives 88.
      const uint8_t grey = Clamp255(128 + d * relief / 25);
      uint8_t* p = data + size_t(y) * size_t(stride) + size_t(x) * 4;
      p[r] = p[g] = p[b] = grey;
    }
}

// Brightness and contrast through a table, saturation around the grey, the fade to the colour.
LOGO_BUFFER_MEMORY void Tone(uint8_t* data, int stride, int w, int h, int r, int g, int b,
                             int brightness, int contrast, int saturation, int fade,
                             uint32_t colour) {
  uint8_t lut[256];
  // Contrast stretches around 128 before brightness is added: 200 at contrast 50 and brightness 10
  // gives 108 + 128 + 10 = 246. At contrast -100 each entry is 128 plus the brightness.
  for (int i = 0; i < 256; ++i) lut[i] = Clamp255((i - 128) * (100 + contrast) / 100 + 128 + brightness);
  const int target[3] = {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
  for (int y = 0; y < h; ++y) {
    uint8_t* p = data + size_t(y) * size_t(stride);
    for (int x = 0; x < w; ++x, p += 4) {
      // Held as int, since saturation can push a channel below 0 or above 255; the clamping waits
      // until after the fade.
      int c[3] = {lut[p[r]], lut[p[g]], lut[p[b]]};
      if (saturation) {
        const int grey = (77 * c[0] + 150 * c[1] + 29 * c[2]) >> 8;
        // At -100 the channel falls onto the grey, at 100 its distance from it doubles. After
        // Relief the three channels are equal, so this changes nothing there.
        for (int& k : c) k = grey + (k - grey) * (100 + saturation) / 100;
      }
      // 255 reaches the target colour exactly. A channel of 200 fading to 0 with 51 loses 200 * 51
      // / 255 = 40 and becomes 160.
      if (fade)
        for (int k = 0; k < 3; ++k) c[k] += (target[k] - c[k]) * fade / 255;
      p[r] = Clamp255(c[0]);
      p[g] = Clamp255(c[1]);
      p[b] = Clamp255(c[2]);
    }
  }
}

GstFlowReturn LogoEffectFrame(GstVideoFilter* filter, GstVideoFrame* frame) {
  tLogoEffect* self = LOGO_EFFECT(filter);
  // The value itself is not needed: the acquire pairs with the release at the end of
  // logo_effect_init, so that the atomics made there are seen here.
  self->ready.load(std::memory_order_acquire);
  // Copied once, so that a property changed meanwhile does not alter the values halfway through a
  // picture.
  int32_t v[6];
  for (int i = 0; i < 6; ++i) v[i] = self->values[i].load();
  const uint32_t colour = self->colour.load();
  const int brightness = v[0], contrast = v[1], saturation = v[2], relief = v[3],
            square = v[4], fade = v[5];
  // colour is not asked, as it has no effect while fade is 0. A square of 1 would average single
  // pixels, which changes nothing.
  if (!brightness && !contrast && !saturation && !relief && square < 2 && !fade) return GST_FLOW_OK;
  int r = 0, g = 0, b = 0;
  if (!ChannelOffsets(GST_VIDEO_FRAME_FORMAT(frame), r, g, b)) return GST_FLOW_NOT_NEGOTIATED;
  auto* data = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0));
  const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0);
  const int w = GST_VIDEO_FRAME_WIDTH(frame), h = GST_VIDEO_FRAME_HEIGHT(frame);
  if (square >= 2) Pixelate(data, stride, w, h, square);
  if (relief) Relief(data, stride, w, h, relief, r, g, b);
  if (!brightness && !contrast && !saturation && !fade) return GST_FLOW_OK;
  Tone(data, stride, w, h, r, g, b, brightness, contrast, saturation, fade, colour);
  return GST_FLOW_OK;
}

void logo_effect_class_init(tLogoEffectClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->set_property = &LogoEffectSet;
  object->get_property = &LogoEffectGet;
  const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_CONTROLLABLE);
  // Id, name and range come from the same index, so the enum, kEffectParameters and kEffectRanges
  // must be changed together.
  for (size_t i = 0; i < kEffectParameters.size(); ++i)
    g_object_class_install_property(
        object, guint(kPropBrightness + i),
        g_param_spec_int(kEffectParameters[i], kEffectParameters[i], kEffectParameters[i],
                         kEffectRanges[i].min, kEffectRanges[i].max, 0, flags));
  g_object_class_install_property(
      object, kPropColour,
      g_param_spec_uint("colour", "colour", "The colour faded to, 0xRRGGBB", 0, 0xFFFFFF, 0, flags));
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "Logo video effect", "Filter/Effect/Video",
                                        "Blocks, relief, brightness, contrast, colour and fade",
                                        "Logo");
  GstCaps* caps = gst_caps_from_string("video/x-raw, format=(string){ BGRx, BGRA, RGBx, RGBA }");
  gst_element_class_add_pad_template(element,
                                     gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
  gst_element_class_add_pad_template(element,
                                     gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
  // The pad templates hold references of their own, so the one made here is given back.
  gst_caps_unref(caps);
  // The in-place variant: the base class maps the picture for reading and writing and hands the
  // frame over.
  GST_VIDEO_FILTER_CLASS(klass)->transform_frame_ip = &LogoEffectFrame;
}

void logo_effect_init(tLogoEffect* self) {
  // GObject gives the instance zeroed memory; the atomics are made in it.
  for (auto& v : self->values) new (&v) std::atomic<int32_t>(0);
  new (&self->colour) std::atomic<uint32_t>(0);
  // ready comes last: its release store publishes what was made before it.
  new (&self->ready) std::atomic<bool>(false);
  self->ready.store(true, std::memory_order_release);
}

// ============================================================================================
// logogargle.

enum { kGargleZero, kGargleFreq, kGargleForm };

struct tLogoGargle {
  // First member for the same reason as in tLogoEffect.
  GstAudioFilter parent;
  std::atomic<bool> ready;  // published as the effect's are
  std::atomic<int32_t> freq;  // set from any thread
  std::atomic<int32_t> form;
  std::atomic<uint64_t> sample;  // reset at the start, counted on by the streaming thread
};
struct tLogoGargleClass {
  GstAudioFilterClass parent;
};
#define LOGO_GARGLE(o) (reinterpret_cast<tLogoGargle*>(o))

G_DEFINE_TYPE(tLogoGargle, logo_gargle, GST_TYPE_AUDIO_FILTER)

void GargleSet(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  tLogoGargle* self = LOGO_GARGLE(object);
  if (id == kGargleFreq)
    self->freq.store(g_value_get_int(value));
  else if (id == kGargleForm)
    self->form.store(g_value_get_int(value));
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

void GargleGet(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  tLogoGargle* self = LOGO_GARGLE(object);
  if (id == kGargleFreq)
    g_value_set_int(value, self->freq.load());
  else if (id == kGargleForm)
    g_value_set_int(value, self->form.load());
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

// The base class calls this when the element starts, before data flows, so each start begins the
// wave at phase 0.
gboolean GargleStart(GstBaseTransform* transform) {
  LOGO_GARGLE(transform)->sample.store(0, std::memory_order_relaxed);
  return TRUE;
}

// The samples modulated from the running sample count on; answers the count after them.
LOGO_BUFFER_MEMORY uint64_t Gargle(uint8_t* data, size_t size, bool floats, int channels, int rate,
                                   int32_t freq, int32_t form, uint64_t sample) {
  // A frame is one sample of each channel, and an incomplete one at the end is left as it is.
  const size_t frames = size / (size_t(channels) * (floats ? 4 : 2));
  // The period in samples; the modulation climbs and falls once in it.
  const double period = double(rate) / std::max(freq, 1);
  // sample advances once a frame, not once a channel, so the channels of a frame get the same
  // factor.
  for (size_t f = 0; f < frames; ++f, ++sample) {
    const double phase = std::fmod(double(sample), period) / period;
    // At 44100 Hz and freq 10 the period is 4410 samples. The square wave passes the first 2205
    // and silences the rest; the triangle starts at 0, gives 0.5 at a phase of 0.25 and reaches 1
    // in the middle.
    const double m = form == 1 ? (phase < 0.5 ? 1.0 : 0.0) : 1.0 - std::fabs(2 * phase - 1);
    for (int c = 0; c < channels; ++c) {
      if (floats) {
        float* s = reinterpret_cast<float*>(data) + f * size_t(channels) + size_t(c);
        *s = float(*s * m);
      } else {
        // The factor lies between 0 and 1, so the rounded product cannot leave the 16-bit range.
        int16_t* s = reinterpret_cast<int16_t*>(data) + f * size_t(channels) + size_t(c);
        *s = int16_t(std::lround(*s * m));
      }
    }
  }
  return sample;
}

GstFlowReturn GargleBuffer(GstBaseTransform* transform, GstBuffer* buffer) {
  tLogoGargle* self = LOGO_GARGLE(transform);
  const GstAudioInfo* info = GST_AUDIO_FILTER_INFO(self);
  const int rate = GST_AUDIO_INFO_RATE(info), channels = GST_AUDIO_INFO_CHANNELS(info);
  // Without negotiated caps the info holds no usable rate or channel count, and both are divided
  // by or into later.
  if (rate <= 0 || channels <= 0) return GST_FLOW_NOT_NEGOTIATED;
  self->ready.load(std::memory_order_acquire);
  const int32_t freq = self->freq.load(), form = self->form.load();
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) return GST_FLOW_ERROR;
  // The caps allow 16-bit integers and 32-bit floats, so what is not float is handled as 16-bit.
  const bool floats = GST_AUDIO_INFO_FORMAT(info) == GST_AUDIO_FORMAT_F32;
  // Relaxed order is enough, as the count publishes no other data.
  self->sample.store(Gargle(map.data, map.size, floats, channels, rate, freq, form,
                            self->sample.load(std::memory_order_relaxed)),
                     std::memory_order_relaxed);
  gst_buffer_unmap(buffer, &map);
  return GST_FLOW_OK;
}

void logo_gargle_class_init(tLogoGargleClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->set_property = &GargleSet;
  object->get_property = &GargleGet;
  const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_CONTROLLABLE);
  g_object_class_install_property(
      object, kGargleFreq, g_param_spec_int("freq", "freq", "Hertz", 1, 500, 10, flags));
  g_object_class_install_property(
      object, kGargleForm, g_param_spec_int("form", "form", "0 triangle, 1 square", 0, 1, 0, flags));
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "Logo gargle", "Filter/Effect/Audio",
                                        "Amplitude modulated by a triangle or square wave", "Logo");
  // The interleaved layout is required, because Gargle finds a sample at frame * channels +
  // channel.
  GstCaps* caps = gst_caps_from_string(
      "audio/x-raw, format=(string){ S16LE, F32LE }, layout=(string)interleaved, "
      "rate=(int)[1, 2147483647], channels=(int)[1, 2147483647]");
  gst_audio_filter_class_add_pad_templates(GST_AUDIO_FILTER_CLASS(klass), caps);
  gst_caps_unref(caps);
  GstBaseTransformClass* transform = GST_BASE_TRANSFORM_CLASS(klass);
  transform->transform_ip = &GargleBuffer;
  transform->start = &GargleStart;
}

void logo_gargle_init(tLogoGargle* self) {
  // The same defaults as in the parameter specs, so that reading an unset property agrees with
  // what the class announces.
  new (&self->freq) std::atomic<int32_t>(10);
  new (&self->form) std::atomic<int32_t>(0);
  new (&self->ready) std::atomic<bool>(false);
  new (&self->sample) std::atomic<uint64_t>(0);
  self->ready.store(true, std::memory_order_release);
}

}  // namespace

// GStreamer must be initialised before an element is registered. Rank none keeps automatic element
// selection from choosing these two; they are made by name.
bool RegisterLogoElements() {
  if (!InitMediaGraphs()) return false;
  // Registering again with the same type is no change.
  return gst_element_register(nullptr, "logoeffect", GST_RANK_NONE, logo_effect_get_type()) &&
         gst_element_register(nullptr, "logogargle", GST_RANK_NONE, logo_gargle_get_type());
}

std::string SetLogoEffectParameters(GstElement* effect, const std::array<int32_t, 6>& values) {
  // The whole array is checked before anything is set, so a bad last value cannot leave the first
  // five changed. This also runs with a null effect, which makes the call a mere check.
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] < kEffectRanges[i].min || values[i] > kEffectRanges[i].max)
      return std::string("the effect parameter ") + kEffectParameters[i] + " is " +
             std::to_string(values[i]) + ", outside " + std::to_string(kEffectRanges[i].min) +
             " to " + std::to_string(kEffectRanges[i].max);
  if (effect)
    g_object_set(effect, kEffectParameters[0], values[0], kEffectParameters[1], values[1],
                 kEffectParameters[2], values[2], kEffectParameters[3], values[3],
                 kEffectParameters[4], values[4], kEffectParameters[5], values[5], nullptr);
  return {};
}

GstElement* MakeEffectBin(GstElement*& effect) {
  effect = nullptr;
  if (!RegisterLogoElements()) return nullptr;
  GError* error = nullptr;
  // TRUE gives the bin ghost pads for its unlinked ends, so it links like a single element. The
  // converters are there because logoeffect takes just four RGB layouts.
  GstElement* bin = gst_parse_bin_from_description(
      "videoconvert ! logoeffect name=effect ! videoconvert", TRUE, &error);
  // The parser can report an error and still return a bin, so the error is freed apart from the
  // test of the bin.
  if (error) g_error_free(error);
  if (!bin) return nullptr;
  // The lookup adds a reference, which is dropped below; the caller must not release effect.
  GstElement* inside = gst_bin_get_by_name(GST_BIN(bin), "effect");
  effect = inside;
  // The bin holds it for as long as the graph does.
  if (inside) gst_object_unref(inside);
  return bin;
}
