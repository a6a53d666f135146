// The clipboard service on QClipboard: text converted between the code page and Unicode, a
// bitmap as the clipboard's image (other programs' images come back as bitmaps), the program's
// own formats as MIME types named after them. Every access runs on the GUI thread.
#pragma once
#include <QString>
#include <string>

#include "core/services/ClipboardService.h"

// "Skelvane (Images)" -> "application/x-logo-skelvane-images".
QString ClipboardMimeType(const std::string& format);

class TQtClipboard : public tClipboardService {
 public:
  void SetText(const std::string& text) override;
  std::string GetText() override;
  void SetFormats(const std::vector<tClipboardItem>& items) override;
  bool GetFormat(const std::string& format, std::string& data) override;
  bool HasFormat(const std::string& format) override;
  void Clear() override;
  // Text as 1, a picture as 8, the program's own formats by their names, other types by theirs.
  std::vector<tClipFormat> Formats() override;
};

// The one instance (made on first call), for the program's wiring to install.
tClipboardService& QtClipboard();
