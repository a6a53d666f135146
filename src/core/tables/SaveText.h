// Writing table entries as project text: the line writer, a text stream, and what the entry
// writer needs of the world's running save (image numbers and references).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/streams/Streams.h"
#include "core/support/ThreadRecord.h"
#include "core/values/LogoObject.h"

// One line of project text: CR LF appended and, when indent > 0, one TAB in front; the single
// end-of-text mark 0x1A is written bare. EStreamError when the stream takes fewer bytes.
void WriteLine(TStream& stream, int32_t indent, const std::string& text);

// A growable in-memory stream that collects what is written (and can read it back).
class tStringStream : public TStream {
 public:
  std::string data;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Size() override { return int64_t(data.size()); }

 private:
  int64_t pos_ = 0;
};

// The localised declaration keyword of a kind (1 common, 2 event, 4 define, ...: the main word
// of its key in section param) followed by "'"; empty for kind 0.
std::string DeclarationPrefixText(int32_t kind);

// The world's side of a running save. Nil: no world; values are then never images.
class tSaveWorld {
 public:
  virtual ~tSaveWorld() = default;
  virtual bool IsDefaultTurtleImage(tlogoobject* image) = 0;
  // The image's number in the running save (numbered when first met).
  virtual int32_t AddSaveImage(tlogoobject* image) = 0;
  // Appends the list [numbers...] to the world's saveImageRefs (made empty when nil).
  virtual void AppendImageRef(const std::vector<int32_t>& numbers) = 0;
  virtual int32_t SaveEntryNumber() = 0;
  virtual void IncrementSaveEntryNumber() = 0;
  // Whether a list holds an image at any depth.
  virtual bool ContainsImage(tlogoobject* list) = 0;
  // A copy of the list with its first image (depth first) replaced by the empty list; gives
  // the image and its path of 1-based positions.
  virtual tlogoobject* FindFirstImage(tlogoobject* list, tlogoobject*& image,
                                      std::vector<int32_t>& path) = 0;
};
struct tSaveWorldState : tStatePart {
  tSaveWorld* saveWorld = nullptr;
};

inline tSaveWorldState& SaveWorldState() { return WorldPart<tSaveWorldState>(kPartSaveWorld); }
