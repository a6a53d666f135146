// The catalogue of timeline elements: text-title templates, transitions between clips and effects
// on clips, each with the transform that renders it (by class id, the key the editing layer
// maps to its own elements, TimelineElements.h) and the properties a user could set. Fixed data,
// built once by its owner and never changed; the lists are found by id through their index and
// by name through FindByName.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "media/MediaIndexes.h"
#include "media/MediaTime.h"

// A class id: 16 bytes, written "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
struct tGuid {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  uint8_t data4[8] = {};
  // From the written form of the catalogue's own data; all zero when it is not one.
  static tGuid FromText(std::string_view text);
  std::string Text() const;
  bool operator==(const tGuid& other) const;
};

// A property value: nothing, an integer, a real, a boolean or a text.
using tPropertyVariant = std::variant<std::monostate, int64_t, double, bool, std::string>;

// A value over time: values at times (negative times count back from the element's end, so
// -10,000,000 is one second before it); a constant is one value at time 0.
class tElementPropertyValue {
 public:
  virtual ~tElementPropertyValue() = default;
  std::vector<tMediaTime> times;
  std::vector<tPropertyVariant> values;
  int32_t keyed = 0;

  // Whether anything changed.
  bool SetConstant(const tPropertyVariant& value);
  bool SetKeyed(const std::vector<tMediaTime>& newTimes,
                const std::vector<tPropertyVariant>& newValues, int32_t newKeyed);
  bool IsConstant() const { return times.size() == 1 && times[0] == 0; }
  // What the transform is given, for an element starting at start; the base leaves it alone.
  virtual void Convert(tMediaTime start);
  virtual std::unique_ptr<tElementPropertyValue> Clone() const;
};

// Softness: every integer value becomes value * 255 / 100.
class tSoftnessPropertyValue : public tElementPropertyValue {
 public:
  void Convert(tMediaTime start) override;
  std::unique_ptr<tElementPropertyValue> Clone() const override;
};

// Volume: a value of exactly two keys becomes one text at time 0: both key times shifted by the
// element's start, then both values, at single blanks.
class tVolumePropertyValue : public tElementPropertyValue {
 public:
  void Convert(tMediaTime start) override;
  std::unique_ptr<tElementPropertyValue> Clone() const override;
};

enum class tPropertyKind : uint8_t { text = 1, integer = 2, real = 3, colour = 4, boolean = 5,
                                     choice = 6 };

struct tElementPropertyDescription {
  std::string displayName;    // empty: set by the catalogue only
  std::string transformName;  // a leading "*": kept by the catalogue, not given to the transform
  std::unique_ptr<tElementPropertyValue> defaultValue;
  tPropertyKind kind = tPropertyKind::integer;
  uint8_t flag = 0;
  std::vector<std::string> choices;
  int32_t intMax = 0, intMin = 0;
  double realMax = 0, realMin = 0;
  bool shared = false;
};

struct tCategoryDescription {
  std::string key;
  std::string caption;
};
using TCategoryDescriptions = std::vector<tCategoryDescription>;

struct tBaseDescription {
  virtual ~tBaseDescription() = default;
  int32_t id = 0;
  std::string name;
  int32_t category = 0;  // 1-based in the list's categories
};

struct tTransformDescription : tBaseDescription {
  tGuid classId;
  std::vector<std::unique_ptr<tElementPropertyDescription>> properties;
  // The property of a transform name (exact); nil when none.
  const tElementPropertyDescription* Property(std::string_view transformName) const;
};

struct tTransitionDescription : tTransformDescription {
  uint8_t flags = 0;
};

enum : uint8_t { kFadeNone = 0, kFadeOut = 1, kFadeIn = 2 };

struct tEffectDescription : tTransformDescription {
  uint8_t flags = 0;
  uint8_t fadeKind = kFadeNone;
};

// The flag bits of transitions and effects.
enum : uint8_t { kElementVideo = 0x08, kElementAudio = 0x10, kElementTransition = 0x04,
                 kElementFadeIn = 0x20, kElementFadeOut = 0x40 };

struct tTextDescription : tBaseDescription {
  int32_t code = 0;
  uint8_t a = 0, b = 0, c = 0, d = 0, e = 0;
  double real = 0;
  std::string sampleText;  // UTF-8; the name when the template gives none
};

// An ordered list of entries, found by id through its index and by name.
template <class T>
class TDescriptions {
 public:
  void Add(std::unique_ptr<T> entry) {
    index_.Put(entry->id, TIndexes::tValue(entries_.size() + 1));
    entries_.push_back(std::move(entry));
  }
  int32_t Count() const { return int32_t(entries_.size()); }
  // 0-based.
  const T& At(int32_t i) const { return *entries_[size_t(i)]; }
  // The 1-based position of an id; 0 when none has it.
  int32_t PositionOf(int32_t id) const {
    TIndexes::tValue v = 0;
    return index_.Find(id, v) ? int32_t(v) : 0;
  }
  const T* ById(int32_t id) const {
    const int32_t p = PositionOf(id);
    return p > 0 ? entries_[size_t(p - 1)].get() : nullptr;
  }
  const T* FindByName(std::string_view name) const;

 private:
  std::vector<std::unique_ptr<T>> entries_;
  TIndexes index_;
};
using TTransitionDescriptions = TDescriptions<tTransitionDescription>;
using TEffectDescriptions = TDescriptions<tEffectDescription>;
using TTextDescriptions = TDescriptions<tTextDescription>;

// How a name finds an entry: blanks around it do not count, letters compare without case
// (ASCII; other bytes exactly) and runs of blanks inside count as one; "#" and a decimal id
// (at most nine digits, no leading zero) names the entry of that id. 0 when nothing matches or the name is not
// a name (empty, longer than 200 bytes, control bytes).
int32_t DescriptionIdByName(const std::vector<std::pair<int32_t, std::string_view>>& entries,
                            std::string_view name);

template <class T>
const T* TDescriptions<T>::FindByName(std::string_view name) const {
  std::vector<std::pair<int32_t, std::string_view>> names;
  names.reserve(entries_.size());
  for (const auto& e : entries_) names.emplace_back(e->id, e->name);
  return ById(DescriptionIdByName(names, name));
}

// The font of a text title: size as a fraction of the picture's height, font name, text and
// background colours as alpha and RGB (ColourWithAlpha), a flag; setters that change a value
// call the change event.
class tTextClipFontDescriptor {
 public:
  std::function<void(tTextClipFontDescriptor&)> OnChange;

  double Size() const { return size_; }
  const std::string& FontName() const { return fontName_; }
  uint32_t TextColour() const { return textColour_; }
  uint32_t BackColour() const { return backColour_; }
  uint8_t Flag() const { return flag_; }
  void SetSize(double size);
  void SetFontName(const std::string& name);
  void SetTextColour(uint32_t colour);
  void SetBackColour(uint32_t colour);
  void SetFlag(uint8_t flag);
  // Copies all five values (one change event when any differed).
  void Assign(const tTextClipFontDescriptor& other);

 private:
  void Changed() {
    if (OnChange) OnChange(*this);
  }
  double size_ = 0;
  std::string fontName_;
  uint32_t textColour_ = 0, backColour_ = 0;
  uint8_t flag_ = 0;
};

// Everything the catalogue holds, built in the constructor.
class tElementCatalogue {
 public:
  tElementCatalogue();
  tElementCatalogue(const tElementCatalogue&) = delete;
  tElementCatalogue& operator=(const tElementCatalogue&) = delete;

  // An entry by name (FindByName); std::runtime_error naming what is missing when none is.
  const tTransitionDescription& Transition(std::string_view name) const;
  const tEffectDescription& Effect(std::string_view name) const;
  const tTextDescription& Text(std::string_view name) const;

  TCategoryDescriptions textCategories, transitionCategories, effectCategories;
  TTextDescriptions texts;
  TTransitionDescriptions transitions;
  TEffectDescriptions effects;
  tTextClipFontDescriptor titleFont, smallTitleFont;
};

// The SMPTE wipe transform's class id, and the code of a wipe's "MaskNum" (0 for another
// transition).
tGuid SmpteWipeClassId();
int32_t SmpteCode(const tTransitionDescription& transition);

// Builds the catalogue into its owner's slot; nothing when the slot already holds one.
void BuildElementCatalogue(std::unique_ptr<tElementCatalogue>& owner);
