// Loading an image by name: one table from the file extension to its reader, the built-in
// "*name" resources, the clipboard, the archive and the base folder; the built-in turtle.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class tLogoImage;

// A reader makes an image of the file's bytes (mode 1: only the first picture) or raises
// EInvalidGraphic; chunk is the image chunk an LGF container is asked for.
using tPictureReader = tLogoImage* (*)(const std::string& bytes, int32_t mode, int32_t chunk);

struct tPictureFormat {
  std::string extension;    // upper case with its dot: ".BMP"
  std::string description;  // from the user-interface section GraphicFileFormats
  tPictureReader read = nullptr;  // nil: known but not read here (erImageFile)
};

// The table, with its descriptions in the current user-interface language (built again on
// every call).
void RegisterPictureFormats();
const std::vector<tPictureFormat>& PictureFormats();
// The format of an extension (upper case with its dot); nil for an LGF container.
const tPictureFormat* FindPictureFormat(const std::string& extension);

// The parts of a name as CreateFromName reads it: the extension upper-cased ("" when none),
// the name without it and without a trailing ":n", and that chunk number (0 when none).
struct tImageName {
  std::string base;
  std::string extension;
  std::string written;  // the extension as the name spells it
  int32_t chunk = 0;
};
tImageName SplitImageName(const std::string& name);

// The built-in turtle: the resource TURTLE of type LGF, loaded on first use and kept for the
// whole run (always the same value).
tLogoImage* DefaultTurtleImage();
// The built-in turtle when it has been loaded, else nil (nothing can be it yet).
tLogoImage* LoadedDefaultTurtleImage();

// A single picture from a picture file: no mask, delay 0, hot spot at its centre, style frame.
tLogoImage* ImageOfPicture(const class QImage& picture);
