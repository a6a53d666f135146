// Text of several lines at an angle on a canvas, for labels of turtles and drawing lists.
//
// For now every font is drawn level: measuring answers the angle 0, as for fonts that cannot
// turn. Lines break at CR (an LF right after it is skipped) and at a lone LF.
#pragma once
#include <QFont>
#include <string>
#include <vector>

#include "core/support/IntGeometry.h"
#include "world/prims/LogoFont.h"

class Canvas;

// The Qt font of a record: pixel size from points at 96 dpi (size 0: 16 pixels), bold,
// italic, underline, strikeout, the face as family, no antialiasing.
QFont FontOfRecord(const LogoFontRec& font);

// The boxes of the non-empty lines from the point (top-left and bottom-right corner each,
// unturned); the point moves past the text as drawing it would; the angle may become 0.
void MeasureTextLines(Canvas& canvas, tIntPoint& point, const LogoFontRec& font,
                      std::vector<tIntPoint>& boxes, treal& angle, const std::string& text);
// Draws the lines from the point in the text colour, on the background colour when the font
// is opaque; the point moves past the text.
void DrawTextLines(Canvas& canvas, tIntPoint& point, const LogoFontRec& font, treal angle,
                   tColour background, tColour textColour, const std::string& text);
