// The pictures of a text box's rich text as images: decoded by the image layer's picture
// readers (ImageServices().DecodePicture; a device-dependent bitmap is made a device-independent
// one first), shown at the size their group asks for, within a budget of pixels that the
// decoding and the pictures kept both take from.
#pragma once
#include <QImage>
#include <QSize>
#include <cstdint>

#include "controls/RichText.h"

// The size a picture is shown with, in pixels at 96 per inch: its goal (twips), else a
// metafile's size (0.01 mm), else its own (natural), scaled; each side at most
// kRtfMaxPictureSide. Empty when nothing tells a size.
QSize RichPictureSize(const tRichPicture& picture, QSize natural);
// The picture at its shown size (ARGB32); null when its data are no picture of its kind, or
// when it needs more pixels than the budget has left. The budget loses what it took.
QImage RichPictureImage(const tRichPicture& picture, int64_t& budget);
// An image (one pasted into a box) as a PNG picture shown at the size.
tRichPicture PngPicture(const QImage& image, QSize shown);
// A device-dependent bitmap's bits (\wbitmap: 1, 4, 16, 24 or 32 bits, one plane, rows of
// widthBytes, top-down) as a bitmap without its file header; empty when the bits cannot be
// one or are cut short.
std::string DibOfBitmapBits(const tRichPicture& picture);
