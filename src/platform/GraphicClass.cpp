/*
 * Keeps the list of picture formats and uses it to turn a file name into a loaded graphic: the
 * extension picks the format, its maker creates the graphic, and the graphic reads the file
 * itself.
 */
#include "platform/GraphicClass.h"

namespace {

// Folds only ASCII letters, independent of the locale; other bytes must match exactly.
bool SameExtension(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void TGraphic::Assign(const TGraphic*) {
  throw EGraphicAssign("this graphic cannot take a source of that kind");
}

void TPictureFileFormats::RegisterFileFormat(const std::string& extension,
                                             const std::string& description, TGraphicMaker make) {
  for (TGraphicFileFormat& f : formats_)
    if (SameExtension(f.extension, extension)) {
      f = TGraphicFileFormat{extension, description, make};
      return;
    }
  // Growing the vector can move its entries, so a pointer from an earlier Find may no longer hold
  // after a registration.
  formats_.push_back(TGraphicFileFormat{extension, description, make});
}

const TGraphicFileFormat* TPictureFileFormats::Find(const std::string& extension) const {
  for (const TGraphicFileFormat& f : formats_)
    if (SameExtension(f.extension, extension)) return &f;
  return nullptr;
}

std::unique_ptr<TGraphic> TPictureFileFormats::LoadFromFile(const std::string& name) const {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.find_last_of('.');
  // A dot before the last separator belongs to a folder: "a.b/file" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  const TGraphicFileFormat* format = Find(name.substr(dot + 1));
  if (!format || !format->make) return nullptr;
  std::unique_ptr<TGraphic> graphic = format->make();
  // If loading throws, the unique_ptr frees the half-loaded graphic.
  graphic->LoadFromFile(name);
  return graphic;
}
