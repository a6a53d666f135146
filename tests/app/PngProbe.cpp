// png-probe FILE [X Y]: the picture's width and height, or the red, green and blue of one
// pixel, for the tests that check what a run painted.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: png-probe FILE [X Y]\n");
    return 2;
  }
  const QImage image(QString::fromLocal8Bit(argv[1]));
  if (image.isNull()) {
    std::fprintf(stderr, "png-probe: cannot read %s\n", argv[1]);
    return 1;
  }
  if (argc == 2) {
    std::printf("%d %d\n", image.width(), image.height());
    return 0;
  }
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  if (!image.valid(x, y)) {
    std::fprintf(stderr, "png-probe: no pixel %d %d\n", x, y);
    return 1;
  }
  const QColor c = image.pixelColor(x, y);
  std::printf("%d %d %d\n", c.red(), c.green(), c.blue());
  return 0;
}
