// png-probe FILE [X Y [W H R G B]]: the picture's width and height, the red, green and blue of
// one pixel, or how many pixels of the rectangle W x H from X Y are not the colour R G B, for
// the tests that check what a run painted.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4 && argc != 9) {
    std::fprintf(stderr, "usage: png-probe FILE [X Y [W H R G B]]\n");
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
  if (argc == 4) {
    const QColor c = image.pixelColor(x, y);
    std::printf("%d %d %d\n", c.red(), c.green(), c.blue());
    return 0;
  }
  const int w = std::atoi(argv[4]), h = std::atoi(argv[5]);
  if (w < 1 || h < 1 || !image.valid(x + w - 1, y + h - 1)) {
    std::fprintf(stderr, "png-probe: no rectangle %d %d %d %d\n", x, y, w, h);
    return 1;
  }
  const QColor plain(std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8]));
  long others = 0;
  for (int row = y; row < y + h; ++row)
    for (int column = x; column < x + w; ++column)
      if (image.pixelColor(column, row).rgb() != plain.rgb()) ++others;
  std::printf("%ld\n", others);
  return 0;
}
