// Windows metafiles as pictures: a WMF (with or without its placeable header) or an EMF, told
// apart by their first bytes. libuemf checks the records' framing; our own player reads the
// records a drawing program writes (lines, polylines, polygons, poly-polygons, Bézier curves,
// rectangles, rounded rectangles, ellipses, text, pixels, pens, brushes, fonts, paths and their
// fills, pattern fills, DIB bits, the map modes with the window and viewport, the world
// transform, saved states) and draws them with QPainter. Every other record is skipped by its
// size and counted; nothing inside a skipped record is trusted. Text needs fonts, so without a
// GUI application (logo-run's headless images) text records are skipped and counted too.
//
// The whole file is read and checked before anything is drawn: a header that is not one, a
// record cut short, a size running past the file, or a count or offset that its record cannot
// hold raises EInvalidGraphic and nothing is drawn. The picture's size is the file's (its
// frame or its placeable box at 96 pixels per inch) up to kMaxMetafileArea; the drawing is
// bounded too (kMetafilePaintBudget).
#pragma once
#include <QImage>
#include <cstddef>
#include <cstdint>

// What the player did with the records after the header: drawn or applied, or skipped.
struct tMetafileReport {
  int played = 0;
  int skipped = 0;
};

// The largest picture a metafile is drawn into (4096 x 4096), and the most pixels its DIB
// records may hold in all (those past it are skipped and counted).
inline constexpr int64_t kMaxMetafileArea = int64_t(1) << 24;

// Pixels the drawing records of one file may cover in all (each record's device rectangle, or
// a line's length times its width); the records past it are skipped and counted.
inline constexpr int64_t kMetafilePaintBudget = int64_t(1) << 30;

// True when the bytes begin as a metafile (an EMF header record, a placeable header, or a WMF
// header), so that a reader knows which kind it was given.
bool LooksLikeMetafile(const uint8_t* data, size_t size);

// The metafile drawn on white into a new RGB32 picture of its size. EInvalidGraphic for a file
// that is damaged (see above) or of no size.
QImage ReadMetafile(const uint8_t* data, size_t size, tMetafileReport* report = nullptr);
