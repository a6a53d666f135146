// Readers of the point and rectangle inputs of the background-drawing commands. No Qt here:
// the readers only see Logo values.
#pragma once
#include <cstdint>
#include <string>

#include "core/support/IntGeometry.h"
#include "core/support/LogoTypes.h"

class tlogoobject;

// [x y] of two numbers: erExpectList (6) for a non-list, erExpectPoint (19) for another length.
tIntPoint ListToPoint(tlogoobject* v);
// [x y] of two numbers: erExpectList2 (13) for anything else.
tIntPoint TwoItemPoint(tlogoobject* v);
// [[x1 y1] [x2 y2]] or [x y w h] (right = x + w, bottom = y + h); erExpectRect (20) for another
// number of items, erExpectList (6) for a non-list.
tIntRect ListToRect(tlogoobject* v);
// ListToRect with left <= right and top <= bottom.
tIntRect ListToNormalRect(tlogoobject* v);
void NormaliseRect(tIntRect& r);

// What RectFromList needs of its screen.
struct tRectFrame {
  int32_t originX = 0;
  int32_t originY = 0;
  int32_t width = 0;
  int32_t height = 0;
};
// Mode 0: pixel corners; mode 1: Logo corners; mode 2: Logo corners, empty sides widened to
// the bitmap's edges and the corners sorted.
tIntRect RectFromList(tlogoobject* v, int mode, const tRectFrame& frame);

// A random integer from lo to hi, both included, with the bounds the world's variable of the
// key (section "name") may set: a number n for hi := |n|, [a b] for lo := |a| and hi := |b|
// where they are numbers.
int32_t RandomFromSetting(const std::string& key, int32_t lo, int32_t hi);
