// The font record of turtles, drawing lists, text boxes and font choosers, its Logo form
// [name [size weight style opaque baseline charset]], and the rotation of a point that the text
// drawing shares with the drawing lists. Plain values: the text itself is drawn by the turtles
// unit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/support/LogoTypes.h"
#include "core/values/LogoList.h"

class tlogoobject;

struct LogoFontRec {
  static constexpr std::size_t kMaxFace = 31;
  // Style bits.
  static constexpr uint8_t kBold = 1, kItalic = 2, kUnderline = 4, kStrikeout = 8;
  // Flag bits: text on a filled background; the point given is on the base line.
  static constexpr uint8_t kOpaque = 1, kBaseline = 2;

  int32_t size = 0;  // points; 0 lets the font mapper choose
  uint8_t style = 0;
  uint8_t charset = 1;
  std::string face = "System";  // at most kMaxFace bytes
  uint8_t flags = 0;
  uint8_t spare = 0;

  bool Has(uint8_t styleBit) const { return (style & styleBit) != 0; }
  bool Opaque() const { return (flags & kOpaque) != 0; }
  bool Baseline() const { return (flags & kBaseline) != 0; }
  // Sets the face, cut to kMaxFace bytes.
  void SetFace(const std::string& text) { face = text.substr(0, kMaxFace); }
  bool operator==(const LogoFontRec&) const = default;
};

// The system default: size 0, no style, charset 1, "System", no flags.
inline LogoFontRec DefaultFontRec() { return LogoFontRec(); }

// [name [size weight style opaque baseline charset]]: the face's words as a list, weight 700
// for bold and 400 otherwise, style = italic + 2 underline + 4 strikeout. Unowned.
tLogoList* FontToList(const LogoFontRec& font);

// A font value read over a starting record: nothing or an empty value gives the default
// record; a word replaces the face; a list [name [size weight style opaque baseline charset]]
// changes what it gives (an empty name or item keeps the field, items after the sixth are
// ignored). erExpectList (6) for a value that is neither; erMinMax (26) for a number outside
// its field's range.
LogoFontRec FontFromValue(tlogoobject* value, const LogoFontRec& start);

// The point turned by the angle (degrees; positive turns (10, 0) to (0, -10) on the bitmap),
// rounded half away from zero; quarter turns are exact. Results beyond 32 bits saturate.
tLogoPoint RotatePoint(tLogoPoint p, treal angle);
