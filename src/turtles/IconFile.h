// Icons and cursors (.ICO, .CUR): the directory's 32 x 32 entry (the deepest of them), else the
// largest; an entry is a bitmap with its AND mask or a PNG (Qt's built-in reader). The picture
// is the icon drawn over white, so its transparent pixels are white.
#pragma once
#include <QImage>
#include <cstddef>
#include <cstdint>

QImage ReadIcon(const uint8_t* data, size_t size);

// A PNG through Qt's reader as ARGB32, its size checked from its header before any pixel is
// made (EInvalidGraphic).
QImage ReadPng(const uint8_t* data, size_t size);
// The size (and bits per pixel) that the header of a PNG or of a bitmap without its file
// header records, a bitmap's height as it stands (negative: top-down); false when the bytes
// are too short for it.
bool PictureHeaderSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height,
                       int32_t* depth = nullptr);
