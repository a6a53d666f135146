/*
 * Turns the options of a picture placement into pixel rectangles and works out which pixels the
 * drawing can touch. The options read from the list give a position and size, which become one
 * sorted rectangle; from that follow the place of a single picture, the clip, and the tile corners
 * that meet the clip. Two further functions settle the rectangle a picture is taken of, either
 * from a given rectangle or from extents around a point. No state is kept between calls, and
 * malformed lists are reported by raising Logo errors.
 */
#include "screens/ScreenPictureReaders.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/values/LogoList.h"

namespace {

void Sort(int64_t& a, int64_t& b) {
  if (b < a) std::swap(a, b);
}

bool IsKey(const char* key, const std::string& word) {
  return IsSectionSynonym("param", key, word);
}

// Drops the sign, so a scale of -2 reads as 2.
treal AbsReal(tlogoobject* v) { return std::fabs(v->AsReal()); }

tPutStyle StyleOf(tlogoobject* value) {
  // The index of a word is cast straight to tPutStyle, so this order must match the enum's values.
  static const char* const kStyles[] = {"upperleft_putpicture", "center_putpicture",
                                        "tile_putpicture", "stretch_putpicture"};
  const std::string text = value->AsText();
  for (int i = 3; i >= 0; --i)
    if (IsKey(kStyles[i], text)) return tPutStyle(i);
  RaiseValue(erExpectWord, value);
}

}  // namespace

tPutPictureOptions ReadPutPictureOptions(tlogoobject* options, const tRectFrame& frame) {
  tPutPictureOptions o;
  // Replaces the struct's centre default, so that the end of the function can tell whether an
  // option has set the style.
  o.style = psUnset;
  tLogoList* list = nullptr;
  if (options) {
    list = tLogoList::Cast(options);
    if (!list) RaiseValue(erExpectList, options);
  }
  // Steps two cells at a time, key and value. Later pairs overwrite earlier ones, so a size after
  // a rect replaces only its width and height.
  for (tLogoList* cell = list; cell && cell->first; cell = cell->rest ? cell->rest->rest : nullptr) {
    tlogoobject* key = cell->first;
    if (!cell->rest || !cell->rest->first) RaiseValue(erExpectWord, key);
    tlogoobject* value = cell->rest->first;
    const std::string word = key->IsWord() ? key->AsText() : std::string();
    if (IsKey("style_putpicture", word)) {
      o.style = StyleOf(value);
      continue;
    }
    if (IsKey("rect_putpicture", word) || IsKey("arect_putpicture", word)) {
      const tIntRect r = RectFromList(value, IsKey("rect_putpicture", word) ? 1 : 0, frame);
      o.x = r.left;
      o.y = r.top;
      // Widened before subtracting, since the distance between two far corners can exceed 32 bits.
      o.width = int64_t(r.right) - r.left;
      o.height = int64_t(r.bottom) - r.top;
    } else if (IsKey("pos_putpicture", word)) {
      const tIntPoint p = TwoItemPoint(value);
      // Logo's y axis points up and the bitmap's down: with the origin at (200,150), the position
      // [10 20] becomes pixel (210,130).
      o.x = int64_t(p.x) + frame.originX;
      o.y = int64_t(frame.originY) - p.y;
    } else if (IsKey("apos_putpicture", word)) {
      const tIntPoint p = TwoItemPoint(value);
      o.x = p.x;
      o.y = p.y;
    } else if (IsKey("size_putpicture", word)) {
      const tIntPoint s = TwoItemPoint(value);
      o.width = s.x;
      o.height = s.y;
    } else if (IsKey("scale_putpicture", word)) {
      if (tLogoList* pair = tLogoList::Cast(value)) {
        if (ListCount(pair) != 2) RaiseValue(erExpectList2, value);
        o.scaleX = AbsReal(pair->first);
        o.scaleY = AbsReal(pair->rest->first);
      } else {
        o.scaleX = o.scaleY = AbsReal(value);
      }
    } else {
      RaiseValue(erExpectWord, key);
    }
    // Fills in only an unset style; a style pair later in the list still overrides it.
    if (o.style == psUnset) o.style = psUpperLeft;
  }
  if (o.style == psUnset) o.style = psCentre;
  return o;
}

tRect64 PutPictureRect(const tPutPictureOptions& o, int32_t width, int32_t height) {
  tRect64 r{o.x, o.y, o.x + o.width, o.y + o.height};
  // On a bitmap 400 wide, x = 50 with width 0 gives 50 to 400. A negative width runs leftwards: x
  // = 50 with width -20 gives 50 to 30, which the sort turns into 30 to 50.
  if (r.left == r.right) r.right = width;
  Sort(r.left, r.right);
  if (r.top == r.bottom) r.bottom = height;
  Sort(r.top, r.bottom);
  return r;
}

tRect64 PlacedPicture(tPutStyle style, const tRect64& r, int32_t pw, int32_t ph) {
  switch (style) {
    case psUpperLeft:
      return {r.left, r.top, r.left + pw, r.top + ph};
    case psCentre: {
      // In a rectangle from 0 to 100 a picture 40 wide lands at 30 to 70; one 140 wide overhangs
      // both sides, at -20 to 120.
      const int64_t left = (r.right + r.left - pw) / 2, top = (r.bottom + r.top - ph) / 2;
      return {left, top, left + pw, top + ph};
    }
    default:
      return r;
  }
}

tRect64 PutPictureClip(const tRect64& r, int32_t width, int32_t height) {
  const tRect64 v{std::max<int64_t>(r.left, 0), std::max<int64_t>(r.top, 0),
                  std::min<int64_t>(r.right, width), std::min<int64_t>(r.bottom, height)};
  // Tested before the extra pixel is added, or a rectangle just touching an edge from outside
  // could gain a visible strip.
  if (v.Empty()) return tRect64{};
  return {v.left, v.top, std::min<int64_t>(v.right + 1, width),
          std::min<int64_t>(v.bottom + 1, height)};
}

void ForEachTile(const tRect64& r, const tRect64& clip, int32_t pw, int32_t ph,
                 const std::function<void(int64_t, int64_t)>& tile) {
  // A zero tile size would divide by zero below and keep the loops from advancing.
  if (pw <= 0 || ph <= 0 || clip.Empty() || r.Empty()) return;
  // The first tile that reaches into the clip, on each axis.
  auto first = [](int64_t start, int64_t visible, int32_t step) {
    // Rounds down to the tile grid: from start 0 with step 40 and a clip beginning at 100, the
    // first tile is at 80 and covers 80 to 120.
    return visible <= start ? start : start + (visible - start) / step * step;
  };
  const int64_t x0 = first(r.left, clip.left, pw), y0 = first(r.top, clip.top, ph);
  const int64_t xEnd = std::min(r.right, clip.right), yEnd = std::min(r.bottom, clip.bottom);
  for (int64_t y = y0; y < yEnd; y += ph)
    for (int64_t x = x0; x < xEnd; x += pw) tile(x, y);
}

bool TakePictureRect(const tRect64& given, int mode, int32_t width, int32_t height, tRect64& r) {
  r = given;
  // Neither sorted nor clamped here, so reversed corners count as empty.
  if (mode & kTakeExact) return !r.Empty();
  // A rectangle wholly outside collapses onto an edge: 500 to 600 on a width of 400 becomes 400 to
  // 400, which is empty and therefore selects the whole bitmap.
  r.left = std::clamp<int64_t>(r.left, 0, width);
  r.right = std::clamp<int64_t>(r.right, 0, width);
  r.top = std::clamp<int64_t>(r.top, 0, height);
  r.bottom = std::clamp<int64_t>(r.bottom, 0, height);
  Sort(r.left, r.right);
  Sort(r.top, r.bottom);
  if (r.Empty()) r = tRect64{0, 0, width, height};
  return true;
}

tRect64 RectAroundPoint(tIntPoint p, tlogoobject* extents, int32_t width, int32_t height,
                        int32_t& left, int32_t& up) {
  tLogoList* list = tLogoList::Cast(extents);
  if (!list) RaiseValue(erExpectList, extents);
  // Must come before the loop, which writes one element of the fixed array for each item.
  if (ListCount(list) != 4) RaiseValue(erBadStructure, extents);
  int32_t e[4];
  int i = 0;
  for (tLogoList* cell = list; cell && cell->first; cell = cell->rest) e[i++] = cell->first->AsInteger();
  left = e[0];
  up = e[1];
  // The 1 counts the point's own pixel: x = 50 with extents 3 left and 4 right gives 47 to 55,
  // eight pixels. A side is therefore empty only when its two extents add up to -1, such as 5 and
  // -6.
  tRect64 r{int64_t(p.x) - e[0], int64_t(p.y) - e[1], int64_t(p.x) + e[2] + 1,
            int64_t(p.y) + e[3] + 1};
  if (r.left == r.right) r.right = width;
  if (r.top == r.bottom) r.bottom = height;
  Sort(r.left, r.right);
  Sort(r.top, r.bottom);
  return r;
}
