// Fonts of records, and text of several lines at any angle.
#include "turtles/TextLines.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "core/values/LogoWord.h"
#include "platform/Canvas.h"
#include "platform/CodePage.h"

namespace {

struct tStandIn {
  const char* face;
  const char* standIn;
};
// The raster faces of the original and the outline faces that stand in for them.
constexpr tStandIn kRasterFaces[] = {
    {"system", "DejaVu Sans"},         {"fixedsys", "DejaVu Sans Mono"},
    {"terminal", "DejaVu Sans Mono"},  {"small fonts", "DejaVu Sans"},
    {"ms sans serif", "Liberation Sans"}, {"ms serif", "Liberation Serif"},
    {"courier", "Liberation Mono"},
};

const tStandIn* RasterFace(const std::string& face) {
  std::string lower(face);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const tStandIn& r : kRasterFaces)
    if (lower == r.face) return &r;
  return nullptr;
}

tIntPoint Moved(tIntPoint p, tIntPoint by) {
  return tIntPoint{ClampedAdd(p.x, by.x), ClampedAdd(p.y, by.y)};
}

// The point turned by -angle, as the text runs clockwise.
tIntPoint Turned(tIntPoint p, treal angle) {
  const tLogoPoint r = RotatePoint(tLogoPoint{p.x, p.y}, -angle);
  return tIntPoint{r.x, r.y};
}

// The angle the font is made with: whole tenths of a degree, as the font mapper takes it.
qreal FontAngle(treal angle) {
  if (!std::isfinite(double(angle))) return 0;
  return qreal(RoundHalfAway(double(angle) * -10)) / -10;
}

// Calls line(text, isLast) for each line: lines end at CR (a LF right after it is skipped) or
// at a lone LF.
template <class F>
void ForEachLine(const QString& text, F&& line) {
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    line(text.mid(start, i - start), false);
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  line(text.mid(start), true);
}

struct tFontMetricsOf {
  LogoFontRec record;
  QFont font;
  QFontMetrics metrics;
  int lineHeight;
  explicit tFontMetricsOf(const LogoFontRec& rec)
      : record(rec),
        font(FontOfRecord(rec)),
        metrics(font),
        lineHeight(metrics.height() + std::max(0, metrics.leading())) {}

  // The width of a line: the advances of its characters, as the text is laid out without
  // kerning or shaping. Characters of the code pages are kept once measured.
  int Width(const QString& line) const {
    int64_t width = 0;
    for (const QChar c : line) {
      if (c.unicode() >= kKeptChars) return metrics.horizontalAdvance(line);
      int16_t& a = advances[c.unicode()];
      if (a < 0) a = int16_t(std::clamp(metrics.horizontalAdvance(c), 0, 0x7FFF));
      width += a;
    }
    return int(std::min<int64_t>(width, INT32_MAX));
  }

 private:
  // Up to the last character of Windows-1250 and Windows-1252 (the trade mark sign).
  static constexpr char16_t kKeptChars = 0x2123;
  mutable std::vector<int16_t> advances = std::vector<int16_t>(kKeptChars, -1);
};

// The fonts a thread used last: labels and drawing lists keep to a few fonts, and making a font
// and its metrics costs more than measuring a line. Fonts must not outlive Qt: the
// application's own thread drops its fonts as the application ends (its thread-local ones would
// go only after it); a thread that ends after the application leaves them.
struct tRecentFonts {
  std::vector<std::unique_ptr<tFontMetricsOf>> fonts;
  ~tRecentFonts() {
    if (!QCoreApplication::instance())
      for (auto& f : fonts) f.release();
  }
};
thread_local tRecentFonts gRecentFonts;

void DropApplicationThreadsFonts() { gRecentFonts.fonts.clear(); }

const tFontMetricsOf& MetricsOf(const LogoFontRec& rec) {
  constexpr std::size_t kKept = 4;
  auto& fonts = gRecentFonts.fonts;
  for (std::size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i]->record == rec) {
      if (i != 0) std::rotate(fonts.begin(), fonts.begin() + i, fonts.begin() + i + 1);
      return *fonts.front();
    }
  if (fonts.empty()) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread())
      qAddPostRoutine(DropApplicationThreadsFonts);
  }
  if (fonts.size() == kKept) fonts.pop_back();
  fonts.insert(fonts.begin(), std::make_unique<tFontMetricsOf>(rec));
  return *fonts.front();
}

}  // namespace

int FontPixelSize(int32_t points) {
  if (points <= 0) return 16;
  return int((int64_t(points) * 96 + 36) / 72);
}

QFont FontOfRecord(const LogoFontRec& rec) {
  const tStandIn* raster = RasterFace(rec.face);
  QFont font(raster ? QString::fromLatin1(raster->standIn) : FontText(rec, rec.face));
  font.setPixelSize(FontPixelSize(rec.size));
  font.setWeight(rec.Has(LogoFontRec::kBold) ? QFont::Bold : QFont::Normal);
  font.setItalic(rec.Has(LogoFontRec::kItalic));
  font.setUnderline(rec.Has(LogoFontRec::kUnderline));
  font.setStrikeOut(rec.Has(LogoFontRec::kStrikeOut));
  font.setKerning(false);
  font.setStyleStrategy(
      QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias | QFont::PreferNoShaping));
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

bool IsRotatableFont(const LogoFontRec& font) { return RasterFace(font.face) == nullptr; }

QString FontText(const LogoFontRec& font, const std::string& text) {
  if (font.charset == 238) return ToUnicode(text, tCodePage::Windows1250);
  if (font.charset == 0) return ToUnicode(text, tCodePage::Windows1252);
  return ToUnicode(text);
}

tTextSizeInfo TextSizeInfo(Canvas& canvas, const std::string& text, const LogoFontRec& font) {
  const tFontMetricsOf& f = MetricsOf(font);
  return tTextSizeInfo{f.Width(FontText(font, text)), f.metrics.height(),
                       f.metrics.ascent(), std::max(0, f.metrics.leading())};
}

void MeasureTextLines(Canvas& canvas, tIntPoint& point, const LogoFontRec& font,
                      std::vector<tIntPoint>& boxes, treal& angle, const std::string& text) {
  const tFontMetricsOf& f = MetricsOf(font);
  if (!IsRotatableFont(font)) angle = 0;
  if (font.Baseline()) point.y = ClampedAdd(point.y, -f.metrics.ascent());
  const int height = f.metrics.height();
  ForEachLine(FontText(font, text), [&](const QString& line, bool last) {
    if (!line.isEmpty()) {
      const int width = f.Width(line);
      const int leftOverhang = std::max(0, -f.metrics.leftBearing(line.front()));
      const int rightOverhang = std::max(0, -f.metrics.rightBearing(line.back()));
      boxes.push_back(tIntPoint{ClampedAdd(point.x, -leftOverhang), point.y});
      boxes.push_back(Moved(point, tIntPoint{ClampedAdd(width, rightOverhang), height}));
      if (last) point = Moved(point, tIntPoint{width, 0});
    }
    if (!last) point = Moved(point, tIntPoint{0, f.lineHeight});
  });
  if (angle != 0) point = Turned(point, angle);
}

void DrawTextLines(Canvas& canvas, tIntPoint& point, const LogoFontRec& font, treal angle,
                   tColour background, tColour colour, const std::string& text) {
  const tFontMetricsOf& f = MetricsOf(font);
  if (!IsRotatableFont(font)) angle = 0;
  const qreal turn = FontAngle(angle);
  const tIntPoint step = angle != 0 ? Turned(tIntPoint{0, f.lineHeight}, angle)
                                     : tIntPoint{0, f.lineHeight};
  const int ascent = f.metrics.ascent(), height = f.metrics.height();
  const int top = font.Baseline() ? -ascent : 0;
  const QRect clip = canvas.ClipRect();
  QPainter painter;
  ForEachLine(FontText(font, text), [&](const QString& line, bool last) {
    if (!line.isEmpty()) {
      const int width = f.Width(line);
      if (!clip.isEmpty()) {
        if (!painter.isActive()) {
          painter.begin(&canvas.Image());
          painter.setRenderHint(QPainter::Antialiasing, false);
          painter.setRenderHint(QPainter::TextAntialiasing, false);
          painter.setClipRect(clip);
          painter.setFont(f.font);
          painter.setPen(QColor::fromRgb(LogoColourToRgb(colour)));
        }
        painter.resetTransform();
        painter.translate(point.x, point.y);
        if (turn != 0) painter.rotate(turn);
        if (font.Opaque())
          painter.fillRect(QRect(0, top, width, height), QColor::fromRgb(LogoColourToRgb(background)));
        painter.drawText(QPoint(0, top + ascent), line);
      }
      if (last) point = Moved(point, angle != 0 ? Turned(tIntPoint{width, 0}, angle)
                                                : tIntPoint{width, 0});
    }
    if (!last) point = Moved(point, step);
  });
}
