/*
 * Turns rows of characters into a picture and its mask, then builds a turtle image of 36 frame
 * sets from that one picture. Each turn starts from the unturned base rather than the previous
 * frame, so rounding losses do not add up. The second function serialises the result and drops it.
 */
#include "tests/turtles/TurtleShape.h"

#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/tables/SaveText.h"
#include "turtles/Dib.h"
#include "turtles/LogoImage.h"

tLogoImage* TurtleShapeFromText(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t open = line.find('|'), close = line.rfind('|');
    // Needs two bars: in "|G g|" they are at 0 and 4, which leaves the three characters between.
    if (line.empty() || line[0] == ';' || open == std::string::npos || close <= open) continue;
    rows.push_back(line.substr(open + 1, close - open - 1));
  }
  if (rows.empty()) throw std::runtime_error("no picture rows");
  const int w = int(rows.front().size()), h = int(rows.size());
  QImage image = NewRgbImage(w, h, qRgb(0, 0, 0));
  QImage mask = NewMaskImage(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      QRgb c = qRgb(0, 0, 0);
      // The first row sets the width: at() throws on a shorter row, and a longer one is cut. A
      // space is masked out; unlisted characters stay black.
      switch (rows[size_t(y)].at(size_t(x))) {
        case ' ': mask.setPixel(x, y, 1); break;
        case 'G': c = qRgb(0, 140, 0); break;
        case 'g': c = qRgb(80, 200, 80); break;
        case 'h': c = qRgb(150, 200, 100); break;
        case 'l': c = qRgb(0, 110, 0); break;
        default: break;
      }
      image.setPixel(x, y, c);
    }
  tLogoPicture* base = tLogoPicture::FromImages(image, 0, QPoint(w / 2, h / 2), mask);
  tNewValue<tLogoImage> turtle(new tLogoImage());
  turtle->info.style = kStyleHeading;
  for (int i = 0; i < 36; ++i) {
    tNewValue<tLogoFrame> frame(new tLogoFrame());
    frame->Add(i == 0 ? base->CreateCopy() : RotatePicture(*base, 10.0L * i));
    turtle->AddFrameSet(frame.Take());
  }
  delete base;
  return turtle.Take();
}

std::string TurtleResourceBytes(const std::string& text) {
  tLogoImage* turtle = tlogoobject::AddRef(TurtleShapeFromText(text));
  tStringStream stream;
  turtle->SaveToStream(stream, 1);
  tlogoobject::Release(turtle);
  return stream.data;
}
