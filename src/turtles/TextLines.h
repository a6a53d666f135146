// Text in a font record: the Qt font of a record, and the measuring and drawing of text of
// several lines at any angle that turtle labels and the drawing lists' text command use.
//
// Fonts are sized at a fixed 96 dpi (12 pt is 16 px), whatever the display says, so a project
// draws the same pixels everywhere; text is never antialiased, so a label has exactly the text
// colour and, when opaque, the background colour. The raster faces of old projects ("System",
// "Fixedsys", ...) take a stand-in face and are drawn level, so their labels stay level.
//
// Needs a QGuiApplication (the offscreen platform will do). Callers draw under their canvas's
// lock; the functions themselves may run on any thread.
#pragma once
#include <QFont>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "core/support/IntGeometry.h"
#include "world/prims/LogoFont.h"

class Canvas;

// Pixels of a size in points at 96 dpi, rounded; size 0 (the font mapper's choice) is 16.
int FontPixelSize(int32_t points);
// The unrotated Qt font of the record: pixel size, weight 700 or 400, italic, underline,
// strikeout, the face (raster faces through their stand-ins), no antialiasing.
QFont FontOfRecord(const LogoFontRec& font);
// False for the raster faces, whose text is drawn level.
bool IsRotatableFont(const LogoFontRec& font);
// The text's bytes as Unicode: charset 238 as Windows-1250, 0 as Windows-1252, any other in the
// project's code page.
QString FontText(const LogoFontRec& font, const std::string& text);

struct tTextSizeInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t leading = 0;  // external leading: the gap between lines
};
// The extent of the text as one line in the unrotated font, and the font's ascent and leading.
tTextSizeInfo TextSizeInfo(Canvas& canvas, const std::string& text, const LogoFontRec& font);

// Lines end at CR, CR LF or a lone LF. For each non-empty line two corners go to the boxes, top
// left and bottom right, widened by the overhangs of its first and last characters; after each
// line but the last the point moves one line height down, after a non-empty last line by its
// width to the right. With the baseline flag the point is first lifted by the ascent. A font
// that cannot turn sets the angle to 0; with an angle the resulting point is turned by -angle
// (RotatePoint), the boxes stay level.
void MeasureTextLines(Canvas& canvas, tIntPoint& point, const LogoFontRec& font,
                      std::vector<tIntPoint>& boxes, treal& angle, const std::string& text);
// Draws the lines turned clockwise by the angle (a font that cannot turn: level) in the text
// colour, on the background colour when the font is opaque; the point is the top left of the
// first line, or on its base line with the baseline flag. The point ends where a following text
// continues: one line step (turned) per line break, then the last line's width (turned).
void DrawTextLines(Canvas& canvas, tIntPoint& point, const LogoFontRec& font, treal angle,
                   tColour background, tColour colour, const std::string& text);
