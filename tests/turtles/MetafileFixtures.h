// Metafiles for tests, fuzz seeds and the scenario tables' folder, written with libuemf as a
// drawing program writes them: a WMF with its placeable header, or an EMF on a reference device
// of 96 pixels an inch. Coordinates are given in the picture's pixels.
#pragma once
#include <QImage>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fixtures {

class tMetafileWriter {
 public:
  struct tOptions {
    bool emf = false;
    int width = 100;
    int height = 50;
    int unitsPerPixel = 15;  // WMF: logical units a pixel (1440 an inch at 96 pixels an inch)
    bool placeable = true;   // WMF: without it, the window's extent gives the size
  };
  explicit tMetafileWriter(const tOptions& options);
  ~tMetafileWriter();

  // A new pen (width in pixels, 0 the thinnest), brush or font, selected, the one it replaces
  // deleted.
  void Pen(QRgb colour, int width = 0);
  void NullPen();
  void Brush(QRgb colour);
  void NullBrush();
  void Font(int pixels, const std::string& face = "DejaVu Sans");
  void TextColour(QRgb colour);
  void TransparentText();
  void Rectangle(int left, int top, int right, int bottom);
  void Ellipse(int left, int top, int right, int bottom);
  void Line(int x1, int y1, int x2, int y2);
  void Polygon(const std::vector<QPoint>& points);
  void Text(int x, int y, const std::string& text);
  // The picture's bits at (x, y), a 24-bit DIB, at its size.
  void Picture(const QImage& picture, int x, int y);
  // The map mode with the window and the viewport, in the file's own units (not pixels).
  void Mapping(int mapMode, QPoint windowOrg, QPoint windowExt, QPoint viewportOrg,
               QPoint viewportExt);
  // An arc, a record the player does not draw.
  void Arc(int left, int top, int right, int bottom);
  // A record written as it stands, just before the end (for damaged files); the file's sizes
  // in its header count it.
  void Raw(const std::string& record);

  // The whole file, its header's sizes filled in.
  std::string Finish();

 private:
  struct tImpl;
  std::unique_ptr<tImpl> impl_;
};

// The three-part drawing the metafile tests look at, in either kind: a red rectangle from
// (10, 10) to (50, 30), a blue line along y = 40 from x = 10 to 90, and "Hi" in green, 16
// pixels high, its top left at (60, 4), on 100 x 50.
std::string MetafileFixture(bool emf);
// The same drawing written with these options (the picture 100 x 50 either way).
std::string MetafileFixture(const tMetafileWriter::tOptions& options);

// The file without its last `bytes` bytes, its header's length of the file made to match (so
// that only the record that is cut short is wrong).
std::string CutMetafile(const std::string& file, size_t bytes);

}  // namespace fixtures
