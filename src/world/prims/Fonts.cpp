// Font records and their Logo form.
#include "world/prims/Fonts.h"

#include <cmath>
#include <numbers>

#include "core/errors/Errors.h"
#include "core/values/LogoWord.h"

namespace {

constexpr int32_t kMaxFontSize = 16384;

// The clamp is done on the 64-bit value, so a result past the 32-bit range stops at the limit
// instead of wrapping: 3000000000 gives 2147483647. NaN has no integer value and is answered as 0
// before the rounding.
int32_t Saturated(long double v) {
  if (std::isnan(v)) return 0;
  const int64_t r = RoundHalfAway(double(v));
  return r < INT32_MIN ? INT32_MIN : r > INT32_MAX ? INT32_MAX : int32_t(r);
}

void SetBit(uint8_t& field, uint8_t bit, bool on) {
  field = on ? uint8_t(field | bit) : uint8_t(field & ~bit);
}

// The face's words read as Logo text; a face that does not read (an unbalanced bracket) is
// kept as one word, so every record has a Logo form.
tLogoList* FaceWords(const std::string& face) {
  try {
    return tLogoList::CreateFromText(face, false);
  } catch (const eLogoException&) {
    return tLogoList::CreateCell(tLogoString::Create(face), nullptr);
  }
}

// The items of [size weight style opaque baseline charset] applied to the record.
void ApplyNumbers(LogoFontRec& font, tLogoList* numbers) {
  int index = 0;
  for (tLogoList* cell = numbers; cell && cell->first && index < 6; cell = cell->rest, ++index) {
    tlogoobject* item = cell->first;
    // An empty item keeps its field but still takes up its position, since continue runs the
    // loop's ++index: in [12 [] 1] the 1 is read as the style.
    if (item->IsEmpty()) continue;
    switch (index) {
      case 0:
        font.size = item->AsIntegerInRange(0, kMaxFontSize);
        break;
      case 1: {
        const int32_t weight = item->AsIntegerInRange(0, 900);
        // Weight 0 leaves bold as it was; otherwise 600 is the dividing line. Only the bit is
        // kept, so 650 is written back by FontToList as 700.
        if (weight != 0) SetBit(font.style, LogoFontRec::kBold, weight >= 600);
        break;
      }
      case 2: {
        // These bits are not the record's own: 5 means italic and strikeout here, stored as 2 + 8.
        // All three are set or cleared together, so 0 removes them, while bold stays with the
        // weight.
        const int32_t style = item->AsIntegerInRange(0, 7);
        SetBit(font.style, LogoFontRec::kItalic, style & 1);
        SetBit(font.style, LogoFontRec::kUnderline, style & 2);
        SetBit(font.style, LogoFontRec::kStrikeout, style & 4);
        break;
      }
      case 3:
        SetBit(font.flags, LogoFontRec::kOpaque, item->AsIntegerInRange(0, 1) == 1);
        break;
      case 4:
        SetBit(font.flags, LogoFontRec::kBaseline, item->AsIntegerInRange(0, 1) == 1);
        break;
      case 5:
        font.charset = uint8_t(item->AsIntegerInRange(0, 255));
        break;
    }
  }
}

}  // namespace

tLogoList* FontToList(const LogoFontRec& font) {
  const int32_t style = (font.Has(LogoFontRec::kItalic) ? 1 : 0) +
                        (font.Has(LogoFontRec::kUnderline) ? 2 : 0) +
                        (font.Has(LogoFontRec::kStrikeout) ? 4 : 0);
  const int32_t numbers[6] = {font.size,
                              font.Has(LogoFontRec::kBold) ? 700 : 400,
                              style,
                              font.Opaque() ? 1 : 0,
                              font.Baseline() ? 1 : 0,
                              font.charset};
  tLogoList* tail = nullptr;
  // Built from the last number to the first, because each cell needs its rest when it is created.
  // The default record ends as [[System] [0 400 0 0 0 1]].
  for (int i = 5; i >= 0; --i) tail = tLogoList::CreateCell(NewLogoInt(numbers[i]), tail);
  tLogoList* numberList = tLogoList::CreateCell(tail, nullptr);
  return tLogoList::CreateCell(FaceWords(font.face), numberList);
}

LogoFontRec FontFromValue(tlogoobject* value, const LogoFontRec& start) {
  if (!value || value->IsEmpty()) return DefaultFontRec();
  // The changes go into a copy, so a number that raises halfway leaves the caller's record
  // untouched.
  LogoFontRec font = start;
  if (value->IsWord()) {
    font.SetFace(value->AsText());
    return font;
  }
  tLogoList* list = tLogoList::Cast(value);
  if (!list) RaiseValue(erExpectList, value);
  const std::string face = list->first->DisplayText(false);
  if (!face.empty()) font.SetFace(face);
  if (list->rest) {
    // A second item that is not a list is passed over without an error.
    tLogoList* numbers = tLogoList::Cast(list->rest->first);
    if (numbers && !numbers->IsEmpty()) ApplyNumbers(font, numbers);
  }
  return font;
}

tLogoPoint RotatePoint(tLogoPoint p, treal angle) {
  const long double a = angle * std::numbers::pi_v<long double> / 180;
  // With a rounded pi the cosine of 90 degrees is tiny but not 0, while the sine comes out as
  // exactly 1. When one of the two is exactly 1 or -1, the other is therefore set to 0. An angle
  // so small that its cosine rounds to 1 counts as no turn.
  long double c = std::cos(a), s = std::sin(a);
  if (std::fabs(c) == 1)
    s = 0;
  else if (std::fabs(s) == 1)
    c = 0;
  const long double x = p.x, y = p.y;
  return tLogoPoint{Saturated(c * x + s * y), Saturated(c * y - s * x)};
}
