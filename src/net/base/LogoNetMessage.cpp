/*
 * Turns messages into length-prefixed frames and back. Encoding works out the body's size first,
 * because the header stands before the body. On receipt, appended bytes collect in the cutter,
 * Next hands out one body per call until it needs more, and DecodeMessage parses a body. A broken
 * cutter stays broken until Clear.
 */
#include "net/base/LogoNetMessage.h"

namespace {

void AppendCount(std::string& out, size_t n) {
  out += std::to_string(n);
  out += '!';
}

size_t DigitCount(size_t n) {
  size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// A count at at: 1 to kNetMaxDigits decimal digits and "!"; at moves past them.
bool ReadCount(std::string_view body, size_t& at, uint64_t& value) {
  value = 0;
  size_t digits = 0;
  // Looks one place past the tenth digit, where the "!" of a full-length count stands; an eleventh
  // digit ends the loop and fails. Eleven digits still fit 64 bits, so value cannot overflow.
  while (at + digits < body.size() && digits <= kNetMaxDigits) {
    const char c = body[at + digits];
    if (c == '!') {
      if (digits == 0) return false;
      at += digits + 1;
      return true;
    }
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
    ++digits;
  }
  return false;
}

}  // namespace

size_t EncodedBodySize(const myMessage& message) {
  size_t size = 1 + DigitCount(message.strings.size()) + 1 + message.text.size();
  for (const std::string& s : message.strings) size += DigitCount(s.size()) + 1 + s.size();
  return size;
}

// Must agree with EncodeBody byte for byte: a first string of 3 bytes, no others and a text of 2
// give 10, as in kind, "1!", "3!ann", "hi".
size_t EncodedBodySize(size_t firstSize, const std::vector<std::string>& others, size_t textSize) {
  size_t size = 1 + DigitCount(others.size() + 1) + 1 + textSize + DigitCount(firstSize) + 1 + firstSize;
  for (const std::string& s : others) size += DigitCount(s.size()) + 1 + s.size();
  return size;
}

std::string EncodeBody(const myMessage& message) {
  std::string body;
  body.reserve(EncodedBodySize(message));
  body += message.kind;
  AppendCount(body, message.strings.size());
  for (const std::string& s : message.strings) {
    AppendCount(body, s.size());
    body += s;
  }
  body += message.text;
  return body;
}

std::string EncodeMessage(const myMessage& message) {
  const size_t size = EncodedBodySize(message);
  std::string frame;
  frame.reserve(size + kNetMaxDigits + 2);
  frame += kNetFrameStart;
  AppendCount(frame, size);
  frame += EncodeBody(message);
  return frame;
}

myMessage DecodeMessage(std::string_view body) {
  myMessage m;
  if (body.empty()) {
    m.wellFormed = false;
    return m;
  }
  m.kind = body[0];
  size_t at = 1;
  uint64_t count = 0;
  // Each string takes at least two bytes ("0!"): a larger count cannot be true.
  if (!ReadCount(body, at, count) || count > (body.size() - at) / 2) {
    m.wellFormed = false;
    return m;
  }
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t n = 0;
    // Compares n with the bytes left instead of adding it to at, so a huge length cannot wrap. On
    // failure the strings already read go, but kind stays.
    if (!ReadCount(body, at, n) || n > body.size() - at) {
      m.strings.clear();
      m.wellFormed = false;
      return m;
    }
    m.strings.emplace_back(body.substr(at, size_t(n)));
    at += size_t(n);
  }
  m.text.assign(body.substr(at));
  return m;
}

bool tNetFrameCutter::ReadHeader() {
  if (haveHeader_) return true;
  if (broken_ || start_ >= buffer_.size()) return false;
  if (buffer_[start_] != kNetFrameStart) {
    broken_ = true;
    return false;
  }
  // BEL, up to kNetMaxDigits digits, "!": a read may end anywhere inside them.
  size_t digits = 0;
  uint64_t length = 0;
  for (size_t at = start_ + 1; at < buffer_.size(); ++at, ++digits) {
    const char c = buffer_[at];
    if (c == '!') {
      if (digits == 0) break;
      if (length > maxBody_) {
        tooBig_ = true;
        break;
      }
      headerSize_ = digits + 2;
      bodySize_ = size_t(length);
      haveHeader_ = true;
      return true;
    }
    if (c < '0' || c > '9' || digits == kNetMaxDigits) break;
    length = length * 10 + uint64_t(c - '0');
    // Tested after each digit, so an oversized length is refused before its "!" arrives.
    if (length > maxBody_) {
      tooBig_ = true;
      break;
    }
  }
  // Tells a bad byte from a short read: after BEL "12" the sum equals the buffer's size, so wait;
  // after BEL "1x" the loop stopped before the end, so the header is broken.
  const bool complete = start_ + 1 + digits < buffer_.size();
  if (complete || digits > kNetMaxDigits || tooBig_) broken_ = true;
  return false;
}

tNetFrameCutter::tResult tNetFrameCutter::Next(std::string& body) {
  if (!ReadHeader()) {
    if (!broken_ && start_ > 0) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    return broken_ ? tResult::broken : tResult::needMore;
  }
  if (buffer_.size() - start_ < headerSize_ + bodySize_) {
    // Only what a frame still needs stays: consumed bytes go before the buffer grows.
    if (start_ > 0) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    return tResult::needMore;
  }
  body.assign(buffer_, start_ + headerSize_, bodySize_);
  // Only the offset moves, so several frames from one read are taken without shifting the buffer
  // each time.
  start_ += headerSize_ + bodySize_;
  haveHeader_ = false;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  return tResult::frame;
}

// The header and body sizes need no reset, as they are read only while haveHeader_ is true.
void tNetFrameCutter::Clear() {
  buffer_.clear();
  start_ = 0;
  haveHeader_ = false;
  broken_ = false;
  tooBig_ = false;
}
