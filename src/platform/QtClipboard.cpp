/*
 * Serves the program's clipboard through QClipboard, with each access sent to the GUI thread by
 * CallInGuiThread. A format name picks one of three ways: text goes through the code page, a
 * bitmap through Qt's image and BMP code, and other names become a MIME type by ClipboardMimeType.
 * Writing, reading and testing make the same choice, so what SetFormats stores is found again
 * under the same name. Formats goes the other way, from the MIME types present to names and
 * numbers.
 */
#include "platform/QtClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "core/support/GuiCall.h"
#include "platform/CodePage.h"

namespace {

bool IsText(const std::string& format) { return format == kClipFormatText; }
bool IsBitmap(const std::string& format) { return format == kClipFormatBitmap; }

// Another program's image as the bytes of a bitmap file (Qt's own reader and writer, no
// plugins: the clipboard hands images over as PNG or BMP).
std::string ImageAsBitmapFile(const QMimeData& mime) {
  const QImage image = qvariant_cast<QImage>(mime.imageData());
  if (image.isNull()) return std::string();
  // Transparent pixels over white, as a bitmap has no transparency.
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      const int a = qAlpha(c);
      // Blends over white, with 127 added to round to the nearest: black at alpha 128 gives (0 +
      // 255 * 127 + 127) / 255 = 127. Alpha 255 keeps the value and alpha 0 gives 255.
      auto mix = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
      flat.setPixel(x, y, qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c))));
    }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!flat.save(&buffer, "BMP")) return std::string();
  return std::string(bytes.constData(), size_t(bytes.size()));
}

// Null while no application object exists; the callers then do nothing or answer empty.
QClipboard* Board() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }

}  // namespace

QString ClipboardMimeType(const std::string& format) {
  std::string name;
  bool dash = false;
  for (unsigned char c : format) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alnum) {
      // The dash is written only when a letter or digit follows, so a run such as " (" gives one
      // dash and punctuation at either end gives none. Names that differ only in case or
      // punctuation share a type: "A b" and "a-B" both end in "a-b".
      if (dash && !name.empty()) name.push_back('-');
      dash = false;
      name.push_back(char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    } else {
      dash = true;
    }
  }
  return QStringLiteral("application/x-logo-") + QString::fromLatin1(name);
}

void TQtClipboard::SetText(const std::string& text) {
  CallInGuiThread([&] {
    if (QClipboard* board = Board()) board->setText(ToUnicode(text));
  });
}

std::string TQtClipboard::GetText() {
  std::string out;
  // The result is captured by reference, so it relies on the call having finished before
  // CallInGuiThread returns.
  CallInGuiThread([&] {
    if (QClipboard* board = Board()) out = FromUnicode(board->text());
  });
  return out;
}

void TQtClipboard::SetFormats(const std::vector<tClipboardItem>& items) {
  CallInGuiThread([&] {
    QClipboard* board = Board();
    if (!board) return;
    // One QMimeData holds every format, so they stand together on the clipboard.
    auto* data = new QMimeData;
    // When a format occurs twice, the later item replaces the earlier one.
    for (const tClipboardItem& item : items) {
      if (IsText(item.format))
        data->setText(ToUnicode(item.data));
      else if (IsBitmap(item.format))
        data->setImageData(QImage::fromData(
            reinterpret_cast<const uchar*>(item.data.data()), int(item.data.size()), "BMP"));
      else
        data->setData(ClipboardMimeType(item.format),
                      QByteArray(item.data.data(), qsizetype(item.data.size())));
    }
    // The clipboard takes ownership of data, so it is not deleted here.
    board->setMimeData(data);
  });
}

bool TQtClipboard::GetFormat(const std::string& format, std::string& data) {
  bool found = false;
  // Cleared first, so a format that is not found leaves no old bytes with the caller.
  data.clear();
  CallInGuiThread([&] {
    QClipboard* board = Board();
    const QMimeData* mime = board ? board->mimeData() : nullptr;
    if (!mime) return;
    if (IsText(format)) {
      found = mime->hasText();
      if (found) data = FromUnicode(mime->text());
      return;
    }
    if (IsBitmap(format)) {
      if (mime->hasImage()) data = ImageAsBitmapFile(*mime);
      // An image that cannot be read or saved as BMP counts as not found.
      found = !data.empty();
      return;
    }
    const QString type = ClipboardMimeType(format);
    // Asked apart from the data, because one of the program's own formats may be present with no
    // bytes and still counts as found.
    if (!mime->hasFormat(type)) return;
    const QByteArray bytes = mime->data(type);
    data.assign(bytes.constData(), size_t(bytes.size()));
    found = true;
  });
  return found;
}

bool TQtClipboard::HasFormat(const std::string& format) {
  bool found = false;
  CallInGuiThread([&] {
    QClipboard* board = Board();
    const QMimeData* mime = board ? board->mimeData() : nullptr;
    if (!mime) return;
    if (IsText(format))
      found = mime->hasText();
    else if (IsBitmap(format))
      found = mime->hasImage();
    else
      found = mime->hasFormat(ClipboardMimeType(format));
  });
  return found;
}

void TQtClipboard::Clear() {
  CallInGuiThread([] {
    if (QClipboard* board = Board()) board->clear();
  });
}

std::vector<tClipFormat> TQtClipboard::Formats() {
  std::vector<tClipFormat> formats;
  CallInGuiThread([&] {
    QClipboard* board = Board();
    const QMimeData* mime = board ? board->mimeData() : nullptr;
    if (!mime) return;
    const char* const own[] = {kClipFormatImages, kClipFormatFrames, kClipFormatFrameItems,
                               kClipFormatExplorerItems, kClipFormatLgw};
    // One text or picture often stands under several types, such as text/plain with and without a
    // charset; these flags list each kind once, at its first type.
    bool text = false, image = false;
    for (const QString& type : mime->formats()) {
      // The MIME type has lost the name's case and punctuation, so it cannot be turned back; each
      // known name is converted and compared instead.
      std::string name;
      for (const char* format : own)
        if (type == ClipboardMimeType(format)) name = format;
      if (!name.empty()) {
        formats.push_back(tClipFormat{name, 0});
      } else if (type.startsWith(QLatin1String("text/plain"))) {
        if (!text) formats.push_back(tClipFormat{std::string(), kClipNumberText});
        text = true;
      } else if (type.startsWith(QLatin1String("image/")) ||
                 type == QLatin1String("application/x-qt-image")) {
        if (!image) formats.push_back(tClipFormat{std::string(), kClipNumberImage});
        image = true;
      } else {
        // An entry has either a name with number 0 or a number with an empty name.
        formats.push_back(tClipFormat{FromUnicode(type), 0});
      }
    }
  });
  return formats;
}

tClipboardService& QtClipboard() {
  // Never deleted, so the reference stays valid while the program exits.
  static TQtClipboard* service = new TQtClipboard;
  return *service;
}
