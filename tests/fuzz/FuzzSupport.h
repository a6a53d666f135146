// What the fuzz targets share: a finding aborts with a message (libFuzzer then keeps the input),
// Logo errors count as the clear answer only with the codes a target allows, and a small reader
// of the fuzzer's bytes for targets that take operations rather than a file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <string>

#include "core/errors/Errors.h"

[[noreturn]] inline void FuzzFinding(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "fuzz finding at %s:%d: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  std::abort();
}

#define FUZZ_CHECK(cond)                                  \
  do {                                                    \
    if (!(cond)) FuzzFinding(__FILE__, __LINE__, #cond);  \
  } while (0)

// Runs f, the entry point named what. A Logo error with one of the allowed codes is the clear
// answer for damaged input: false. Any other error, or anything else thrown, is a finding.
template <typename F>
bool RunOrLogoError(const char* what, std::initializer_list<int> allowed, F&& f) {
  try {
    f();
    return true;
  } catch (const eLogoException& e) {
    for (int code : allowed)
      if (e.code == code) return false;
    FuzzFinding(what, 0, "Logo error " + std::to_string(e.code) + " (" + ErrorConstName(e.code) +
                             ") not expected here");
  } catch (const std::exception& e) {
    FuzzFinding(what, 0, std::string("unexpected exception: ") + e.what());
  }
}

inline std::string FuzzBytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Takes numbers and pieces off the front of the fuzzer's bytes; past the end everything is 0.
class tFuzzReader {
 public:
  tFuzzReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  size_t Left() const { return size_ - pos_; }
  uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() { return uint16_t(U8() | U8() << 8); }
  uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }
  std::string Take(size_t n) {
    n = n < Left() ? n : Left();
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }
  std::string Rest() { return Take(Left()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};
