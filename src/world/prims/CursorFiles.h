// The reader of mouse-cursor files: .CUR (a cursor directory whose first entry is a bitmap
// with its mask, or a PNG) and .ANI (an animated cursor, of which the first frame is read),
// each with its hot spot. Every size and offset is checked against the bytes before use.
#pragma once
#include <string>

#include "core/services/ImageServices.h"

// The largest cursor file read.
inline constexpr size_t kMaxCursorFileBytes = 4u << 20;

// The picture of a .CUR or .ANI file's bytes; false for anything else or a damaged file.
bool ReadCursorFile(const std::string& bytes, tPicturePixels& picture);
