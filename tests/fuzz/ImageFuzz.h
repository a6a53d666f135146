// Shared by the picture parsers' fuzz targets: each input goes through one reader; a damaged
// input must end in the reader's own error, never anything else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/errors/Errors.h"
#include "turtles/Dib.h"
#include "turtles/GifImage.h"

template <class F>
void ReadOrRefuse(F&& read) {
  try {
    read();
  } catch (const EInvalidGraphic&) {  // EInvalidGif among them
  } catch (const eLogoException& e) {
    // Only the picture files' own error.
    if (e.code != erImageFile) __builtin_trap();
  }
}
