// The font record of turtles, drawing lists, text boxes and font choosers, and its Logo form
// [name [size weight style opaque baseline charset]], and the rotation of a point that text,
// drawing lists, text boxes and choosers share. Plain data: drawing lists copy it into their
// items, so painting threads never touch a Logo value for a font. The text itself is measured
// and drawn by the turtles unit (turtles/TextLines.h).
#pragma once
#include <cstdint>
#include <string>

#include "core/support/LogoTypes.h"
#include "core/values/LogoList.h"

struct LogoFontRec {
  enum : uint8_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };  // style
  enum : uint8_t { kOpaque = 1, kBaseline = 2 };                             // flags
  static constexpr size_t kMaxFace = 31;

  int32_t size = 0;  // points; 0 lets the font mapper choose
  uint8_t style = 0;
  uint8_t charset = 1;
  std::string face = "System";
  uint8_t flags = 0;
  uint8_t spare = 0;

  bool Has(uint8_t styleBit) const { return (style & styleBit) != 0; }
  bool Opaque() const { return (flags & kOpaque) != 0; }
  bool Baseline() const { return (flags & kBaseline) != 0; }
  bool operator==(const LogoFontRec&) const = default;
};

// The system default: size 0, plain, charset 1, "System", no flags.
inline LogoFontRec DefaultFontRec() { return LogoFontRec(); }

// [name [size weight style opaque baseline charset]], the name as a list of its words (a face
// that does not read as Logo text, an unbalanced bracket, as one word). Unowned.
tLogoList* FontToList(const LogoFontRec& font);

// Nothing or an empty value: the default record. A word: the start with that face. A list: the
// start changed by the items given (erExpectList (6) for other values; a number outside its
// range raises erMinMax (26); items after the sixth are ignored).
LogoFontRec FontFromValue(tlogoobject* value, const LogoFontRec& start);

// (x, y) turned by degrees, rounded half away from zero: (c·x + s·y, c·y − s·x), with the sine
// taken as 0 when the cosine is ±1 and the cosine as 0 when the sine is ±1, so right angles
// stay exact.
tLogoPoint RotatePoint(tLogoPoint point, treal degrees);
