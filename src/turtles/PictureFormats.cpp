/*
 * Turns a picture name into a tLogoImage. The name is split into base, extension and chunk number,
 * the bytes come from the clipboard, a built-in resource, the archive or the base folder, and the
 * extension picks the reader that parses them. The format table lives in TurtlesLayer() and is
 * filled on first use. EInvalidGraphic from a reader is turned into the image-file error, which
 * names the extension.
 */
#include "turtles/PictureFormats.h"

#include <QImage>
#include <memory>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/streams/Resources.h"
#include "core/streams/Streams.h"
#include "core/tables/SaveText.h"
#include "turtles/Dib.h"
#include "turtles/GifImage.h"
#include "turtles/IconFile.h"
#include "turtles/JpegImage.h"
#include "turtles/LgwFile.h"
#include "turtles/LogoClipboard.h"
#include "turtles/LogoImage.h"
#include "turtles/Metafile.h"
#include "turtles/TurtlesLayer.h"
#include "world/prims/Environment.h"
#include "world/project/Archive.h"
#include "world/project/Startup.h"

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

tLogoImage* ReadBmpImage(const std::string& bytes, int32_t, int32_t) {
  return ImageOfPicture(ReadBitmapFile(bytes));
}

tLogoImage* ReadIconImage(const std::string& bytes, int32_t, int32_t) {
  return ImageOfPicture(ReadIcon(Bytes(bytes), bytes.size()));
}

tLogoImage* ReadJpegImage(const std::string& bytes, int32_t, int32_t) {
  return ImageOfPicture(ReadJpeg(Bytes(bytes), bytes.size()));
}

// One frame set of the composed frames; mode 1 keeps the first. A stream without a frame is
// no GIF the decoder reads.
tLogoImage* ReadGifImage(const std::string& bytes, int32_t mode, int32_t) {
  tNewValue<tLogoImage> image(new tLogoImage());
  image->info.style = kStyleFrame;
  tNewValue<tLogoFrame> frame(new tLogoFrame());
  TGIF::Decode(Bytes(bytes), bytes.size(), [&](tGifFrame&& f) {
    QImage colours, mask;
    SplitAlphaMask(std::move(f.bitmap), colours, mask);
    frame->Add(tLogoPicture::FromImages(colours, f.delay, QPoint(f.hotX, f.hotY), mask));
    return mode != 1;
  });
  if (frame->Count() == 0) throw EInvalidGif();
  image->AddFrameSet(frame.Take());
  return image.Take();
}

// A WMF or an EMF, whichever the bytes are: drawn into a picture of its own size.
tLogoImage* ReadMetafileImage(const std::string& bytes, int32_t, int32_t) {
  return ImageOfPicture(ReadMetafile(Bytes(bytes), bytes.size()));
}

tLogoImage* ReadLgwImage(const std::string& bytes, int32_t mode, int32_t) {
  return ReadLgw(Bytes(bytes), bytes.size(), mode == 1);
}

// The one reader that uses the chunk number; the others leave that argument unnamed.
tLogoImage* ReadLgfImage(const std::string& bytes, int32_t mode, int32_t chunk) {
  tNewValue<tLogoImage> image(new tLogoImage());
  tObjStream stream(bytes.data(), bytes.size());
  image->LoadFromLgf(stream, mode == 1, chunk);
  return image.Take();
}

struct tFormatRow {
  const char* extension;
  const char* key;  // in GraphicFileFormats
  tPictureReader read;
};

// Extensions are in capitals because SplitImageName raises them before the lookup. A null reader
// marks a format that is listed but cannot be loaded: CreateFromName raises the image-file error
// for it.
const tFormatRow kFormats[] = {
    {".BMP", "Bitmaps", &ReadBmpImage},    {".DIB", "DIB", nullptr},
    {".ICO", "Icons", &ReadIconImage},     {".CUR", "Icons", &ReadIconImage},
    {".JPG", "JPG", &ReadJpegImage},       {".JPE", "JPG", &ReadJpegImage},
    {".JPEG", "JPG", &ReadJpegImage},      {".WMF", "Metafiles", &ReadMetafileImage},
    {".EMF", "EnhMetafiles", &ReadMetafileImage},     {".GIF", "GIF", &ReadGifImage},
    {".LGW", "LGW", &ReadLgwImage},        {".LGF", "LGF", &ReadLgfImage},
};

std::vector<tPictureFormat>& Table() { return TurtlesLayer().pictureFormats; }

// Changes ASCII letters only, so other bytes pass through and the locale plays no part.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Index just past the last slash of either kind, or 0 without one: "C:\pics\cat.bmp" gives 8.
size_t FilePartStart(const std::string& name) {
  const size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? 0 : cut + 1;
}

[[noreturn]] void RaiseNotFound(const std::string& filePart) {
  throw eLogoException::CreateValueText(
      gProgramRun.exeMode ? erNoEmbeddedFileEXE : erNoEmbeddedFilePlugin, filePart);
}

// The archive entry of the file part, else the file of that name in the base folder.
std::string ReadNamedFile(const std::string& filePart) {
  std::string bytes;
  if (std::unique_ptr<TStream> entry = OpenArchiveEntry(filePart)) {
    ReadToEnd(*entry, bytes);
    return bytes;
  }
  const std::string found = BaseFolderFile(filePart);
  if (found.empty()) RaiseNotFound(filePart);
  // A file that was found but cannot be opened or read is reported like a missing one.
  try {
    TFileStream file(found);
    if (!ReadToEnd(file, bytes)) RaiseNotFound(filePart);
  } catch (const EStreamError&) {
    RaiseNotFound(filePart);
  }
  return bytes;
}

// The clipboard: the program's image streams first, then an LGW list, then a bitmap.
tLogoImage* ImageFromClipboard(int32_t mode, int32_t chunk) {
  TClipboard& board = Clipboard();
  std::string data;
  // Tried from left to right, stopping at the first success, so data holds that stream;
  // kClipFormatImages is asked for only when HasImageData is true.
  const bool lgf = (board.HasImageData() && board.GetAsStream(kClipFormatImages, data)) ||
                   board.GetAsStream(kClipFormatFrames, data) ||
                   board.GetAsStream(kClipFormatFrameItems, data);
  try {
    if (lgf) return ReadLgfImage(data, mode, chunk);
    if (board.GetAsStream(kClipFormatLgw, data)) return ReadLgwImage(data, mode, chunk);
  } catch (const EInvalidGraphic&) {
    // A damaged stream ends in an error here; the bitmap is not tried in its place.
    RaiseImageFile(lgf ? ".LGF" : ".LGW");
  }
  QImage bitmap;
  if (board.GetBitmap(bitmap)) return ImageOfPicture(bitmap);
  RaiseCode(erClipboard);
}

}  // namespace

void RegisterPictureFormats() {
  std::vector<tPictureFormat>& table = Table();
  // Lets a second call rebuild the table without doubling its rows. Pointers handed out by
  // FindPictureFormat point into this vector and do not survive the rebuild.
  table.clear();
  for (const tFormatRow& r : kFormats)
    table.push_back({r.extension, GetUISectionString("GraphicFileFormats", r.key), r.read});
}

const std::vector<tPictureFormat>& PictureFormats() {
  if (Table().empty()) RegisterPictureFormats();
  return Table();
}

// The match is exact, so the extension must be in capitals with its dot. Null means either ".LGF"
// or an extension not in the table; CreateFromName parses both as LGF.
const tPictureFormat* FindPictureFormat(const std::string& extension) {
  for (const tPictureFormat& f : PictureFormats())
    if (f.extension == extension) return f.read == &ReadLgfImage ? nullptr : &f;
  return nullptr;
}

// "pics/cat:12.bmp" gives written ".bmp", extension ".BMP", chunk 12 and base "pics/cat"; the
// folder stays in the base.
tImageName SplitImageName(const std::string& name) {
  tImageName parts;
  const size_t file = FilePartStart(name);
  const size_t dot = name.find_last_of('.');
  std::string base = name;
  // A dot before the file part belongs to a folder, so "my.pics/cat" has no extension.
  if (dot != std::string::npos && dot >= file) {
    parts.written = name.substr(dot);
    parts.extension = Upper(parts.written);
    base = name.substr(0, dot);
  }
  // A chunk number: ":" and digits at the end of the name without its extension.
  size_t digits = base.size();
  while (digits > file && base[digits - 1] >= '0' && base[digits - 1] <= '9') --digits;
  // Needs both the colon and a digit: "cat12" and "cat:" keep their whole base and leave the chunk
  // at its default.
  if (digits < base.size() && digits > file && base[digits - 1] == ':') {
    int64_t n = 0;
    // Held at INT32_MAX after each digit, so a long run of digits cannot overflow and the cast
    // below fits.
    for (size_t i = digits; i < base.size(); ++i) n = std::min<int64_t>(n * 10 + (base[i] - '0'), INT32_MAX);
    parts.chunk = int32_t(n);
    base.resize(digits - 1);
  }
  parts.base = base;
  return parts;
}

// Makes a single picture with no delay, a null mask and its hot spot in the middle, rounded down:
// 33 x 20 gives (16, 10).
tLogoImage* ImageOfPicture(const QImage& picture) {
  return tLogoImage::CreateFromPicture(
      tLogoPicture::FromImages(picture, 0, QPoint(picture.width() / 2, picture.height() / 2),
                               QImage()),
      kStyleFrame);
}

tLogoImage* tLogoImage::CreateFromName(const std::string& name, bool defaultBmp, int32_t mode) {
  tImageName parts = SplitImageName(name);
  if (IsClipboardName(name)) return ImageFromClipboard(mode, parts.chunk);
  // "cat" and "cat." both take the default. written is set too, because the file name is rebuilt
  // from it below.
  if (parts.extension.empty() || parts.extension == ".")
    parts.extension = parts.written = defaultBmp ? ".BMP" : ".LGF";
  std::string bytes;
  if (!parts.base.empty() && parts.base[0] == '*') {
    // A built-in resource, read as it is stored.
    const std::string type = parts.extension.substr(1);
    // The extension without its dot is the resource type: "*turtle" with the default ".LGF" looks
    // up "turtle" of type "LGF".
    const tResourceEntry* r = type.empty() ? nullptr : FindResource(type, parts.base.substr(1));
    if (!r) throw eLogoException::CreateValueText(erFileProblem, name);
    bytes.assign(reinterpret_cast<const char*>(r->data), r->size);
  } else {
    // Folders and the chunk number are dropped, so "pics/cat:12.bmp" is looked up as "cat.bmp",
    // its extension in the case it was written.
    bytes = ReadNamedFile(parts.base.substr(FilePartStart(parts.base)) + parts.written);
  }
  const tPictureFormat* format = FindPictureFormat(parts.extension);
  try {
    if (!format) return ReadLgfImage(bytes, mode, parts.chunk);
    if (!format->read) RaiseImageFile(parts.extension);
    return format->read(bytes, mode, parts.chunk);
  } catch (const EInvalidGraphic&) {
    RaiseImageFile(format ? parts.extension : std::string(".LGF"));
  }
}

// Loaded on the first call and then shared. The reference added here belongs to the layer; callers
// get the bare pointer without one of their own.
tLogoImage* DefaultTurtleImage() {
  if (!TurtlesLayer().defaultTurtle)
    TurtlesLayer().defaultTurtle =
        tlogoobject::AddRef(tLogoImage::CreateFromName("*turtle", false, 0));
  return TurtlesLayer().defaultTurtle;
}

// Null until DefaultTurtleImage has loaded the image; this call does not load it.
tLogoImage* LoadedDefaultTurtleImage() { return TurtlesLayer().defaultTurtle; }
