/*
 * Builds small WMF and EMF files in memory for tests, so that one sequence of drawing calls can
 * produce either format. The writer's constructor opens a libuemf track and writes the header;
 * each drawing call then makes a record and appends it, and Finish adds the end record and returns
 * the bytes. Pens, brushes and fonts stay selected until replaced, so they must be set before the
 * shapes or text that use them. Sizes are given in pixels and scaled to logical units for WMF,
 * except in Mapping. A library call that fails its check throws.
 */
#include "tests/turtles/MetafileFixtures.h"

#include <uemf.h>
#include <uwmf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace fixtures {

namespace {

U_COLORREF Ref(QRgb c) { return U_RGB(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))); }

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("metafile fixture: ") + what);
}

// Get32 and Set32 copy through memcpy because a field may start at an unaligned offset. They use
// the machine's own byte order, which must be little-endian to match the files, and the caller
// must make sure four bytes exist at the offset.
uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
void Set32(std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); }

// The size test comes first because the signature field ends at byte 44.
bool IsEmfFile(const std::string& s) { return s.size() >= 44 && Get32(s, 0) == 1 && Get32(s, 40) == 0x464D4520; }
// Gives the offset of the standard WMF header: 22 when a placeable header stands before it,
// otherwise 0.
size_t WmfStart(const std::string& s) { return s.size() >= 4 && Get32(s, 0) == 0x9AC6CDD7 ? 22 : 0; }

// The pixels of a 24-bit bottom-up DIB and its info.
struct tDibBits {
  std::string pixels;
  PU_BITMAPINFO info = nullptr;
  // libuemf allocates the info with malloc, so it is released with free. The struct is passed by
  // reference and must not be copied, or two destructors would free the same block.
  ~tDibBits() { std::free(info); }
};
void MakeDib(const QImage& source, tDibBits& dib) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16. The
  // padding stays zero from the assign below.
  const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
  dib.pixels.assign(stride * size_t(h), '\0');
  for (int y = 0; y < h; ++y) {
    // The first stored row is the bottom row of the image, and each pixel is stored blue, green,
    // red.
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(h - 1 - y));
    for (int x = 0; x < w; ++x) {
      char* p = dib.pixels.data() + size_t(y) * stride + 3 * size_t(x);
      p[0] = char(qBlue(row[x])), p[1] = char(qGreen(row[x])), p[2] = char(qRed(row[x]));
    }
  }
  dib.info = bitmapinfo_set(bitmapinfoheader_set(w, h, 1, 24, U_BI_RGB, uint32_t(dib.pixels.size()),
                                                 0, 0, 0, 0),
                            nullptr);
}

}  // namespace

// Holds the state of one file. Only the track and handle table of the chosen format are created;
// the other pair stays null, and o.emf decides which pair a method uses.
struct tMetafileWriter::tImpl {
  tOptions o;
  WMFTRACK* wt = nullptr;
  WMFHANDLES* wht = nullptr;
  EMFTRACK* et = nullptr;
  EMFHANDLES* eht = nullptr;
  uint32_t pen = 0, brush = 0, font = 0;  // 0: none of ours selected
  std::string raw;

  int U(int pixels) const { return o.emf ? pixels : pixels * o.unitsPerPixel; }
  // WMF coordinates are 16 bits wide, so the scaled value must fit: at 10 units a pixel, x = 50
  // becomes 500, and 3277 would already be too large.
  U_POINT16 P16(int x, int y) const { return U_POINT16{int16_t(U(x)), int16_t(U(y))}; }
  // The bounds include their last pixel, so a width of 100 runs from 0 to 99.
  U_RECTL Bounds() const { return rectl_set(point32_set(0, 0), point32_set(o.width - 1, o.height - 1)); }

  // U_REC_FREE hands the record over to the append call, which frees it; callers must not use it
  // afterwards. A null record from a failed maker is caught before the append.
  void W(char* record) {
    Check(record && wmf_append(reinterpret_cast<U_METARECORD*>(record), wt, U_REC_FREE) == 0, "wmf record");
  }
  void E(char* record) {
    Check(record && emf_append(reinterpret_cast<U_ENHMETARECORD*>(record), et, U_REC_FREE) == 0, "emf record");
  }
  // Selects a new object into its slot, deleting the one it replaces.
  void Replace(uint32_t& slot, uint32_t made) {
    // The new object is selected before the old one is deleted, because an object still selected
    // must not be deleted. A slot of 0 means nothing of ours was selected yet, so there is nothing
    // to delete.
    if (o.emf) {
      E(selectobject_set(made, eht));
      if (slot) E(deleteobject_set(&slot, eht));
    } else {
      W(wselectobject_set(made, wht));
      if (slot) W(wdeleteobject_set(&slot, wht));
    }
    slot = made;
  }
};

tMetafileWriter::tMetafileWriter(const tOptions& options) : impl_(new tImpl) {
  tImpl& m = *impl_;
  m.o = options;
  // A WMF without the placeable header cannot state its units per inch, so one unit is made one
  // pixel. This must happen before P16 is first used.
  if (!m.o.emf && !m.o.placeable) m.o.unitsPerPixel = 1;
  // The writers keep the file in memory; their stream is never written to.
  if (m.o.emf) {
    Check(emf_start("/dev/null", 1 << 16, 1 << 16, &m.et) == 0, "emf_start");
    Check(emf_htable_create(128, 128, &m.eht) == 0, "emf handles");
    // A reference device of 96 pixels an inch; the frame in hundredths of millimetres.
    const U_RECTL frame = rectl_set(point32_set(0, 0),
                                    point32_set(int32_t(std::lround(m.o.width * 2540.0 / 96)),
                                                int32_t(std::lround(m.o.height * 2540.0 / 96))));
    m.E(U_EMRHEADER_set(m.Bounds(), frame, nullptr, 0, nullptr, sizel_set(960, 960),
                        sizel_set(254, 254), 0));
  } else {
    Check(wmf_start("/dev/null", 1 << 16, 1 << 16, &m.wt) == 0, "wmf_start");
    Check(wmf_htable_create(128, 128, &m.wht) == 0, "wmf handles");
    U_PAIRF inches = {float(m.o.width / 96.0), float(m.o.height / 96.0)};
    // The placeable header gets the size in inches and the units per inch, which multiply back to
    // width times unitsPerPixel. A null size asks for the standard header alone.
    char* header = U_WMRHEADER_set(m.o.placeable ? &inches : nullptr, 96 * m.o.unitsPerPixel);
    Check(header && wmf_header_append(reinterpret_cast<U_METARECORD*>(header), m.wt, U_REC_FREE) == 0,
          "wmf header");
    m.W(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
    m.W(U_WMRSETWINDOWORG_set(U_POINT16{0, 0}));
    // The window covers exactly the picture in logical units, and the anisotropic mode lets a
    // player stretch it to any target area.
    m.W(U_WMRSETWINDOWEXT_set(m.P16(m.o.width, m.o.height)));
  }
}

// The null tests skip the pair that belongs to the other format. Finish returns a copy of the
// bytes, so its result outlives the writer.
tMetafileWriter::~tMetafileWriter() {
  if (impl_->wt) wmf_free(&impl_->wt);
  if (impl_->wht) wmf_htable_free(&impl_->wht);
  if (impl_->et) emf_free(&impl_->et);
  if (impl_->eht) emf_htable_free(&impl_->eht);
}

// Creating a pen fills in its handle but does not select it; Replace does that. Brushes and fonts
// follow the same two steps.
void tMetafileWriter::Pen(QRgb colour, int width) {
  tImpl& m = *impl_;
  uint32_t made = 0;
  if (m.o.emf) {
    m.E(createpen_set(&made, m.eht, logpen_set(U_PS_SOLID, point32_set(width, 0), Ref(colour))));
  } else {
    m.W(wcreatepenindirect_set(&made, m.wht, U_PEN_set(U_PS_SOLID, uint16_t(m.U(width)), Ref(colour))));
  }
  m.Replace(m.pen, made);
}

// With a null pen the shapes that follow have no outline, only their fill.
void tMetafileWriter::NullPen() {
  tImpl& m = *impl_;
  uint32_t made = 0;
  if (m.o.emf) m.E(createpen_set(&made, m.eht, logpen_set(U_PS_NULL, point32_set(0, 0), Ref(0))));
  else m.W(wcreatepenindirect_set(&made, m.wht, U_PEN_set(U_PS_NULL, 0, Ref(0))));
  m.Replace(m.pen, made);
}

void tMetafileWriter::Brush(QRgb colour) {
  tImpl& m = *impl_;
  uint32_t made = 0;
  if (m.o.emf) {
    m.E(createbrushindirect_set(&made, m.eht, U_LOGBRUSH{U_BS_SOLID, Ref(colour), 0}));
  } else {
    m.W(wcreatebrushindirect_set(&made, m.wht, U_WLOGBRUSH_set(U_BS_SOLID, Ref(colour), 0)));
  }
  m.Replace(m.brush, made);
}

// With a null brush the shapes that follow are outlines only.
void tMetafileWriter::NullBrush() {
  tImpl& m = *impl_;
  uint32_t made = 0;
  if (m.o.emf) m.E(createbrushindirect_set(&made, m.eht, U_LOGBRUSH{U_BS_NULL, Ref(0), 0}));
  else m.W(wcreatebrushindirect_set(&made, m.wht, U_WLOGBRUSH_set(U_BS_NULL, Ref(0), 0)));
  m.Replace(m.brush, made);
}

void tMetafileWriter::Font(int pixels, const std::string& face) {
  tImpl& m = *impl_;
  uint32_t made = 0;
  if (m.o.emf) {
    uint16_t* wide = U_Utf8ToUtf16le(face.c_str(), 0, nullptr);
    uint16_t name[U_LF_FACESIZE] = {};
    // Stops one short of U_LF_FACESIZE, so a long name is cut and the array still ends in zero. A
    // failed conversion leaves the name empty.
    for (size_t i = 0; wide && wide[i] && i + 1 < U_LF_FACESIZE; ++i) name[i] = wide[i];
    std::free(wide);
    // A negative height asks for the height of the characters, not of the whole cell. The WMF
    // branch also scales it, so 16 pixels at 10 units become -160.
    U_LOGFONT lf = logfont_set(-pixels, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, 0, 0, 0, 0, name);
    m.E(extcreatefontindirectw_set(&made, m.eht, reinterpret_cast<const char*>(&lf), nullptr));
  } else {
    std::string name = face;
    U_FONT* font = U_FONT_set(int16_t(-m.U(pixels)), 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET,
                              0, 0, 0, 0, name.data());
    m.W(wcreatefontindirect_set(&made, m.wht, font));
    std::free(font);
  }
  m.Replace(m.font, made);
}

void tMetafileWriter::TextColour(QRgb colour) {
  tImpl& m = *impl_;
  if (m.o.emf) m.E(U_EMRSETTEXTCOLOR_set(Ref(colour)));
  else m.W(U_WMRSETTEXTCOLOR_set(Ref(colour)));
}

void tMetafileWriter::TransparentText() {
  tImpl& m = *impl_;
  if (m.o.emf) m.E(U_EMRSETBKMODE_set(U_TRANSPARENT));
  else m.W(U_WMRSETBKMODE_set(U_TRANSPARENT));
}

void tMetafileWriter::Rectangle(int left, int top, int right, int bottom) {
  tImpl& m = *impl_;
  if (m.o.emf) m.E(U_EMRRECTANGLE_set(rectl_set(point32_set(left, top), point32_set(right, bottom))));
  else m.W(U_WMRRECTANGLE_set(U_RECT16_set(m.P16(left, top), m.P16(right, bottom))));
}

void tMetafileWriter::Ellipse(int left, int top, int right, int bottom) {
  tImpl& m = *impl_;
  if (m.o.emf) m.E(U_EMRELLIPSE_set(rectl_set(point32_set(left, top), point32_set(right, bottom))));
  else m.W(U_WMRELLIPSE_set(U_RECT16_set(m.P16(left, top), m.P16(right, bottom))));
}

void tMetafileWriter::Line(int x1, int y1, int x2, int y2) {
  tImpl& m = *impl_;
  if (m.o.emf) {
    m.E(U_EMRMOVETOEX_set(point32_set(x1, y1)));
    m.E(U_EMRLINETO_set(point32_set(x2, y2)));
  } else {
    m.W(U_WMRMOVETO_set(m.P16(x1, y1)));
    m.W(U_WMRLINETO_set(m.P16(x2, y2)));
  }
}

// Both formats store the points as 16-bit pairs, so large coordinates do not fit even in EMF. The
// last point is joined to the first by the player and need not be repeated.
void tMetafileWriter::Polygon(const std::vector<QPoint>& points) {
  tImpl& m = *impl_;
  std::vector<U_POINT16> p;
  for (const QPoint& q : points) p.push_back(m.o.emf ? U_POINT16{int16_t(q.x()), int16_t(q.y())} : m.P16(q.x(), q.y()));
  if (m.o.emf) m.E(U_EMRPOLYGON16_set(m.Bounds(), uint32_t(p.size()), p.data()));
  else m.W(U_WMRPOLYGON_set(uint16_t(p.size()), p.data()));
}

void tMetafileWriter::Text(int x, int y, const std::string& text) {
  tImpl& m = *impl_;
  if (m.o.emf) {
    size_t n = 0;
    uint16_t* wide = U_Utf8ToUtf16le(text.c_str(), 0, &n);
    // Each UTF-16 unit advances by 8, so the spacing does not depend on the font a player finds:
    // "Hi" at x = 60 puts the H at 60 and the i at 68.
    std::vector<uint32_t> dx(n, 8);
    // The rectangle from (0, 0) to (-1, -1) is empty, and no option asks for clipping to it.
    char* t = emrtext_set(point32_set(x, y), uint32_t(n), 2, wide, U_ETO_NONE, rectl_set(point32_set(0, 0), point32_set(-1, -1)), dx.data());
    m.E(U_EMREXTTEXTOUTW_set(m.Bounds(), U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(t)));
    std::free(t);
    std::free(wide);
  } else {
    // The bytes go into the record as they stand, with no conversion from UTF-8, so only ASCII
    // text reads the same in both formats.
    std::string s = text;
    m.W(U_WMRTEXTOUT_set(m.P16(x, y), s.data()));
  }
}

void tMetafileWriter::Picture(const QImage& picture, int x, int y) {
  tImpl& m = *impl_;
  tDibBits dib;
  MakeDib(picture, dib);
  const int w = picture.width(), h = picture.height();
  if (m.o.emf) {
    m.E(U_EMRSTRETCHDIBITS_set(m.Bounds(), point32_set(x, y), point32_set(w, h), point32_set(0, 0),
                               point32_set(w, h), U_DIB_RGB_COLORS, U_SRCCOPY, dib.info,
                               uint32_t(dib.pixels.size()), dib.pixels.data()));
  } else {
    // Only the target position and size are scaled to logical units; the source size stays in
    // bitmap pixels.
    m.W(U_WMRSTRETCHDIB_set(m.P16(x, y), m.P16(w, h), U_POINT16{0, 0},
                            U_POINT16{int16_t(w), int16_t(h)}, U_DIB_RGB_COLORS, U_SRCCOPY, dib.info,
                            uint32_t(dib.pixels.size()), dib.pixels.data()));
  }
}

void tMetafileWriter::Mapping(int mapMode, QPoint windowOrg, QPoint windowExt, QPoint viewportOrg,
                              QPoint viewportExt) {
  tImpl& m = *impl_;
  // Unlike P16, this helper does not scale: a test passes the exact values it wants in the
  // records. They replace the mapping the constructor wrote for WMF.
  auto p16 = [](QPoint p) { return U_POINT16{int16_t(p.x()), int16_t(p.y())}; };
  if (m.o.emf) {
    // The mode comes first because the extents count only in the isotropic and anisotropic modes.
    m.E(U_EMRSETMAPMODE_set(uint32_t(mapMode)));
    m.E(U_EMRSETWINDOWORGEX_set(point32_set(windowOrg.x(), windowOrg.y())));
    m.E(U_EMRSETWINDOWEXTEX_set(sizel_set(windowExt.x(), windowExt.y())));
    m.E(U_EMRSETVIEWPORTORGEX_set(point32_set(viewportOrg.x(), viewportOrg.y())));
    m.E(U_EMRSETVIEWPORTEXTEX_set(sizel_set(viewportExt.x(), viewportExt.y())));
  } else {
    m.W(U_WMRSETMAPMODE_set(uint16_t(mapMode)));
    m.W(U_WMRSETWINDOWORG_set(p16(windowOrg)));
    m.W(U_WMRSETWINDOWEXT_set(p16(windowExt)));
    m.W(U_WMRSETVIEWPORTORG_set(p16(viewportOrg)));
    // libuemf 0.2.8 writes this record with the window extent's function: mended here.
    char* extent = U_WMRSETVIEWPORTEXT_set(p16(viewportExt));
    // The function number takes bytes 4 and 5, after the 4-byte record size, low byte first, so
    // this stores 0x020E. A null record is left for W to report.
    if (extent) extent[4] = char(0x0E), extent[5] = char(0x02);
    m.W(extent);
  }
}

void tMetafileWriter::Arc(int left, int top, int right, int bottom) {
  tImpl& m = *impl_;
  if (m.o.emf) {
    // The arc runs from the direction of the top left corner to that of the bottom right one, by
    // default anticlockwise, so it draws the lower left half of the ellipse. The WMF call below
    // takes the two points before the rectangle.
    m.E(U_EMRARC_set(rectl_set(point32_set(left, top), point32_set(right, bottom)),
                     point32_set(left, top), point32_set(right, bottom)));
  } else {
    m.W(U_WMRARC_set(m.P16(left, top), m.P16(right, bottom),
                     U_RECT16_set(m.P16(left, top), m.P16(right, bottom))));
  }
}

// The bytes are kept aside unchecked, and Finish puts them just before the end record, after all
// drawing, wherever in the sequence Raw was called.
void tMetafileWriter::Raw(const std::string& record) { impl_->raw += record; }

// Call this once, after the last drawing call, since it appends the end record and closes the
// track.
std::string tMetafileWriter::Finish() {
  tImpl& m = *impl_;
  std::string file;
  size_t eof = 0;
  if (m.o.emf) {
    m.E(U_EMREOF_set(0, nullptr, m.et));
    Check(emf_finish(m.et, m.eht) == 0, "emf_finish");
    file.assign(m.et->buf, m.et->used);
    // The end record takes the last 20 bytes of an EMF and the last 6 of a WMF; raw records go in
    // front of it so that a player still reaches them.
    eof = file.size() - 20;
  } else {
    m.W(U_WMREOF_set());
    Check(wmf_finish(m.wt) == 0, "wmf_finish");
    file.assign(m.wt->buf, m.wt->used);
    eof = file.size() - 6;
  }
  if (!m.raw.empty()) {
    file.insert(eof, m.raw);
    if (m.o.emf) {
      // The header was completed before the insertion, so its totals are raised by hand: the file
      // size in bytes at 48 and the record count at 52. The count grows by one, so the raw bytes
      // should form a single record.
      Set32(file, 48, Get32(file, 48) + uint32_t(m.raw.size()));
      Set32(file, 52, Get32(file, 52) + 1);
    } else {
      const size_t at = WmfStart(file) + 6;
      // WMF counts its size in 16-bit words without the placeable header, so 8 raw bytes add 4.
      // Raw bytes must be even in number.
      Set32(file, at, Get32(file, at) + uint32_t(m.raw.size() / 2));
    }
  }
  return file;
}

std::string MetafileFixture(bool emf) {
  tMetafileWriter::tOptions options;
  options.emf = emf;
  return MetafileFixture(options);
}

// Draws a filled red rectangle, a blue line at y = 40 and green text. The second Pen call replaces
// the red pen, so the line comes out blue while the red brush stays selected.
std::string MetafileFixture(const tMetafileWriter::tOptions& options) {
  tMetafileWriter w(options);
  w.Pen(qRgb(255, 0, 0));
  w.Brush(qRgb(255, 0, 0));
  w.Rectangle(10, 10, 50, 30);
  w.Pen(qRgb(0, 0, 255));
  w.Line(10, 40, 90, 40);
  w.Font(16);
  w.TextColour(qRgb(0, 160, 0));
  w.TransparentText();
  w.Text(60, 4, "Hi");
  return w.Finish();
}

std::string CutMetafile(const std::string& file, size_t bytes) {
  // The clamp keeps the length from wrapping below zero when more bytes are cut than exist. Enough
  // must remain to hold the size field written below.
  std::string cut = file.substr(0, file.size() - std::min(bytes, file.size()));
  if (IsEmfFile(file)) {
    // The header's size is set to the shortened length, so a reader meets a record that ends too
    // early and not merely a wrong file size. Cutting 10 bytes from a WMF lowers its word count by
    // 5.
    Set32(cut, 48, uint32_t(cut.size()));
  } else {
    const size_t start = WmfStart(file);
    Set32(cut, start + 6, uint32_t((cut.size() - start) / 2));
  }
  return cut;
}

}  // namespace fixtures
