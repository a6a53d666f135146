// The coding of built-in dictionaries and resources, and the stream that reads it.
//
// Coded form: one key byte, then every plain byte XORed with a keystream byte that depends on
// the key and on the byte's offset from the start of the coded data (1 for the first plain
// byte). The offset dependence lets a reader seek anywhere and still decode. The build tool
// compiles this same unit, so runtime and build can never disagree.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/streams/Streams.h"

// Keystream byte for the coded byte at offset (offset 0 is the key byte itself).
uint8_t CodeKeystreamByte(uint8_t key, uint64_t offset);

// XORs n bytes that sit at offset `offset` of coded data; coding and un-coding alike.
void CodeBytes(uint8_t key, uint64_t offset, uint8_t* data, size_t n);

// A key derived from the plain bytes, so that a build is reproducible.
uint8_t ChooseCodeKey(const void* plain, size_t n);

// Coded form of the plain bytes: n + 1 bytes.
std::string ScrambleBlock(const void* plain, size_t n, uint8_t key);
std::string ScrambleBlock(const std::string& plain);

// Un-codes a coded block in place; the plain bytes start at `memory` and are one fewer
// (the answer; 0 for an empty block).
size_t UnscrambleBlockInPlace(void* memory, size_t length);

// Read-only filter over a stream positioned at coded data. The key byte is consumed at once;
// size and position are the underlying stream's.
class tcodedstream : public TStream {
 public:
  explicit tcodedstream(TStream& underlying);
  explicit tcodedstream(std::unique_ptr<TStream> owned);

  // Bytes read and un-coded (fewer at the end), or -1 when the underlying read fails.
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override { return 0; }
  int64_t Seek(int64_t offset, int origin) override { return s_->Seek(offset, origin); }
  int64_t Position() override { return s_->Position(); }
  int64_t Size() override { return s_->Size(); }

  bool HasKey() const { return hasKey_; }  // false when the key byte could not be read

 private:
  void Open();

  std::unique_ptr<TStream> owned_;
  TStream* s_;
  int64_t start_ = 0;  // underlying position of the key byte
  uint8_t key_ = 0;
  bool hasKey_ = false;
};
