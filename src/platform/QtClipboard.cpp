#include "platform/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "core/processes/GuiCall.h"
#include "platform/CodePage.h"

namespace {

bool IsText(const std::string& format) { return format == kClipFormatText; }

QClipboard* Board() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }

}  // namespace

QString ClipboardMimeType(const std::string& format) {
  std::string name;
  bool dash = false;
  for (unsigned char c : format) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alnum) {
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
    for (const tClipboardItem& item : items) {
      if (IsText(item.format))
        data->setText(ToUnicode(item.data));
      else
        data->setData(ClipboardMimeType(item.format),
                      QByteArray(item.data.data(), qsizetype(item.data.size())));
    }
    board->setMimeData(data);
  });
}

bool TQtClipboard::GetFormat(const std::string& format, std::string& data) {
  bool found = false;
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
    const QString type = ClipboardMimeType(format);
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
    if (mime) found = IsText(format) ? mime->hasText() : mime->hasFormat(ClipboardMimeType(format));
  });
  return found;
}

void TQtClipboard::Clear() {
  CallInGuiThread([] {
    if (QClipboard* board = Board()) board->clear();
  });
}

tClipboardService& QtClipboard() {
  static TQtClipboard* service = new TQtClipboard;
  return *service;
}
