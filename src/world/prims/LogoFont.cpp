/*
 * Converts between the plain font record and its Logo list form, and turns points by an angle in
 * degrees. FontFromValue lays the items it is given over a copy of a start record, so an absent or
 * empty item keeps the start's setting. FontToList writes the face words and then six numbers,
 * which FontFromValue reads back by position, so both must keep the same order of numbers.
 */
#include "world/prims/LogoFont.h"

#include <cmath>

#include "core/errors/Errors.h"
#include "core/prims/LogoListPrims.h"
#include "core/values/LogoListPrimsBuild.h"
#include "core/values/LogoWord.h"

namespace {

// Adding half away from zero before truncating takes 2.5 to 3 and -2.5 to -3. The limits are
// tested first because converting an out-of-range value to int32_t is undefined; the negated
// comparison also sends NaN to INT32_MIN.
int32_t Rounded(treal v) {
  const treal r = std::trunc(v < 0 ? v - 0.5L : v + 0.5L);
  if (!(r > INT32_MIN)) return INT32_MIN;
  if (r > INT32_MAX) return INT32_MAX;
  return int32_t(r);
}

void SetBit(uint8_t& bits, uint8_t bit, bool on) { bits = on ? (bits | bit) : (bits & ~bit); }

void SetFace(LogoFontRec& font, const std::string& face) {
  font.face = face.substr(0, LogoFontRec::kMaxFace);
}

// The face's words read as Logo text; one that does not read is kept as one word, so every
// record has a Logo form.
tLogoList* FaceWords(const std::string& face) {
  try {
    return tLogoList::CreateFromText(face, false);
  } catch (const eLogoException&) {
    return tLogoList::CreateCell(tLogoString::Create(face), nullptr);
  }
}

}  // namespace

tLogoList* FontToList(const LogoFontRec& font) {
  tListBuilder numbers;
  numbers.Add(NewLogoInt(font.size));
  // The record knows only bold or not, so a weight of 650 read by FontFromValue is written back as
  // 700.
  numbers.Add(NewLogoInt(font.style & LogoFontRec::kBold ? 700 : 400));
  numbers.Add(NewLogoInt((font.style & LogoFontRec::kItalic ? 1 : 0) +
                         (font.style & LogoFontRec::kUnderline ? 2 : 0) +
                         (font.style & LogoFontRec::kStrikeOut ? 4 : 0)));
  numbers.Add(NewLogoInt(font.flags & LogoFontRec::kOpaque ? 1 : 0));
  numbers.Add(NewLogoInt(font.flags & LogoFontRec::kBaseline ? 1 : 0));
  numbers.Add(NewLogoInt(font.charset));
  tListBuilder out;
  out.Add(FaceWords(font.face));
  out.Add(numbers.Take());
  return out.Take();
}

LogoFontRec FontFromValue(tlogoobject* value, const LogoFontRec& start) {
  if (!value || value->IsEmpty()) return DefaultFontRec();
  LogoFontRec font = start;
  if (value->IsWord()) {
    SetFace(font, value->AsText());
    return font;
  }
  tLogoList* list = tLogoList::Cast(value);
  if (!list) RaiseValue(erExpectList, value);
  const std::string face = list->first->DisplayText(false);
  if (!face.empty()) SetFace(font, face);
  // A missing second element, or one that is no list, is no error: the face alone is taken.
  tLogoList* numbers = list->rest ? tLogoList::Cast(list->rest->first) : nullptr;
  if (!numbers) return font;
  int index = 0;
  for (tLogoList* c = numbers; c && c->first && index < 6; c = c->rest, ++index) {
    tlogoobject* item = c->first;
    // The position still advances past an empty item, so [[] 700] keeps the size and sets bold.
    if (item->IsEmpty()) continue;
    switch (index) {
      case 0:
        font.size = item->AsIntegerInRange(0, 16384);
        break;
      case 1:
        // Weight 0 leaves the start's bold bit alone; 1 to 599 clear it and 600 to 900 set it.
        if (const int32_t weight = item->AsIntegerInRange(0, 900))
          SetBit(font.style, LogoFontRec::kBold, weight >= 600);
        break;
      case 2: {
        const int32_t style = item->AsIntegerInRange(0, 7);
        SetBit(font.style, LogoFontRec::kItalic, style & 1);
        SetBit(font.style, LogoFontRec::kUnderline, style & 2);
        SetBit(font.style, LogoFontRec::kStrikeOut, style & 4);
        break;
      }
      case 3:
        SetBit(font.flags, LogoFontRec::kOpaque, item->AsIntegerInRange(0, 1));
        break;
      case 4:
        SetBit(font.flags, LogoFontRec::kBaseline, item->AsIntegerInRange(0, 1));
        break;
      default:
        font.charset = uint8_t(item->AsIntegerInRange(0, 255));
        break;
    }
  }
  return font;
}

tLogoPoint RotatePoint(tLogoPoint point, treal degrees) {
  treal s, c;
  // For 90 degrees s is 1 and c is 0, so (10, 0) becomes (0, -10).
  SnappedSinCos(degrees, s, c);
  return {Rounded(c * point.x + s * point.y), Rounded(c * point.y - s * point.x)};
}
