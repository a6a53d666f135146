// The catalogue's elements made real on GStreamer: a transition becomes a GES transition type
// (its SMPTE wipe where GStreamer draws it, else the nearest one it draws), an effect a bin of
// elements with its property values (the constant ones written into the bin, the keyed ones
// as control points), a text template the place and motion of a title.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "media/ElementCatalogue.h"
#include "media/player/Timeline.h"

// The values of an element's properties: the defaults with the settings over them. A setting
// that names no property, has the wrong kind of value or lies outside the property's range
// raises std::runtime_error naming the element and the property.
std::vector<std::unique_ptr<tElementPropertyValue>> ResolveProperties(
    const tTransformDescription& element, const tPropertySettings& settings);

// The GES transition type of a catalogue transition and the border of its softness.
int32_t TransitionType(const tTransitionDescription& transition);
uint32_t TransitionBorder(const tTransitionDescription& transition,
                          const std::vector<std::unique_ptr<tElementPropertyValue>>& values);

// A property of an element of the bin driven over time: points (time from the element's start
// in nanoseconds, value).
struct tKeyedChild {
  std::string property;
  std::vector<std::pair<uint64_t, double>> points;
};
struct tEffectRealisation {
  std::string binDescription;
  std::vector<tKeyedChild> keyed;
};
// The bin of an effect of the given length (nanoseconds) with the resolved values.
tEffectRealisation RealiseEffect(const tEffectDescription& effect,
                                 const std::vector<std::unique_ptr<tElementPropertyValue>>& values,
                                 uint64_t length);

// Where a title stands and how it moves.
enum class tTitleMotion : uint8_t { still, fromLeft, fromRight, fromBottom, fromTop, scrollUp,
                                    tickerLeft };
struct tTitlePlacement {
  int32_t halign = 1;  // 0 left, 1 centre, 2 right (textoverlay's)
  int32_t valign = 4;  // textoverlay's: 1 bottom, 2 top, 4 centre
  tTitleMotion motion = tTitleMotion::still;
  bool fades = false;
};
tTitlePlacement PlaceTitle(const tTextDescription* templ);
