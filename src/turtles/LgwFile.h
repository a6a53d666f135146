// The older LGW picture list, read but never written: a count, then one record per picture
// (total size, hot spot, image size) holding the image as a bitmap file and, when the record is
// longer, its mask as a second one. Each picture becomes a frame set of its own; the image
// follows the turtle's heading.
#pragma once
#include <cstddef>
#include <cstdint>

class tLogoImage;

// EInvalidGraphic for a damaged list.
tLogoImage* ReadLgw(const uint8_t* data, size_t size, bool firstOnly);
