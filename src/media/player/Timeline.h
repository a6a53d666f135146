// A timeline of edited video on GStreamer Editing Services: groups (the video and audio tracks),
// layers (0 on top), clips of media files, text titles, transitions where two clips of a layer
// overlap, and effects on clips, the transitions, titles and effects chosen from the element
// catalogue (ElementCatalogue.h, made real by TimelineElements.h). A graph object previews it or
// exports it into a file (GraphObject.h).
//
// Its calls are made on one thread at a time (the GUI thread where a player shows it). Every
// failure raises std::runtime_error naming its cause: a clip file that is missing or no media,
// an element the catalogue has not, a property out of its range, a time or format no timeline
// can hold (a start before 0, a length of 0 or less, an end past a day, a layer that is not
// there), the value named as it was given.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "media/ElementCatalogue.h"
#include "media/ExportSettings.h"
#include "media/player/VideoObject.h"

typedef struct _GESTimeline GESTimeline;
typedef struct _GESTimelineElement GESTimelineElement;
typedef struct _GESLayer GESLayer;

// Property values given to an element, by the property's display or transform name.
using tPropertySettings = std::vector<std::pair<std::string, tPropertyVariant>>;

// Makes the editing services ready (and our own elements); false when they cannot start.
bool InitMediaEditing();

// What a timeline holds at most: every start and end lies within a day, pictures are at most
// 8192 on a side at up to 1000 frames a second, sound has up to 64 channels at 768 kHz.
constexpr tMediaTime kLongestTimeline = tMediaTime(24) * 3600 * kMediaTimeUnitsPerSecond;
constexpr int32_t kLargestPicture = 8192;
constexpr int32_t kFastestFrameRate = 1000;
constexpr int32_t kMostChannels = 64;
constexpr uint32_t kFastestSampleRate = 768000;

class tTimeline;

// One element on the timeline: a clip, a title, a transition or an effect. Its duration can be
// set (a transition's follows its clips' overlap instead, and refuses).
class tTimelineElement : public tBaseVideoObject {
 public:
  enum class tKind : uint8_t { clip, title, transition, effect };
  tTimelineElement(tKind kind, GESTimelineElement* element);
  ~tTimelineElement() override;
  tTimelineElement(const tTimelineElement&) = delete;
  tTimelineElement& operator=(const tTimelineElement&) = delete;

  tMediaTime GetDuration() override;
  bool CanSetDuration() override { return kind_ != tKind::transition && kind_ != tKind::effect; }
  void Changed() override;
  tMediaTime GetStart() override;
  const char* ClassName() const override { return "tTimelineElement"; }

  tKind Kind() const { return kind_; }
  GESTimelineElement* Native() const { return element_; }

 private:
  tKind kind_;
  GESTimelineElement* element_;  // a reference of ours
};

class tTimeline {
 public:
  // An empty timeline whose pictures are of the format (the project's format, "optimal" in the
  // export settings), with a video group and, when asked, an audio group of the audio format.
  // A width, height, frame rate, channel count or sample rate of 0 takes the default.
  explicit tTimeline(const tVideoFormat& video = DefaultTextSourceFormat(), bool audio = true,
                     const tAudioFormat& sound = CustomAudioFormat(2, 44100));
  ~tTimeline();
  tTimeline(const tTimeline&) = delete;
  tTimeline& operator=(const tTimeline&) = delete;

  // Groups: 0 the video, 1 the audio (when there is one), then any added.
  int32_t GroupCount() const;
  int32_t AddGroup(bool video);
  bool HasAudio() const { return audioGroups_ > 0; }
  int32_t LayerCount() const { return int32_t(layers_.size()); }
  // A new layer below the others; its index.
  int32_t AddLayer();

  // A clip of a media file at start for duration (-1: all of it from inPoint; any other
  // length of 0 or less raises). A file that is not there or that no element reads raises.
  tTimelineElement& AddClip(int32_t layer, const std::string& fileName, tMediaTime start,
                            tMediaTime duration = -1, tMediaTime inPoint = 0);
  // A still picture shown for the duration.
  tTimelineElement& AddStill(int32_t layer, const std::string& fileName, tMediaTime start,
                             tMediaTime duration);
  // A text title: the template's place and motion (nil: centred, still), the font's size,
  // face and colours.
  tTimelineElement& AddTitle(int32_t layer, tMediaTime start, tMediaTime duration,
                             const std::string& text, const tTextDescription* templ,
                             const tTextClipFontDescriptor& font);
  // The transition where two clips of the layer overlap at the time (GES makes a crossfade
  // there by itself) becomes the catalogue's transition with the settings.
  tTimelineElement& SetTransition(int32_t layer, tMediaTime at,
                                  const tTransitionDescription& transition,
                                  const tPropertySettings& settings = {});
  // The catalogue's effect on a clip, with the settings.
  tTimelineElement& AddEffect(tTimelineElement& clip, const tEffectDescription& effect,
                              const tPropertySettings& settings = {});

  // The end of the last element.
  tMediaTime Duration();
  const tVideoFormat& VideoFormat() const { return video_; }
  const tAudioFormat& AudioFormat() const { return audio_; }
  // Puts every change into the tracks (the graphs do it before they build).
  void Commit();
  GESTimeline* Native() const { return timeline_; }

 private:
  GESLayer* Layer(int32_t layer) const;
  tTimelineElement& Keep(tTimelineElement::tKind kind, GESTimelineElement* element);

  GESTimeline* timeline_ = nullptr;
  std::vector<GESLayer*> layers_;  // borrowed from the timeline
  std::vector<std::unique_ptr<tTimelineElement>> elements_;
  tVideoFormat video_;
  tAudioFormat audio_;
  int32_t videoGroups_ = 0, audioGroups_ = 0;
};
