/*
 * Builds an edited programme from GES tracks, layers and clips and keeps a handle for what is put
 * on it. The adding calls check layer, times and settings first, then make the GES object, attach
 * it and end in Keep, whose tTimelineElement holds a reference of its own. Titles and effects move
 * through Drive, which ties a property to a curve in nanoseconds from the element's start. Callers
 * count in units of 100 ns and GES in nanoseconds, so Ns and the divisions by 100 translate
 * between them. Commit puts the edits into the tracks.
 */
#include "media/player/Timeline.h"

#include <ges/ges.h>
#include <gst/controller/gstinterpolationcontrolsource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "media/player/LogoElements.h"
#include "media/player/MediaGraph.h"
#include "media/player/TimelineElements.h"

// GES builds on GStreamer, so the graphs come up first and the logo elements register last; the
// chain stops at the first step that fails. Each tTimeline constructor runs it again, so the steps
// have to stand being repeated.
bool InitMediaEditing() { return InitMediaGraphs() && ges_init() && RegisterLogoElements(); }

namespace {

// Times that passed the checks below: 0 .. kLongestTimeline.
uint64_t Ns(tMediaTime t) { return uint64_t(std::max<tMediaTime>(t, 0)) * 100; }

// A time as it was given: seconds where it is a whole number of milliseconds, else the count
// of 100 ns.
std::string Given(tMediaTime t) {
  // A millisecond is 10,000 units: 15,000,000 is 1500 ms and reads "1.5 s", while 12,345 is no
  // whole millisecond and reads "12345 x 100 ns".
  if (t % 10000 == 0) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g s", double(t / 10000) / 1000);
    return text;
  }
  return std::to_string(t) + " x 100 ns";
}

const std::string kLongestText = "a timeline runs 24 hours at most";

// A start (or a point) on the timeline: 0 .. the longest.
void CheckStart(tMediaTime start, const std::string& what) {
  if (start < 0)
    throw std::runtime_error(what + " cannot start at " + Given(start) +
                             ": the timeline starts at 0");
  if (start > kLongestTimeline)
    throw std::runtime_error(what + " cannot start at " + Given(start) + ": " + kLongestText);
}

// A length above 0 whose end, from the start, stays within the longest timeline.
void CheckLength(tMediaTime start, tMediaTime length, const std::string& what) {
  if (length <= 0)
    throw std::runtime_error(what + " needs a length above 0, not " + Given(length));
  // Compares with the room left instead of adding start and length, so a huge length cannot
  // overflow. From a start at 23 h one hour is left: 1 h passes and 2 h raises. The clamp keeps
  // the subtraction in range for a start nobody checked, as in Changed.
  if (length > kLongestTimeline - std::clamp<tMediaTime>(start, 0, kLongestTimeline))
    throw std::runtime_error(what + " cannot last " + Given(length) + ": " + kLongestText);
}

// ARGB of a descriptor's colour (alpha, then a colour value with red in its low byte).
uint32_t Argb(uint32_t c) {
  // Red and blue change places, alpha and green stay: 0x800000FF, a half transparent red, becomes
  // 0x80FF0000.
  return (c & 0xFF000000u) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Drives an element's property through points (nanoseconds from its start, values).
void Drive(GESTrackElement* element, const std::string& property,
           const std::vector<std::pair<uint64_t, double>>& points, const std::string& whose) {
  GstControlSource* source = gst_interpolation_control_source_new();
  // The curve runs in straight lines between its points. The "direct-absolute" binding below hands
  // the values on as they are; plain "direct" would map 0 to 1 onto the property's range, which
  // pixel offsets such as -1280 do not fit.
  g_object_set(source, "mode", GST_INTERPOLATION_MODE_LINEAR, nullptr);
  for (const auto& [at, value] : points)
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(source), at, value);
  const bool ok = ges_track_element_set_control_source(element, source, property.c_str(),
                                                       "direct-absolute");
  // The binding holds the curve from here on, so our reference goes before the result is tested
  // and the raise leaks nothing.
  gst_object_unref(source);
  if (!ok) throw std::runtime_error("the " + property + " of " + whose + " cannot change over time");
}

}  // namespace

// ============================================================================================
// Elements.

tTimelineElement::tTimelineElement(tKind kind, GESTimelineElement* element)
    : kind_(kind), element_(element) {
  // A reference on top of the caller's, so AddTitle and AddEffect can drop theirs after Keep, and
  // a clip that GES only lent lives as long as this handle.
  gst_object_ref(element_);
  duration_ = GetDuration();
}

tTimelineElement::~tTimelineElement() { gst_object_unref(element_); }

tMediaTime tTimelineElement::GetDuration() {
  return tMediaTime(GES_TIMELINE_ELEMENT_DURATION(element_) / 100);
}

tMediaTime tTimelineElement::GetStart() {
  return tMediaTime(GES_TIMELINE_ELEMENT_START(element_) / 100);
}

void tTimelineElement::Changed() {
  // The wanted length arrives in duration_. It is moved aside and the field set back to what GES
  // holds before anything can raise, so after a refusal the field and the element still agree.
  const tMediaTime wanted = duration_;
  // A length the timeline cannot take leaves the old one.
  duration_ = GetDuration();
  // Indexed by tKind, so the order must follow the enum.
  const char* const kinds[] = {"the clip", "the title", "the transition", "the effect"};
  CheckLength(GetStart(), wanted, kinds[int(kind_)]);
  if (!ges_timeline_element_set_duration(element_, Ns(wanted)))
    throw std::runtime_error(std::string(kinds[int(kind_)]) + " cannot last " + Given(wanted) +
                             " where it stands (its media or its neighbours end before)");
  duration_ = GetDuration();
}

// ============================================================================================
// The timeline.

tTimeline::tTimeline(const tVideoFormat& video, bool audio, const tAudioFormat& sound)
    : video_(video), audio_(sound) {
  if (!InitMediaEditing()) throw std::runtime_error("the editing services cannot start");
  // 0 leaves a value to the default; what no picture or sound can have is refused.
  if (video_.width < 0 || video_.height < 0 || video_.width > kLargestPicture ||
      video_.height > kLargestPicture)
    throw std::runtime_error("a timeline's pictures cannot be " + std::to_string(video_.width) +
                             " x " + std::to_string(video_.height) + ": 0 to " +
                             std::to_string(kLargestPicture) + " on a side");
  // NaN makes both comparisons false, so without isfinite it would pass as a rate.
  if (!std::isfinite(video_.framesPerSecond) || video_.framesPerSecond < 0 ||
      video_.framesPerSecond > kFastestFrameRate) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", video_.framesPerSecond);
    throw std::runtime_error(std::string("a timeline cannot show ") + rate +
                             " frames a second: 0 to " + std::to_string(kFastestFrameRate));
  }
  if (audio_.channels > kMostChannels || audio_.sampleRate > kFastestSampleRate)
    throw std::runtime_error("a timeline's sound cannot have " + std::to_string(audio_.channels) +
                             " channels at " + std::to_string(audio_.sampleRate) +
                             " Hz: at most " + std::to_string(kMostChannels) + " at " +
                             std::to_string(kFastestSampleRate) + " Hz");
  // Width and height go together: a 0 in either swaps in the whole default format, frame rate
  // included, and the next line tests the rate of whichever format was kept.
  if (video_.width == 0 || video_.height == 0) video_ = DefaultTextSourceFormat();
  if (video_.framesPerSecond == 0) video_.framesPerSecond = 15;
  if (audio_.channels == 0) audio_.channels = 2;
  if (audio_.sampleRate == 0) audio_.sampleRate = 44100;
  // A new timeline comes with a floating reference; sinking it makes it ours until the destructor.
  // Automatic transitions are on before any clip arrives, as SetTransition only restyles the
  // crossfades GES makes where clips overlap.
  timeline_ = GES_TIMELINE(gst_object_ref_sink(ges_timeline_new()));
  ges_timeline_set_auto_transition(timeline_, TRUE);
  // The video group is added first because callers know it as group 0 and the sound as group 1.
  AddGroup(true);
  if (audio) AddGroup(false);
  AddLayer();
}

tTimeline::~tTimeline() {
  // Cleared by hand so the handles let go of their elements before the timeline is released; the
  // member's own destruction would come after it.
  elements_.clear();
  gst_object_unref(timeline_);
}

int32_t tTimeline::GroupCount() const { return videoGroups_ + audioGroups_; }

int32_t tTimeline::AddGroup(bool video) {
  GESTrack* track = nullptr;
  std::string caps;
  if (video) {
    track = GES_TRACK(ges_video_track_new());
    // The rate is written in thousandths, so 29.97 becomes 29970/1000. Width and height lose their
    // lowest bit to be even: 853 gives 852.
    const int fps = int(std::lround(video_.framesPerSecond * 1000));
    // A format with alpha throughout: one without makes the mixer change its format where a
    // title or a transition starts or ends, which a rendering graph cannot follow.
    caps = "video/x-raw,format=AYUV,width=" + std::to_string(video_.width & ~1) + ",height=" +
           std::to_string(video_.height & ~1) + ",framerate=" + std::to_string(fps) + "/1000";
    ++videoGroups_;
  } else {
    track = GES_TRACK(ges_audio_track_new());
    caps = "audio/x-raw,channels=" + std::to_string(audio_.channels) +
           ",rate=" + std::to_string(audio_.sampleRate);
    ++audioGroups_;
  }
  GstCaps* restriction = gst_caps_from_string(caps.c_str());
  ges_track_set_restriction_caps(track, restriction);
  gst_caps_unref(restriction);
  if (!ges_timeline_add_track(timeline_, track))
    throw std::runtime_error("the timeline takes no further group");
  return GroupCount() - 1;
}

int32_t tTimeline::AddLayer() {
  GESLayer* layer = ges_timeline_append_layer(timeline_);
  if (!layer) throw std::runtime_error("the timeline takes no further layer");
  layers_.push_back(layer);
  return int32_t(layers_.size()) - 1;
}

GESLayer* tTimeline::Layer(int32_t layer) const {
  if (layer < 0 || layer >= int32_t(layers_.size()))
    throw std::runtime_error("the timeline has no layer " + std::to_string(layer));
  return layers_[size_t(layer)];
}

tTimelineElement& tTimeline::Keep(tTimelineElement::tKind kind, GESTimelineElement* element) {
  // Each handle has its own allocation, so the reference returned stays good when the vector
  // grows, until the timeline is destroyed.
  elements_.push_back(std::make_unique<tTimelineElement>(kind, element));
  return *elements_.back();
}

namespace {

// The asset of a media file; raises naming the file when it is not there or no media.
GESUriClipAsset* FileAsset(const std::string& fileName) {
  struct stat info {};
  // Tested before GES sees the name, so a missing file gets a plain message; a directory fails
  // S_ISREG and counts as not there.
  if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    throw std::runtime_error("the clip file " + fileName + " is not there");
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(fileName.c_str(), &error);
  if (error) g_error_free(error);
  if (!uri) throw std::runtime_error("the clip file " + fileName + " has no usable name");
  // GLib wants this null on entry, and after a failed first call it would point at freed memory.
  // The request blocks until the media has been examined, and the asset returned is a reference
  // the caller must drop.
  error = nullptr;
  GESUriClipAsset* asset = ges_uri_clip_asset_request_sync(uri, &error);
  g_free(uri);
  std::string why;
  if (error) {
    why = error->message ? error->message : "";
    g_error_free(error);
  }
  if (!asset)
    throw std::runtime_error("the clip file " + fileName + " is no media" +
                             (why.empty() ? std::string() : ": " + why));
  return asset;
}

}  // namespace

tTimelineElement& tTimeline::AddClip(int32_t layer, const std::string& fileName, tMediaTime start,
                                     tMediaTime duration, tMediaTime inPoint) {
  GESLayer* l = Layer(layer);
  const std::string what = "the clip " + fileName;
  CheckStart(start, what);
  // -1 passes because that length is known only once the media has been read; it is checked
  // against the day's end further down.
  if (duration != -1) CheckLength(start, duration, what);
  if (inPoint < 0 || inPoint > kLongestTimeline)
    throw std::runtime_error(what + " cannot begin " + Given(inPoint) + " into its media");
  GESUriClipAsset* asset = FileAsset(fileName);
  const bool image = ges_uri_clip_asset_is_image(asset);
  const GstClockTime length = ges_uri_clip_asset_get_duration(asset);
  // An in-point at or past the media's end leaves the clip nothing to show.
  if (!image && GST_CLOCK_TIME_IS_VALID(length) && Ns(inPoint) >= length) {
    gst_object_unref(asset);
    throw std::runtime_error(what + " cannot begin " + Given(inPoint) +
                             " into its media, which lasts " +
                             MediaSecondsText(tMediaTime(length / 100)));
  }
  // A given duration wins, and -1 takes the rest of the media: 10 s from an in-point of 4 s leaves
  // 6 s. It stays 0 for a picture or media of unknown length with -1, which then raises.
  uint64_t ns = 0;
  if (duration >= 0) {
    ns = Ns(duration);
  } else if (!image && GST_CLOCK_TIME_IS_VALID(length) && length > Ns(inPoint)) {
    ns = length - Ns(inPoint);
  }
  if (ns == 0 || ns > Ns(kLongestTimeline - start)) {
    gst_object_unref(asset);
    throw std::runtime_error(ns == 0
                                 ? what + " needs a length"
                                 : what + " cannot last " + MediaSecondsText(tMediaTime(ns / 100)) +
                                       ": " + kLongestText);
  }
  // The unknown track type leaves the choice of tracks to the asset's own formats. The returned
  // clip belongs to the layer, so unlike a title it is not released here.
  GESClip* clip = ges_layer_add_asset(l, GES_ASSET(asset), Ns(start), image ? 0 : Ns(inPoint), ns,
                                      GES_TRACK_TYPE_UNKNOWN);
  gst_object_unref(asset);
  if (!clip)
    throw std::runtime_error("the clip " + fileName + " cannot stand at " +
                             MediaSecondsText(start) + " on layer " + std::to_string(layer));
  return Keep(tTimelineElement::tKind::clip, GES_TIMELINE_ELEMENT(clip));
}

tTimelineElement& tTimeline::AddStill(int32_t layer, const std::string& fileName,
                                      tMediaTime start, tMediaTime duration) {
  // Checked here as well as in AddClip, where a duration of -1 would mean the whole media; a still
  // must be given its length.
  CheckStart(start, "the still " + fileName);
  CheckLength(start, duration, "the still " + fileName);
  return AddClip(layer, fileName, start, duration, 0);
}

tTimelineElement& tTimeline::AddTitle(int32_t layer, tMediaTime start, tMediaTime duration,
                                      const std::string& text, const tTextDescription* templ,
                                      const tTextClipFontDescriptor& font) {
  GESLayer* l = Layer(layer);
  CheckStart(start, "a title");
  CheckLength(start, duration, "a title");
  GESTitleClip* title = ges_title_clip_new();
  if (!title) throw std::runtime_error("the title cannot be made: GES has no title clips");
  // Our own reference keeps the title alive if the layer refuses it. It is dropped there, or once
  // Keep has taken another.
  gst_object_ref_sink(title);
  GESTimelineElement* element = GES_TIMELINE_ELEMENT(title);
  ges_timeline_element_set_start(element, Ns(start));
  ges_timeline_element_set_duration(element, Ns(duration));
  if (!ges_layer_add_clip(l, GES_CLIP(title))) {
    gst_object_unref(title);
    throw std::runtime_error("the title cannot stand at " + MediaSecondsText(start) + " on layer " +
                             std::to_string(layer));
  }
  tTimelineElement& kept = Keep(tTimelineElement::tKind::title, element);
  gst_object_unref(title);

  const tTitlePlacement place = PlaceTitle(templ);
  // The text overlay scales its font with the picture's width as if it were 640 wide.
  const int pixels =
      std::max(1, int(std::lround(font.Size() * video_.height * 640.0 / video_.width)));
  // A size of 0.1 on 1280 x 720 gives 0.1 * 720 * 640 / 1280 = 36 pixels, which the overlay
  // doubles to 72, a tenth of the height. "px" makes the size absolute, so no screen resolution
  // enters into it.
  const std::string face =
      (font.FontName().empty() ? std::string("Sans") : font.FontName()) + " " +
      std::to_string(pixels) + "px";
  // These belong to the source inside the title, which is made when the clip joins a layer, so
  // they are set after that. "foreground-color" is the colour of the pattern behind the text,
  // hence the back colour.
  ges_timeline_element_set_child_properties(
      element, "text", text.c_str(), "font-desc", face.c_str(), "halignment", place.halign,
      "valignment", place.valign, "color", guint(Argb(font.TextColour())), "foreground-color",
      guint(Argb(font.BackColour())), nullptr);

  GESTrackElement* source = ges_clip_find_track_element(GES_CLIP(title), nullptr,
                                                        GES_TYPE_TITLE_SOURCE);
  if (!source) return kept;
  const uint64_t d = Ns(duration);
  const double w = video_.width, h = video_.height;
  // Factors of the travel: a third of the time to come in, a third at rest, a third to leave on
  // the far side. For fromLeft, 1280 wide over 9 s, posx is -1280 at 0, 0 from 3 s to 6 s and 1280
  // at 9 s.
  const std::vector<std::pair<uint64_t, double>> inHoldOut = {
      {0, 1}, {d / 3, 0}, {2 * d / 3, 0}, {d, -1}};
  auto scaled = [&](double by) {
    std::vector<std::pair<uint64_t, double>> points = inHoldOut;
    for (auto& p : points) p.second *= by;
    return points;
  };
  try {
    switch (place.motion) {
      case tTitleMotion::fromLeft:
        Drive(source, "posx", scaled(-w), "a title");
        break;
      case tTitleMotion::fromRight:
        Drive(source, "posx", scaled(w), "a title");
        break;
      case tTitleMotion::fromBottom:
        Drive(source, "posy", scaled(h), "a title");
        break;
      case tTitleMotion::fromTop:
        Drive(source, "posy", scaled(-h), "a title");
        break;
      case tTitleMotion::scrollUp:
        Drive(source, "posy", {{0, h}, {d, -h}}, "a title");
        break;
      case tTitleMotion::tickerLeft:
        Drive(source, "posx", {{0, w}, {d, -w}}, "a title");
        break;
      case tTitleMotion::still:
        break;
    }
    if (place.fades) {
      // Half a second, or a quarter of a short title: 1 s gets ramps of 250 ms. The quarter keeps
      // the second point ahead of the third.
      const uint64_t ramp = std::min<uint64_t>(500 * GST_MSECOND, d / 4);
      Drive(source, "alpha", {{0, 0}, {ramp, 1}, {d - ramp, 1}, {d, 0}}, "a title");
    }
  } catch (...) {
    gst_object_unref(source);
    throw;
  }
  gst_object_unref(source);
  return kept;
}

tTimelineElement& tTimeline::SetTransition(int32_t layer, tMediaTime at,
                                           const tTransitionDescription& transition,
                                           const tPropertySettings& settings) {
  GESLayer* l = Layer(layer);
  CheckStart(at, "the transition \"" + transition.name + "\"");
  // Resolved before any clip is touched, so a wrong name or value leaves the transition as it was.
  const auto values = ResolveProperties(transition, settings);
  const uint64_t ns = Ns(at);
  const int32_t type = TransitionType(transition);
  const uint32_t border = TransitionBorder(transition, values);
  GESTimelineElement* found = nullptr;
  GList* clips = ges_layer_get_clips(l);
  for (GList* c = clips; c; c = c->next) {
    if (!GES_IS_TRANSITION_CLIP(c->data)) continue;
    GESTimelineElement* e = GES_TIMELINE_ELEMENT(c->data);
    // The end is exclusive: a transition from 4 s to 6 s is found at 4 s but not at 6 s.
    if (ns < e->start || ns >= e->start + e->duration) continue;
    g_object_set(e, "vtype", type, nullptr);
    for (GList* child = GES_CONTAINER_CHILDREN(e); child; child = child->next)
      if (GES_IS_VIDEO_TRANSITION(child->data)) {
        ges_video_transition_set_border(GES_VIDEO_TRANSITION(child->data), border);
        found = e;
      }
    // A transition without a picture child counts only while nothing else was found; one with it,
    // above, replaces an earlier find.
    if (!found) found = e;
  }
  tTimelineElement* kept = found ? &Keep(tTimelineElement::tKind::transition, found) : nullptr;
  // The list holds a reference to each clip, so Keep takes its own before they are dropped, and
  // the raise comes after.
  g_list_free_full(clips, gst_object_unref);
  if (!kept)
    throw std::runtime_error("no two clips overlap at " + MediaSecondsText(at) + " on layer " +
                             std::to_string(layer) + " for the transition \"" + transition.name +
                             "\"");
  return *kept;
}

tTimelineElement& tTimeline::AddEffect(tTimelineElement& clip, const tEffectDescription& effect,
                                       const tPropertySettings& settings) {
  if (clip.Kind() != tTimelineElement::tKind::clip && clip.Kind() != tTimelineElement::tKind::title)
    throw std::runtime_error("the effect \"" + effect.name + "\" goes on a clip");
  const bool audio = (effect.flags & kElementAudio) != 0;
  if (audio && !HasAudio())
    throw std::runtime_error("the timeline has no audio group for the effect \"" + effect.name +
                             "\"");
  const auto values = ResolveProperties(effect, settings);
  // Keyed points are laid over the clip's length as it is now, in nanoseconds. Changed does not
  // move them, so the clip's length should be settled before the effect is added.
  const tEffectRealisation real =
      RealiseEffect(effect, values, GES_TIMELINE_ELEMENT_DURATION(clip.Native()));
  GESEffect* e = ges_effect_new(real.binDescription.c_str());
  if (!e)
    throw std::runtime_error("the effect \"" + effect.name + "\" cannot be made of " +
                             real.binDescription);
  gst_object_ref_sink(e);
  if (!ges_container_add(GES_CONTAINER(clip.Native()), GES_TIMELINE_ELEMENT(e))) {
    gst_object_unref(e);
    throw std::runtime_error(std::string("the clip has no ") + (audio ? "sound" : "picture") +
                             " for the effect \"" + effect.name + "\"");
  }
  try {
    for (const tKeyedChild& k : real.keyed)
      Drive(GES_TRACK_ELEMENT(e), k.property, k.points, "the effect \"" + effect.name + "\"");
  } catch (...) {
    // Taken off again, so an effect whose property cannot be driven does not stay on the clip.
    ges_container_remove(GES_CONTAINER(clip.Native()), GES_TIMELINE_ELEMENT(e));
    gst_object_unref(e);
    throw;
  }
  tTimelineElement& kept = Keep(tTimelineElement::tKind::effect, GES_TIMELINE_ELEMENT(e));
  gst_object_unref(e);
  return kept;
}

tMediaTime tTimeline::Duration() {
  return tMediaTime(ges_timeline_get_duration(timeline_) / 100);
}

// The synchronous form returns only when GES has carried the commit out, so a graph built next
// finds the edits in place.
void tTimeline::Commit() { ges_timeline_commit_sync(timeline_); }
