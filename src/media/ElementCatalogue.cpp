/*
 * Fills a catalogue of title templates, transitions and effects from constant tables, and supplies
 * the property values, ids and fonts its entries are made of. Static rows go through small maker
 * functions, which attach a class id and properties with default values, and the finished entries
 * are moved into the lists of the catalogue object. Lookups by name then return references into
 * those lists or throw. Property values hold parallel lists of times and values; Convert rewrites
 * them in place into another scale or form, and Clone copies them with their own type. Malformed
 * ids and unknown names in the low-level helpers give a default id, 0 or null rather than an
 * exception.
 */
#include "media/ElementCatalogue.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>

// ============================================================================================
// Class ids.

namespace {

// Gives 0 to 15, or -1 for anything that is not a hex digit. The result has to stay signed until
// the caller has tested it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Reports no error: a text that breaks the format gives a default tGuid, so a mistyped constant
// shows up only as an id that matches nothing it was meant to.
tGuid tGuid::FromText(std::string_view text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 32 digits in groups of 8, 4, 4, 4 and 12.
  tGuid g;
  // 38 is 32 digits, 4 hyphens and 2 braces. With the length fixed and the hyphens checked below,
  // the loop meets exactly 32 digits, which keeps digit / 2 within the 16 bytes.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return g;
  uint8_t bytes[16] = {};
  size_t digit = 0;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    // Positions count the opening brace as 0, so the first group fills 1 to 8 and its hyphen
    // stands at 9; the later ones follow after 4 digits each.
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != '-') return tGuid();
      continue;
    }
    const int v = HexDigit(text[i]);
    if (v < 0) return tGuid();
    // Two digits make one byte, the high one first: for "A1" the byte is 10 after the first step
    // and 10 * 16 + 1 = 161 after the second.
    bytes[digit / 2] = uint8_t(bytes[digit / 2] * 16 + v);
    ++digit;
  }
  // The numeric fields are put together by shifts, most significant byte first, so the result does
  // not depend on the byte order of the machine. The last eight bytes are a plain sequence and are
  // copied as they stand.
  g.data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
            bytes[3];
  g.data2 = uint16_t((bytes[4] << 8) | bytes[5]);
  g.data3 = uint16_t((bytes[6] << 8) | bytes[7]);
  std::memcpy(g.data4, bytes + 8, 8);
  return g;
}

// The inverse of FromText, with upper-case digits, so an id read from lower-case text comes back
// in capitals. The 38 characters and the terminator fit the buffer of 40. The fourth group is the
// first two bytes of data4.
std::string tGuid::Text() const {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                unsigned(data1), unsigned(data2), unsigned(data3), data4[0], data4[1], data4[2],
                data4[3], data4[4], data4[5], data4[6], data4[7]);
  return text;
}

bool tGuid::operator==(const tGuid& other) const {
  return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
         std::memcmp(data4, other.data4, 8) == 0;
}

// ============================================================================================
// Property values.

bool tElementPropertyValue::SetConstant(const tPropertyVariant& value) {
  // The result tells whether anything changed. Variants compare by held type as well as by value,
  // so replacing the integer 1 with the real 1.0 counts as a change.
  if (IsConstant() && values.size() == 1 && values[0] == value) return false;
  times.assign(1, 0);
  values.assign(1, value);
  return true;
}

// False has two meanings here: the lists differ in length, or the new keys equal the old ones. In
// both cases the value stays as it was. The length check keeps times and values parallel, so that
// values[i] belongs to times[i].
bool tElementPropertyValue::SetKeyed(const std::vector<tMediaTime>& newTimes,
                                     const std::vector<tPropertyVariant>& newValues,
                                     int32_t newKeyed) {
  if (newTimes.size() != newValues.size()) return false;
  if (times == newTimes && values == newValues && keyed == newKeyed) return false;
  times = newTimes;
  values = newValues;
  keyed = newKeyed;
  return true;
}

// A plain value needs no conversion. Derived kinds override this and rewrite their own values, so
// a caller can convert any property without knowing its kind.
void tElementPropertyValue::Convert(tMediaTime) {}

// Every derived kind needs its own override of this. Copied through this one, a softness or volume
// value would be cut down to the base type and its Convert would do nothing.
std::unique_ptr<tElementPropertyValue> tElementPropertyValue::Clone() const {
  return std::make_unique<tElementPropertyValue>(*this);
}

// Turns percent into the range 0 to 255, for each integer key. Multiplying before dividing keeps
// the precision: 25 gives 6375 / 100 = 63, and 100 gives 255. The values are overwritten, so a
// second call would scale them again; convert a clone when the percentages are still needed.
void tSoftnessPropertyValue::Convert(tMediaTime) {
  for (tPropertyVariant& v : values)
    if (auto* i = std::get_if<int64_t>(&v)) *i = *i * 255 / 100;
}

std::unique_ptr<tElementPropertyValue> tSoftnessPropertyValue::Clone() const {
  return std::make_unique<tSoftnessPropertyValue>(*this);
}

namespace {

// Lets a volume key be given as real, integer or boolean. Any other kind, such as text, counts as
// 0.
double AsReal(const tPropertyVariant& v) {
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* i = std::get_if<int64_t>(&v)) return double(*i);
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return 0;
}

// std::to_chars writes the shortest text that reads back as the same number, with a decimal point
// whatever the locale: 0.25 gives "0.25" and 1.0 gives "1". The longest double needs 24
// characters, so 32 are enough and the error code need not be looked at.
std::string RealText(double d) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, d);
  return std::string(text, r.ptr);
}

}  // namespace

// Packs a fade of two keys into one text holding both times, moved by start, and then both
// volumes. With start 100, times 0 and 500 and volumes 0 and 1 the result is "100 600 0 1". Times
// are added as they stand: a negative one, such as KeyFromTo stores, is not turned into a time
// from the beginning here.
void tVolumePropertyValue::Convert(tMediaTime start) {
  // A constant volume has one key and stays a number. This also makes a second call harmless,
  // since the packed text is a single value as well.
  if (times.size() != 2 || values.size() != 2) return;
  const std::string text = std::to_string(times[0] + start) + " " +
                           std::to_string(times[1] + start) + " " + RealText(AsReal(values[0])) +
                           " " + RealText(AsReal(values[1]));
  // The times are already inside the text, so the value becomes a constant with its only key at 0.
  times.assign(1, 0);
  values.assign(1, text);
}

std::unique_ptr<tElementPropertyValue> tVolumePropertyValue::Clone() const {
  return std::make_unique<tVolumePropertyValue>(*this);
}

// The comparison is exact, including case, and the first match wins. The pointer still belongs to
// this description and must not outlive it; null means there is no such property.
const tElementPropertyDescription* tTransformDescription::Property(
    std::string_view transformName) const {
  for (const auto& p : properties)
    if (p->transformName == transformName) return p.get();
  return nullptr;
}

// ============================================================================================
// Names.

namespace {

// Measured on the raw bytes, before surplus blanks are dropped.
constexpr size_t kLongestName = 200;

// Blanks around dropped, inner runs of blanks made one, ASCII letters lower-cased; false for
// what cannot be a name.
bool NormalName(std::string_view name, std::string& out) {
  // "  Fade   IN " becomes "fade in". The output is cleared first, so the caller can reuse one
  // string for many names; after a false result its content is of no use.
  out.clear();
  if (name.size() > kLongestName) return false;
  bool blank = false;
  for (const char ch : name) {
    // Where char is signed, bytes of a UTF-8 letter would be negative and fail the
    // control-character test below. As unsigned they pass and are copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == ' ') {
      // A blank is only remembered, and written when another character follows. That drops
      // trailing blanks; leading ones are dropped because the output is still empty.
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c));
  }
  // A name of nothing but blanks is refused too, so callers may read the first character of a
  // normalised name.
  return !out.empty();
}

}  // namespace

// Finds an entry by its name or by "#" and its id, and gives 0 when there is none. That makes 0
// unusable as an id; the tables below start at 1.
int32_t DescriptionIdByName(const std::vector<std::pair<int32_t, std::string_view>>& entries,
                            std::string_view name) {
  std::string wanted;
  if (!NormalName(name, wanted)) return 0;
  // The test runs on the normalised name, so " #12 " is accepted. "# 12" is not, because the inner
  // blank is no digit.
  if (wanted[0] == '#') {
    const std::string_view digits(wanted.data() + 1, wanted.size() - 1);
    // Nine digits reach at most 999999999, which fits int32_t, so the sum below cannot overflow.
    // Refusing a leading zero gives each id one spelling and keeps "#0" out.
    if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
    int32_t id = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return 0;
      id = id * 10 + (c - '0');
    }
    // A well-formed number is not enough: the id must belong to one of the entries.
    for (const auto& e : entries)
      if (e.first == id) return id;
    return 0;
  }
  std::string candidate;
  // Both sides are normalised in the same way, so case and surplus blanks in the table do not
  // matter either. Of several entries with equal names the first in the list is found.
  for (const auto& e : entries)
    if (NormalName(e.second, candidate) && candidate == wanted) return e.first;
  return 0;
}

// ============================================================================================
// Font descriptors.

void tTextClipFontDescriptor::SetSize(double size) {
  // As in the other setters, Changed is called only for a real change and only after the field
  // holds its new value.
  if (size == size_) return;
  size_ = size;
  Changed();
}

void tTextClipFontDescriptor::SetFontName(const std::string& name) {
  if (name == fontName_) return;
  fontName_ = name;
  Changed();
}

void tTextClipFontDescriptor::SetTextColour(uint32_t colour) {
  if (colour == textColour_) return;
  textColour_ = colour;
  Changed();
}

void tTextClipFontDescriptor::SetBackColour(uint32_t colour) {
  if (colour == backColour_) return;
  backColour_ = colour;
  Changed();
}

void tTextClipFontDescriptor::SetFlag(uint8_t flag) {
  if (flag == flag_) return;
  flag_ = flag;
  Changed();
}

// The comparison has to come before the copying, since afterwards nothing would differ. Copying
// the fields directly instead of through the setters gives one call of Changed for the whole font
// rather than up to five.
void tTextClipFontDescriptor::Assign(const tTextClipFontDescriptor& other) {
  const bool differs = size_ != other.size_ || fontName_ != other.fontName_ ||
                       textColour_ != other.textColour_ || backColour_ != other.backColour_ ||
                       flag_ != other.flag_;
  size_ = other.size_;
  fontName_ = other.fontName_;
  textColour_ = other.textColour_;
  backColour_ = other.backColour_;
  flag_ = other.flag_;
  if (differs) Changed();
}

// ============================================================================================
// The data.

namespace {

const char* const kSmpteWipeId = "{FF4420AA-4937-4D4A-A27F-63C4B0AF6A6B}";
const char* const kPixelateId = "{4CCEA634-FBE0-11D1-906A-00C04FD9189D}";
const char* const kMirrorId = "{16B280C8-EE70-11D1-9066-00C04FD9189D}";
const char* const kAlphaId = "{506D89AE-909A-44F7-9444-ABD575896E35}";
const char* const kBalanceId = "{3EAEFC96-D6DE-4983-9C12-4FD78FC6BD4C}";
const char* const kColourFadeId = "{7DC190E2-5EC1-4C34-8C20-557802F70FD7}";
const char* const kVolumeId = "{5A9C79CA-D283-4114-8BD0-1E6694727052}";
// A negative time counts back from the end of the element, so a default key can be placed before
// the length is known.
constexpr tMediaTime kSecondBeforeEnd = -kMediaTimeUnitsPerSecond;

const char* const kCreditsText =
    "Screenplay\r\nAnna Novak\r\nPeter Kral\r\n\r\nDirector\r\nMaria Horvath";
const char* const kTickerText = "The town library opens a new reading room for children";

// One title template as constant data; the constructor of the catalogue copies it field by field
// into a tTextDescription.
struct tTextRow {
  int32_t id;
  const char* name;
  int32_t category, code;
  uint8_t a, b, c, d, e;
  double real;
  const char* sample;  // nil: the name
};

// The category is the place, counted from 1, in the textCategories of the constructor. In the
// sample with the degree signs the literal is split before the letter C, because a hex escape
// takes in every hex digit that follows and would swallow it.
const tTextRow kTextRows[] = {
    {1, "Text block in the centre", 1, 1, 1, 1, 1, 3, 4, 0.5,
     "Centred text block of multiple lines. It fades in and fades out."},
    {2, "Simple credits", 1, 100, 1, 1, 1, 0, 15, 0.25, kCreditsText},
    {3, "Multiple credits", 1, 104, 1, 1, 1, 0, 7, 0.5, kCreditsText},
    {4, "Multiple credits, paired centred", 1, 105, 1, 1, 1, 0, 7, 0.5, kCreditsText},
    {5, "Multiple credits, paired, adjusted", 1, 106, 1, 1, 1, 0, 7, 0.5, kCreditsText},
    {6, "Text block left bottom", 2, 3, 1, 1, 1, 6, 68, 0.5, nullptr},
    {7, "Text block centre bottom", 2, 3, 1, 1, 1, 8, 68, 0.5, nullptr},
    {8, "Text block right bottom", 2, 3, 1, 1, 1, 7, 68, 0.5, nullptr},
    {9, "Text block left top", 2, 3, 1, 1, 1, 9, 68, 0.5, nullptr},
    {10, "Text block centre top", 2, 3, 1, 1, 1, 11, 68, 0.5, nullptr},
    {11, "Text block right top", 2, 3, 1, 1, 1, 10, 68, 0.5, nullptr},
    {12, "Simple credits fly-in from left and right", 3, 100, 2, 1, 1, 0, 47, 0.02, kCreditsText},
    {13, "Simple credits fly-in from top and bottom", 3, 100, 4, 1, 1, 0, 47, 0.02, kCreditsText},
    {14, "Text block flies in from left, leaves to the right", 3, 1, 2, 3, 1, 3, 36, 0.5, nullptr},
    {15, "Text block flies in from right, leaves to the left", 3, 1, 3, 2, 1, 3, 36, 0.5, nullptr},
    {16, "Text block flies in from bottom, leaves at the top", 3, 1, 5, 4, 1, 3, 36, 0.5, nullptr},
    {17, "Text block flies in from top, leaves at the bottom", 3, 1, 4, 5, 1, 3, 36, 0.5, nullptr},
    {18, "Scrolling text line at the bottom", 4, 2, 1, 1, 1, 5, 64, 0.5, kTickerText},
    {19, "Scrolling text line at the top", 4, 2, 1, 1, 1, 4, 64, 0.48,
     "London 10\xC2\xB0" "C, Cambridge 9\xC2\xB0" "C"},
    {20, "Scrolling credits", 4, 101, 0, 0, 1, 0, 23, 0.5, kCreditsText},
    {21, "Scrolling credits, paired, centred", 4, 102, 0, 0, 1, 0, 23, 0.5, kCreditsText},
    {22, "Scrolling credits, paired, adjusted", 4, 103, 0, 0, 1, 0, 23, 0.5, kCreditsText},
};

// A row carries no id, as its place in the table decides it.
struct tWipeRow {
  const char* name;
  int32_t code;
};

// Ids 2 to 134, in id order.
const tWipeRow kWipeRows[] = {
    {"Horizontal", 1}, {"Vertical", 2}, {"Upper left", 3}, {"Upper right", 4},
    {"Lower right", 5}, {"Lower left", 6}, {"Four corners", 7}, {"Four squares", 8},
    {"Barn doors, vertical", 21}, {"Barn doors, horizontal", 22}, {"Top centre", 23},
    {"Right centre", 24}, {"Bottom centre", 25}, {"Left centre", 26},
    {"Diagonal, NW to SE", 41}, {"Diagonal, NE to SW", 42}, {"Triangles, top/bottom", 43},
    {"Triangles, left/right", 44}, {"Diagonal stripe, SW to NE", 45},
    {"Diagonal stripe, NW to SE", 46}, {"Cross", 47}, {"Diamond Box", 48},
    {"Wedge, top", 61}, {"Wedge, right", 62}, {"Wedge, bottom", 63}, {"Wedge, left", 64},
    {"V", 65}, {"V, right", 66}, {"V, inverted", 67}, {"V, left", 68},
    {"Sawtooth, left", 71}, {"Sawtooth, top", 72}, {"Sawtooth, vertical", 73},
    {"Sawtooth, horizontal", 74},
    {"Box", 101}, {"Diamond", 102}, {"Triangle, up", 103}, {"Triangle, right", 104},
    {"Triangle, bottom", 105}, {"Triangle, left", 106}, {"Arrow head, up", 107},
    {"Arrow head, right", 108}, {"Arrow head, down", 109}, {"Arrow head, left", 110},
    {"Pentagon, up", 111}, {"Pentagon, down", 112}, {"Hexagon", 113},
    {"Hexagon, rotated", 114}, {"Circle", 119}, {"Oval, horizontal", 120},
    {"Oval, vertical", 121}, {"Eye, horizontal", 122}, {"Eye, vertical", 123},
    {"Rounded rectangle, horizontal", 124}, {"Rounded rectangle, vertical", 125},
    {"4-point star", 127}, {"5-point star", 128}, {"6-point star", 129}, {"Heart", 130},
    {"Keyhole", 131},
    {"Radial, 12 o'clock", 201}, {"Radial, 3 o'clock", 202}, {"Radial, 6 o'clock", 203},
    {"Radial, 9 o'clock", 204}, {"Radial, 12 + 6 o'clock", 205}, {"Radial, 3 + 9 o'clock", 206},
    {"Radial, 4-way", 207}, {"Radial, left-right, top", 211}, {"Radial, up-down, right", 212},
    {"Radial, left-right, top-bottom", 213}, {"Radial, up-down, left-right", 214},
    {"Radial, top", 221}, {"Radial, right", 222}, {"Radial, bottom", 223},
    {"Radial, left", 224}, {"Radial, top clockwise, bottom clockwise", 225},
    {"Radial, left clockwise, right clockwise", 226},
    {"Radial, top clockwise, bottom anti-clockwise", 227},
    {"Radial, left clockwise, right anti-clockwise", 228}, {"Radial, top split", 231},
    {"Radial, right split", 232}, {"Radial, bottom split", 233}, {"Radial, left split", 234},
    {"Radial, top-bottom split", 235}, {"Radial, left-right split", 236},
    {"Radial, top-left corner", 241}, {"Radial, bottom-left corner", 242},
    {"Radial, bottom-right corner", 243}, {"Radial, top-right corner", 244},
    {"Radial, top-left, bottom-right", 245}, {"Radial, bottom-left, top-right", 246},
    {"Centre radial, top", 251}, {"Centre radial, left", 252}, {"Centre radial, bottom", 253},
    {"Centre radial, right", 254}, {"Box radial, right", 261}, {"Box radial, top", 262},
    {"Centre radial, top, bottom", 263}, {"Centre radial, left, right", 264},
    {"Matrix, horizontal", 301}, {"Matrix, vertical", 302},
    {"Matrix, diagonal, top-left", 303}, {"Matrix, diagonal, top-right", 304},
    {"Matrix, diagonal, bottom-right", 305}, {"Matrix, diagonal, bottom-left", 306},
    {"Matrix, clockwise top-left", 310}, {"Matrix, clockwise top-right", 311},
    {"Matrix, clockwise bottom-right", 312}, {"Matrix, clockwise bottom-left", 313},
    {"Matrix, anti-clockwise top-left", 314}, {"Matrix, anti-clockwise top-right", 315},
    {"Matrix, anti-clockwise bottom-right", 316}, {"Matrix, anti-clockwise bottom-left", 317},
    {"Matrix, vertical top-left, top-right", 320},
    {"Matrix, vertical bottom-left, bottom-right", 321},
    {"Matrix, vertical top-left, bottom-right", 322},
    {"Matrix, vertical bottom-left, top-right", 323},
    {"Matrix, horizontal top-left, bottom-left", 324},
    {"Matrix, horizontal top-right, bottom-right", 325},
    {"Matrix, horizontal top-left, bottom-right", 326},
    {"Matrix, horizontal top-right, bottom-left", 327},
    {"Matrix, diagonal bottom-left, top-right", 328},
    {"Matrix, diagonal top-left, bottom-right", 329}, {"Matrix, top double spiral", 340},
    {"Matrix, bottom double spiral", 341}, {"Matrix, left double spiral", 342},
    {"Matrix, right double spiral", 343}, {"Matrix, quad spiral, top-bottom", 344},
    {"Matrix, quad spiral, left-right", 345}, {"Waterfall, left", 350},
    {"Waterfall, right", 351}, {"Waterfall, horizontal, left", 352},
    {"Waterfall, horizontal, right", 353},
};
// 133 rows starting at id 2 end at 134, just below the fixed id 135 of the entry added after them.
// A new row in the middle would shift every later id and also move the limits in WipeCategory.
static_assert(sizeof kWipeRows / sizeof kWipeRows[0] == 133);

// The limits follow the blocks of the wipe table, so they hold only for its present order. Id 35
// is the last sawtooth and falls in category 4, id 36 is "Box" in category 5, and id 101, the
// first matrix wipe, is in category 7.
int32_t WipeCategory(int32_t id) {
  if (id <= 15) return 2;
  if (id <= 23) return 3;
  if (id <= 35) return 4;
  if (id <= 61) return 5;
  if (id <= 100) return 6;
  return 7;
}

// Property makers.
using tProp = std::unique_ptr<tElementPropertyDescription>;

// The holder decides how the value is converted later: a softness or volume holder brings its own
// Convert, and without one a plain value is made. Ownership passes to the description, and the
// default starts as a constant.
tProp Property(const char* display, const char* transform, tPropertyKind kind, uint8_t flag,
               tPropertyVariant value, std::unique_ptr<tElementPropertyValue> holder = nullptr) {
  auto p = std::make_unique<tElementPropertyDescription>();
  p->displayName = display;
  p->transformName = transform;
  p->kind = kind;
  p->flag = flag;
  p->defaultValue = holder ? std::move(holder) : std::make_unique<tElementPropertyValue>();
  p->defaultValue->SetConstant(value);
  return p;
}

// A number within a range: integers for the kind integer, reals otherwise.
tProp Ranged(const char* display, const char* transform, tPropertyKind kind, double min,
             double max, uint8_t flag, tPropertyVariant value,
             std::unique_ptr<tElementPropertyValue> holder = nullptr) {
  // The range is recorded for the property but not checked against the value: MaskNum is made with
  // 0 to 0 and still holds its wipe code.
  tProp p = Property(display, transform, kind, flag, std::move(value), std::move(holder));
  // Only the pair of limits that fits the kind is set. Passing integer limits as double loses
  // nothing, since a double holds every int32_t exactly.
  if (kind == tPropertyKind::integer) {
    p->intMin = int32_t(min);
    p->intMax = int32_t(max);
  } else {
    p->realMin = min;
    p->realMax = max;
  }
  return p;
}

// The value parameter is int64_t on purpose, so the variant holds that type. The conversion of
// softness and SmpteCode look for exactly this type and would pass over any other.
tProp IntProperty(const char* display, const char* transform, int32_t min, int32_t max,
                  uint8_t flag, int64_t value,
                  std::unique_ptr<tElementPropertyValue> holder = nullptr) {
  return Ranged(display, transform, tPropertyKind::integer, min, max, flag, value,
                std::move(holder));
}

// The double parameter makes the variant hold a real even when a caller writes a whole number such
// as 0 or 2.
tProp RealProperty(const char* display, const char* transform, double min, double max,
                   uint8_t flag, double value,
                   std::unique_ptr<tElementPropertyValue> holder = nullptr) {
  return Ranged(display, transform, tPropertyKind::real, min, max, flag, value, std::move(holder));
}

// Two keys: a at the start, b one second before the end.
void KeyFromTo(tProp& p, double a, double b) {
  // Replaces the constant that the maker stored. Since a and b are doubles, both keys are reals,
  // and being two they meet the condition of the volume conversion.
  p->defaultValue->SetKeyed({0, kSecondBeforeEnd}, {a, b}, 1);
}

// Each fade, for video and for audio, ends its property list with this one, 1.5 by default within
// 0.1 to 5.
tProp Length() { return RealProperty("Length", "*FirstLastTime", 0.1, 5.0, 1, 1.5); }
tProp Progress(double value) { return RealProperty("", "Progress", 0, 1, 0, value); }
tProp Transparency(uint8_t flag, double value) {
  return RealProperty("Transparency", "AlphaRamp", 0, 1, flag, value);
}
// The volume holder matters for fades, whose two keys have to become one text. For a fixed volume
// it behaves like a plain value.
tProp Volume(const char* transform, double value) {
  return RealProperty("Volume", transform, 0, 1, 0, value,
                      std::make_unique<tVolumePropertyValue>());
}
tProp Colour() { return Property("Colour", "color", tPropertyKind::colour, 1, int64_t(-1)); }

// Fills the fields that transitions and effects have in common; the caller adds the properties and
// whatever is special to its type.
template <class T>
std::unique_ptr<T> Entry(int32_t id, const char* name, int32_t category, const char* classId,
                         uint8_t flags) {
  auto e = std::make_unique<T>();
  e->id = id;
  e->name = name;
  e->category = category;
  // A class id with a typing error is not reported here and would leave the entry with the default
  // id.
  e->classId = tGuid::FromText(classId);
  e->flags = flags;
  return e;
}

// All these wipes share one class id, and MaskNum alone tells them apart. Softness is kept in
// percent, 25 by default, and its holder turns it into the 0 to 255 scale on conversion.
std::unique_ptr<tTransitionDescription> Wipe(int32_t id, const char* name, int32_t category,
                                             int32_t code) {
  auto t = Entry<tTransitionDescription>(id, name, category, kSmpteWipeId, 15);
  t->properties.push_back(IntProperty("", "MaskNum", 0, 0, 0, code));
  t->properties.push_back(IntProperty("Softness", "BorderSoftness", 0, 100, 1, 25,
                                      std::make_unique<tSoftnessPropertyValue>()));
  return t;
}

// Adds ids 1 to 142 in ascending order: the fade, the 133 wipes of the table, the random mask, six
// slides and stretches, and the pixelate transition.
void AddTransitions(TTransitionDescriptions& list) {
  list.Add(Entry<tTransitionDescription>(1, "Fade", 1, "{16B280C5-EE70-11D1-9066-00C04FD9189D}",
                                         12));
  // Must start at 2, as id 1 is the fade above, and must advance once per row to stay in step with
  // WipeCategory.
  int32_t id = 2;
  for (const tWipeRow& w : kWipeRows) {
    list.Add(Wipe(id, w.name, WipeCategory(id), w.code));
    ++id;
  }
  // A wipe by class, but listed in category 1 beside the fade. The category is given directly
  // because WipeCategory would answer 7 for id 135.
  list.Add(Wipe(135, "Random mask", 1, 409));
  struct tStyled {
    int32_t id;
    const char* name;
    const char* classId;
    const char* property;
    const char* style;
  };
  // Three entries share each of these classes and differ only in the style text, which is why the
  // rows below also carry the name of the property.
  const char* const slide = "{810E402F-056B-11D2-A484-00C04F8EFB69}";
  const char* const stretch = "{7658F2A2-0A83-11D2-A484-00C04F8EFB69}";
  const tStyled styled[] = {
      {136, "Slide - hide", slide, "slideStyle", "hide"},
      {137, "Slide - push", slide, "slideStyle", "push"},
      {138, "Slide - swap", slide, "slideStyle", "swap"},
      {139, "Stretch - spin", stretch, "stretchStyle", "spin"},
      {140, "Stretch - hide", stretch, "stretchStyle", "hide"},
      {141, "Stretch - push", stretch, "stretchStyle", "push"},
  };
  for (const tStyled& s : styled) {
    auto t = Entry<tTransitionDescription>(s.id, s.name, 8, s.classId, 14);
    t->properties.push_back(
        Property("", s.property, tPropertyKind::text, 0, std::string(s.style)));
    list.Add(std::move(t));
  }
  auto pixelate = Entry<tTransitionDescription>(142, "Pixelate", 1, kPixelateId, 12);
  pixelate->properties.push_back(IntProperty("Max. Square Size", "MaxSquare", 2, 50, 1, 50));
  list.Add(std::move(pixelate));
}

// Only entries that fade in or out pass a fade kind; for the others the default says that they do
// not fade.
std::unique_ptr<tEffectDescription> Effect(int32_t id, const char* name, int32_t category,
                                           const char* classId, uint8_t flags,
                                           uint8_t fade = kFadeNone) {
  auto e = Entry<tEffectDescription>(id, name, category, classId, flags);
  e->fadeKind = fade;
  return e;
}

void AddEffects(TEffectDescriptions& list) {
  // Indexed by id with place 0 unused, so the entries can be made in id order and listed in
  // another. A new effect needs a larger array and a place in the loop at the end; an entry
  // missing from that loop is destroyed with the array and never reaches the list.
  std::unique_ptr<tEffectDescription> byId[25];
  byId[1] = Effect(1, "Emboss", 3, "{F515306D-0156-11D2-81EA-0000F87557DB}", 8);
  byId[2] = Effect(2, "Engrave", 3, "{F515306E-0156-11D2-81EA-0000F87557DB}", 8);
  byId[3] = Effect(3, "Pixelate dynamic", 3, kPixelateId, 9);
  byId[3]->properties.push_back(IntProperty("Max. Square Size", "MaxSquare", 2, 50, 1, 50));
  // The same class as the dynamic effect above, but with Progress held at 1 as a constant, and a
  // default square size of 20 instead of 50.
  byId[4] = Effect(4, "Pixelate static", 3, kPixelateId, 8);
  byId[4]->properties.push_back(IntProperty("Square Size", "MaxSquare", 2, 50, 1, 20));
  byId[4]->properties.push_back(Progress(1));
  byId[5] = Effect(5, "Mirror", 3, kMirrorId, 8);
  byId[5]->properties.push_back(Property("", "Mirror", tPropertyKind::boolean, 0, true));
  // "Upside down" and "Black and white" use this mirror class too; each of the three sets a single
  // property of it.
  byId[6] = Effect(6, "Upside down", 3, kMirrorId, 8);
  byId[6]->properties.push_back(IntProperty("", "Rotation", 0, 0, 0, 2));
  byId[7] = Effect(7, "Black and white", 1, kMirrorId, 8);
  byId[7]->properties.push_back(Property("", "Grayscale", tPropertyKind::boolean, 0, true));
  byId[8] = Effect(8, "Adjust Opacity", 2, kAlphaId, 10);
  byId[8]->properties.push_back(Transparency(1, 0.5));
  struct tBalance {
    int32_t id;
    const char* name;
    const char* display;
    const char* transform;
    int64_t value;
  };
  // Six effects of one class in pairs of opposite sign: each moves one property by 32 down or up,
  // within -128 to 128. The id is used directly as the array index, so it must be unique and below
  // 25.
  const tBalance balances[] = {
      {9, "Darker", "Darkness", "brightness", -32},
      {10, "Lighter", "Brightness", "brightness", 32},
      {11, "Less contrast", "Contrast", "contrast", -32},
      {12, "More contrast", "Contrast", "contrast", 32},
      {13, "Less colour", "Saturation", "saturation", -32},
      {14, "More colour", "Saturation", "saturation", 32},
  };
  for (const tBalance& b : balances) {
    byId[b.id] = Effect(b.id, b.name, 1, kBalanceId, 8);
    byId[b.id]->properties.push_back(IntProperty(b.display, b.transform, -128, 128, 0, b.value));
  }
  byId[15] = Effect(15, "Gargle", 4, "{5DA2164A-15E4-410E-AF7E-70A4AED69F43}", 17);
  byId[15]->properties.push_back(IntProperty("Frequency", "freq", 1, 500, 1, 10));
  // The value of a choice is stored as an integer, while the texts to choose from stand beside it
  // in choices.
  tProp form = Property("Wave form", "form", tPropertyKind::choice, 1, int64_t(0));
  form->choices = {"Triangle", "Square"};
  byId[15]->properties.push_back(std::move(form));

  byId[16] = Effect(16, "Fade In", 2, kAlphaId, 43, kFadeIn);
  byId[16]->properties.push_back(Transparency(0, 0));
  // back() is the property just added, so the keys must be set before Length is pushed; afterwards
  // they would land on Length. The opacity runs from 0 to 1 here and the other way in "Fade Out".
  KeyFromTo(byId[16]->properties.back(), 0, 1);
  byId[16]->properties.push_back(Length());
  byId[17] = Effect(17, "Fade Out", 2, kAlphaId, 75, kFadeOut);
  byId[17]->properties.push_back(Transparency(0, 0));
  KeyFromTo(byId[17]->properties.back(), 1, 0);
  byId[17]->properties.push_back(Length());
  byId[18] = Effect(18, "Fade In from Colour", 2, kColourFadeId, 41, kFadeIn);
  byId[18]->properties.push_back(Progress(0));
  // Progress runs backwards, from 1 to 0, where the fade to a colour raises it from 0 to 1.
  KeyFromTo(byId[18]->properties.back(), 1, 0);
  byId[18]->properties.push_back(Colour());
  byId[18]->properties.push_back(Length());
  byId[19] = Effect(19, "Fade Out to Colour", 2, kColourFadeId, 73, kFadeOut);
  byId[19]->properties.push_back(Progress(0));
  byId[19]->properties.back()->defaultValue->SetKeyed(
      {0, -9 * kMediaTimeUnitsPerSecond / 10, kSecondBeforeEnd}, {0.0, 1.0, 1.0}, 1);
  byId[19]->properties.push_back(Colour());
  byId[19]->properties.push_back(Length());

  byId[20] = Effect(20, "Audio fade in", 4, kVolumeId, 49, kFadeIn);
  // The audio fades use "multivol" with two keys, and the fixed volumes further down use "Vol"
  // with one. Only the former are turned into text by the volume conversion.
  byId[20]->properties.push_back(Volume("multivol", 0));
  KeyFromTo(byId[20]->properties.back(), 0, 1);
  byId[20]->properties.push_back(Length());
  byId[21] = Effect(21, "Audio fade out", 4, kVolumeId, 81, kFadeOut);
  byId[21]->properties.push_back(Volume("multivol", 0));
  KeyFromTo(byId[21]->properties.back(), 1, 0);
  byId[21]->properties.push_back(Length());
  byId[22] = Effect(22, "Lower Volume", 4, kVolumeId, 17);
  byId[22]->properties.push_back(Volume("Vol", 0.25));
  byId[23] = Effect(23, "Higher Volume", 4, kVolumeId, 17);
  byId[23]->properties.push_back(Volume("Vol", 2));
  byId[24] = Effect(24, "Mute", 4, kVolumeId, 17);
  byId[24]->properties.push_back(Volume("Vol", 0));

  // The list's order: 1 to 8, the fades 16 to 19, 9 to 15, the audio effects 20 to 24.
  for (int32_t id : {1, 2, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19, 9, 10, 11, 12, 13, 14, 15, 20, 21,
                     22, 23, 24})
    list.Add(std::move(byId[id]));
}

}  // namespace

tGuid SmpteWipeClassId() { return tGuid::FromText(kSmpteWipeId); }

// Gives the number stored in MaskNum, so 130 for the transition "Heart". The answer is 0 for
// another class, a missing property, an empty value or a first value that is not an integer, so 0
// has to be read as "no code".
int32_t SmpteCode(const tTransitionDescription& transition) {
  if (!(transition.classId == SmpteWipeClassId())) return 0;
  const tElementPropertyDescription* mask = transition.Property("MaskNum");
  if (!mask || mask->defaultValue->values.empty()) return 0;
  const auto* code = std::get_if<int64_t>(&mask->defaultValue->values[0]);
  return code ? int32_t(*code) : 0;
}

// Fills everything once, fonts first and then the three lists, each beside its categories.
tElementCatalogue::tElementCatalogue() {
  titleFont.SetSize(0.06);
  titleFont.SetFontName("Tahoma");
  titleFont.SetTextColour(ColourWithAlpha(0xFFFFFF, 255));
  titleFont.SetBackColour(ColourWithAlpha(0x000000, 0));
  titleFont.SetFlag(1);
  // The small font starts as a full copy and then departs in size and flag. The copy must come
  // first, or it would overwrite both.
  smallTitleFont.Assign(titleFont);
  smallTitleFont.SetSize(0.05);
  smallTitleFont.SetFlag(0);

  // The order is part of the data: entries refer to a category by its place counted from 1, so
  // category 3 means "Flyins". The same holds for the transition and effect categories below; a
  // new one belongs at the end.
  textCategories = {{"Centred", "Basic centred titles"},
                    {"Edged", "Edge titles"},
                    {"Flyins", "Fly-ins"},
                    {"Scrolling", "Scrolling titles"}};
  for (const tTextRow& r : kTextRows) {
    auto t = std::make_unique<tTextDescription>();
    t->id = r.id;
    t->name = r.name;
    t->category = r.category;
    t->code = r.code;
    t->a = r.a;
    t->b = r.b;
    t->c = r.c;
    t->d = r.d;
    t->e = r.e;
    t->real = r.real;
    // Rows without a sample, such as the text blocks of category 2, show their own name.
    t->sampleText = r.sample ? r.sample : r.name;
    // The list takes over ownership, and t is empty afterwards.
    texts.Add(std::move(t));
  }

  transitionCategories = {{"Fade", "Fade"},
                          {"HorzVert", "Horizontal or Vertical"},
                          {"Diagonal", "Diagonal"},
                          {"VW", "V or W Shapes"},
                          {"Geometric", "Geometric Shapes"},
                          {"Radial", "Radial"},
                          {"Snakes", "Snakes"},
                          {"Misc", "Miscellaneous"}};
  AddTransitions(transitions);

  effectCategories = {{"Color", "Colour"},
                      {"Alpha", "Fade"},
                      {"Misc", "Miscellaneous Video"},
                      {"Audio", "Audio"}};
  AddEffects(effects);
}

// Does nothing when the owner already holds a catalogue, so repeated calls are cheap and
// references handed out earlier stay valid.
void BuildElementCatalogue(std::unique_ptr<tElementCatalogue>& owner) {
  if (!owner) owner = std::make_unique<tElementCatalogue>();
}

namespace {

// A name from outside as a message quotes it: cut, with control bytes written as escapes.
std::string QuotedName(std::string_view name) {
  // Control bytes become escapes so that a message stays on one line: a line feed is written as
  // \x0A. At most 64 bytes of the name are used, and "..." after them marks the cut. Quotes inside
  // the name are not escaped.
  std::string text = "\"";
  for (size_t i = 0; i < name.size() && i < 64; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      text += escape;
    } else {
      text.push_back(char(c));
    }
  }
  if (name.size() > 64) text += "...";
  return text + "\"";
}

// Turns the null of a failed search into an exception, so the three lookups below can return
// references. An unknown transition "Foo" gives the message: the catalogue has no transition
// "Foo". The reference points into the list and must not outlive the catalogue.
template <class T>
const T& Named(const TDescriptions<T>& list, std::string_view name, const char* what) {
  if (const T* entry = list.FindByName(name)) return *entry;
  throw std::runtime_error(std::string("the catalogue has no ") + what + " " + QuotedName(name));
}

}  // namespace

const tTransitionDescription& tElementCatalogue::Transition(std::string_view name) const {
  return Named(transitions, name, "transition");
}

// The last argument is only the word for the kind of entry in the error message; it plays no part
// in the search.
const tEffectDescription& tElementCatalogue::Effect(std::string_view name) const {
  return Named(effects, name, "effect");
}

const tTextDescription& tElementCatalogue::Text(std::string_view name) const {
  return Named(texts, name, "text template");
}
