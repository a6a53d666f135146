// GIF decoding (87a and 89a): every frame composed onto a canvas of the logical screen's size as
// a viewer shows it, kept as a 32-bit bitmap whose alpha byte marks transparency (255
// transparent, 0 opaque), with its delay and hot spot.
//
// Limits read before anything is allocated: each side of the canvas is clamped to 1..4096,
// frames take the clamped canvas, and the frames of one stream hold at most kMaxGifPixels
// pixels in all. The work per frame is bounded by its data and the canvas, whatever size its
// image descriptor claims.
#pragma once
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "turtles/Dib.h"

inline constexpr int kMaxGifSide = 4096;
inline constexpr int64_t kMaxGifPixels = int64_t(1) << 25;

// The error of a stream that is not a GIF the decoder reads: its text is the user-interface
// string "InvalidGIFformat". A broken picture file as every other, so the loaders turn it into
// erImageFile with the file's extension.
class EInvalidGif : public EInvalidGraphic {
 public:
  EInvalidGif();
};

struct tGifFrame {
  QImage bitmap;  // Format_ARGB32 of the canvas's size; alpha 255 = transparent
  int32_t delay = 0;
  int32_t hotX = 0;
  int32_t hotY = 0;
};

class TGIF {
 public:
  // Hands each frame to the sink as it is composed; the sink answers false to stop.
  using tFrameSink = std::function<bool(tGifFrame&&)>;
  // Decodes a whole stream; EInvalidGif for a bad signature, a minimum code size above 11, a
  // code the table does not yet hold, a block byte of no kind, or frames beyond the limit.
  static void Decode(const uint8_t* data, size_t size, const tFrameSink& sink);

  // Decodes every frame and keeps them.
  void LoadFromStream(const uint8_t* data, size_t size);
  int32_t Count() const { return int32_t(frames_.size()); }
  // Frame n, 0-based.
  const tGifFrame& GetFrame(int32_t n) const { return frames_.at(size_t(n)); }

 private:
  std::vector<tGifFrame> frames_;
};

// A composed frame as an RGB32 image (transparent pixels black) and, when at least one pixel
// is transparent, a 1-bit mask white exactly there; a null mask when none is. Other formats
// than 32 bits give neither. The image takes over the frame's pixels when it holds them alone.
void SplitAlphaMask(QImage frame, QImage& image, QImage& mask);

// The message with its "%" replaced by the argument; without an argument the "%" goes with the
// blanks, quotes, hyphens and colons before it and the blanks and quotes after it.
std::string FormatMessageArg(const std::string& message, const std::string* argument);
// A general error (not a Logo error) with that text.
[[noreturn]] void RaiseMessage(const std::string& message, const std::string* argument);
