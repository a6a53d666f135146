/*
 * Turns catalogue descriptions and a caller's settings into what GStreamer can run: a transition's
 * type and border, an effect's bin description with its keyed curves, and a title's place and
 * motion. ResolveProperties goes first, since its checked values, one for each property in the
 * element's order, are what TransitionBorder and RealiseEffect read. They find a value through the
 * transform name of the property at the same index. Nothing here touches a timeline or keeps state
 * between calls, and a setting that does not fit raises std::runtime_error.
 */
#include "media/player/TimelineElements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

// ============================================================================================
// Property values.

namespace {

std::string Quoted(const std::string& text) { return "\"" + text.substr(0, 64) + "\""; }

// A bool or a text is no number: the result is false and out keeps what it held, which is how
// Points comes to use 0 for such a value.
bool NumberOf(const tPropertyVariant& v, double& out) {
  if (auto* i = std::get_if<int64_t>(&v)) return out = double(*i), true;
  if (auto* d = std::get_if<double>(&v)) return out = *d, true;
  return false;
}

// The setting checked against its property; the value as the property keeps it.
tPropertyVariant Checked(const tTransformDescription& element,
                         const tElementPropertyDescription& p, const tPropertyVariant& given) {
  const std::string what = "the property " + Quoted(p.displayName.empty() ? p.transformName
                                                                          : p.displayName) +
                           " of " + Quoted(element.name);
  double number = 0;
  switch (p.kind) {
    case tPropertyKind::integer:
    case tPropertyKind::colour: {
      // 3.0 is taken as 3 and 3.5 is refused. NaN is refused too, as it is unequal to its own
      // floor.
      if (!NumberOf(given, number) || number != std::floor(number))
        throw std::runtime_error(what + " takes a whole number");
      // The bounds count only when the lower is below the upper; equal ones, such as 0 and 0, mean
      // no range. A colour is not held to them.
      if (p.kind == tPropertyKind::integer && p.intMin < p.intMax &&
          (number < p.intMin || number > p.intMax))
        throw std::runtime_error(what + " is " + std::to_string(int64_t(number)) + ", outside " +
                                 std::to_string(p.intMin) + " to " + std::to_string(p.intMax));
      return int64_t(number);
    }
    case tPropertyKind::real: {
      if (!NumberOf(given, number) || !std::isfinite(number))
        throw std::runtime_error(what + " takes a number");
      if (p.realMin < p.realMax && (number < p.realMin || number > p.realMax)) {
        char text[160];
        std::snprintf(text, sizeof text, " is %g, outside %g to %g", number, p.realMin, p.realMax);
        throw std::runtime_error(what + text);
      }
      return number;
    }
    case tPropertyKind::boolean:
      if (!std::holds_alternative<bool>(given)) throw std::runtime_error(what + " takes true or false");
      return given;
    case tPropertyKind::choice: {
      // A choice comes as its exact text or as its index and is kept as the index either way: of
      // three choices the second gives 1, and an index of 3 is refused.
      if (auto* s = std::get_if<std::string>(&given)) {
        for (size_t i = 0; i < p.choices.size(); ++i)
          if (p.choices[i] == *s) return int64_t(i);
        throw std::runtime_error(what + " has no choice " + Quoted(*s));
      }
      if (!NumberOf(given, number) || number != std::floor(number) || number < 0 ||
          number >= double(p.choices.size()))
        throw std::runtime_error(what + " takes one of its " + std::to_string(p.choices.size()) +
                                 " choices");
      return int64_t(number);
    }
    case tPropertyKind::text:
      if (!std::holds_alternative<std::string>(given)) throw std::runtime_error(what + " takes a text");
      return given;
  }
  return given;
}

}  // namespace

std::vector<std::unique_ptr<tElementPropertyValue>> ResolveProperties(
    const tTransformDescription& element, const tPropertySettings& settings) {
  std::vector<std::unique_ptr<tElementPropertyValue>> values;
  // Clones, so the catalogue's defaults stay as they are. values[i] belongs to properties[i], and
  // ValueOf and TransitionBorder depend on that pairing.
  for (const auto& p : element.properties) values.push_back(p->defaultValue->Clone());
  for (const auto& [name, value] : settings) {
    size_t i = 0;
    while (i < element.properties.size() && element.properties[i]->displayName != name &&
           element.properties[i]->transformName != name)
      ++i;
    // An empty name is refused outright because it would match a property without a display name.
    // Settings are applied in order, so the later of two for one property wins.
    if (name.empty() || i == element.properties.size())
      throw std::runtime_error(Quoted(element.name) + " has no property " + Quoted(name));
    values[i]->SetConstant(Checked(element, *element.properties[i], value));
  }
  return values;
}

namespace {

const tElementPropertyValue* ValueOf(const tTransformDescription& element,
                                     const std::vector<std::unique_ptr<tElementPropertyValue>>& values,
                                     const char* transformName) {
  for (size_t i = 0; i < element.properties.size() && i < values.size(); ++i)
    if (element.properties[i]->transformName == transformName) return values[i].get();
  return nullptr;
}

// Reads a constant, or the first value of a curve. A missing property, an empty value or a text
// gives the fallback, so each use in RealiseEffect states its own default.
double First(const tElementPropertyValue* v, double otherwise = 0) {
  double d = otherwise;
  if (!v || v->values.empty()) return otherwise;
  if (auto* b = std::get_if<bool>(&v->values[0])) return *b ? 1 : 0;
  return NumberOf(v->values[0], d) ? d : otherwise;
}

std::string Number(double v) {
  char text[32];
  // Up to six significant digits without trailing zeros: 2.0 is written "2", which an enum
  // property in a bin description can read, and 0.5 stays "0.5".
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// The value's points within an element of the length: negative times count from its end.
std::vector<std::pair<uint64_t, double>> Points(const tElementPropertyValue& v, uint64_t length,
                                                double scale = 1) {
  std::vector<std::pair<uint64_t, double>> points;
  for (size_t i = 0; i < v.times.size() && i < v.values.size(); ++i) {
    const int64_t ns = v.times[i] * 100;
    // In an element of 10 s a time of -10,000,000 is -1 s and lands at 9 s. What still falls
    // outside the element is moved to its nearer end below.
    const int64_t at = ns < 0 ? int64_t(length) + ns : ns;
    double d = 0;
    NumberOf(v.values[i], d);
    points.emplace_back(uint64_t(std::clamp<int64_t>(at, 0, int64_t(length))), d * scale);
  }
  // Resolving negative times can upset the order. The sort is stable so that points at the same
  // moment keep theirs, and the last of them is the one the control source keeps.
  std::stable_sort(points.begin(), points.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return points;
}

// A colour value (red in the low byte) as 0xRRGGBB.
uint32_t Rgb(int64_t colour) {
  const uint32_t c = ColourWithAlpha(int32_t(colour), 0);
  // Red and blue change places and the top byte is dropped: 0x0000FF becomes 0xFF0000.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace

// ============================================================================================
// Transitions.

namespace {

// The SMPTE wipes GStreamer does not draw, and the one drawn in their place.
struct tNearest {
  int32_t from, to, drawn;
};
// Both ends of a range belong to it, and no two ranges overlap, so the order is free. A drawn code
// must itself be in kDrawn, as TransitionType returns it without another test.
const tNearest kNearestWipes[] = {
    {71, 71, 1},    {72, 72, 2},    {73, 73, 21},   {74, 74, 22},   {102, 102, 48},
    {103, 131, 101}, {301, 301, 1},  {302, 302, 2},  {303, 303, 41}, {304, 304, 42},
    {305, 305, 41}, {306, 306, 42}, {310, 317, 101}, {320, 323, 2},  {324, 327, 1},
    {328, 328, 42}, {329, 329, 41}, {340, 345, 101}, {350, 351, 2},  {352, 353, 1},
};
constexpr int32_t kCrossfade = 512;

constexpr int32_t kDrawn[] = {1,   2,   3,   4,   5,   6,   7,   8,   21,  22,  23,  24,
                                       25,  26,  41,  42,  43,  44,  45,  46,  47,  48,  61,  62,
                                       63,  64,  65,  66,  67,  68,  101, 201, 202, 203, 204, 205,
                                       206, 207, 211, 212, 213, 214, 221, 222, 223, 224, 225, 226,
                                       227, 228, 231, 232, 233, 234, 235, 236, 241, 242, 243, 244,
                                       245, 246, 251, 252, 253, 254, 261, 262, 263, 264};

bool GstDrawsWipe(int32_t code) {
  return std::find(std::begin(kDrawn), std::end(kDrawn), code) != std::end(kDrawn);
}

}  // namespace

int32_t TransitionType(const tTransitionDescription& transition) {
  const int32_t code = SmpteCode(transition);
  // A code GStreamer draws passes unchanged, such as 7. 310 lies in 310 to 317 and gives 101, and
  // a code in neither table ends as the crossfade. Without a code above 0 the catalogue id
  // decides.
  if (code > 0) {
    if (GstDrawsWipe(code)) return code;
    for (const tNearest& n : kNearestWipes)
      if (code >= n.from && code <= n.to) return n.drawn;
    // The random mask: a dissolve is what comes nearest.
    return kCrossfade;
  }
  switch (transition.id) {
    case 136:  // slides: a bar wipe from the left
    case 137:
    case 138:
    case 141:
      return 1;
    case 139:  // the spin: a box from the middle
      return 101;
    case 140:  // the stretch hide: barn doors
      return 22;
    default:  // the fade and the pixelate transition: a crossfade
      return kCrossfade;
  }
}

uint32_t TransitionBorder(const tTransitionDescription& transition,
                          const std::vector<std::unique_ptr<tElementPropertyValue>>& values) {
  for (size_t i = 0; i < transition.properties.size() && i < values.size(); ++i) {
    if (transition.properties[i]->transformName != "BorderSoftness") continue;
    // The softness in 0..255 as the transform takes it, spread over the mask's 16 bits.
    std::unique_ptr<tElementPropertyValue> v = values[i]->Clone();
    // Converted on the clone, so the caller's list keeps its values.
    v->Convert(0);
    // 257 carries 255 to 65,535, the top of 16 bits, and 128 to 32,896. The cast drops a fraction
    // before the multiplication.
    return uint32_t(std::clamp(First(v.get()), 0.0, 255.0)) * 257u;
  }
  return 0;
}

// ============================================================================================
// Effects.

tEffectRealisation RealiseEffect(const tEffectDescription& effect,
                                 const std::vector<std::unique_ptr<tElementPropertyValue>>& values,
                                 uint64_t length) {
  // Gives null for a property the effect lacks. First turns that into its fallback, and the keyed
  // cases test for it and then add no curve.
  auto value = [&](const char* name) { return ValueOf(effect, values, name); };
  // Our own filter and the ones that take raw video of a few formats get converters around.
  auto video = [](const std::string& element) {
    return "videoconvert ! " + element + " ! videoconvert";
  };
  tEffectRealisation r;
  switch (effect.id) {
    case 1:
      r.binDescription = video("logoeffect relief=60");
      break;
    case 2:
      r.binDescription = video("logoeffect relief=-60");
      break;
    case 3: {
      // The blocks grow from the smallest to the largest over the clip.
      const double max = First(value("MaxSquare"), 50);
      r.binDescription = video("logoeffect");
      // The block size is driven from 2 at the start to the maximum at length, which is in
      // nanoseconds like the points Drive takes.
      r.keyed.push_back({"square", {{0, 2.0}, {length, max}}});
      break;
    }
    case 4: {
      // One fixed size, with no curve: 25 at a progress of 0.5 is 12.5 and rounds to 13.
      const double square = std::round(First(value("MaxSquare"), 20) * First(value("Progress"), 1));
      r.binDescription = video("logoeffect square=" + Number(square));
      break;
    }
    case 5:
      // With the mirror off the filter stays in the chain and passes the picture through.
      r.binDescription = video(std::string("videoflip method=") +
                               (First(value("Mirror"), 1) != 0 ? "horizontal-flip" : "none"));
      break;
    case 6:
      // The rotation counts quarter turns clockwise, as the flip's first methods do.
      r.binDescription = video("videoflip method=" +
                               Number(std::clamp(First(value("Rotation"), 2), 0.0, 3.0)));
      break;
    case 7:
      r.binDescription = video("videobalance saturation=" +
                               Number(First(value("Grayscale"), 1) != 0 ? 0.0 : 1.0));
      break;
    case 8:
      r.binDescription = video("alpha alpha=" + Number(First(value("AlphaRamp"), 0.5)));
      break;
    case 9:
    case 10:
      // Brightness is an offset around 0: 64 gives 0.5 and -128 gives -1.
      r.binDescription = video("videobalance brightness=" +
                               Number(First(value("brightness")) / 128.0));
      break;
    case 11:
    case 12:
      // Contrast, like saturation below, is a factor around 1, hence the 1 added: a setting of 0
      // leaves the picture alone, 64 gives 1.5 and -128 gives 0.
      r.binDescription = video("videobalance contrast=" +
                               Number(1 + First(value("contrast")) / 128.0));
      break;
    case 13:
    case 14:
      r.binDescription = video("videobalance saturation=" +
                               Number(1 + First(value("saturation")) / 128.0));
      break;
    case 15:
      r.binDescription = "audioconvert ! logogargle freq=" + Number(First(value("freq"), 10)) +
                         " form=" + Number(First(value("form"))) + " ! audioconvert";
      break;
    case 16:
    case 17:
      r.binDescription = video("alpha");
      if (const tElementPropertyValue* v = value("AlphaRamp"))
        r.keyed.push_back({"alpha", Points(*v, length)});
      break;
    case 18:
    case 19: {
      const tElementPropertyValue* colour = value("color");
      int64_t c = -1;
      if (colour && !colour->values.empty())
        if (auto* i = std::get_if<int64_t>(&colour->values[0])) c = *i;
      // The colour goes into the description as a decimal number. Progress is scaled by 255 for
      // the fade, so 0.5 becomes 127.5.
      r.binDescription = video("logoeffect colour=" + std::to_string(Rgb(c)));
      if (const tElementPropertyValue* v = value("Progress"))
        r.keyed.push_back({"fade", Points(*v, length, 255)});
      break;
    }
    case 20:
    case 21:
      // The description carries no level of its own; the curve sets it over time, unlike the
      // default case, which writes one fixed factor.
      r.binDescription = "volume";
      if (const tElementPropertyValue* v = value("multivol"))
        r.keyed.push_back({"volume", Points(*v, length)});
      break;
    default:  // 22 to 24: the volume set
      r.binDescription = "volume volume=" + Number(First(value("Vol"), 1));
      break;
  }
  return r;
}

// ============================================================================================
// Titles.

tTitlePlacement PlaceTitle(const tTextDescription* t) {
  tTitlePlacement p;
  // Without a template the placement keeps the defaults of its struct.
  if (!t) return p;
  switch (t->category) {
    case 1:  // centred blocks and credits; the block fades in and out
      p.fades = t->code == 1;
      break;
    case 2: {  // edges: the template's corner or side
      const std::string& n = t->name;
      // In GES's numbering 0 is left, 1 centre and 2 right, and for the height below 1 is bottom
      // and 2 top. The search is case-sensitive; a name with "top" and "right" in it gives 2 and
      // 2.
      p.halign = n.find("left") != std::string::npos ? 0 : n.find("right") != std::string::npos ? 2 : 1;
      p.valign = n.find("top") != std::string::npos ? 2 : 1;
      break;
    }
    case 3:  // fly-ins: the first direction byte says where the text comes from
      switch (t->a) {
        case 2:
          p.motion = tTitleMotion::fromLeft;
          break;
        case 3:
          p.motion = tTitleMotion::fromRight;
          break;
        case 4:
          p.motion = tTitleMotion::fromTop;
          break;
        default:
          p.motion = tTitleMotion::fromBottom;
          break;
      }
      break;
    default:  // scrolling: a line runs across, credits roll up
      if (t->code == 2) {
        // A ticker crosses on one line, so it needs a height as well: top or bottom. Credits
        // travel the whole height and keep the default place.
        p.motion = tTitleMotion::tickerLeft;
        p.valign = t->d == 4 ? 2 : 1;
      } else {
        p.motion = tTitleMotion::scrollUp;
      }
      break;
  }
  return p;
}
