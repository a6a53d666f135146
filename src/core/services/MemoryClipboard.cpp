// A clipboard kept in memory.
#include "core/services/MemoryClipboard.h"

void tMemoryClipboardService::SetText(const std::string& text) {
  // Replaces the whole contents, so other formats from an earlier SetFormats are gone as well.
  items_.assign(1, tClipboardItem{kClipFormatText, text});
}

std::vector<tClipFormat> tMemoryClipboardService::Formats() {
  std::vector<tClipFormat> formats;
  for (const tClipboardItem& item : items_) {
    // Plain text is reported by number with an empty name, the program's own formats by name with
    // number 0.
    if (item.format == kClipFormatText)
      formats.push_back(tClipFormat{std::string(), kClipNumberText});
    else
      formats.push_back(tClipFormat{item.format, 0});
  }
  return formats;
}

std::string tMemoryClipboardService::GetText() {
  std::string text;
  GetFormat(kClipFormatText, text);
  return text;
}

void tMemoryClipboardService::SetFormats(const std::vector<tClipboardItem>& items) {
  // A format named twice keeps its last data.
  std::vector<tClipboardItem> kept;
  // Items A=1, B=2, A=3 become A=3, B=2: the first mention fixes the place, the last one the data.
  for (const tClipboardItem& item : items) {
    bool replaced = false;
    for (tClipboardItem& k : kept)
      if (k.format == item.format) {
        k.data = item.data;
        replaced = true;
      }
    if (!replaced) kept.push_back(item);
  }
  // Replaced only once the new list is complete, so passing this clipboard's own Items() works.
  items_ = std::move(kept);
}

bool tMemoryClipboardService::GetFormat(const std::string& format, std::string& data) {
  for (const tClipboardItem& item : items_)
    if (item.format == format) {
      data = item.data;
      return true;
    }
  // A miss empties the caller's string, which is how GetText answers an empty text when none is
  // held.
  data.clear();
  return false;
}

bool tMemoryClipboardService::HasFormat(const std::string& format) {
  for (const tClipboardItem& item : items_)
    if (item.format == format) return true;
  return false;
}

void tMemoryClipboardService::Clear() { items_.clear(); }

// service_ is declared before before_, so it is fully built by the time it is installed.
tScopedMemoryClipboard::tScopedMemoryClipboard() : before_(gClipboardService.Install(&service_)) {}

// Runs before service_ is destroyed. Nested scopes must end in reverse order, or a service that
// has already ended is put back.
tScopedMemoryClipboard::~tScopedMemoryClipboard() { gClipboardService.Install(before_); }
