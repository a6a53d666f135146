#include "turtles/TextLines.h"

#include <QFontMetrics>

#include "platform/Canvas.h"
#include "platform/CodePage.h"

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// Walks the lines as drawing them would, handing each non-empty one with its top-left corner.
template <typename F>
void EachLine(tIntPoint& point, const LogoFontRec& font, const std::string& text, F&& line) {
  const QFontMetrics metrics(FontOfRecord(font));
  const int32_t lineHeight = metrics.height() + metrics.leading();
  int32_t x = point.x, y = point.y;
  if (font.flags & LogoFontRec::kBaseline) y = ClampedAdd(y, -metrics.ascent());
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const QString s = ToUnicode(lines[i]);
    const int32_t width = metrics.horizontalAdvance(s);
    if (!s.isEmpty()) line(s, x, y, width, int32_t(metrics.height()));
    if (i + 1 < lines.size())
      y = ClampedAdd(y, lineHeight);
    else if (!s.isEmpty())
      x = ClampedAdd(x, width);
  }
  point = {x, y};
}

}  // namespace

QFont FontOfRecord(const LogoFontRec& font) {
  QFont f(ToUnicode(font.face));
  f.setPixelSize(font.size > 0 ? std::max(1, (font.size * 96 + 36) / 72) : 16);
  f.setBold(font.style & LogoFontRec::kBold);
  f.setItalic(font.style & LogoFontRec::kItalic);
  f.setUnderline(font.style & LogoFontRec::kUnderline);
  f.setStrikeOut(font.style & LogoFontRec::kStrikeOut);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

void MeasureTextLines(Canvas&, tIntPoint& point, const LogoFontRec& font,
                      std::vector<tIntPoint>& boxes, treal& angle, const std::string& text) {
  angle = 0;
  EachLine(point, font, text, [&](const QString&, int32_t x, int32_t y, int32_t w, int32_t h) {
    boxes.push_back({x, y});
    boxes.push_back({ClampedAdd(x, w), ClampedAdd(y, h)});
  });
}

void DrawTextLines(Canvas& canvas, tIntPoint& point, const LogoFontRec& font, treal,
                   tColour background, tColour textColour, const std::string& text) {
  const QFont qfont = FontOfRecord(font);
  canvas.SetBackground((font.flags & LogoFontRec::kOpaque) != 0, LogoColour(background));
  EachLine(point, font, text, [&](const QString& s, int32_t x, int32_t y, int32_t, int32_t) {
    canvas.DrawText(x, y, s, qfont, LogoColour(textColour));
  });
  canvas.SetBackground(false);
}
