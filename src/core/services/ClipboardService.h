// The clipboard as the core sees it: plain text and the program's own formats as bytes. The
// program installs the window system's clipboard, logo-run and the tests one in memory; without
// one the clipboard is empty and writes are dropped.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/services/Service.h"

// The program's own clipboard formats (registered names, exact).
inline constexpr const char* kClipFormatImages = "Skelvane (Images)";
inline constexpr const char* kClipFormatFrames = "Skelvane (Frames)";
inline constexpr const char* kClipFormatFrameItems = "Skelvane (Frame Items)";
inline constexpr const char* kClipFormatExplorerItems = "Skelvane (Explorer Items)";
inline constexpr const char* kClipFormatLgw = "lgw";
// Plain text given as a format to SetFormats, so text can stand beside the other formats.
inline constexpr const char* kClipFormatText = "Text";
// A picture as the bytes of a Windows bitmap file; the window system's clipboard offers it as
// an image to other programs and hands their images back in this form.
inline constexpr const char* kClipFormatBitmap = "Bitmap";

struct tClipboardItem {
  std::string format;
  std::string data;
};

// The numbers of the standard formats where the clipboard's format list shows them.
inline constexpr int32_t kClipNumberText = 1;
inline constexpr int32_t kClipNumberImage = 8;

// One format of the clipboard's list: a registered name, or a standard format's number.
struct tClipFormat {
  std::string name;  // empty for a numbered format
  int32_t number = 0;
};

// Absent, every method finds the clipboard empty and drops what is written.
class tClipboardService {
 public:
  virtual ~tClipboardService() = default;
  // Text is 8-bit Logo text in the project's code page.
  virtual void SetText(const std::string&) {}
  virtual std::string GetText() { return std::string(); }
  // Replaces the clipboard's contents by all the items together.
  virtual void SetFormats(const std::vector<tClipboardItem>&) {}
  // False (and data left empty) when the format is absent.
  virtual bool GetFormat(const std::string&, std::string& data) {
    data.clear();
    return false;
  }
  virtual bool HasFormat(const std::string&) { return false; }
  virtual void Clear() {}
  // The formats on the clipboard, in its order: plain text as kClipNumberText, a picture as
  // kClipNumberImage, the program's own formats and any other by name.
  virtual std::vector<tClipFormat> Formats() { return {}; }
};

inline constexpr tWorldServiceSlot<tClipboardService, kPartClipboardService> gClipboardService{};
inline tClipboardService& ClipboardService() { return gClipboardService.Get(); }
