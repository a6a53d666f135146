// The program's clipboard on the installed clipboard service: a nesting open count, and every
// format put during one open period (from the first Open to the last Close) handed to the
// service together at the last Close, so they stand side by side and replace whatever was
// there before. While a period has put something, reads see what it put.
//
// An image goes on as a bitmap (its first picture over white) beside its LGF stream under
// "Skelvane (Images)"; a project goes under "Skelvane (Images)" alone, so the bitmap tells the
// two apart. Used under the interpreter lock (the open count is a plain integer).
#pragma once
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "core/services/ClipboardService.h"

class TStream;
class tLogoImage;

class TClipboard {
 public:
  void Open();
  // At the last Close the period's formats are handed over; nothing when none was put.
  void Close();
  int32_t OpenCount() const { return openCount_; }
  // Empties the clipboard.
  void Clear();
  // The first put of a period empties what stood before (for the period's reads too).
  void PrepareAdding();
  void SetBuffer(const std::string& format, const std::string& bytes);
  void SetAsText(const std::string& text);
  std::string GetAsText();
  bool HasFormat(const std::string& format);
  // "Skelvane (Images)" and a bitmap both there: an image.
  bool HasImageData();
  // "Skelvane (Images)" without a bitmap: a project.
  bool HasProjectData();
  // The stream's whole contents, from its start whatever its position.
  void SetAsStream(const std::string& format, TStream& stream);
  // False, and bytes left as they are, when the format is absent.
  bool GetAsStream(const std::string& format, std::string& bytes);
  // A picture as a bitmap.
  void AssignBitmap(const QImage& bitmap);
  // The clipboard's bitmap; false when there is none or it cannot be read.
  bool GetBitmap(QImage& bitmap);

 private:
  tClipboardService& Service() const;
  int32_t openCount_ = 0;
  bool emptied_ = false;
  std::vector<tClipboardItem> pending_;
};

// The one clipboard of the program.
TClipboard& Clipboard();

// The image's first picture over white as a bitmap, and the image as an LGF stream at the
// level, in one period; erEmptyImage (17) for an image without pictures, the clipboard left as
// it was.
void CopyImageToClipboard(tLogoImage* image, int32_t level);
// The clipboard pseudo-name puts the bitmap on the clipboard; any other name raises erNoSave
// (51).
void SaveBitmapByName(const QImage& bitmap, const std::string& name);
