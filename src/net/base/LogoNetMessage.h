// The messages network objects exchange and their frames: the message record, its encoding into
// one frame, the decoding of a frame's body, and the cutter that finds whole frames in the bytes
// a connection receives. Plain C++ without sockets or Logo values, so the GUI thread may use it.
//
// A frame is BEL, the body's length in decimal digits, "!" and the body. A body is the kind
// byte, the number of strings, "!", each string as its length, "!" and its bytes, then the text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The largest body a frame may announce: a peer that announces more is cut off.
inline constexpr size_t kNetMaxBody = size_t(16) << 20;
// The digits of a length or a count: more of them are never a size we accept.
inline constexpr size_t kNetMaxDigits = 10;
inline constexpr char kNetFrameStart = '\x07';

struct myMessage {
  char kind = 0;
  // The sender, then the addressees; or the items of an answer.
  std::vector<std::string> strings;
  // The payload: any bytes.
  std::string text;
  // False for a body whose counts do not add up: such a message has no strings and no text.
  bool wellFormed = true;

  myMessage() = default;
  explicit myMessage(char aKind) : kind(aKind) {}
  myMessage(char aKind, std::string aText) : kind(aKind), text(std::move(aText)) {}
  myMessage(char aKind, std::vector<std::string> someStrings, std::string aText)
      : kind(aKind), strings(std::move(someStrings)), text(std::move(aText)) {}
};

// The body alone, and the complete frame.
std::string EncodeBody(const myMessage& message);
std::string EncodeMessage(const myMessage& message);
// The size of the frame EncodeMessage would make, without making it.
size_t EncodedBodySize(const myMessage& message);
// The same for a message whose strings are one of firstSize bytes, then the others.
size_t EncodedBodySize(size_t firstSize, const std::vector<std::string>& others, size_t textSize);

// Any bytes give a message: the first byte is its kind; counts that run past the body, or
// that are no decimal number, give a message that is not well formed (no strings, no text).
// Nothing is allocated from a count before its bytes are there.
myMessage DecodeMessage(std::string_view body);

// The bytes of one connection, cut into frame bodies in arrival order.
class tNetFrameCutter {
 public:
  enum class tResult : uint8_t {
    frame,     // body holds the next frame's body
    needMore,  // the buffered bytes end inside a frame: wait for more
    broken,    // not a frame, or a length over the limit: the connection must end
  };

  // The largest body this connection may send now (at most kNetMaxBody): a connection that
  // has not said hello yet may send only a small one.
  void SetMaxBody(size_t limit) { maxBody_ = limit < kNetMaxBody ? limit : kNetMaxBody; }
  void Append(const char* data, size_t size) { buffer_.append(data, size); }
  void Append(std::string_view bytes) { buffer_.append(bytes.data(), bytes.size()); }
  tResult Next(std::string& body);
  // Bytes held that no frame has taken yet.
  size_t Buffered() const { return buffer_.size() - start_; }
  // Broken by a length over the limit (rather than by bytes that are no frame).
  bool TooBig() const { return tooBig_; }
  // Clears the bytes; the limit stays.
  void Clear();

 private:
  // Reads the header at start_ once; false while it is not complete (broken_ tells a bad one).
  bool ReadHeader();
  std::string buffer_;
  size_t start_ = 0;
  bool haveHeader_ = false;
  bool broken_ = false;
  bool tooBig_ = false;
  size_t headerSize_ = 0;
  size_t bodySize_ = 0;
  size_t maxBody_ = kNetMaxBody;
};
