/*
 * Collects the formats put during an open period in pending_ and passes them to the clipboard
 * service in a single call when the open count returns to zero. Putting methods and GetAsStream
 * open a nested period themselves, so they work alone or inside a caller's period. The emptied_
 * flag decides both where reads look, in pending_ or in the service, and whether the last Close
 * hands over anything.
 */
#include "turtles/LogoClipboard.h"

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/streams/Streams.h"
#include "core/tables/SaveText.h"
#include "turtles/Dib.h"
#include "turtles/LogoImage.h"
#include "turtles/TurtlesLayer.h"
#include "world/prims/Environment.h"

namespace {

// Opens for a scope, closing also on error.
struct tOpenPeriod {
  TClipboard& board;
  explicit tOpenPeriod(TClipboard& b) : board(b) { board.Open(); }
  ~tOpenPeriod() { board.Close(); }
};

const tClipboardItem* FindItem(const std::vector<tClipboardItem>& items, const std::string& format) {
  for (const tClipboardItem& i : items)
    if (i.format == format) return &i;
  return nullptr;
}

}  // namespace

tClipboardService& TClipboard::Service() const { return ClipboardService(); }

void TClipboard::Open() {
  // Only the outermost Open starts afresh; a nested one must keep what the period has already put.
  if (openCount_ == 0) {
    emptied_ = false;
    pending_.clear();
  }
  ++openCount_;
}

void TClipboard::Close() {
  // A Close without an Open is ignored, so the count never goes below zero.
  if (openCount_ == 0) return;
  if (--openCount_ > 0) return;
  if (!emptied_) return;
  std::vector<tClipboardItem> items = std::move(pending_);
  pending_.clear();
  emptied_ = false;
  Service().SetFormats(items);
}

void TClipboard::Clear() {
  tOpenPeriod open(*this);
  // If nothing is put afterwards, the last Close sends an empty list to the service.
  PrepareAdding();
}

void TClipboard::PrepareAdding() {
  if (openCount_ > 0 && !emptied_) {
    pending_.clear();
    emptied_ = true;
  }
}

void TClipboard::SetBuffer(const std::string& format, const std::string& bytes) {
  tOpenPeriod open(*this);
  PrepareAdding();
  // A format put twice keeps its place and takes the new bytes, so pending_ holds each format at
  // most once.
  for (tClipboardItem& i : pending_)
    if (i.format == format) {
      i.data = bytes;
      return;
    }
  pending_.push_back({format, bytes});
}

void TClipboard::SetAsText(const std::string& text) { SetBuffer(kClipFormatText, text); }

std::string TClipboard::GetAsText() {
  std::string text;
  GetAsStream(kClipFormatText, text);
  return text;
}

bool TClipboard::HasFormat(const std::string& format) {
  // After the first put, a format not in pending_ counts as absent even if the service still has
  // it.
  if (emptied_) return FindItem(pending_, format) != nullptr;
  return Service().HasFormat(format);
}

bool TClipboard::HasImageData() {
  return HasFormat(kClipFormatImages) && HasFormat(kClipFormatBitmap);
}

bool TClipboard::HasProjectData() {
  return HasFormat(kClipFormatImages) && !HasFormat(kClipFormatBitmap);
}

void TClipboard::SetAsStream(const std::string& format, TStream& stream) {
  std::string bytes;
  stream.Seek(0, kSeekBegin);
  ReadToEnd(stream, bytes);
  SetBuffer(format, bytes);
}

bool TClipboard::GetAsStream(const std::string& format, std::string& bytes) {
  tOpenPeriod open(*this);
  if (emptied_) {
    const tClipboardItem* item = FindItem(pending_, format);
    if (!item) return false;
    bytes = item->data;
    return true;
  }
  // Read into a local first, so the caller's bytes stay as they were when the service has no such
  // format.
  std::string data;
  if (!Service().GetFormat(format, data)) return false;
  bytes = std::move(data);
  return true;
}

void TClipboard::AssignBitmap(const QImage& bitmap) {
  SetBuffer(kClipFormatBitmap, WriteBitmapFile(bitmap));
}

bool TClipboard::GetBitmap(QImage& bitmap) {
  std::string bytes;
  if (!GetAsStream(kClipFormatBitmap, bytes)) return false;
  try {
    bitmap = ReadBitmapFile(bytes);
  } catch (const EInvalidGraphic&) {
    return false;
  }
  return true;
}

TClipboard& Clipboard() { return TurtlesLayer().clipboard; }

void CopyImageToClipboard(tLogoImage* image, int32_t level) {
  tRefHolder hold(image);
  TClipboard& board = Clipboard();
  tOpenPeriod open(board);
  // A null image and an image without pictures both end in a null preview. It is checked before
  // the first put, so the error closes the period with emptied_ still false.
  const QImage preview = image ? image->PreviewBitmap(false) : QImage();
  if (preview.isNull()) RaiseValue(erEmptyImage, image);
  tStringStream stream;
  image->SaveToStream(stream, level);
  board.AssignBitmap(preview);
  board.SetAsStream(kClipFormatImages, stream);
}

void SaveBitmapByName(const QImage& bitmap, const std::string& name) {
  if (!Environment().pathsReady) InitFileKinds();
  if (!IsClipboardName(ResolveFileName(fkImage, name, 0))) RaiseNoSave();
  Clipboard().AssignBitmap(bitmap);
}
