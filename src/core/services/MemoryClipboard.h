// A clipboard kept in memory: what logo-run and the tests use where no window system is.
#pragma once
#include <string>
#include <vector>

#include "core/services/ClipboardService.h"

class tMemoryClipboardService : public tClipboardService {
 public:
  // Plain text stands as the item of format kClipFormatText, so text and the program's own
  // formats share one set of contents, as on a real clipboard.
  void SetText(const std::string& text) override;
  std::string GetText() override;
  void SetFormats(const std::vector<tClipboardItem>& items) override;
  bool GetFormat(const std::string& format, std::string& data) override;
  bool HasFormat(const std::string& format) override;
  void Clear() override;
  std::vector<tClipFormat> Formats() override;

  const std::vector<tClipboardItem>& Items() const { return items_; }

 private:
  std::vector<tClipboardItem> items_;
};

// Makes a memory clipboard the installed service for as long as it lives, then puts the
// former service back.
class tScopedMemoryClipboard {
 public:
  tScopedMemoryClipboard();
  ~tScopedMemoryClipboard();
  tScopedMemoryClipboard(const tScopedMemoryClipboard&) = delete;
  tScopedMemoryClipboard& operator=(const tScopedMemoryClipboard&) = delete;

  tMemoryClipboardService& Service() { return service_; }

 private:
  tMemoryClipboardService service_;
  tClipboardService* before_;
};
