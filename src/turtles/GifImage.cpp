#include "turtles/GifImage.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/names/LangUI.h"

namespace {

constexpr uint32_t kUnpainted = 0xFF000000u;  // black, alpha 255: nothing painted, transparent
constexpr int kTableSize = 4096;

[[noreturn]] void Bad() { throw EInvalidGif(); }

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The bytes of the stream with its position; reads past the end are the caller's to check.
struct tInput {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  size_t Left() const { return size - pos; }
  bool Has(size_t n) const { return Left() >= n; }
  uint8_t Byte() { return data[pos++]; }
};

// Skips data sub-blocks up to their terminator; a sub-block longer than the bytes left is cut,
// a missing terminator tolerated.
void SkipSubBlocks(tInput& in) {
  while (in.Has(1)) {
    const uint8_t n = in.Byte();
    if (n == 0) return;
    in.pos += std::min<size_t>(n, in.Left());
  }
}

// The image data sub-blocks gathered into one run of bytes.
std::vector<uint8_t> GatherSubBlocks(tInput& in) {
  std::vector<uint8_t> out;
  size_t total = 0;
  for (size_t at = in.pos; at < in.size && in.data[at] != 0; at += size_t(in.data[at]) + 1)
    total += in.data[at];
  out.reserve(std::min(total, in.Left()));
  while (in.Has(1)) {
    const uint8_t n = in.Byte();
    if (n == 0) break;
    const size_t take = std::min<size_t>(n, in.Left());
    out.insert(out.end(), in.data + in.pos, in.data + in.pos + take);
    in.pos += take;
  }
  return out;
}

void ReadColourTable(tInput& in, int bits, std::array<QRgb, 256>& table) {
  const size_t n = size_t(1) << (bits + 1);
  if (!in.Has(3 * n)) Bad();
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = in.data + in.pos + 3 * i;
    table[i] = qRgba(e[0], e[1], e[2], 0);
  }
  in.pos += 3 * n;
}

struct tControl {
  bool present = false;
  uint8_t packed = 0;
  uint16_t delay = 0;
  uint8_t transparent = 0;
};

// Where the pixels of one image go: the image's pixels come row by row (the rows of an
// interlaced image through its four passes) and land on the frame bitmap where they meet it.
// The position is kept as row and column, so a string of the table lands without any division.
class tPixelTarget {
 public:
  tPixelTarget(QImage& frame, int left, int top, int width, int height, bool interlaced,
               const std::array<QRgb, 256>& palette, int transparent)
      : frame_(frame), fw_(frame.width()), fh_(frame.height()), left_(left), top_(top),
        iw_(width), ih_(height), palette_(palette), transparent_(transparent),
        interlaced_(interlaced) {
    if (interlaced) {
      pass_[0] = (ih_ + 7) / 8;
      pass_[1] = ih_ > 4 ? (ih_ - 4 + 7) / 8 : 0;
      pass_[2] = ih_ > 2 ? (ih_ - 2 + 3) / 4 : 0;
    }
    EnterRow();
  }
  bool Done() const { return row_ >= ih_; }

  // Room left in the current row.
  int RowLeft() const { return iw_ - col_; }

  // Writes n pixels of the current row, given last to first by next(): the caller spells its
  // string backwards. Pixels off the bitmap are passed over.
  template <class Next>
  void PutBackwards(int n, Next&& next) {
    if (!dst_) {
      col_ += n;
    } else {
      int x = left_ + col_ + n - 1;
      const int stop = left_ + col_;
      if (stop >= 0 && x < fw_) {
        for (; x >= stop; --x) {
          const uint8_t i = next();
          if (i != transparent_) dst_[x] = palette_[i];
        }
      } else {
        for (; x >= stop; --x) {
          const uint8_t i = next();
          if (x >= 0 && x < fw_ && i != transparent_) dst_[x] = palette_[i];
        }
      }
      col_ += n;
    }
    if (col_ >= iw_) {
      col_ = 0;
      ++row_;
      EnterRow();
    }
  }
  // One pixel.
  void PutOne(uint8_t i) {
    if (dst_) {
      const int x = left_ + col_;
      if (x < fw_ && i != transparent_) dst_[x] = palette_[i];
    }
    if (++col_ >= iw_) {
      col_ = 0;
      ++row_;
      EnterRow();
    }
  }
  // Passes n pixels of the current row without writing them.
  void Pass(int n) {
    col_ += n;
    if (col_ >= iw_) {
      col_ = 0;
      ++row_;
      EnterRow();
    }
  }
  // The current row lies on the bitmap.
  bool RowVisible() const { return dst_ != nullptr && left_ < fw_; }

 private:
  int64_t ImageRow(int64_t r) const {
    if (!interlaced_) return r;
    if (r < pass_[0]) return 8 * r;
    r -= pass_[0];
    if (r < pass_[1]) return 4 + 8 * r;
    r -= pass_[1];
    if (r < pass_[2]) return 2 + 4 * r;
    r -= pass_[2];
    return 1 + 2 * r;
  }
  void EnterRow() {
    dst_ = nullptr;
    if (row_ >= ih_) return;
    const int64_t y = top_ + ImageRow(row_);
    if (y < fh_) dst_ = reinterpret_cast<QRgb*>(frame_.scanLine(int(y)));
  }

  QImage& frame_;
  const int fw_, fh_;
  const int left_, top_, iw_, ih_;
  const std::array<QRgb, 256>& palette_;
  const int transparent_;
  const bool interlaced_;
  int64_t pass_[3] = {0, 0, 0};
  int row_ = 0;
  int col_ = 0;
  QRgb* dst_ = nullptr;
};

// GIF LZW: clear code 2^size, end code 2^size + 1, codes from 2^size + 2, width from size + 1
// up to 12 bits. A string that ends in its row is written straight from the table, last pixel
// first; one that runs into the next rows is spelled out first.
void DecodeLzw(const std::vector<uint8_t>& data, int minSize, tPixelTarget& target) {
  static thread_local std::array<uint16_t, kTableSize> prefix;
  static thread_local std::array<uint8_t, kTableSize> suffix, first;
  static thread_local std::array<uint16_t, kTableSize> length;
  static thread_local std::array<uint8_t, kTableSize> spelled;
  const int clear = 1 << minSize, endCode = clear + 1;
  for (int i = 0; i < clear; ++i) {
    prefix[size_t(i)] = 0;
    suffix[size_t(i)] = first[size_t(i)] = uint8_t(i);
    length[size_t(i)] = 1;
  }
  int next = clear + 2, width = minSize + 1, prev = -1;
  uint64_t bits = 0;
  int held = 0;
  size_t in = 0;
  const size_t size = data.size();
  auto write = [&](int code) {
    const int n = length[size_t(code)];
    if (n == 1) {
      target.PutOne(suffix[size_t(code)]);
      return;
    }
    if (n <= target.RowLeft()) {
      if (!target.RowVisible()) {
        target.Pass(n);
        return;
      }
      int c = code;
      target.PutBackwards(n, [&] {
        const uint8_t v = suffix[size_t(c)];
        c = prefix[size_t(c)];
        return v;
      });
      return;
    }
    int c = code;
    for (int i = n - 1; i >= 0; --i) {
      spelled[size_t(i)] = suffix[size_t(c)];
      c = prefix[size_t(c)];
    }
    int at = 0;
    while (at < n && !target.Done()) {
      const int take = std::min(n - at, target.RowLeft());
      const uint8_t* piece = spelled.data() + at;
      int k = take;
      target.PutBackwards(take, [&] { return piece[--k]; });
      at += take;
    }
  };
  while (!target.Done()) {
    if (held < width) {
      if (size - in >= 4) {
        bits |= uint64_t(uint32_t(data[in]) | uint32_t(data[in + 1]) << 8 |
                         uint32_t(data[in + 2]) << 16 | uint32_t(data[in + 3]) << 24)
                << held;
        in += 4;
        held += 32;
      } else {
        while (held < width && in < size) {
          bits |= uint64_t(data[in++]) << held;
          held += 8;
        }
      }
    }
    if (held < width) return;  // the data ends early: the rest keeps the canvas
    const int code = int(bits & ((1u << width) - 1));
    bits >>= width;
    held -= width;
    if (code == clear) {
      next = clear + 2;
      width = minSize + 1;
      prev = -1;
      continue;
    }
    if (code == endCode) return;
    if (prev < 0) {
      if (code >= clear) Bad();
      write(code);
      prev = code;
      continue;
    }
    // A code the table does not hold yet, but the one it is about to make, is damage.
    if (code > next || (code == next && next >= kTableSize)) Bad();
    if (next < kTableSize) {
      // The new string: the previous one and the first pixel of this one (of the previous
      // one itself when this is the string being made).
      prefix[size_t(next)] = uint16_t(prev);
      suffix[size_t(next)] = code < next ? first[size_t(code)] : first[size_t(prev)];
      first[size_t(next)] = first[size_t(prev)];
      length[size_t(next)] = uint16_t(length[size_t(prev)] + 1);
      ++next;
    }
    write(code);
    if (next == (1 << width) && width < 12) ++width;
    prev = code;
  }
}

void FillRect(QImage& image, int x0, int y0, int x1, int y1, QRgb value) {
  for (int y = y0; y < y1; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(row + x0, row + x1, value);
  }
}

void CopyRect(QImage& to, const QImage& from, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    std::memcpy(to.scanLine(y) + 4 * size_t(x0), from.constScanLine(y) + 4 * size_t(x0),
                4 * size_t(x1 - x0));
}

}  // namespace

EInvalidGif::EInvalidGif()
    : EInvalidGraphic([] {
        std::string text = GetUIString("InvalidGIFformat");
        return text.empty() ? std::string("InvalidGIFformat") : text;
      }()) {}

void TGIF::Decode(const uint8_t* data, size_t size, const tFrameSink& sink) {
  tInput in{data, size};
  if (!in.Has(13) || std::memcmp(data, "GIF", 3) != 0 ||
      (std::memcmp(data + 3, "87a", 3) != 0 && std::memcmp(data + 3, "89a", 3) != 0))
    Bad();
  in.pos = 6;
  const int logicalW = U16(in.data + 6), logicalH = U16(in.data + 8);
  const uint8_t screenFlags = in.data[10];
  in.pos = 13;
  std::array<QRgb, 256> global{}, local{}, palette{};
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = qRgba(i, i, i, 0);
  const bool hasGlobal = screenFlags & 0x80;
  if (hasGlobal) ReadColourTable(in, screenFlags & 7, global);
  bool globalInUse = false;
  const int w = std::clamp(logicalW, 1, kMaxGifSide), h = std::clamp(logicalH, 1, kMaxGifSide);
  QImage canvas(w, h, QImage::Format_ARGB32);
  if (canvas.isNull()) throw std::bad_alloc();
  canvas.fill(kUnpainted);
  int64_t budget = kMaxGifPixels;
  tControl control;
  while (in.Has(1)) {
    const uint8_t kind = in.Byte();
    if (kind == 0x3B) break;
    if (kind == 0x00) continue;
    if (kind == 0x21) {
      if (!in.Has(1)) break;
      const uint8_t label = in.Byte();
      if (label == 0xF9) {
        control = tControl();
        if (in.Has(1)) {
          const uint8_t n = in.Byte();
          uint8_t b[4] = {0, 0, 0, 0};
          const size_t take = std::min<size_t>(n, in.Left());
          std::memcpy(b, in.data + in.pos, std::min<size_t>(take, 4));
          in.pos += take;
          control.present = true;
          control.packed = b[0];
          control.delay = U16(b + 1);
          control.transparent = b[3];
        }
      } else if (label == 0x01 || label == 0xFF) {
        if (label == 0x01) control = tControl();
        if (in.Has(1)) {
          const uint8_t n = in.Byte();
          in.pos += std::min<size_t>(n, in.Left());
        }
      }
      SkipSubBlocks(in);
      continue;
    }
    if (kind != 0x2C) Bad();
    if (!in.Has(9)) Bad();
    const int left = U16(in.data + in.pos), top = U16(in.data + in.pos + 2);
    const int iw = U16(in.data + in.pos + 4), ih = U16(in.data + in.pos + 6);
    const uint8_t flags = in.data[in.pos + 8];
    in.pos += 9;
    const bool hasLocal = flags & 0x80;
    if (hasLocal) ReadColourTable(in, flags & 7, local);
    if (!in.Has(1)) Bad();
    const int minSize = in.Byte();
    if (minSize > 11) Bad();
    budget -= int64_t(w) * h;
    if (budget < 0) Bad();
    if (hasLocal) {
      palette = local;
      globalInUse = false;
    } else if (hasGlobal && !globalInUse) {
      palette = global;
      globalInUse = true;
    }
    const int transparent = control.present && (control.packed & 1) ? control.transparent : -1;
    QImage frame = canvas.copy();
    if (frame.isNull()) throw std::bad_alloc();
    const std::vector<uint8_t> lzw = GatherSubBlocks(in);
    if (iw > 0 && ih > 0) {
      tPixelTarget target(frame, left, top, iw, ih, (flags & 0x40) != 0, palette, transparent);
      DecodeLzw(lzw, minSize, target);
    }
    tGifFrame record;
    const int x0 = std::min(left, w), y0 = std::min(top, h);
    const int x1 = std::min(left + iw, w), y1 = std::min(top + ih, h);
    if (control.present) {
      const int disposal = (control.packed >> 2) & 7;
      if ((disposal == 0 || disposal == 1) && x0 == 0 && y0 == 0 && x1 == w && y1 == h)
        canvas = frame;  // the whole canvas: shared, not copied
      else if (disposal == 0 || disposal == 1)
        CopyRect(canvas, frame, x0, y0, x1, y1);
      else if (disposal == 2)
        FillRect(canvas, x0, y0, x1, y1, kUnpainted);
      record.delay = int32_t(control.delay) * 10;
      record.hotX = w / 2;
      record.hotY = h / 2;
    } else {
      record.delay = 100;
    }
    record.bitmap = std::move(frame);
    control = tControl();
    if (!sink(std::move(record))) return;
  }
}

void TGIF::LoadFromStream(const uint8_t* data, size_t size) {
  frames_.clear();
  Decode(data, size, [&](tGifFrame&& f) {
    frames_.push_back(std::move(f));
    return true;
  });
}

void SplitAlphaMask(QImage frame, QImage& image, QImage& mask) {
  image = QImage();
  mask = QImage();
  if (frame.depth() != 32) return;
  const int w = frame.width(), h = frame.height();
  QImage bits(w, h, QImage::Format_Mono);
  if (bits.isNull()) throw std::bad_alloc();
  bits.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  bits.fill(0);
  // A frame held alone is turned into the image in place; one the canvas shares is read into
  // a new image.
  QImage out;
  if (frame.isDetached())
    out = std::move(frame);
  else
    out = QImage(w, h, QImage::Format_RGB32);
  if (out.isNull()) throw std::bad_alloc();
  const QImage& source = frame.isNull() ? out : frame;
  bool any = false;
  for (int y = 0; y < h; ++y) {
    QRgb* p = reinterpret_cast<QRgb*>(out.scanLine(y));
    const QRgb* s = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    uint8_t* m = bits.scanLine(y);
    for (int x = 0; x < w; ++x) {
      if (qAlpha(s[x]) == 255) {
        p[x] = 0xFF000000u;
        m[x >> 3] |= uint8_t(0x80 >> (x & 7));
        any = true;
      } else {
        p[x] = s[x] | 0xFF000000u;
      }
    }
  }
  // Every alpha byte is 255 now: the same pixels read as RGB32.
  frame = QImage();
  if (out.format() != QImage::Format_RGB32) out.reinterpretAsFormat(QImage::Format_RGB32);
  image = std::move(out);
  if (any) mask = std::move(bits);
}

std::string FormatMessageArg(const std::string& message, const std::string* argument) {
  const size_t p = message.find('%');
  if (p == std::string::npos) return message;
  if (argument) return message.substr(0, p) + *argument + message.substr(p + 1);
  std::string left = message.substr(0, p), right = message.substr(p + 1);
  bool removed = false;
  auto inSet = [](char c, const char* set) { return std::strchr(set, c) != nullptr && c != 0; };
  while (!left.empty() && inSet(left.back(), " \"'-:")) {
    left.pop_back();
    removed = true;
  }
  size_t cut = 0;
  while (cut < right.size() && inSet(right[cut], " \"'")) ++cut;
  if (cut) removed = true;
  right.erase(0, cut);
  const bool blank = removed && !left.empty() && !right.empty() &&
                     !inSet(left.back(), "*+-/") && !(right[0] >= '*' && right[0] <= '/') &&
                     right[0] != ';';
  return blank ? left + " " + right : left + right;
}

void RaiseMessage(const std::string& message, const std::string* argument) {
  throw std::runtime_error(FormatMessageArg(message, argument));
}
