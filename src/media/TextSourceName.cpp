/*
 * Parses a text source name, the protocol prefix, then escaped text, then optional settings after
 * a question mark, into a spec. ParseTextSourceName starts from the default spec, splits the name
 * and hands each key and value to Setting, which picks the reader and the allowed range. The first
 * failure ends the parse with a message in error, and the spec may then be partly filled, so
 * callers should use it only on true.
 */
#include "media/TextSourceName.h"

#include <cmath>

namespace {

constexpr size_t kLongestName = 16384;
constexpr size_t kLongestText = 4096;
constexpr size_t kLongestFont = 128;

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" escapes undone; false on a broken escape, a NUL or a result past limit.
bool Unescape(std::string_view in, size_t limit, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // Two digits must follow: "%41" gives 4 * 16 + 1 = 65, 'A', while "%4" at the end fails.
      if (i + 2 >= in.size()) return false;
      const int hi = Hex(in[i + 1]), lo = Hex(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      c = char(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0') return false;
    out.push_back(c);
    // Tested after the append, so a result of exactly limit bytes passes.
    if (out.size() > limit) return false;
  }
  return true;
}

// A whole decimal number (digits, an optional fraction); false otherwise or outside min..max.
bool Real(std::string_view text, double min, double max, double& value) {
  if (text.empty() || text.size() > 20) return false;
  double whole = 0, scale = 0;
  bool digits = false;
  for (const char c : text) {
    // A scale of 0 means no point seen yet. For "2.5" whole is 2, the point sets scale to 1, and
    // the 5 adds 5 * 0.1. A second point falls through to the digit test and fails.
    if (c == '.' && scale == 0) {
      scale = 1;
      continue;
    }
    if (c < '0' || c > '9') return false;
    digits = true;
    if (scale == 0) {
      whole = whole * 10 + (c - '0');
    } else {
      scale /= 10;
      whole += (c - '0') * scale;
    }
  }
  // A lone "." has no digits and fails, though ".5" and "5." pass.
  if (!digits || !(whole >= min && whole <= max)) return false;
  value = whole;
  return true;
}

bool Integer(std::string_view text, int32_t min, int32_t max, int32_t& value) {
  // Nine digits at most, so the value fits 32 bits; a sign is refused as a non-digit.
  if (text.empty() || text.size() > 9) return false;
  int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < min || v > max) return false;
  value = int32_t(v);
  return true;
}

bool Colour(std::string_view text, uint32_t& value) {
  if (text.size() != 6 && text.size() != 8) return false;
  uint32_t v = 0;
  for (const char c : text) {
    const int d = Hex(c);
    if (d < 0) return false;
    v = v * 16 + uint32_t(d);
  }
  // Six digits are taken as opaque: "102030" becomes 0xFF102030. Eight digits bring their own top
  // byte.
  value = text.size() == 6 ? (0xFF000000u | v) : v;
  return true;
}

bool Setting(std::string_view key, std::string_view value, tTextSourceSpec& spec,
             std::string& error) {
  bool ok = false;
  if (key == "duration") {
    double seconds = 0;
    ok = Real(value, 0.1, 3600, seconds);
    // Rounded to whole time units: "2.5" gives 25,000,000.
    if (ok) spec.duration = tMediaTime(std::llround(seconds * kMediaTimeUnitsPerSecond));
  } else if (key == "width") {
    // Odd sizes are refused, but the number has already been stored in the spec by then.
    ok = Integer(value, 16, 4096, spec.width) && spec.width % 2 == 0;
  } else if (key == "height") {
    ok = Integer(value, 16, 4096, spec.height) && spec.height % 2 == 0;
  } else if (key == "fps") {
    ok = Integer(value, 1, 60, spec.framesPerSecond);
  } else if (key == "size") {
    ok = Real(value, 0.01, 1, spec.size);
  } else if (key == "font") {
    std::string font;
    // Unescaped into a local string, so a refused font leaves the spec's font as it was.
    ok = Unescape(value, kLongestFont, font) && !font.empty();
    if (ok) spec.font = font;
  } else if (key == "colour" || key == "color") {
    ok = Colour(value, spec.colour);
  } else if (key == "background") {
    ok = Colour(value, spec.background);
  } else {
    error = "unknown setting \"" + std::string(key.substr(0, 32)) + "\" in a text source name";
    return false;
  }
  if (!ok)
    error = "the text source's " + std::string(key) + " \"" +
            std::string(value.substr(0, 32)) + "\" is not allowed";
  return ok;
}

}  // namespace

bool IsTextSourceName(std::string_view name) {
  return name.substr(0, kTextProtocol.size()) == kTextProtocol;
}

bool ParseTextSourceName(std::string_view name, tTextSourceSpec& spec, std::string& error) {
  spec = tTextSourceSpec();
  if (!IsTextSourceName(name)) {
    error = "not a text source name";
    return false;
  }
  if (name.size() > kLongestName) {
    error = "the text source name is too long";
    return false;
  }
  std::string_view rest = name.substr(kTextProtocol.size());
  const size_t question = rest.find('?');
  // The first question mark ends the text, so one inside the text must be written %3F. Without
  // any, the whole rest is text and the settings keep their defaults.
  const std::string_view text = rest.substr(0, question);
  if (!Unescape(text, kLongestText, spec.text)) {
    error = "the text of a text source name is too long or badly escaped";
    return false;
  }
  if (question == std::string_view::npos) return true;
  std::string_view settings = rest.substr(question + 1);
  while (!settings.empty()) {
    const size_t amp = settings.find('&');
    const std::string_view pair = settings.substr(0, amp);
    settings = amp == std::string_view::npos ? std::string_view() : settings.substr(amp + 1);
    // Empty pairs, as in "a=1&&b=2" or after a trailing "&", are skipped.
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) {
      error = "a setting of a text source name has no value";
      return false;
    }
    // Split at the first "=", so later ones belong to the value; a repeated key overwrites the
    // earlier setting.
    if (!Setting(pair.substr(0, eq), pair.substr(eq + 1), spec, error)) return false;
  }
  return true;
}
