// JPEG pictures through libjpeg-turbo, decoded straight into the RGB32 rows of the picture
// (JCS_EXT_BGRX); CMYK and YCCK are converted here. Errors come back by longjmp and raise
// EInvalidGraphic; the size is checked against the picture limits after the header and before
// any pixel, progressive streams of more than kMaxJpegScans scans are refused, and libjpeg's
// own working memory is capped.
#pragma once
#include <QImage>
#include <cstddef>
#include <cstdint>

#include "turtles/Dib.h"

inline constexpr int kMaxJpegScans = 500;

// maxArea: fewer pixels than the picture limits allow, refused after the header too.
QImage ReadJpeg(const uint8_t* data, size_t size, int maxScans = kMaxJpegScans,
                int64_t maxArea = kMaxPictureArea);
