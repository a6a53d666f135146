// Metafiles in two steps: a reader turns the file's records into a play list of plain drawing
// steps (every record's framing checked by libuemf, every count and offset it holds checked
// here against its length), and a player draws the list with QPainter. Nothing is drawn until
// the whole file has been read, so a damaged file draws nothing.
#include "turtles/Metafile.h"

#include <uemf.h>
#include <uemf_endian.h>
#include <uemf_safe.h>
#include <uwmf.h>

#include <QFont>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "turtles/Dib.h"

namespace {

[[noreturn]] void Bad(const std::string& why) { throw EInvalidGraphic("metafile: " + why); }
[[noreturn]] void BadRecord(uint32_t type) { Bad("damaged record of type " + std::to_string(type)); }

// The area is multiplied in 64 bits, after CheckPictureSize has seen the two sides.
void CheckMetafileSize(int64_t width, int64_t height) {
  CheckPictureSize(width, height);
  if (width * height > kMaxMetafileArea) Bad("picture too large");
}

// ============================================================================================
// The play list
// ============================================================================================

enum class tOp : uint8_t {
  kMapMode, kWindowOrg, kWindowExt, kViewportOrg, kViewportExt, kOffsetWindowOrg,
  kOffsetViewportOrg, kScaleWindowExt, kScaleViewportExt, kSave, kRestore,
  kPen, kBrush, kFont, kOther, kSelect, kDelete,
  kTextColour, kBkColour, kBkMode, kTextAlign, kFillMode,
  kMoveTo, kLineTo, kPolyline, kPolygon, kPolyPolygon, kPolyPolyline, kPolylineTo,
  kPolyBezier, kPolyBezierTo, kRectangle, kRoundRect, kEllipse, kText, kPixel, kPicture,
  kPatFill, kBeginPath, kEndPath, kCloseFigure, kFillPath, kStrokePath, kStrokeFillPath,
  kAbortPath, kSetWorld, kModifyWorld,
};

// One step. v holds the record's numbers; first and count name a run of a pool (points,
// counts, texts, pictures, fonts, transforms).
struct tStep {
  tOp op;
  // What the numbers mean depends on op, and the readers and the player must agree on it. A
  // rectangle holds left, top, right and bottom, while a pen holds its object index, style, width,
  // colour and an extended flag.
  int32_t v[8] = {};
  uint32_t first = 0;
  // A picture step needs all eight numbers, so it keeps its raster operation here instead of a
  // count.
  uint32_t count = 0;
};

struct tFontSpec {
  int32_t height = 0;
  int32_t escapement = 0;
  int32_t weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t charset = 0;
  QString face;
};

// The text options of a step: ETO_OPAQUE and ETO_CLIPPED use the rectangle in v[3..6].
constexpr int32_t kTextHasRect = 1 << 30;

// One reader fills this and tPlayer then only reads it. Steps name their points, texts, fonts and
// the rest by index into the pools, so the pools are only appended to and earlier indexes stay
// good.
struct tPlayList {
  bool emf = false;
  int width = 0;
  int height = 0;
  // The state the player starts from.
  int32_t mapMode = U_MM_TEXT;
  QPointF winOrg, winExt{1, 1}, vpOrg, vpExt{1, 1};
  // Used for the map modes with a fixed unit. The default is 96 pixels per inch, which an EMF
  // header with usable device sizes replaces.
  double pxPerMmX = 96 / 25.4, pxPerMmY = 96 / 25.4;
  // Stays the identity for a WMF, whose viewport is already in picture pixels.
  QTransform deviceToImage;
  uint32_t objects = 0;  // the object table's size
  std::vector<tStep> steps;
  std::vector<QPoint> points;
  std::vector<int32_t> counts;
  std::vector<QString> texts;
  std::vector<QImage> pictures;
  std::vector<tFontSpec> fonts;
  std::vector<QTransform> transforms;
  int skipped = 0;
  int64_t picturePixels = 0;  // of the DIBs kept for drawing

  // The reference holds only until the next step is added, so a caller must fill the step in
  // before that.
  tStep& Add(tOp op) {
    steps.push_back(tStep{op});
    return steps.back();
  }
};

// A record copied into aligned memory, so that libuemf's structures and our reads sit on
// their natural boundaries whatever the file's offsets.
class tRecord {
 public:
  void Take(const uint8_t* p, size_t n) {
    // The length is rounded up to whole words and the rest is zero: 7 bytes take two words, while
    // size_ stays 7 so that the padding is never taken for data.
    words_.assign((n + 3) / 4, 0);
    std::memcpy(words_.data(), p, n);
    size_ = n;
  }
  const char* Data() const { return reinterpret_cast<const char*>(words_.data()); }
  size_t Size() const { return size_; }
  // A field of the record; a read past its end is damage.
  template <class T>
  T At(size_t offset) const {
    // The offset is compared first, so the subtraction cannot wrap. In a record of 10 bytes, 4
    // bytes at offset 8 are refused because only 2 remain.
    if (offset > size_ || sizeof(T) > size_ - offset) Bad("field past its record");
    T v;
    std::memcpy(&v, Data() + offset, sizeof(T));
    return v;
  }
  // The length is 64 bits wide, so that callers can multiply a 32-bit count from the file by an
  // element size without wrapping.
  void Need(uint64_t bytes) const {
    if (bytes > size_) Bad("record too short for what it holds");
  }
  template <class T>
  const T* As() const {
    Need(sizeof(T));
    // The pointer looks into this record's own buffer and dies with the next Take.
    return reinterpret_cast<const T*>(Data());
  }

 private:
  std::vector<uint32_t> words_;
  size_t size_ = 0;
};

// Red goes in the lowest byte: red 0x11, green 0x22 and blue 0x33 give 0x332211. ColourOf takes it
// apart again.
int32_t Colour(const U_COLORREF& c) { return int32_t(c.Red | (c.Green << 8) | (c.Blue << 16)); }

// A packed bitmap (info header, colour table, pixels) read by our own bitmap reader; the
// file's whole DIB area is bounded like one picture.
bool KeepPicture(tPlayList& list, const std::string& dib, tStep& step) {
  QImage picture;
  try {
    picture = ReadDib(reinterpret_cast<const uint8_t*>(dib.data()), dib.size());
  } catch (const EInvalidGraphic&) {
    // A damaged bitmap fails the whole file, unlike one that is merely too much, which makes the
    // caller skip its record.
    Bad("a bitmap record's bits are damaged");
  }
  const int64_t pixels = int64_t(picture.width()) * picture.height();
  // The total covers all the pictures kept so far, so many small bitmaps are bounded just as one
  // large one is.
  if (list.picturePixels + pixels > kMaxMetafileArea) return false;
  list.picturePixels += pixels;
  step.first = uint32_t(list.pictures.size());
  list.pictures.push_back(std::move(picture));
  return true;
}

// ============================================================================================
// WMF
// ============================================================================================

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

QString WmfText(const char* bytes, size_t n, uint8_t charset) {
  // Charset 238 (Central European) is Windows-1250; the rest is read as Windows-1252.
  return ToUnicode(std::string(bytes, n),
                   charset == 238 ? tCodePage::Windows1250 : tCodePage::Windows1252);
}

// The least size of each kind of record played, before libuemf reads a field of it (0: the
// kinds read here, field by field).
size_t LeastSize(uint8_t type) {
  switch (type) {
    case U_WMR_SETBKCOLOR: return U_SIZE_WMRSETBKCOLOR;
    case U_WMR_SETTEXTCOLOR: return U_SIZE_WMRSETTEXTCOLOR;
    case U_WMR_SETBKMODE: return U_SIZE_WMRSETBKMODE;
    case U_WMR_SETMAPMODE: return U_SIZE_WMRSETMAPMODE;
    case U_WMR_SETPOLYFILLMODE: return U_SIZE_WMRSETPOLYFILLMODE;
    case U_WMR_SETTEXTALIGN: return U_SIZE_WMRSETTEXTALIGN;
    case U_WMR_SETWINDOWORG: return U_SIZE_WMRSETWINDOWORG;
    case U_WMR_SETWINDOWEXT: return U_SIZE_WMRSETWINDOWEXT;
    case U_WMR_SETVIEWPORTORG: return U_SIZE_WMRSETVIEWPORTORG;
    case U_WMR_SETVIEWPORTEXT: return U_SIZE_WMRSETVIEWPORTEXT;
    case U_WMR_OFFSETWINDOWORG: return U_SIZE_WMROFFSETWINDOWORG;
    case U_WMR_OFFSETVIEWPORTORG: return U_SIZE_WMROFFSETVIEWPORTORG;
    case U_WMR_SCALEWINDOWEXT: return U_SIZE_WMRSCALEWINDOWEXT;
    case U_WMR_SCALEVIEWPORTEXT: return U_SIZE_WMRSCALEVIEWPORTEXT;
    case U_WMR_MOVETO: return U_SIZE_WMRMOVETO;
    case U_WMR_LINETO: return U_SIZE_WMRLINETO;
    case U_WMR_RECTANGLE: return U_SIZE_WMRRECTANGLE;
    case U_WMR_ELLIPSE: return U_SIZE_WMRELLIPSE;
    case U_WMR_ROUNDRECT: return U_SIZE_WMRROUNDRECT;
    case U_WMR_PATBLT: return U_SIZE_WMRPATBLT;
    case U_WMR_SETPIXEL: return U_SIZE_WMRSETPIXEL;
    case U_WMR_RESTOREDC: return U_SIZE_WMRRESTOREDC;
    case U_WMR_SELECTOBJECT: return U_SIZE_WMRSELECTOBJECT;
    case U_WMR_DELETEOBJECT: return U_SIZE_WMRDELETEOBJECT;
    case U_WMR_CREATEPENINDIRECT: return U_SIZE_WMRCREATEPENINDIRECT;
    case U_WMR_CREATEBRUSHINDIRECT: return U_SIZE_WMRCREATEBRUSHINDIRECT;
    default: return 0;
  }
}

// Read checks the headers, then copies one record at a time into record_ and gives its function
// number to Record, which adds steps to the play list. The picture's size and viewport are settled
// last, because without a placeable header they depend on a window extent met on the way.
class tWmfReader {
 public:
  tWmfReader(const uint8_t* data, size_t size, tPlayList& list)
      : data_(data), size_(size), list_(list) {}

  void Read() {
    U_WMRPLACEABLE placeable{};
    U_WMRHEADER header{};
    // wmfheader_get reads the optional placeable header and the header proper.
    std::vector<char> head(data_, data_ + std::min<size_t>(size_, 64));
    const int headerBytes = wmfheader_get(head.data(), head.data() + head.size(), &placeable,
                                          &header);
    // A header longer than the file is refused before any of its fields is used.
    if (headerBytes <= 0 || size_t(headerBytes) > size_) Bad("no metafile header");
    const bool hasPlaceable = placeable.Key == kPlaceableKey;
    const size_t start = hasPlaceable ? U_SIZE_WMRPLACEABLE : 0;
    if ((header.iType != 1 && header.iType != 2) || header.Size16w != 9)
      Bad("not a metafile header");
    // The header holds this length as two 16-bit words, so it is copied out as one 32-bit number,
    // counted in words.
    uint32_t words = 0;
    std::memcpy(&words, header.Sizew, 4);
    // The header's length of the file: past the bytes there are, the file is cut short.
    if (uint64_t(words) * 2 < U_SIZE_WMRHEADER) Bad("file size below its header");
    // Some writers (libuemf among them) count the placeable header in it too.
    uint64_t fileBytes = uint64_t(words) * 2;
    // Take a file of 122 bytes whose placeable header has 22. A stated length of 122 exceeds the
    // 100 that follow that header but not the whole file, so the 22 are taken off.
    if (fileBytes > size_ - start && hasPlaceable && fileBytes <= size_) fileBytes -= start;
    if (fileBytes > size_ - start) Bad("file shorter than its header says");
    const size_t end = start + size_t(fileBytes);
    list_.objects = header.nObjects;
    // In this mode the window is stretched over the viewport, which is set to the whole picture at
    // the end. In the default text mode the file's units would be taken as pixels.
    list_.mapMode = U_MM_ANISOTROPIC;
    if (hasPlaceable) {
      const U_RECT16& box = placeable.Dst;
      // The sides are widened to 32 bits before subtracting, and a box given right to left or
      // bottom to top counts the same.
      const int32_t w = std::abs(int32_t(box.right) - box.left);
      const int32_t h = std::abs(int32_t(box.bottom) - box.top);
      if (placeable.Inch == 0 || w == 0 || h == 0) Bad("placeable box of no size");
      // The box is in units of which Inch make one inch, drawn at 96 pixels per inch: 2880 units
      // at 1440 to the inch give 192 pixels.
      list_.width = int(std::lround(double(w) * 96 / placeable.Inch));
      list_.height = int(std::lround(double(h) * 96 / placeable.Inch));
      list_.winOrg = QPointF(std::min(box.left, box.right), std::min(box.top, box.bottom));
      list_.winExt = QPointF(w, h);
    }
    size_t at = start + U_SIZE_WMRHEADER;
    while (at < end) {
      // Six bytes hold a record's size and its function number, the least that can be read.
      if (end - at < 6) Bad("record cut short");
      uint32_t recordWords = 0;
      std::memcpy(&recordWords, data_ + at, 4);
      // The size is in 16-bit words and includes its own three. Refusing less also makes sure that
      // the loop moves on.
      if (recordWords < 3) Bad("record of no size");
      if (uint64_t(recordWords) * 2 > end - at) Bad("record runs past the file");
      const size_t bytes = size_t(recordWords) * 2;
      record_.Take(data_ + at, bytes);
      at += bytes;
      uint16_t function = 0;
      std::memcpy(&function, record_.Data() + 4, 2);
      // Whatever follows the end record is not looked at.
      if (function == 0) break;  // EOF
      Record(function);
    }
    if (!hasPlaceable) {
      // Without a placeable box the first window extent gives the size, in pixels.
      if (!sawExtent_) Bad("no size");
      // The extents may be negative, which mirrors the drawing. The size takes their absolute
      // value, while the window keeps the sign so that the mirroring survives.
      list_.width = int(std::abs(firstExtent_.x()));
      list_.height = int(std::abs(firstExtent_.y()));
      list_.winOrg = QPointF(0, 0);
      list_.winExt = firstExtent_;
    }
    CheckMetafileSize(list_.width, list_.height);
    // These are starting values only: viewport records in the file change them as the list is
    // played.
    list_.vpOrg = QPointF(0, 0);
    list_.vpExt = QPointF(list_.width, list_.height);
  }

 private:
  // libuemf's framing check and its reader's answer: 0 is a damaged record.
  void Checked(int answer) const {
    if (answer <= 0) BadRecord(function_);
  }
  void Skip() { ++list_.skipped; }

  // Plays nothing itself: it checks the record, reads its fields and adds steps. A kind that is
  // not played is counted as skipped, while a damaged one ends the reading with an exception.
  void Record(uint16_t function) {
    function_ = function;
    const uint8_t type = uint8_t(function & 0xFF);
    // Only the functions the format defines are played; another high byte is another record.
    if (function != U_wmr_values(type)) return Skip();
    const char* c = record_.Data();
    if (U_WMRRECSAFE_get(c, c + record_.Size()) == 0) BadRecord(function);
    // Need comes before libuemf's field readers. Kinds for which LeastSize gives 0 pass here and
    // check their lengths as they read.
    record_.Need(LeastSize(type));
    U_POINT16 p{}, q{};
    U_RECT16 r{};
    U_COLORREF colour{};
    uint16_t mode = 0;
    switch (type) {
      case U_WMR_SETBKCOLOR:
        Checked(U_WMRSETBKCOLOR_get(c, &colour));
        list_.Add(tOp::kBkColour).v[0] = Colour(colour);
        return;
      case U_WMR_SETTEXTCOLOR:
        Checked(U_WMRSETTEXTCOLOR_get(c, &colour));
        list_.Add(tOp::kTextColour).v[0] = Colour(colour);
        return;
      case U_WMR_SETBKMODE:
        Checked(U_WMRSETBKMODE_get(c, &mode));
        list_.Add(tOp::kBkMode).v[0] = mode;
        return;
      case U_WMR_SETMAPMODE:
        Checked(U_WMRSETMAPMODE_get(c, &mode));
        list_.Add(tOp::kMapMode).v[0] = mode;
        return;
      case U_WMR_SETPOLYFILLMODE:
        Checked(U_WMRSETPOLYFILLMODE_get(c, &mode));
        list_.Add(tOp::kFillMode).v[0] = mode;
        return;
      case U_WMR_SETTEXTALIGN:
        Checked(U_WMRSETTEXTALIGN_get(c, &mode));
        list_.Add(tOp::kTextAlign).v[0] = mode;
        return;
      case U_WMR_SETWINDOWORG:
        Checked(U_WMRSETWINDOWORG_get(c, &p));
        return Pair(tOp::kWindowOrg, p);
      case U_WMR_SETWINDOWEXT:
        Checked(U_WMRSETWINDOWEXT_get(c, &p));
        // Only the first extent with both sides non-zero is remembered, as it may have to serve as
        // the picture's size.
        if (!sawExtent_ && p.x != 0 && p.y != 0) {
          sawExtent_ = true;
          firstExtent_ = QPointF(p.x, p.y);
        }
        return Pair(tOp::kWindowExt, p);
      case U_WMR_SETVIEWPORTORG:
        Checked(U_WMRSETVIEWPORTORG_get(c, &p));
        return Pair(tOp::kViewportOrg, p);
      case U_WMR_SETVIEWPORTEXT:
        Checked(U_WMRSETVIEWPORTEXT_get(c, &p));
        return Pair(tOp::kViewportExt, p);
      case U_WMR_OFFSETWINDOWORG:
        Checked(U_WMROFFSETWINDOWORG_get(c, &p));
        return Pair(tOp::kOffsetWindowOrg, p);
      case U_WMR_OFFSETVIEWPORTORG:
        Checked(U_WMROFFSETVIEWPORTORG_get(c, &p));
        return Pair(tOp::kOffsetViewportOrg, p);
      case U_WMR_SCALEWINDOWEXT:
      case U_WMR_SCALEVIEWPORTEXT: {
        // libuemf answers the pairs as (x, y) of the denominators and the numerators.
        if (type == U_WMR_SCALEWINDOWEXT) Checked(U_WMRSCALEWINDOWEXT_get(c, &q, &p));
        else Checked(U_WMRSCALEVIEWPORTEXT_get(c, &q, &p));
        tStep& s = list_.Add(type == U_WMR_SCALEWINDOWEXT ? tOp::kScaleWindowExt
                                                           : tOp::kScaleViewportExt);
        // The order is numerator then denominator for x, and the same for y, as the player
        // multiplies by the first and divides by the second.
        s.v[0] = p.x, s.v[1] = q.x, s.v[2] = p.y, s.v[3] = q.y;
        return;
      }
      case U_WMR_MOVETO:
        Checked(U_WMRMOVETO_get(c, &p));
        return Pair(tOp::kMoveTo, p);
      case U_WMR_LINETO:
        Checked(U_WMRLINETO_get(c, &p));
        return Pair(tOp::kLineTo, p);
      case U_WMR_RECTANGLE:
        Checked(U_WMRRECTANGLE_get(c, &r));
        return Box(tOp::kRectangle, r);
      case U_WMR_ELLIPSE:
        Checked(U_WMRELLIPSE_get(c, &r));
        return Box(tOp::kEllipse, r);
      case U_WMR_ROUNDRECT: {
        int16_t w = 0, h = 0;
        Checked(U_WMRROUNDRECT_get(c, &w, &h, &r));
        Box(tOp::kRoundRect, r);
        // Box has just added the step, so the last step is the one that takes the corner's width
        // and height.
        list_.steps.back().v[4] = w, list_.steps.back().v[5] = h;
        return;
      }
      case U_WMR_PATBLT: {
        uint32_t rop = 0;
        Checked(U_WMRPATBLT_get(c, &p, &q, &rop));
        tStep& s = list_.Add(tOp::kPatFill);
        // The destination's x, y, width and height, then the raster operation that decides what
        // fills it.
        s.v[0] = p.x, s.v[1] = p.y, s.v[2] = q.x, s.v[3] = q.y, s.v[4] = int32_t(rop);
        return;
      }
      case U_WMR_SETPIXEL:
        Checked(U_WMRSETPIXEL_get(c, &colour, &p));
        Pair(tOp::kPixel, p);
        // The colour completes the step that Pair has just added.
        list_.steps.back().v[2] = Colour(colour);
        return;
      case U_WMR_SAVEDC:
        list_.Add(tOp::kSave);
        return;
      case U_WMR_RESTOREDC: {
        int16_t n = 0;
        Checked(U_WMRRESTOREDC_get(c, &n));
        list_.Add(tOp::kRestore).v[0] = n;
        return;
      }
      // The records of a variable length are read here, every count against the record:
      // libuemf's readers trust their counts.
      case U_WMR_POLYGON:
      case U_WMR_POLYLINE:
        // The count follows the record's 6-byte head, so the points start at byte 8.
        return Points(type == U_WMR_POLYGON ? tOp::kPolygon : tOp::kPolyline, 8,
                      record_.At<uint16_t>(6));
      case U_WMR_POLYPOLYGON: return PolyPolygon();
      case U_WMR_TEXTOUT: {
        // The length, the characters (to an even count), then y and x.
        const int16_t n = record_.At<int16_t>(6);
        if (n < 0) Bad("text of a negative length");
        // An odd length is followed by a padding byte. Five characters from byte 8 take six bytes,
        // so y is at 14 and x at 16.
        const size_t after = 8 + ((size_t(n) + 1) & ~size_t(1));
        p.y = record_.At<int16_t>(after), p.x = record_.At<int16_t>(after + 2);
        return Text(p, 8, size_t(n), 0, nullptr);
      }
      case U_WMR_EXTTEXTOUT: {
        // y, x, the length, the options, the rectangle when they ask for one, the characters.
        p.y = record_.At<int16_t>(6), p.x = record_.At<int16_t>(8);
        const int16_t n = record_.At<int16_t>(10);
        const uint16_t options = record_.At<uint16_t>(12);
        if (n < 0) Bad("text of a negative length");
        const bool rect = (options & (U_ETO_OPAQUE | U_ETO_CLIPPED)) != 0;
        if (rect) {
          r.left = record_.At<int16_t>(14), r.top = record_.At<int16_t>(16);
          r.right = record_.At<int16_t>(18), r.bottom = record_.At<int16_t>(20);
        }
        // The rectangle's four words move the characters from byte 14 to byte 22.
        const size_t at = rect ? 22 : 14;
        record_.Need(uint64_t(at) + uint64_t(n));
        return Text(p, at, size_t(n), options, rect ? &r : nullptr);
      }
      case U_WMR_SELECTOBJECT:
      case U_WMR_DELETEOBJECT: {
        uint16_t index = 0;
        if (type == U_WMR_SELECTOBJECT) Checked(U_WMRSELECTOBJECT_get(c, &index));
        else Checked(U_WMRDELETEOBJECT_get(c, &index));
        list_.Add(type == U_WMR_SELECTOBJECT ? tOp::kSelect : tOp::kDelete).v[0] = index;
        return;
      }
      case U_WMR_CREATEPENINDIRECT: {
        U_PEN pen{};
        Checked(U_WMRCREATEPENINDIRECT_get(c, &pen));
        uint32_t width = 0;
        // The width is stored as two 16-bit words, x first, so the low half taken below is the x.
        std::memcpy(&width, pen.Widthw, 4);
        tStep& s = list_.Add(tOp::kPen);
        // The pen's width is its x; the y word is not used.
        s.v[0] = -1, s.v[1] = pen.Style, s.v[2] = int32_t(width & 0xFFFF), s.v[3] = Colour(pen.Color);
        return;
      }
      case U_WMR_CREATEBRUSHINDIRECT: {
        // The style, the colour and the hatch.
        const size_t at = 6;
        tStep& s = list_.Add(tOp::kBrush);
        // An index of -1 asks the player for the lowest free place in the object table, because
        // WMF records do not name one.
        s.v[0] = -1, s.v[1] = record_.At<uint16_t>(at);
        s.v[2] = Colour(record_.At<U_COLORREF>(at + 2)), s.v[3] = record_.At<uint16_t>(at + 6);
        return;
      }
      case U_WMR_CREATEFONTINDIRECT: return Font(6);
      case U_WMR_CREATEPALETTE:
      case U_WMR_CREATEPATTERNBRUSH:
      case U_WMR_DIBCREATEPATTERNBRUSH:
      case U_WMR_CREATEREGION:
      case U_WMR_CREATEBITMAP:
      case U_WMR_CREATEBITMAPINDIRECT:
        // Not played, but each takes its place in the object table.
        list_.Add(tOp::kOther).v[0] = -1;
        return Skip();
      case U_WMR_DIBBITBLT:
      case U_WMR_DIBSTRETCHBLT:
      case U_WMR_STRETCHDIB: return Bits(type);
      default: return Skip();
    }
  }

  void Pair(tOp op, const U_POINT16& p) {
    tStep& s = list_.Add(op);
    s.v[0] = p.x, s.v[1] = p.y;
  }
  void Box(tOp op, const U_RECT16& r) {
    tStep& s = list_.Add(op);
    s.v[0] = r.left, s.v[1] = r.top, s.v[2] = r.right, s.v[3] = r.bottom;
  }
  void Points(tOp op, size_t at, uint32_t n) {
    // The whole run is checked before anything is stored, so a false count cannot make the pool
    // grow.
    record_.Need(uint64_t(at) + uint64_t(n) * 4);
    tStep& s = list_.Add(op);
    s.first = uint32_t(list_.points.size());
    s.count = n;
    // A point takes 4 bytes, a 16-bit x followed by a 16-bit y.
    for (uint32_t i = 0; i < n; ++i)
      list_.points.emplace_back(record_.At<int16_t>(at + 4 * size_t(i)),
                                record_.At<int16_t>(at + 4 * size_t(i) + 2));
  }
  // The number of polygons, their counts, then every point.
  void PolyPolygon() {
    const uint16_t polys = record_.At<uint16_t>(6);
    const size_t countsAt = 8;
    // The counts must fit before they can be summed, and their sum is then checked against the
    // points that follow.
    record_.Need(uint64_t(countsAt) + uint64_t(polys) * 2);
    uint64_t total = 0;
    tStep& s = list_.Add(tOp::kPolyPolygon);
    // This is where the polygon's own counts begin in the shared pool. The step stays valid
    // through the loop, since only counts are added there and no steps.
    s.v[0] = int32_t(list_.counts.size());
    s.v[1] = polys;
    for (uint16_t i = 0; i < polys; ++i) {
      const uint16_t n = record_.At<uint16_t>(countsAt + 2 * size_t(i));
      list_.counts.push_back(n);
      total += n;
    }
    const size_t at = countsAt + size_t(polys) * 2;
    record_.Need(uint64_t(at) + total * 4);
    s.first = uint32_t(list_.points.size());
    s.count = uint32_t(total);
    for (uint64_t i = 0; i < total; ++i)
      list_.points.emplace_back(record_.At<int16_t>(at + 4 * size_t(i)),
                                record_.At<int16_t>(at + 4 * size_t(i) + 2));
  }
  void Text(const U_POINT16& p, size_t at, size_t n, uint16_t options, const U_RECT16* rect) {
    record_.Need(uint64_t(at) + n);
    const char* text = record_.Data() + at;
    tStep& s = list_.Add(tOp::kText);
    s.v[0] = p.x, s.v[1] = p.y, s.v[2] = options;
    if (rect) {
      s.v[2] |= kTextHasRect;
      s.v[3] = rect->left, s.v[4] = rect->top, s.v[5] = rect->right, s.v[6] = rect->bottom;
    }
    // The characters are decoded when the font is known: the step keeps the bytes' charset
    // open (v[7] = 1: 8-bit text).
    s.v[7] = 1;
    s.first = uint32_t(list_.texts.size());
    // Latin-1 turns each byte into one character and back without loss, so the player can recover
    // the bytes exactly.
    list_.texts.push_back(QString::fromLatin1(text, qsizetype(n)));
  }
  void Font(size_t at) {
    // The font's fixed part (18 bytes), then its face name of at most 32 bytes.
    record_.Need(uint64_t(at) + 18);
    tFontSpec f;
    // The fields lie at fixed offsets from the start of the font. The words at 2 and 6, width and
    // orientation, are passed over.
    f.height = record_.At<int16_t>(at);
    f.escapement = record_.At<int16_t>(at + 4);
    f.weight = record_.At<int16_t>(at + 8);
    f.italic = record_.At<uint8_t>(at + 10) != 0;
    f.underline = record_.At<uint8_t>(at + 11) != 0;
    f.strikeOut = record_.At<uint8_t>(at + 12) != 0;
    f.charset = record_.At<uint8_t>(at + 13);
    std::string face;
    // The name ends at a zero byte, at 32 bytes or at the end of the record, whichever comes
    // first.
    for (size_t i = at + 18; i < record_.Size() && face.size() < 32; ++i) {
      const char ch = record_.At<char>(i);
      if (ch == '\0') break;
      face += ch;
    }
    // The charset must have been read by now, as it selects the code page for the name.
    f.face = WmfText(face.data(), face.size(), f.charset);
    tStep& s = list_.Add(tOp::kFont);
    s.v[0] = -1;
    s.first = uint32_t(list_.fonts.size());
    list_.fonts.push_back(std::move(f));
  }
  // The bitmap records: the raster operation, the source and destination, then the bitmap
  // (its info header, colours and bits). DIBBITBLT and DIBSTRETCHBLT without a bitmap are one
  // word longer before their figures and fill with the brush.
  void Bits(uint8_t type) {
    // The step is built aside and added only when its picture has been kept, so a skipped bitmap
    // leaves no step without a picture.
    tStep step{tOp::kPicture};
    const uint32_t rop = record_.At<uint32_t>(6);
    auto i16 = [&](size_t at) { return int32_t(record_.At<int16_t>(at)); };
    size_t dib = 0;
    if (type == U_WMR_STRETCHDIB) {
      // rop, usage, source height, width, y, x, destination height, width, y, x.
      step.v[7] = i16(12), step.v[6] = i16(14), step.v[5] = i16(16), step.v[4] = i16(18);
      // The record lists the source before the destination and height before width, so the numbers
      // are filled in from last to first.
      step.v[3] = i16(20), step.v[2] = i16(22), step.v[1] = i16(24), step.v[0] = i16(26);
      dib = 28;
    } else {
      const size_t plain = type == U_WMR_DIBBITBLT ? U_SIZE_WMRDIBBITBLT_NOPX
                                                   : U_SIZE_WMRDIBSTRETCHBLT_NOPX;
      // Only the record's length tells the two forms apart: exactly the bitmapless size means
      // there is no bitmap.
      const bool bits = record_.Size() != plain;
      size_t at = bits ? 10 : 12;
      if (type == U_WMR_DIBSTRETCHBLT) {
        step.v[7] = i16(at), step.v[6] = i16(at + 2);
        at += 4;
      }
      // source y, x, then the destination's height, width, y, x.
      step.v[5] = i16(at), step.v[4] = i16(at + 2), step.v[3] = i16(at + 4);
      step.v[2] = i16(at + 6), step.v[1] = i16(at + 8), step.v[0] = i16(at + 10);
      // This record has no source size of its own, so it takes the destination's.
      if (type == U_WMR_DIBBITBLT) step.v[6] = step.v[2], step.v[7] = step.v[3];
      if (!bits) {
        tStep& s = list_.Add(tOp::kPatFill);
        // The first four numbers mean the same in both kinds of step: x, y, width and height of
        // the destination.
        for (int i = 0; i < 4; ++i) s.v[i] = step.v[i];
        s.v[4] = int32_t(rop);
        return;
      }
      // Six words have been read from at. The bitmap therefore starts at byte 22 for DIBBITBLT and
      // at 26 for DIBSTRETCHBLT.
      dib = at + 12;
    }
    step.count = rop;
    // At least one byte of bitmap must be there, which also keeps the subtraction below from
    // wrapping.
    record_.Need(dib + 1);
    const std::string bits(record_.Data() + dib, record_.Size() - dib);
    if (!KeepPicture(list_, bits, step)) return Skip();
    list_.steps.push_back(step);
  }

  const uint8_t* data_;
  size_t size_;
  tPlayList& list_;
  tRecord record_;
  bool sawExtent_ = false;
  QPointF firstExtent_;
  // Kept so that Checked can name the record in its error.
  uint16_t function_ = 0;
};

// ============================================================================================
// EMF
// ============================================================================================

class tEmfReader {
 public:
  tEmfReader(const uint8_t* data, size_t size, tPlayList& list)
      : data_(data), size_(size), list_(list) {}

  // The first record must be the header, which sets the picture's size and the real end of the
  // data. Each later record is copied, checked and handed to Record until the end record or the
  // end of the data.
  void Read() {
    list_.emf = true;
    size_t at = 0;
    bool first = true;
    size_t end = size_;
    while (at < end) {
      if (end - at < 8) Bad("record cut short");
      uint32_t type = 0, bytes = 0;
      std::memcpy(&type, data_ + at, 4);
      std::memcpy(&bytes, data_ + at + 4, 4);
      // A size of less than the 8-byte head is refused, which also guarantees that the loop
      // advances.
      if (bytes < 8 || bytes % 4 != 0) Bad("record of no size");
      if (bytes > end - at) Bad("record runs past the file");
      record_.Take(data_ + at, bytes);
      // libuemf's framing check; its last argument 1 reads the fields as the file holds them.
      uint32_t nSize = 0, iType = 0;
      if (!U_emf_record_sizeok(record_.Data(), record_.Data() + bytes, &nSize, &iType, 1) ||
          nSize != bytes)
        BadRecord(type);
      at += bytes;
      if (first) {
        if (type != U_EMR_HEADER) Bad("no metafile header");
        Header();
        // The header's length of the file: past the bytes there are, the file is cut short.
        if (fileBytes_ > size_) Bad("file shorter than its header says");
        // The end is never set before the record just read, so that the subtraction end - at
        // cannot wrap when the header states a very small length.
        end = std::max<size_t>(fileBytes_, at);
        first = false;
        continue;
      }
      // Bytes after the end record are not read.
      if (type == U_EMR_EOF) break;
      Record(type);
    }
    // The flag is still set only when there was no record at all.
    if (first) Bad("no metafile header");
  }

 private:
  void Skip() { ++list_.skipped; }
  // libuemf's check of the record's own counts and offsets; played records must pass it.
  void Safe() const {
    if (!U_emf_record_safe(record_.Data())) BadRecord(record_.At<uint32_t>(0));
  }

  void Header() {
    // The shortest header form is enough, since none of the fields read here lies beyond it.
    record_.Need(U_SIZE_EMRHEADER_MIN);
    Safe();
    const U_EMRHEADER& h = *reinterpret_cast<const U_EMRHEADER*>(record_.Data());
    if (h.dSignature != U_ENHMETA_SIGNATURE) Bad("not a metafile header");
    fileBytes_ = h.nBytes;
    list_.objects = h.nHandles;
    // With a zero or negative device size the default of 96 pixels per inch stays, and the
    // divisions below are avoided.
    if (h.szlDevice.cx > 0 && h.szlDevice.cy > 0 && h.szlMillimeters.cx > 0 &&
        h.szlMillimeters.cy > 0) {
      list_.pxPerMmX = double(h.szlDevice.cx) / h.szlMillimeters.cx;
      list_.pxPerMmY = double(h.szlDevice.cy) / h.szlMillimeters.cy;
    }
    // The frame (hundredths of millimetres) gives the size at 96 pixels per inch, and where it
    // lies on the reference device; without a frame, the bounds in device pixels.
    const double frameW = double(h.rclFrame.right) - h.rclFrame.left;
    const double frameH = double(h.rclFrame.bottom) - h.rclFrame.top;
    QRectF device;
    if (frameW > 0 && frameH > 0) {
      // An inch has 2540 hundredths of a millimetre, so a frame 5080 wide gives 192 pixels.
      list_.width = int(std::lround(frameW * 96 / 2540));
      list_.height = int(std::lround(frameH * 96 / 2540));
      // The same frame in device pixels: hundredths of a millimetre over 100, times pixels per
      // millimetre.
      device = QRectF(h.rclFrame.left * list_.pxPerMmX / 100, h.rclFrame.top * list_.pxPerMmY / 100,
                      frameW * list_.pxPerMmX / 100, frameH * list_.pxPerMmY / 100);
    } else {
      // The bounds include their last pixel, so 0 to 99 is 100 wide.
      const double w = double(h.rclBounds.right) - h.rclBounds.left + 1;
      const double hh = double(h.rclBounds.bottom) - h.rclBounds.top + 1;
      // The limits are tested as doubles, before the conversion to int could overflow.
      if (w < 1 || hh < 1 || w > kMaxPictureSide || hh > kMaxPictureSide) Bad("no size");
      list_.width = int(w);
      list_.height = int(hh);
      device = QRectF(h.rclBounds.left, h.rclBounds.top, w, hh);
    }
    CheckMetafileSize(list_.width, list_.height);
    if (!(device.width() > 0) || !(device.height() > 0)) Bad("no size");
    // The left factor applies first: the frame's corner moves to the origin and is then scaled.
    // With a frame at 100, 400 wide, and a picture 200 wide, x 300 becomes 200 and then 100.
    list_.deviceToImage = QTransform::fromTranslate(-device.left(), -device.top()) *
                          QTransform::fromScale(list_.width / device.width(),
                                                list_.height / device.height());
  }

  // Each played kind goes through Safe before its fields are read, here or in its helper. Objects
  // carry their own index, unlike in a WMF.
  void Record(uint32_t type) {
    switch (type) {
      case U_EMR_SETMAPMODE: return Value(tOp::kMapMode);
      case U_EMR_SETBKMODE: return Value(tOp::kBkMode);
      case U_EMR_SETPOLYFILLMODE: return Value(tOp::kFillMode);
      case U_EMR_SETTEXTALIGN: return Value(tOp::kTextAlign);
      case U_EMR_SETTEXTCOLOR: return ColourValue(tOp::kTextColour);
      case U_EMR_SETBKCOLOR: return ColourValue(tOp::kBkColour);
      case U_EMR_SETWINDOWORGEX: return Pair(tOp::kWindowOrg);
      case U_EMR_SETWINDOWEXTEX: return Pair(tOp::kWindowExt);
      case U_EMR_SETVIEWPORTORGEX: return Pair(tOp::kViewportOrg);
      case U_EMR_SETVIEWPORTEXTEX: return Pair(tOp::kViewportExt);
      case U_EMR_MOVETOEX: return Pair(tOp::kMoveTo);
      case U_EMR_LINETO: return Pair(tOp::kLineTo);
      case U_EMR_SAVEDC: Safe(); list_.Add(tOp::kSave); return;
      case U_EMR_RESTOREDC: return Value(tOp::kRestore);
      case U_EMR_BEGINPATH: Safe(); list_.Add(tOp::kBeginPath); return;
      case U_EMR_ENDPATH: Safe(); list_.Add(tOp::kEndPath); return;
      case U_EMR_CLOSEFIGURE: Safe(); list_.Add(tOp::kCloseFigure); return;
      case U_EMR_ABORTPATH: Safe(); list_.Add(tOp::kAbortPath); return;
      case U_EMR_FILLPATH: return Bounded(tOp::kFillPath);
      case U_EMR_STROKEPATH: return Bounded(tOp::kStrokePath);
      case U_EMR_STROKEANDFILLPATH: return Bounded(tOp::kStrokeFillPath);
      case U_EMR_RECTANGLE: return Box(tOp::kRectangle);
      case U_EMR_ELLIPSE: return Box(tOp::kEllipse);
      case U_EMR_ROUNDRECT: {
        Safe();
        const U_EMRROUNDRECT& r = *record_.As<U_EMRROUNDRECT>();
        tStep& s = list_.Add(tOp::kRoundRect);
        s.v[0] = r.rclBox.left, s.v[1] = r.rclBox.top, s.v[2] = r.rclBox.right;
        s.v[3] = r.rclBox.bottom, s.v[4] = r.szlCorner.cx, s.v[5] = r.szlCorner.cy;
        return;
      }
      case U_EMR_SETPIXELV: {
        Safe();
        const U_EMRSETPIXELV& r = *record_.As<U_EMRSETPIXELV>();
        tStep& s = list_.Add(tOp::kPixel);
        s.v[0] = r.ptlPixel.x, s.v[1] = r.ptlPixel.y, s.v[2] = Colour(r.crColor);
        return;
      }
      case U_EMR_POLYLINE: return Points32(tOp::kPolyline);
      case U_EMR_POLYGON: return Points32(tOp::kPolygon);
      case U_EMR_POLYLINETO: return Points32(tOp::kPolylineTo);
      case U_EMR_POLYBEZIER: return Points32(tOp::kPolyBezier);
      case U_EMR_POLYBEZIERTO: return Points32(tOp::kPolyBezierTo);
      case U_EMR_POLYLINE16: return Points16(tOp::kPolyline);
      case U_EMR_POLYGON16: return Points16(tOp::kPolygon);
      case U_EMR_POLYLINETO16: return Points16(tOp::kPolylineTo);
      case U_EMR_POLYBEZIER16: return Points16(tOp::kPolyBezier);
      case U_EMR_POLYBEZIERTO16: return Points16(tOp::kPolyBezierTo);
      case U_EMR_POLYPOLYLINE: return PolyPoly(tOp::kPolyPolyline, false);
      case U_EMR_POLYPOLYGON: return PolyPoly(tOp::kPolyPolygon, false);
      case U_EMR_POLYPOLYLINE16: return PolyPoly(tOp::kPolyPolyline, true);
      case U_EMR_POLYPOLYGON16: return PolyPoly(tOp::kPolyPolygon, true);
      case U_EMR_SELECTOBJECT: return Value(tOp::kSelect);
      case U_EMR_DELETEOBJECT: return Value(tOp::kDelete);
      case U_EMR_CREATEPEN: {
        Safe();
        const U_EMRCREATEPEN& r = *record_.As<U_EMRCREATEPEN>();
        tStep& s = list_.Add(tOp::kPen);
        s.v[0] = int32_t(r.ihPen), s.v[1] = int32_t(r.lopn.lopnStyle);
        s.v[2] = r.lopn.lopnWidth.x, s.v[3] = Colour(r.lopn.lopnColor);
        return;
      }
      case U_EMR_EXTCREATEPEN: {
        Safe();
        record_.Need(offsetof(U_EMREXTCREATEPEN, elp) + offsetof(U_EXTLOGPEN, elpStyleEntry));
        const U_EMREXTCREATEPEN& r = *record_.As<U_EMREXTCREATEPEN>();
        tStep& s = list_.Add(tOp::kPen);
        // A pen drawn with a pattern brush draws solid in its colour.
        s.v[0] = int32_t(r.ihPen), s.v[1] = int32_t(r.elp.elpPenStyle);
        // The width is unsigned in the file but signed in the step, so it is held at the largest
        // signed value.
        s.v[2] = int32_t(std::min<uint32_t>(r.elp.elpWidth, INT32_MAX));
        s.v[3] = Colour(r.elp.elpColor);
        s.v[4] = 1;  // extended: the style carries the end caps and joins
        return;
      }
      case U_EMR_CREATEBRUSHINDIRECT: {
        Safe();
        const U_EMRCREATEBRUSHINDIRECT& r = *record_.As<U_EMRCREATEBRUSHINDIRECT>();
        tStep& s = list_.Add(tOp::kBrush);
        s.v[0] = int32_t(r.ihBrush), s.v[1] = int32_t(r.lb.lbStyle), s.v[2] = Colour(r.lb.lbColor);
        s.v[3] = int32_t(r.lb.lbHatch);
        return;
      }
      case U_EMR_EXTCREATEFONTINDIRECTW: return Font();
      case U_EMR_CREATEPALETTE:
      case U_EMR_CREATEMONOBRUSH:
      case U_EMR_CREATEDIBPATTERNBRUSHPT:
      case U_EMR_CREATECOLORSPACE:
      case U_EMR_CREATECOLORSPACEW: {
        // Not played; the object's index (always the first field) then names nothing.
        const uint32_t index = record_.Size() >= 12 ? record_.At<uint32_t>(8) : 0;
        list_.Add(tOp::kOther).v[0] = int32_t(index);
        return Skip();
      }
      case U_EMR_SETWORLDTRANSFORM: {
        Safe();
        const U_EMRSETWORLDTRANSFORM& r = *record_.As<U_EMRSETWORLDTRANSFORM>();
        return Transform(tOp::kSetWorld, r.xform, 0);
      }
      case U_EMR_MODIFYWORLDTRANSFORM: {
        Safe();
        const U_EMRMODIFYWORLDTRANSFORM& r = *record_.As<U_EMRMODIFYWORLDTRANSFORM>();
        return Transform(tOp::kModifyWorld, r.xform, int32_t(r.iMode));
      }
      case U_EMR_EXTTEXTOUTW: return Text(true);
      case U_EMR_EXTTEXTOUTA: return Text(false);
      case U_EMR_STRETCHDIBITS: return StretchDiBits();
      case U_EMR_BITBLT: return Blit(false);
      case U_EMR_STRETCHBLT: return Blit(true);
      default: return Skip();
    }
  }

  // Serves the records whose single value follows the 8-byte head.
  void Value(tOp op) {
    Safe();
    list_.Add(op).v[0] = int32_t(record_.At<uint32_t>(8));
  }
  void ColourValue(tOp op) {
    Safe();
    list_.Add(op).v[0] = Colour(record_.At<U_COLORREF>(8));
  }
  void Pair(tOp op) {
    Safe();
    tStep& s = list_.Add(op);
    s.v[0] = record_.At<int32_t>(8), s.v[1] = record_.At<int32_t>(12);
  }
  void Bounded(tOp op) {
    Safe();
    list_.Add(op);
  }
  void Box(tOp op) {
    Safe();
    const U_RECTL r = record_.At<U_RECTL>(8);
    tStep& s = list_.Add(op);
    s.v[0] = r.left, s.v[1] = r.top, s.v[2] = r.right, s.v[3] = r.bottom;
  }
  // emr, bounds, count, then the points (32- or 16-bit).
  void Points32(tOp op) { PointRun(op, false); }
  void Points16(tOp op) { PointRun(op, true); }
  void PointRun(tOp op, bool small) {
    Safe();
    // The head takes 8 bytes and the bounds 16, which puts the count at 24 and the points at 28.
    const uint32_t n = record_.At<uint32_t>(24);
    const size_t size = small ? 4 : 8;
    record_.Need(28 + uint64_t(n) * size);
    tStep& s = list_.Add(op);
    AddPoints(s, 28, n, small);
  }
  // The caller must have checked that all n points lie within the record, and must have added the
  // step already, since its first and count are set here.
  void AddPoints(tStep& s, size_t at, uint64_t n, bool small) {
    s.first = uint32_t(list_.points.size());
    s.count = uint32_t(n);
    for (uint64_t i = 0; i < n; ++i) {
      if (small)
        list_.points.emplace_back(record_.At<int16_t>(at + 4 * i), record_.At<int16_t>(at + 4 * i + 2));
      else
        list_.points.emplace_back(record_.At<int32_t>(at + 8 * i), record_.At<int32_t>(at + 8 * i + 4));
    }
  }
  // emr, bounds, polygons, points, the counts, then the points.
  void PolyPoly(tOp op, bool small) {
    Safe();
    const uint32_t polys = record_.At<uint32_t>(24);
    const uint32_t points = record_.At<uint32_t>(28);
    record_.Need(32 + uint64_t(polys) * 4);
    const uint64_t pointsAt = 32 + uint64_t(polys) * 4;
    // Both lengths are checked in 64 bits, so large counts cannot wrap around to a small need.
    record_.Need(pointsAt + uint64_t(points) * (small ? 4 : 8));
    tStep& s = list_.Add(op);
    s.v[0] = int32_t(list_.counts.size());
    s.v[1] = int32_t(polys);
    uint64_t total = 0;
    for (uint32_t i = 0; i < polys; ++i) {
      const uint32_t n = record_.At<uint32_t>(32 + 4 * size_t(i));
      total += n;
      // The counts must not add up to more than the stated number of points, or the player would
      // read past them. Counts 3 and 4 with 6 points fail at the second; fewer than stated is
      // accepted, and the surplus is left out.
      if (total > points) Bad("polygon counts past the points");
      list_.counts.push_back(int32_t(n));
    }
    AddPoints(s, size_t(pointsAt), total, small);
  }
  void Font() {
    Safe();
    constexpr size_t kFont = offsetof(U_EMREXTCREATEFONTINDIRECTW, elfw);
    // Only the plain font description is needed, so a record without the longer names after it is
    // accepted.
    record_.Need(kFont + sizeof(U_LOGFONT));
    const U_LOGFONT lf = record_.At<U_LOGFONT>(kFont);
    tFontSpec f;
    f.height = lf.lfHeight;
    f.escapement = lf.lfEscapement;
    f.weight = lf.lfWeight;
    f.italic = lf.lfItalic != 0;
    f.underline = lf.lfUnderline != 0;
    f.strikeOut = lf.lfStrikeOut != 0;
    f.charset = lf.lfCharSet;
    std::u16string face;
    // The name may fill its whole field without a closing zero, so the index is tested before the
    // character.
    for (size_t i = 0; i < U_LF_FACESIZE && lf.lfFaceName[i]; ++i) face += char16_t(lf.lfFaceName[i]);
    f.face = QString::fromStdU16String(face);
    tStep& s = list_.Add(tOp::kFont);
    s.v[0] = int32_t(record_.At<uint32_t>(8));
    s.first = uint32_t(list_.fonts.size());
    list_.fonts.push_back(std::move(f));
  }
  void Transform(tOp op, const U_XFORM& x, int32_t mode) {
    const double m[6] = {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
    // A transform of no finite or sane size is not applied.
    for (double v : m)
      if (!std::isfinite(v) || std::fabs(v) > 1e7) return Skip();
    tStep& s = list_.Add(op);
    s.v[0] = mode;
    s.first = uint32_t(list_.transforms.size());
    list_.transforms.emplace_back(m[0], m[1], m[2], m[3], m[4], m[5]);
  }
  void Text(bool wide) {
    Safe();
    // emr, bounds, graphics mode, two scales, then the text's reference point, count, string
    // offset and options, the optional rectangle and the spacing's offset.
    constexpr size_t kText = offsetof(U_EMREXTTEXTOUTW, emrtext);
    record_.Need(kText + sizeof(U_EMRTEXT));
    const U_EMRTEXT t = record_.At<U_EMRTEXT>(kText);
    // Wide text takes two bytes a character. The product is made in 64 bits, so a huge count fails
    // the check below.
    const uint64_t bytes = uint64_t(t.nChars) * (wide ? 2 : 1);
    if (t.offString < 8) Bad("text inside its record's head");
    record_.Need(uint64_t(t.offString) + bytes);
    tStep& s = list_.Add(tOp::kText);
    s.v[0] = t.ptlReference.x, s.v[1] = t.ptlReference.y;
    // The upper half of the options is dropped, so no bit in the file can pose as kTextHasRect,
    // which is set only when a rectangle has really been read.
    s.v[2] = int32_t(t.fOptions & 0xFFFF);
    if (!(t.fOptions & U_ETO_NO_RECT) && (t.fOptions & (U_ETO_OPAQUE | U_ETO_CLIPPED))) {
      const U_RECTL r = record_.At<U_RECTL>(kText + sizeof(U_EMRTEXT));
      s.v[2] |= kTextHasRect;
      s.v[3] = r.left, s.v[4] = r.top, s.v[5] = r.right, s.v[6] = r.bottom;
    }
    s.first = uint32_t(list_.texts.size());
    if (wide) {
      std::u16string text(size_t(t.nChars), u'\0');
      // The bytes are copied because the file's offset for the text need not be even.
      std::memcpy(text.data(), record_.Data() + t.offString, size_t(bytes));
      list_.texts.push_back(QString::fromStdU16String(text));
    } else {
      // Marks 8-bit text, which the player decodes with the charset of the font selected at that
      // moment.
      s.v[7] = 1;
      list_.texts.push_back(QString::fromLatin1(record_.Data() + t.offString, qsizetype(bytes)));
    }
  }
  // The bitmap of a record: its info header and its bits, each at an offset the record holds.
  bool Dib(uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits, tStep& step) {
    if (offBmi < 8 || offBits < 8) Bad("bitmap inside its record's head");
    record_.Need(uint64_t(offBmi) + cbBmi);
    record_.Need(uint64_t(offBits) + cbBits);
    // Header and bits may lie apart in the record. KeepPicture wants them packed together, so any
    // gap between them is dropped here.
    std::string dib(record_.Data() + offBmi, cbBmi);
    dib.append(record_.Data() + offBits, cbBits);
    return KeepPicture(list_, dib, step);
  }
  void StretchDiBits() {
    Safe();
    const U_EMRSTRETCHDIBITS& r = *record_.As<U_EMRSTRETCHDIBITS>();
    // Without a bitmap header there is no picture to draw, and the record counts as skipped.
    if (r.cbBmiSrc == 0) return Skip();
    tStep step{tOp::kPicture};
    step.v[0] = r.Dest.x, step.v[1] = r.Dest.y, step.v[2] = r.cDest.x, step.v[3] = r.cDest.y;
    step.v[4] = r.Src.x, step.v[5] = r.Src.y, step.v[6] = r.cSrc.x, step.v[7] = r.cSrc.y;
    step.count = r.dwRop;
    if (!Dib(r.offBmiSrc, r.cbBmiSrc, r.offBitsSrc, r.cbBitsSrc, step)) return Skip();
    list_.steps.push_back(step);
  }
  void Blit(bool stretch) {
    Safe();
    // The stretching record begins with the same fields, so this structure serves both; the
    // source's size is read further down only when stretch is set.
    const U_EMRBITBLT& r = *record_.As<U_EMRBITBLT>();
    if (r.cbBmiSrc == 0) {
      // No source: the brush (or black or white) fills the rectangle.
      tStep& s = list_.Add(tOp::kPatFill);
      s.v[0] = r.Dest.x, s.v[1] = r.Dest.y, s.v[2] = r.cDest.x, s.v[3] = r.cDest.y;
      s.v[4] = int32_t(r.dwRop);
      return;
    }
    tStep step{tOp::kPicture};
    step.v[0] = r.Dest.x, step.v[1] = r.Dest.y, step.v[2] = r.cDest.x, step.v[3] = r.cDest.y;
    // An unstretched copy takes a source area of the destination's size.
    step.v[4] = r.Src.x, step.v[5] = r.Src.y, step.v[6] = r.cDest.x, step.v[7] = r.cDest.y;
    if (stretch) {
      const U_EMRSTRETCHBLT& sr = *record_.As<U_EMRSTRETCHBLT>();
      step.v[6] = sr.cSrc.x, step.v[7] = sr.cSrc.y;
    }
    step.count = r.dwRop;
    if (!Dib(r.offBmiSrc, r.cbBmiSrc, r.offBitsSrc, r.cbBitsSrc, step)) return Skip();
    list_.steps.push_back(step);
  }

  const uint8_t* data_;
  size_t size_;
  tPlayList& list_;
  tRecord record_;
  uint64_t fileBytes_ = 0;
};

// ============================================================================================
// The player
// ============================================================================================

// Coordinates past this (in pixels) are held at it, so that no far point overflows the
// rasteriser's fixed-point arithmetic.
constexpr double kFarPixel = 1 << 20;
// In an EMF, an object index with this bit set names one of the system's stock objects rather than
// an entry of the file's table.
constexpr uint32_t kStockObject = 0x80000000u;
constexpr size_t kMaxSavedStates = 1024;
// Bounds the table however large the indexes in the file are.
constexpr size_t kMaxObjects = 65536;

struct tPen {
  uint32_t style = U_PS_SOLID;
  int32_t width = 0;  // logical; 0 is one pixel
  QColor colour = Qt::black;
  bool extended = false;
};
struct tBrush {
  uint32_t style = U_BS_SOLID;
  QColor colour = Qt::white;
  uint32_t hatch = 0;
};
// A slot of the object table. Only the member that kind names is meaningful, and kNone marks a
// free slot.
struct tObject {
  enum tKind { kNone, kPen, kBrush, kFont, kOther } kind = kNone;
  tObject() = default;
  explicit tObject(tKind k) : kind(k) {}
  tPen pen;
  tBrush brush;
  tFontSpec font;
};

// The state that kSave copies and kRestore brings back as a whole. The path being built, the
// object table and the paint budget are outside it, so restoring does not touch them.
struct tDc {
  int32_t mapMode = U_MM_TEXT;
  QPointF winOrg, winExt{1, 1}, vpOrg, vpExt{1, 1};
  QTransform world;
  tPen pen;
  tBrush brush;
  tFontSpec font;
  QColor textColour = Qt::black;
  QColor bkColour = Qt::white;
  int32_t bkMode = U_OPAQUE;
  uint32_t textAlign = 0;
  int32_t fillMode = U_ALTERNATE;
  // Kept in logical units, so a change of mapping after a move still applies to the line drawn
  // from here.
  QPointF position;  // logical
};

// Undoes Colour, with red in the lowest byte.
QColor ColourOf(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Device coordinates are whole pixels, as the format's player makes them.
double Held(double v) { return std::isfinite(v) ? std::round(std::clamp(v, -kFarPixel, kFarPixel)) : 0; }
QPointF Held(QPointF p) { return QPointF(Held(p.x()), Held(p.y())); }

// The unit of a fixed map mode in millimetres (their y grows upwards); 0 for the others.
double FixedUnitMm(int32_t mode) {
  switch (mode) {
    case U_MM_LOMETRIC: return 0.1;
    case U_MM_HIMETRIC: return 0.01;
    case U_MM_LOENGLISH: return 0.254;
    case U_MM_HIENGLISH: return 0.0254;
    // A twip is 1/1440 inch, or about 0.0176 mm. At 96 pixels per inch that makes 15 twips to a
    // pixel.
    case U_MM_TWIPS: return 25.4 / 1440;
    default: return 0;
  }
}

// Play runs the steps in order through Step and Apply, which either change the state in dc_ or
// draw. Update folds the mapping into t_, and the drawing methods map their points through it.
// Every drawing pays from one shared budget first, and a refused step is counted while the rest go
// on.
class tPlayer {
 public:
  tPlayer(const tPlayList& list, QImage& image, tMetafileReport& report)
      : list_(list), painter_(&image), report_(report),
        bounds_(0, 0, image.width(), image.height()) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    dc_.mapMode = list.mapMode;
    dc_.winOrg = list.winOrg, dc_.winExt = list.winExt;
    dc_.vpOrg = list.vpOrg, dc_.vpExt = list.vpExt;
    // The file's own count sizes the table, with at least one slot and at most kMaxObjects; Slot
    // enlarges it later if needed.
    objects_.resize(std::min<size_t>(std::max<uint32_t>(list.objects, 1), kMaxObjects));
    Update();
  }

  void Play() {
    for (const tStep& s : list_.steps) {
      if (s.op == tOp::kOther) {
        // Counted as skipped when it was read; it only takes its place in the table.
        if (tObject* o = Slot(s.v[0])) *o = tObject(tObject::kOther);
        continue;
      }
      if (Step(s)) ++report_.played;
      else ++report_.skipped;
    }
  }

 private:
  // Logical coordinates to the picture's pixels: the world transform, the map mode's window
  // and viewport, then the reference device onto the picture.
  void Update() {
    // Must run after any change of map mode, origins, extents or world transform, because every
    // point is mapped through the matrix cached here.
    double sx = 1, sy = 1;
    if (const double mm = FixedUnitMm(dc_.mapMode)) {
      sx = mm * list_.pxPerMmX;
      // The y scale is negative because these modes count upwards while the picture's rows count
      // downwards.
      sy = -mm * list_.pxPerMmY;
    } else if (dc_.mapMode == U_MM_ISOTROPIC || dc_.mapMode == U_MM_ANISOTROPIC) {
      // A window extent of 0 would divide by zero, so the scale is then 1.
      sx = dc_.winExt.x() ? dc_.vpExt.x() / dc_.winExt.x() : 1;
      sy = dc_.winExt.y() ? dc_.vpExt.y() / dc_.winExt.y() : 1;
      if (dc_.mapMode == U_MM_ISOTROPIC) {
        // The smaller scale serves both axes while each keeps its own sign: 2 and -3 become 2 and
        // -2.
        const double m = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(m, sx), sy = std::copysign(m, sy);
      }
    }
    // The window's origin lands on the viewport's origin. With window origin 100, extent 200 and
    // viewport origin 0, extent 400, the scale is 2 and x 150 maps to 300 - 200 = 100.
    const QTransform page(sx, 0, 0, sy, dc_.vpOrg.x() - dc_.winOrg.x() * sx,
                          dc_.vpOrg.y() - dc_.winOrg.y() * sy);
    // QTransform products apply from left to right, so the order of the factors is the order of
    // the mappings.
    t_ = dc_.world * page * list_.deviceToImage;
    // True when nothing is turned or sheared, so that a logical rectangle is still upright in
    // pixels. BoxPath and Shape depend on it.
    aligned_ = std::fabs(t_.m12()) < 1e-12 && std::fabs(t_.m21()) < 1e-12;
  }
  // Each point is rounded to a whole pixel and held within the far limit after mapping.
  QPointF Map(QPointF p) const { return Held(t_.map(p)); }
  QPointF Map(const QPoint& p) const { return Map(QPointF(p)); }
  // The length of a logical x distance in pixels.
  double ScaleX() const { return std::hypot(t_.m11(), t_.m12()); }
  // The length of a logical y distance in pixels, turned or not, so it is never negative.
  double ScaleY() const { return std::hypot(t_.m21(), t_.m22()); }

  // The budget: a drawing that would cover more than is left is not drawn.
  bool Spend(double cost) {
    // A cost that is not a sensible number is treated as the whole budget.
    if (!std::isfinite(cost) || cost < 0) cost = double(kMetafilePaintBudget);
    if (cost > double(budget_)) {
      // One refusal empties the budget, so a later drawing of any positive cost is refused as well
      // instead of slipping in because it is small.
      budget_ = 0;
      return false;
    }
    // The extra 1 makes drawings of no area cost something, which bounds their number too.
    budget_ -= int64_t(cost) + 1;
    return true;
  }
  // Only the part inside the picture is counted, so a shape lying wholly outside has no area cost.
  double Area(const QRectF& r) const {
    const QRectF c = r.intersected(bounds_);
    return c.isEmpty() ? 0 : c.width() * c.height();
  }

  QPen Pen() const {
    const uint32_t style = dc_.pen.style & U_PS_STYLE_MASK;
    if (style == U_PS_NULL) return QPen(Qt::NoPen);
    // The width follows the x scale alone, even when the two axes are scaled differently.
    double width = dc_.pen.width * ScaleX();
    // An extended pen that is not geometric is cosmetic: one pixel wide whatever its width field
    // says.
    if (dc_.pen.extended && !(dc_.pen.style & U_PS_GEOMETRIC)) width = 0;
    width = std::min(width, 2.0 * std::max(bounds_.width(), bounds_.height()));
    // Width 0 is Qt's cosmetic pen, always one pixel. Anything thinner than 1.5 pixels takes it.
    QPen pen(dc_.pen.colour, width < 1.5 ? 0 : width);
    switch (style) {
      case U_PS_DASH: pen.setStyle(Qt::DashLine); break;
      case U_PS_DOT: pen.setStyle(Qt::DotLine); break;
      case U_PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
      case U_PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
      default: pen.setStyle(Qt::SolidLine); break;
    }
    // Only an extended pen's style carries caps and joins; a plain pen gets round ones.
    if (dc_.pen.extended) {
      const uint32_t cap = dc_.pen.style & U_PS_ENDCAP_MASK;
      pen.setCapStyle(cap == U_PS_ENDCAP_SQUARE ? Qt::SquareCap
                      : cap == U_PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap);
      const uint32_t join = dc_.pen.style & U_PS_JOIN_MASK;
      pen.setJoinStyle(join == U_PS_JOIN_BEVEL ? Qt::BevelJoin
                       : join == U_PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
    } else {
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
  }
  // The width used for costs. A cosmetic pen reports 0 but still covers a pixel, so it counts as
  // 1.
  double PenWidth() const {
    const QPen pen = Pen();
    return pen.style() == Qt::NoPen ? 0 : std::max<double>(1, pen.widthF());
  }
  QBrush Brush() const {
    switch (dc_.brush.style) {
      case U_BS_SOLID: return QBrush(dc_.brush.colour);
      case U_BS_HATCHED: {
        static const Qt::BrushStyle kHatches[6] = {Qt::HorPattern, Qt::VerPattern,
                                                   Qt::BDiagPattern, Qt::FDiagPattern,
                                                   Qt::CrossPattern, Qt::DiagCrossPattern};
        // The hatch comes straight from the file, so it is tested before it indexes the table. An
        // unknown one fills solid.
        return QBrush(dc_.brush.colour, dc_.brush.hatch < 6 ? kHatches[dc_.brush.hatch]
                                                            : Qt::SolidPattern);
      }
      // Pattern brushes and the null brush fill nothing.
      default: return QBrush(Qt::NoBrush);
    }
  }
  Qt::FillRule FillRule() const {
    return dc_.fillMode == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill;
  }

  // A hatched brush shows the background colour between its lines when the mode is opaque.
  void FillShape(const QPainterPath& path) {
    const QBrush brush = Brush();
    if (brush.style() == Qt::NoBrush) return;
    // The background goes down first, then the hatch lines over it. In transparent mode what was
    // there before shows between the lines.
    if (brush.style() != Qt::SolidPattern && dc_.bkMode == U_OPAQUE)
      painter_.fillPath(path, dc_.bkColour);
    painter_.fillPath(path, brush);
  }
  void StrokeShape(const QPainterPath& path) {
    const QPen pen = Pen();
    if (pen.style() == Qt::NoPen) return;
    painter_.strokePath(path, pen);
  }
  double PathLength(const QPolygonF& poly) const {
    double length = 0;
    for (int i = 1; i < poly.size(); ++i) length += QLineF(poly[i - 1], poly[i]).length();
    // Points far outside the picture would make the length huge, so it is held to a share per
    // point. For a 100 by 50 picture and 10 points the cap is 4 * 150 * 10 = 6000.
    return std::min(length, 4.0 * (bounds_.width() + bounds_.height()) * poly.size());
  }

  QPolygonF Polygon(const tStep& s, uint32_t first, uint32_t count) const {
    QPolygonF poly;
    poly.reserve(qsizetype(count));
    for (uint32_t i = 0; i < count; ++i) poly << Map(list_.points[first + i]);
    return poly;
  }

  // A rectangle's figure in pixels: the aligned case keeps the right and bottom edges outside,
  // as the format draws them; a turned one is the mapped corners.
  QPainterPath BoxPath(const tStep& s, tOp kind) const {
    QPainterPath path;
    const QRectF logical(QPointF(s.v[0], s.v[1]), QPointF(s.v[2], s.v[3]));
    if (aligned_) {
      // A mirrored mapping swaps the corners, and normalizing puts them back in order.
      const QRectF r = QRectF(Map(logical.topLeft()), Map(logical.bottomRight())).normalized();
      const QRectF box(std::round(r.left()), std::round(r.top()),
                       std::max(0.0, std::round(r.right()) - std::round(r.left())),
                       std::max(0.0, std::round(r.bottom()) - std::round(r.top())));
      if (kind == tOp::kEllipse) path.addEllipse(box);
      else if (kind == tOp::kRoundRect)
        path.addRoundedRect(box, std::fabs(s.v[4] * ScaleX()) / 2, std::fabs(s.v[5] * ScaleY()) / 2);
      else path.addRect(box);
      return path;
    }
    // A turned figure is built in logical units and mapped whole. Here a round rectangle is built
    // as a plain one; rounded corners belong to the aligned case.
    QPainterPath shape;
    if (kind == tOp::kEllipse) shape.addEllipse(logical.normalized());
    else shape.addRect(logical.normalized());
    return t_.map(shape);
  }

  void DrawFigure(const QPainterPath& fill, const QPainterPath& outline, bool filled) {
    // The cost is the figure's box, widened by the pen on every side and cut to the picture. It is
    // paid before anything is painted, so a refused figure leaves no half behind.
    if (!Spend(Area(fill.boundingRect().adjusted(-PenWidth(), -PenWidth(), PenWidth(), PenWidth()))))
      throw std::range_error("budget");
    if (filled) FillShape(fill);
    StrokeShape(outline);
  }

  void Shape(const tStep& s) {
    const QPainterPath path = BoxPath(s, s.op);
    if (inPath_) {
      // Between kBeginPath and kEndPath figures are collected and cost nothing yet; the fill or
      // stroke of the path pays for them.
      path_.addPath(path);
      return;
    }
    // The outline of an aligned rectangle runs one pixel inside its right and bottom edges.
    QPainterPath outline = path;
    if (aligned_ && s.op == tOp::kRectangle && Pen().widthF() < 1.5) {
      const QRectF r = path.boundingRect();
      outline = QPainterPath();
      // A box from 0 to 10 gets an outline from 0.5 to 9.5, which runs through the middle of
      // pixels 0 and 9. A thicker pen keeps the full edge.
      outline.addRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    DrawFigure(path, outline, true);
  }

  void Lines(const QPolygonF& poly) {
    if (poly.size() < 2) return;
    // A line covers about its length times its width.
    if (!Spend(PathLength(poly) * PenWidth())) throw std::range_error("budget");
    QPainterPath path;
    path.addPolygon(poly);
    StrokeShape(path);
  }

  // from is the index of the first control point: 1 when the run's own first point is the start, 0
  // when the curve continues from the current position.
  void Beziers(QPointF start, const QPolygonF& points, size_t from) {
    QPainterPath path;
    path.moveTo(start);
    // Each curve takes three points, and one or two left over at the end are ignored.
    for (size_t i = from; i + 2 < size_t(points.size()); i += 3)
      path.cubicTo(points[qsizetype(i)], points[qsizetype(i + 1)], points[qsizetype(i + 2)]);
    if (inPath_) {
      path_.addPath(path);
      return;
    }
    // The curve is flattened to a polygon only to estimate its length.
    if (!Spend(PathLength(path.toFillPolygon()) * PenWidth())) throw std::range_error("budget");
    StrokeShape(path);
  }

  QFont FontFor(const tFontSpec& spec, double& pixels) const {
    QFont font;
    if (!spec.face.isEmpty()) font.setFamily(spec.face);
    font.setStyleStrategy(QFont::NoAntialias);
    const double scale = ScaleY();
    // A height of 0 takes 12 pixels, and every other height is held between 1 and 1024.
    pixels = spec.height ? std::fabs(spec.height * scale) : 12;
    pixels = std::clamp(pixels, 1.0, 1024.0);
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    if (spec.height > 0) {
      // A positive height is the character cell's; the size asked for is the em's.
      const QFontMetricsF cell(font);
      const double h = cell.ascent() + cell.descent();
      // If a font set to 20 pixels measures a cell of 25, the size becomes 20 * 20 / 25 = 16,
      // whose cell is then about 20 high. A negative height is already the em's size and skips
      // this.
      if (h > 0) font.setPixelSize(std::max(1, int(std::lround(pixels * pixels / h))));
    }
    // Weight 0 leaves the choice open and is taken as normal, 400.
    font.setWeight(QFont::Weight(std::clamp(spec.weight ? spec.weight : 400, 100, 900)));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    return font;
  }

  void Text(const tStep& s) {
    // Text inside a path is not added to it.
    if (inPath_) return;
    // Fonts need the GUI application; a headless run (logo-run's images) has none.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return Fail();
    QString text = list_.texts[s.first];
    // The decoding waits until now because the charset belongs to the font selected when the text
    // is drawn.
    if (s.v[7] == 1) {
      // 8-bit text: its bytes were kept as Latin-1; the font's charset reads them.
      const QByteArray bytes = text.toLatin1();
      text = WmfText(bytes.constData(), size_t(bytes.size()), dc_.font.charset);
    }
    double pixels = 0;
    const QFont font = FontFor(dc_.font, pixels);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    const bool updateCp = (dc_.textAlign & U_TA_UPDATECP) != 0;
    // With U_TA_UPDATECP the text starts at the current position and the record's own point is
    // ignored.
    const QPointF ref = Map(updateCp ? dc_.position : QPointF(s.v[0], s.v[1]));
    double x = ref.x();
    // U_TA_CENTER holds both bits of the horizontal alignment, so it also serves as their mask.
    // U_TA_BASELINE does the same for the vertical alignment below.
    const uint32_t across = dc_.textAlign & U_TA_CENTER;
    if (across == U_TA_CENTER) x -= width / 2;
    else if (across == U_TA_RIGHT) x -= width;
    // The default alignment has the reference point at the top of the text, so the baseline lies
    // one ascent lower.
    double baseline = ref.y() + metrics.ascent();
    const uint32_t down = dc_.textAlign & U_TA_BASELINE;
    if (down == U_TA_BASELINE) baseline = ref.y();
    else if (down == U_TA_BOTTOM) baseline = ref.y() - metrics.descent();
    const QRectF box(x, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent());
    QRectF rect;
    if (s.v[2] & kTextHasRect) {
      rect = QRectF(Map(QPointF(s.v[3], s.v[4])), Map(QPointF(s.v[5], s.v[6]))).normalized();
    }
    // The charge per character makes long text that falls outside the picture cost something too.
    const double cost = Area(box) + Area(rect) + 16.0 * text.size();
    // This throws before the painter's state is saved, so save and restore stay paired.
    if (!Spend(cost)) throw std::range_error("budget");
    painter_.save();
    // The rectangle is filled and set as the clip before the rotation, so it stays upright while
    // the text turns.
    if ((s.v[2] & kTextHasRect) && (s.v[2] & U_ETO_OPAQUE)) painter_.fillRect(rect, dc_.bkColour);
    if ((s.v[2] & kTextHasRect) && (s.v[2] & U_ETO_CLIPPED)) painter_.setClipRect(rect);
    painter_.translate(ref);
    // The escapement is in tenths of a degree counterclockwise and QPainter turns clockwise, hence
    // the sign: 900 gives -90 degrees. The translations around it make the reference point the
    // centre.
    painter_.rotate(-std::fmod(double(dc_.font.escapement), 3600) / 10);
    painter_.translate(-ref);
    if (dc_.bkMode == U_OPAQUE) painter_.fillRect(box, dc_.bkColour);
    painter_.setFont(font);
    painter_.setPen(dc_.textColour);
    painter_.drawText(QPointF(x, baseline), text);
    painter_.restore();
    // The advance is measured in pixels and divided by the scale, because the current position is
    // kept in logical units.
    if (updateCp && ScaleX() > 0) dc_.position += QPointF(width / ScaleX(), 0);
  }

  void Picture(const tStep& s) {
    if (inPath_) return;
    const uint32_t rop = s.count;
    // Only a plain copy is played; the other raster operations count as skipped.
    if (rop != U_SRCCOPY) return Fail();
    const QImage& picture = list_.pictures[s.first];
    // The far corner is added up in double, where two 32-bit numbers cannot overflow.
    const QRectF dest = QRectF(Map(QPointF(s.v[0], s.v[1])),
                               Map(QPointF(double(s.v[0]) + s.v[2], double(s.v[1]) + s.v[3])));
    QRectF source(s.v[4], s.v[5], s.v[6], s.v[7]);
    // The source is cut to the picture's own pixels, and nothing is drawn when none remain.
    source = source.normalized().intersected(QRectF(picture.rect()));
    if (source.isEmpty()) return;
    const QRectF target = dest.normalized();
    if (target.isEmpty()) return;
    if (!Spend(Area(target))) throw std::range_error("budget");
    // A negative extent turns the picture over on that axis.
    painter_.save();
    // The flip is made about the target's centre, so the picture turns over in place.
    painter_.translate(target.center());
    painter_.scale(dest.width() < 0 ? -1 : 1, dest.height() < 0 ? -1 : 1);
    painter_.translate(-target.center());
    painter_.drawImage(target, picture, source);
    painter_.restore();
  }

  void PatFill(const tStep& s) {
    if (inPath_) return;
    const QRectF r = QRectF(Map(QPointF(s.v[0], s.v[1])),
                            Map(QPointF(double(s.v[0]) + s.v[2], double(s.v[1]) + s.v[3])))
                         .normalized();
    if (!Spend(Area(r))) throw std::range_error("budget");
    // Black, white and the current brush are the fills that are played. A fill with the null brush
    // paints nothing but still counts as played.
    const uint32_t rop = uint32_t(s.v[4]);
    if (rop == U_BLACKNESS) painter_.fillRect(r, Qt::black);
    else if (rop == U_WHITENESS) painter_.fillRect(r, Qt::white);
    else if (rop == U_PATCOPY) {
      QPainterPath path;
      path.addRect(r);
      FillShape(path);
    } else {
      return Fail();
    }
  }

  // The object table: WMF places a new object at the lowest free index, EMF at the one given.
  tObject* Slot(int32_t index) {
    if (index < 0) {
      // The lowest free place matters, because later WMF records refer to objects by the index
      // this search gives them.
      for (tObject& o : objects_)
        if (o.kind == tObject::kNone) return &o;
      if (objects_.size() >= kMaxObjects) return nullptr;
      objects_.emplace_back();
      return &objects_.back();
    }
    const uint32_t i = uint32_t(index);
    if (i >= kMaxObjects) return nullptr;
    // Growing can move the table, so a pointer from Slot is good only until the next call.
    if (i >= objects_.size()) objects_.resize(i + 1);
    return &objects_[i];
  }
  void Select(uint32_t index) {
    if (list_.emf && (index & kStockObject)) return SelectStock(index & ~kStockObject);
    if (index >= objects_.size()) return Fail();
    // The object is copied into the state, so deleting it or reusing its slot later does not
    // change the current pen, brush or font.
    const tObject& o = objects_[index];
    if (o.kind == tObject::kPen) dc_.pen = o.pen;
    else if (o.kind == tObject::kBrush) dc_.brush = o.brush;
    else if (o.kind == tObject::kFont) dc_.font = o.font;
    else return Fail();
  }
  void SelectStock(uint32_t n) {
    // Stock brushes 0 to 4 run from white through three greys to black.
    static const int kGreys[5] = {255, 192, 128, 64, 0};
    if (n <= 4) dc_.brush = tBrush{U_BS_SOLID, QColor(kGreys[n], kGreys[n], kGreys[n]), 0};
    else if (n == 5) dc_.brush = tBrush{U_BS_NULL, Qt::white, 0};
    else if (n == 6) dc_.pen = tPen{U_PS_SOLID, 0, Qt::white};
    else if (n == 7 || n == 19) dc_.pen = tPen{U_PS_SOLID, 0, Qt::black};
    else if (n == 8) dc_.pen = tPen{U_PS_NULL, 0, Qt::black};
    else if (n == 18) dc_.brush = tBrush{U_BS_SOLID, Qt::white, 0};
    else if (n >= 10 && n <= 17) dc_.font = tFontSpec();
    else Fail();
  }

  // Throws, so "return Fail()" in the callers is only a short way to leave. Step catches it and
  // the step counts as skipped.
  void Fail() { throw std::invalid_argument("not played"); }

  // Plays one step; false when it is skipped (not played, or past the budget).
  bool Step(const tStep& s) {
    // Only the two exceptions used here as signals are caught: range_error for the budget and
    // invalid_argument from Fail. Anything else passes out to the caller of Play.
    try {
      Apply(s);
      return true;
    } catch (const std::range_error&) {
      return false;
    } catch (const std::invalid_argument&) {
      return false;
    }
  }

  void Apply(const tStep& s) {
    // The first two numbers as a point, which only some of the steps below use.
    const QPointF p(s.v[0], s.v[1]);
    switch (s.op) {
      case tOp::kMapMode:
        if (s.v[0] < U_MM_MIN || s.v[0] > U_MM_MAX) return Fail();
        dc_.mapMode = s.v[0];
        return Update();
      case tOp::kWindowOrg: dc_.winOrg = p; return Update();
      case tOp::kViewportOrg: dc_.vpOrg = p; return Update();
      case tOp::kOffsetWindowOrg: dc_.winOrg += p; return Update();
      case tOp::kOffsetViewportOrg: dc_.vpOrg += p; return Update();
      case tOp::kWindowExt:
      case tOp::kViewportExt:
        // An extent of 0 is refused, as the format's player refuses it.
        if (s.v[0] == 0 || s.v[1] == 0) return Fail();
        (s.op == tOp::kWindowExt ? dc_.winExt : dc_.vpExt) = p;
        return Update();
      case tOp::kScaleWindowExt:
      case tOp::kScaleViewportExt: {
        if (s.v[1] == 0 || s.v[3] == 0) return Fail();
        QPointF& ext = s.op == tOp::kScaleWindowExt ? dc_.winExt : dc_.vpExt;
        // An extent of 100 scaled by 3 over 2 becomes 150. The product is made in double, so it
        // does not overflow as integers could.
        const QPointF scaled(ext.x() * s.v[0] / s.v[1], ext.y() * s.v[2] / s.v[3]);
        if (scaled.x() == 0 || scaled.y() == 0) return Fail();
        ext = scaled;
        return Update();
      }
      case tOp::kSave:
        // Saves past the limit are refused, so a file cannot make the stack grow without end.
        if (saved_.size() >= kMaxSavedStates) return Fail();
        saved_.push_back(dc_);
        return;
      case tOp::kRestore: {
        // Negative: that many states back; positive: the n-th state saved.
        const int64_t n = s.v[0];
        // With three states saved, -1 gives index 2, the latest, and 2 gives index 1, the second
        // one saved. An index outside the stack, or 0, skips the step.
        const int64_t at = n < 0 ? int64_t(saved_.size()) + n : n - 1;
        if (n == 0 || at < 0 || at >= int64_t(saved_.size())) return Fail();
        dc_ = saved_[size_t(at)];
        // The restored state and all those saved after it are dropped.
        saved_.resize(size_t(at));
        return Update();
      }
      case tOp::kPen: {
        tObject* o = Slot(s.v[0]);
        if (!o) return Fail();
        *o = tObject(tObject::kPen);
        // The width is made positive in 64 bits, because the most negative 32-bit number has no
        // positive counterpart.
        o->pen = tPen{uint32_t(s.v[1]), int32_t(std::min<int64_t>(std::abs(int64_t(s.v[2])), INT32_MAX)), ColourOf(s.v[3]), s.v[4] != 0};
        return;
      }
      case tOp::kBrush: {
        tObject* o = Slot(s.v[0]);
        if (!o) return Fail();
        *o = tObject(tObject::kBrush);
        o->brush = tBrush{uint32_t(s.v[1]), ColourOf(s.v[2]), uint32_t(s.v[3])};
        return;
      }
      case tOp::kFont: {
        tObject* o = Slot(s.v[0]);
        if (!o) return Fail();
        *o = tObject(tObject::kFont);
        o->font = list_.fonts[s.first];
        return;
      }
      case tOp::kSelect: return Select(uint32_t(s.v[0]));
      case tOp::kDelete:
        // An index outside the table is refused. This includes the stock objects of an EMF, whose
        // high bit puts them far past the end.
        if (uint32_t(s.v[0]) >= objects_.size()) return Fail();
        // The slot becomes free and the next WMF object may take it.
        objects_[uint32_t(s.v[0])] = tObject();
        return;
      case tOp::kTextColour: dc_.textColour = ColourOf(s.v[0]); return;
      case tOp::kBkColour: dc_.bkColour = ColourOf(s.v[0]); return;
      case tOp::kBkMode: dc_.bkMode = s.v[0]; return;
      case tOp::kTextAlign: dc_.textAlign = uint32_t(s.v[0]); return;
      case tOp::kFillMode: dc_.fillMode = s.v[0]; return;
      case tOp::kMoveTo:
        dc_.position = p;
        if (inPath_) path_.moveTo(Map(p));
        return;
      case tOp::kLineTo: {
        // The old position is mapped before it is replaced, or the line would have no length.
        const QPointF from = Map(dc_.position);
        dc_.position = p;
        if (inPath_) {
          if (path_.elementCount() == 0) path_.moveTo(from);
          path_.lineTo(Map(p));
          return;
        }
        return Lines(QPolygonF({from, Map(p)}));
      }
      case tOp::kPolyline:
      case tOp::kPolylineTo: {
        QPolygonF poly = Polygon(s, s.first, s.count);
        if (s.op == tOp::kPolylineTo) {
          // The current position becomes the first point, so the line is joined to what came
          // before.
          poly.prepend(Map(dc_.position));
          // The position moves to the last point. Without the test an empty run would index the
          // point before its own.
          if (s.count) dc_.position = QPointF(list_.points[s.first + s.count - 1]);
        }
        if (inPath_) {
          if (poly.isEmpty()) return;
          // A polyline starts a new part of the path, while kPolylineTo goes on from where the
          // path stands.
          if (s.op == tOp::kPolyline || path_.elementCount() == 0) path_.moveTo(poly[0]);
          for (int i = 1; i < poly.size(); ++i) path_.lineTo(poly[i]);
          return;
        }
        return Lines(poly);
      }
      case tOp::kPolyBezier:
      case tOp::kPolyBezierTo: {
        const QPolygonF poly = Polygon(s, s.first, s.count);
        if (s.op == tOp::kPolyBezier) {
          if (poly.isEmpty()) return;
          return Beziers(poly[0], poly, 1);
        }
        const QPointF start = Map(dc_.position);
        if (s.count >= 3)
          dc_.position = QPointF(list_.points[s.first + (s.count / 3) * 3 - 1]);
        return Beziers(start, poly, 0);
      }
      case tOp::kPolygon: {
        QPainterPath path;
        // The fill rule in force now is stored in the path, since the painter takes it from there.
        path.setFillRule(FillRule());
        path.addPolygon(Polygon(s, s.first, s.count));
        path.closeSubpath();
        if (inPath_) {
          path_.addPath(path);
          return;
        }
        return DrawFigure(path, path, true);
      }
      case tOp::kPolyPolygon:
      case tOp::kPolyPolyline: {
        QPainterPath path;
        path.setFillRule(FillRule());
        uint32_t at = s.first;
        for (int32_t i = 0; i < s.v[1]; ++i) {
          // The reader has checked that the counts add up to no more than the points kept, so the
          // runs taken here stay inside the pool.
          const uint32_t n = uint32_t(list_.counts[size_t(s.v[0] + i)]);
          path.addPolygon(Polygon(s, at, n));
          if (s.op == tOp::kPolyPolygon) path.closeSubpath();
          at += n;
        }
        // All the polygons form one path, so that where they overlap the fill rule can leave
        // holes.
        if (inPath_) {
          path_.addPath(path);
          return;
        }
        // Open lines are only stroked and therefore pay by length; polygons pay by area.
        if (s.op == tOp::kPolyPolyline) {
          if (!Spend(PathLength(path.toFillPolygon()) * PenWidth())) throw std::range_error("budget");
          return StrokeShape(path);
        }
        return DrawFigure(path, path, true);
      }
      case tOp::kRectangle:
      case tOp::kRoundRect:
      case tOp::kEllipse: return Shape(s);
      case tOp::kText: return Text(s);
      case tOp::kPixel: {
        const QPointF at = Map(p);
        if (!Spend(1)) throw std::range_error("budget");
        // The pixel is painted directly in its own colour, without the pen, and also while a path
        // is being built.
        painter_.fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1), ColourOf(s.v[2]));
        return;
      }
      case tOp::kPicture: return Picture(s);
      case tOp::kPatFill: return PatFill(s);
      case tOp::kBeginPath:
        inPath_ = true;
        path_ = QPainterPath();
        // The path begins at the current position, so a line as its first step needs no move
        // before it.
        path_.moveTo(Map(dc_.position));
        return;
      // The finished path stays in path_ until it is filled, stroked, aborted or replaced by a new
      // one.
      case tOp::kEndPath: inPath_ = false; return;
      case tOp::kCloseFigure:
        if (!inPath_) return Fail();
        path_.closeSubpath();
        return;
      case tOp::kAbortPath:
        inPath_ = false;
        path_ = QPainterPath();
        return;
      case tOp::kFillPath:
      case tOp::kStrokePath:
      case tOp::kStrokeFillPath: {
        // A path must be ended before it can be painted.
        if (inPath_) return Fail();
        // The rule that counts is the one in force when the path is painted, not when it was
        // built.
        path_.setFillRule(FillRule());
        if (s.op == tOp::kStrokePath) {
          if (!Spend(PathLength(path_.toFillPolygon()) * PenWidth())) throw std::range_error("budget");
          StrokeShape(path_);
        } else {
          // A fill alone passes an empty outline, so nothing is stroked.
          DrawFigure(path_, s.op == tOp::kStrokeFillPath ? path_ : QPainterPath(), true);
        }
        // Painting uses the path up, and a second fill finds an empty one.
        path_ = QPainterPath();
        return;
      }
      case tOp::kSetWorld:
        dc_.world = list_.transforms[s.first];
        return Update();
      case tOp::kModifyWorld: {
        const QTransform& x = list_.transforms[s.first];
        if (s.v[0] == U_MWT_IDENTITY) dc_.world = QTransform();
        else if (s.v[0] == U_MWT_LEFTMULTIPLY) dc_.world = x * dc_.world;
        else if (s.v[0] == U_MWT_RIGHTMULTIPLY) dc_.world = dc_.world * x;
        else return Fail();
        return Update();
      }
      case tOp::kOther: return;
    }
  }

  // Held by reference, so the play list must outlive the player.
  const tPlayList& list_;
  QPainter painter_;
  tMetafileReport& report_;
  QRectF bounds_;
  tDc dc_;
  std::vector<tDc> saved_;
  std::vector<tObject> objects_;
  QTransform t_;
  bool aligned_ = true;
  bool inPath_ = false;
  QPainterPath path_;
  // One budget serves the whole metafile and is never refilled.
  int64_t budget_ = kMetafilePaintBudget;
};

bool IsEmf(const uint8_t* data, size_t size) {
  // The signature sits at byte 40 and takes 4 bytes, so a shorter block cannot be an EMF.
  if (size < 44) return false;
  uint32_t type = 0, signature = 0;
  std::memcpy(&type, data, 4);
  std::memcpy(&signature, data + 40, 4);
  return type == U_EMR_HEADER && signature == U_ENHMETA_SIGNATURE;
}

bool IsWmf(const uint8_t* data, size_t size) {
  if (size >= 4) {
    uint32_t key = 0;
    std::memcpy(&key, data, 4);
    if (key == kPlaceableKey) return true;
  }
  if (size < 4) return false;
  // Without the placeable key, a WMF is known by its type, 1 or 2, and a header length of 9 words.
  uint16_t type = 0, words = 0;
  std::memcpy(&type, data, 2);
  std::memcpy(&words, data + 2, 2);
  return (type == 1 || type == 2) && words == 9;
}

}  // namespace

// Only the first bytes are looked at, so ReadMetafile may still refuse what this accepts.
bool LooksLikeMetafile(const uint8_t* data, size_t size) {
  return IsEmf(data, size) || IsWmf(data, size);
}

QImage ReadMetafile(const uint8_t* data, size_t size, tMetafileReport* report) {
  tPlayList list;
  if (IsEmf(data, size)) tEmfReader(data, size, list).Read();
  else if (IsWmf(data, size)) tWmfReader(data, size, list).Read();
  else Bad("neither a WMF nor an EMF");
  // The size has passed the reader's checks by now. The page starts white, and a damaged file
  // never gets this far because its reader has thrown.
  QImage image = NewRgbImage(list.width, list.height, qRgb(255, 255, 255));
  tMetafileReport own;
  tMetafileReport& r = report ? *report : own;
  // The report is cleared first, so a caller may pass the same one again. The records skipped in
  // reading are put in, and the player adds its own to them.
  r = tMetafileReport();
  r.skipped = list.skipped;
  {
    // The block ends the player, and with it the QPainter, before the image is returned.
    tPlayer player(list, image, r);
    player.Play();
  }
  return image;
}
