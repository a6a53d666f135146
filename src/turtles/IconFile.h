// Icons and cursors (.ICO, .CUR): the directory's 32 x 32 entry (the deepest of them), else the
// largest; an entry is a bitmap with its AND mask or a PNG (Qt's built-in reader). The picture
// is the icon drawn over white, so its transparent pixels are white.
#pragma once
#include <QImage>
#include <cstddef>
#include <cstdint>

QImage ReadIcon(const uint8_t* data, size_t size);
