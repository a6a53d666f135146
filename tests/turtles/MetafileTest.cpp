// Metafiles: the fixture drawing (a red rectangle, a blue line, a text) at its pixels in every
// kind, the mapping, DIB bits, records that are skipped and counted, damaged files that draw
// nothing, and the drawing's bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "tests/turtles/ImageFixtures.h"
#include "tests/turtles/MetafileFixtures.h"
#include "turtles/Dib.h"
#include "turtles/Metafile.h"

using namespace fixtures;

namespace {

const QRgb kWhite = qRgb(255, 255, 255), kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);

QImage Read(const std::string& bytes, tMetafileReport* report = nullptr) {
  return ReadMetafile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), report);
}

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

bool Greenish(QRgb c) { return qGreen(c) > 100 && qRed(c) < 80 && qBlue(c) < 80; }

struct tKind {
  const char* name;
  std::function<std::string()> make;
};

const tKind kKinds[] = {
    {"WMF", [] { return MetafileFixture(false); }},
    {"EMF", [] { return MetafileFixture(true); }},
    // Without its placeable header a WMF takes its size from the window's extent.
    {"WMF without placeable header",
     [] {
       tMetafileWriter::tOptions o;
       o.placeable = false;
       return MetafileFixture(o);
     }},
};

}  // namespace

TEST(Metafile, TheFixtureIsDrawnAtItsPixels) {
  for (const tKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string file = kind.make();
    ASSERT_TRUE(LooksLikeMetafile(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    tMetafileReport report;
    const QImage image = Read(file, &report);
    ASSERT_EQ(image.size(), QSize(100, 50));
    EXPECT_EQ(report.skipped, 0);
    EXPECT_GT(report.played, 8);
    // The rectangle covers (10, 10) to (49, 29): its right and bottom edges stay outside.
    for (QPoint p : {QPoint(10, 10), QPoint(49, 10), QPoint(10, 29), QPoint(49, 29), QPoint(30, 20)})
      EXPECT_EQ(At(image, p.x(), p.y()), kRed) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(9, 20), QPoint(50, 20), QPoint(30, 9), QPoint(30, 30)})
      EXPECT_EQ(At(image, p.x(), p.y()), kWhite) << p.x() << "," << p.y();
    // The line along y = 40, one pixel thick.
    for (int x : {10, 30, 50, 70, 89}) EXPECT_EQ(At(image, x, 40), kBlue) << x;
    for (int x : {9, 91}) EXPECT_EQ(At(image, x, 40), kWhite) << x;
    for (int y : {39, 41}) EXPECT_EQ(At(image, 50, y), kWhite) << y;
    // The text: green pixels, all inside its box from (60, 4), about 16 pixels high.
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        if (!Greenish(At(image, x, y))) continue;
        if (x >= 60 && x < 84 && y >= 4 && y < 24) ++inside;
        else ++outside;
      }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
  }
}

TEST(Metafile, TheWindowAndViewportMapTheDrawing) {
  // A window of 200 x 100 logical units on a viewport of 100 x 50 (the picture's pixels in a
  // WMF, the reference device's in an EMF): (20, 20)-(100, 60) lands on (10, 10)-(50, 30).
  for (bool emf : {false, true}) {
    SCOPED_TRACE(emf ? "EMF" : "WMF");
    tMetafileWriter::tOptions o;
    o.emf = emf;
    o.unitsPerPixel = 1;  // the writer's figures are the file's logical units
    tMetafileWriter w(o);
    w.Mapping(8 /* anisotropic */, QPoint(0, 0), QPoint(200, 100), QPoint(0, 0), QPoint(100, 50));
    w.NullPen();
    w.Brush(kBlue);
    w.Rectangle(20, 20, 100, 60);
    const QImage image = Read(w.Finish());
    EXPECT_EQ(At(image, 10, 10), kBlue);
    EXPECT_EQ(At(image, 49, 29), kBlue);
    EXPECT_EQ(At(image, 50, 30), kWhite);
    EXPECT_EQ(At(image, 9, 9), kWhite);
  }
}

TEST(Metafile, EveryMapModeScalesAsItsUnit) {
  // The rectangle from 10 to 50 pixels across and 20 to 40 down, in each mode's units: the
  // fixed modes at 96 pixels an inch with y growing upwards from the viewport's origin at the
  // bottom, the isotropic one at the smaller of its two scales.
  struct tMode {
    const char* name;
    int mode;
    double unitsPerPixel;
    bool yUp;
    QPoint windowExt, viewportExt;
  };
  const tMode modes[] = {
      {"text", 1, 1, false, {}, {}},
      {"lometric", 2, 254.0 / 96, true, {}, {}},
      {"himetric", 3, 2540.0 / 96, true, {}, {}},
      {"loenglish", 4, 100.0 / 96, true, {}, {}},
      {"hienglish", 5, 1000.0 / 96, true, {}, {}},
      {"twips", 6, 15, true, {}, {}},
      {"isotropic", 7, 2, false, {200, 100}, {100, 100}},
      {"anisotropic", 8, 2, false, {200, 100}, {100, 50}},
  };
  for (bool emf : {false, true})
    for (const tMode& m : modes) {
      SCOPED_TRACE(std::string(emf ? "EMF " : "WMF ") + m.name);
      tMetafileWriter::tOptions o;
      o.emf = emf;
      o.unitsPerPixel = 1;
      tMetafileWriter w(o);
      const QPoint origin = m.yUp ? QPoint(0, 50) : QPoint(0, 0);
      w.Mapping(m.mode, QPoint(0, 0), m.windowExt, origin, m.viewportExt);
      w.NullPen();
      w.Brush(kBlue);
      auto u = [&](int px) { return int(std::lround(px * m.unitsPerPixel)); };
      if (m.yUp) w.Rectangle(u(10), u(30), u(50), u(10));
      else w.Rectangle(u(10), u(20), u(50), u(40));
      const QImage image = Read(w.Finish());
      ASSERT_EQ(image.size(), QSize(100, 50));
      for (QPoint p : {QPoint(12, 22), QPoint(47, 22), QPoint(12, 37), QPoint(47, 37)})
        EXPECT_EQ(At(image, p.x(), p.y()), kBlue) << p.x() << "," << p.y();
      for (QPoint p : {QPoint(7, 30), QPoint(53, 30), QPoint(30, 17), QPoint(30, 43)})
        EXPECT_EQ(At(image, p.x(), p.y()), kWhite) << p.x() << "," << p.y();
    }
}

TEST(Metafile, DibBitsAreDrawnAndOtherRecordsAreSkippedAndCounted) {
  for (bool emf : {false, true}) {
    SCOPED_TRACE(emf ? "EMF" : "WMF");
    tMetafileWriter::tOptions o;
    o.emf = emf;
    tMetafileWriter w(o);
    const QImage bits = Pattern(6, 4);
    w.Picture(bits, 5, 7);
    w.Arc(0, 0, 20, 20);
    w.Arc(0, 0, 30, 30);
    tMetafileReport report;
    const QImage image = Read(w.Finish(), &report);
    EXPECT_EQ(report.skipped, 2);
    EXPECT_EQ(report.played, emf ? 1 : 4);  // the WMF's map mode, window origin and extent
    EXPECT_TRUE(image.copy(5, 7, 6, 4).convertToFormat(QImage::Format_RGB32) ==
                bits.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(At(image, 4, 7), kWhite);
    EXPECT_EQ(At(image, 11, 7), kWhite);
  }
}

namespace {

std::string Le16(uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }
std::string L32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// A fixture with one more record before its end.
std::string WithRecord(bool emf, const std::string& record) {
  tMetafileWriter::tOptions o;
  o.emf = emf;
  tMetafileWriter w(o);
  w.Pen(kRed);
  w.Rectangle(1, 1, 20, 20);
  w.Raw(record);
  return w.Finish();
}

}  // namespace

TEST(Metafile, ADamagedFileDrawsNothing) {
  const std::string wmf = MetafileFixture(false), emf = MetafileFixture(true);
  struct tCase {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a metafile", "metafile"},
      {"WMF cut inside its last drawing record", CutMetafile(wmf, 6 + 4)},
      {"EMF cut inside its last drawing record", CutMetafile(emf, 20 + 8)},
      {"WMF shorter than its header says", wmf.substr(0, wmf.size() - 6)},
      {"EMF shorter than its header says", emf.substr(0, emf.size() - 20)},
      // A rectangle of 5 words, two short of its corners.
      {"WMF record too short for its kind", WithRecord(false, L32(5) + Le16(0x041B) + Le16(1) + Le16(2))},
      {"WMF record whose size runs past the file",
       WithRecord(false, L32(0x7FFFFFFF) + Le16(0x041B) + std::string(8, '\0'))},
      {"WMF record of no size", WithRecord(false, L32(0) + Le16(0x041B))},
      {"WMF polygon count past its record",
       WithRecord(false, L32(5) + Le16(0x0324) + Le16(0xFFFF) + Le16(0))},
      {"WMF poly-polygon counts past its record",
       WithRecord(false, L32(6) + Le16(0x0538) + Le16(1) + Le16(0x7FFF) + Le16(0))},
      {"EMF record whose size runs past the file",
       WithRecord(true, L32(87) + L32(0x7FFFFFF0) + std::string(24, '\0'))},
      {"EMF polyline count of 2^31",
       WithRecord(true, L32(87) + L32(32) + std::string(16, '\0') + L32(0x80000000u) + L32(0))},
      {"EMF poly-polygon count of 2^31",
       WithRecord(true, L32(91) + L32(40) + std::string(16, '\0') + L32(0x80000000u) + L32(4) +
                            L32(4) + L32(0))},
      {"EMF text past its record",
       WithRecord(true, L32(84) + L32(76) + std::string(28, '\0') + L32(0) + L32(0) +
                            L32(0x40000000) + L32(8) + L32(0x100) + L32(0) + std::string(16, '\0'))},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    tMetafileReport report;
    report.played = -1;
    EXPECT_THROW(Read(c.bytes, &report), EInvalidGraphic);
    // The reader failed before the player began.
    EXPECT_EQ(report.played, -1);
  }
}

TEST(Metafile, APictureTooLargeOrOfNoSizeIsRefused) {
  std::string wmf = MetafileFixture(false);
  // The placeable box's units an inch: 1 makes 1500 units 144,000 pixels.
  std::string huge = wmf;
  huge[14] = 1, huge[15] = 0;
  EXPECT_THROW(Read(huge), EInvalidGraphic);
  std::string none = wmf;
  none[14] = 0, none[15] = 0;
  EXPECT_THROW(Read(none), EInvalidGraphic);
}

TEST(Metafile, TheDrawingIsBounded) {
  // Full-picture fills of 4096 x 4096: the bound holds 64 of them; the rest are skipped.
  tMetafileWriter::tOptions o;
  o.emf = true;
  o.width = 4096;
  o.height = 4096;
  tMetafileWriter w(o);
  w.Brush(kBlue);
  for (int i = 0; i < 70; ++i) w.Rectangle(0, 0, 4096, 4096);
  tMetafileReport report;
  const QImage image = Read(w.Finish(), &report);
  EXPECT_GT(report.skipped, 0);
  EXPECT_LT(report.skipped, 10);
  EXPECT_EQ(At(image, 2000, 2000), kBlue);
}
