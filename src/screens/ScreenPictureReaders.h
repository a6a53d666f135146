// Readers and geometry of the background-picture commands: the options of putpicture and the
// rectangle they place the picture in, the tiles of a tiled picture that meet the visible part,
// and the rectangles taken as pictures. No pixels and no Qt here; the rectangles are 64-bit, so
// no corner of a far rectangle wraps.
#pragma once
#include <cstdint>
#include <functional>

#include "core/support/LogoTypes.h"
#include "screens/ScreenReaders.h"

class tlogoobject;

// Left, top, right, bottom in bitmap pixels; right and bottom exclusive.
struct tRect64 {
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = 0;
  int64_t bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
  bool operator==(const tRect64&) const = default;
};

// putpicture's styles by their option words' order.
enum tPutStyle : int8_t { psUnset = -1, psUpperLeft = 0, psCentre = 1, psTile = 2, psStretch = 3 };

struct tPutPictureOptions {
  tPutStyle style = psCentre;
  int64_t x = 0;
  int64_t y = 0;
  int64_t width = 0;
  int64_t height = 0;
  // Read and checked, not applied.
  treal scaleX = 1;
  treal scaleY = 1;
};

// The option pairs (a list, its templates already evaluated; nil for none): style, rect (Logo
// coordinates), arect (pixels), pos, apos, size, scale. Every option but style makes an unset
// style upper-left; with none the style is centre. erExpectWord (8) for a key without a value, an
// unknown key or style; erExpectList2 (13) for a position or size that is not two numbers; the
// errors of the rectangle and number readers.
tPutPictureOptions ReadPutPictureOptions(tlogoobject* options, const tRectFrame& frame);
// The rectangle the picture goes into: an empty side reaches to the bitmap's edge, the corners
// sorted.
tRect64 PutPictureRect(const tPutPictureOptions& options, int32_t width, int32_t height);
// Where a picture of the size lands in the rectangle for a style other than tile: its corner
// (upper-left), the middle (centre), or the rectangle itself (stretch).
tRect64 PlacedPicture(tPutStyle style, const tRect64& r, int32_t pictureWidth, int32_t pictureHeight);
// The part of the bitmap that drawing into r may touch: r within the bitmap, one pixel wider to
// the right and bottom (but not beyond the bitmap). Empty when r misses the bitmap.
tRect64 PutPictureClip(const tRect64& r, int32_t width, int32_t height);
// Calls tile(x, y) for the top-left corner of every tile of r that meets the clip, row by row:
// the tiles start at r's corner and step by the picture's size while they start inside r.
void ForEachTile(const tRect64& r, const tRect64& clip, int32_t pictureWidth,
                 int32_t pictureHeight, const std::function<void(int64_t, int64_t)>& tile);

// Image-mode bits of a taken picture.
constexpr int kTakeOpaque = 1;   // copied as it is, no mask; else the background colour is clear
constexpr int kTakeCorner = 2;   // hot spot at the top-left corner; else the middle
constexpr int kTakeExact = 4;    // the rectangle as given: empty gives the empty image, no clamping

// The rectangle a picture is taken of. Exact: as given, false when empty (the empty image).
// Otherwise clamped into the bitmap and sorted; an empty result is the whole bitmap.
bool TakePictureRect(const tRect64& given, int mode, int32_t width, int32_t height, tRect64& r);
// The rectangle around a point (pixels) by extents [left up right down]: erExpectList (6) for a
// value that is not a list, erBadStructure (10) for another count than four. Sides of width 0
// reach to the bitmap's edge; the corners are sorted. left and up are given back.
tRect64 RectAroundPoint(tIntPoint p, tlogoobject* extents, int32_t width, int32_t height,
                        int32_t& left, int32_t& up);
