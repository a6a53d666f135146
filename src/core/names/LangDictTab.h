// Dictionary text (INI-like sections of key=value lines) and its in-memory tables.
//
// Keys and section names are lower-cased for the letters A to Z only and compare byte-wise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/streams/Streams.h"

struct tDPair {
  std::string key;
  std::string value;
};

// One section: pairs sorted by key; equal keys stay in the order read. The dictionary is read at
// every start, so a pair costs its bytes in one text of the section and 16 bytes of index, and
// sorting moves only the index.
class TDTable {
 public:
  explicit TDTable(std::string name) : name_(std::move(name)) {}

  void Add(const std::string& key, const std::string& value);
  void AddView(std::string_view key, std::string_view value);
  // The text the lines of the section come from while it is read: its bytes become the
  // section's own at once, and a pair read from them keeps its place there instead of a copy.
  // Only for a section without pairs; EndAdoption before the text goes.
  void Adopt(std::string_view text);
  void EndAdoption() { adopted_ = std::string_view(); }
  bool Find(const std::string& key, std::string& value) const;
  // The same without a copy: the value stays valid until the section changes.
  bool FindView(std::string_view key, std::string_view& value) const;
  // Cuts the pair array to the number of pairs.
  void Cut();
  // Takes in the pairs of later sections of the same name, in the order they were read: a key
  // one of them holds keeps only the pairs of the last section that holds it.
  void Merge(std::vector<std::unique_ptr<TDTable>>& later);

  const std::string& Name() const { return name_; }
  int32_t Count() const { return int32_t(entries_.size()); }
  size_t Capacity() const { return entries_.capacity(); }
  const tDPair& Pair(int32_t i) const;

 private:
  // Where a pair's key (lowered) and value lie in the section's text; the key's first 8 bytes
  // packed big-endian, so most comparisons of keys are one comparison of integers.
  struct tEntry {
    uint64_t prefix;
    uint32_t key;
    uint32_t keyLength;
    uint32_t value;
    uint32_t valueLength;
  };
  std::string_view KeyOf(const tEntry& e) const { return {text_.data() + e.key, e.keyLength}; }
  std::string_view ValueOf(const tEntry& e) const {
    return {text_.data() + e.value, e.valueLength};
  }
  bool Before(const tEntry& a, const tEntry& b) const {
    return a.prefix != b.prefix ? a.prefix < b.prefix : KeyOf(a) < KeyOf(b);
  }
  void SortIfNeeded() const;
  // The index of a pair with the key (raw: lowered on the way), or -1: the one the bisection of
  // the sorted pairs finds, also among equal keys.
  int32_t IndexOf(std::string_view key) const;
  int32_t Bisect(std::string_view key) const;
  void BuildIndex() const;

  std::string name_;
  std::string text_;  // the keys and values, back to back
  std::string_view adopted_;  // the text whose copy text_ begins with, while it is read
  // Appended as read and put in order on demand: the same order as inserting each pair after
  // its equals, without the quadratic cost on a large unordered file.
  mutable std::vector<tEntry> entries_;
  mutable bool sorted_ = true;
  // Pair's copies, made when first asked for.
  mutable std::vector<tDPair> pairs_;
  // The keys hashed: 1 + a pair's place, 0 for an empty slot; made at the first find after a
  // change. With no key twice the pairs need no sorting to be found.
  mutable std::vector<uint32_t> index_;
};

// Sections of one name, repeated headers included, are one section: see TDTable::Merge.
class TDTables {
 public:
  // The file gExeDir + name + "." + extension through the coded layer; when there is no
  // extension, no file, or the file yields nothing, the built-in resource (type, name).
  // EResNotFound when that resource is missing.
  static std::unique_ptr<TDTables> CreateFromFile(const std::string& name,
                                                  const std::string& extension,
                                                  const std::string& resourceType);
  // A built-in memory block: 32-bit little-endian length, then coded (name, NUL, text).
  // blockSize, when known, bounds the length. EReadError when the block cannot be read.
  static std::unique_ptr<TDTables> CreateFromBlock(const void* block, size_t blockSize = SIZE_MAX);

  TDTables() = default;
  TDTables(const TDTables&) = delete;
  TDTables& operator=(const TDTables&) = delete;

  bool Lookup(const std::string& section, const std::string& key, std::string& value) const;
  // The same without a copy: the value stays valid until the tables change.
  bool LookupView(std::string_view section, std::string_view key, std::string_view& value) const;
  void Clear();

  // Reads from the stream's position to its end, clears, and parses every line.
  // The open section stays open: CommitSection or Finish completes it.
  void LoadFromStream(TStream& stream);
  void LoadFromText(const char* text, size_t length);
  void ParseLine(const std::string& line);
  void ParseView(std::string_view line);
  void CommitSection();
  void Finish();  // commits the open section and cuts the section array

  // Completed sections, repeated names merged first.
  int32_t SectionCount() const {
    SortIfNeeded();
    return int32_t(sections_.size());
  }
  size_t SectionCapacity() const { return sections_.capacity(); }
  const TDTable& Section(int32_t i) const;
  const TDTable* OpenSection() const { return open_.get(); }

 private:
  void SortIfNeeded() const {
    if (!sorted_) Sort();
  }
  void Sort() const;
  const TDTable* FindSection(std::string_view section) const;
  bool LoadCoded(TStream& source);  // true when the result holds something usable

  mutable std::vector<std::unique_ptr<TDTable>> sections_;
  mutable bool sorted_ = true;
  std::unique_ptr<TDTable> open_;
  // The sections the last lookups found, the latest first: lookups come in runs of a few.
  static constexpr int kFoundKept = 4;
  mutable const TDTable* lastFound_[kFoundKept] = {};
  // The text LoadFromText reads, while it reads it.
  std::string_view reading_;
};

// Name of a built-in memory block (its plain bytes up to the NUL); empty on any failure.
std::string ReadBlockName(const void* block, size_t blockSize = SIZE_MAX);

// Letters A to Z lowered; every other byte as it is.
std::string DictLower(const std::string& s);
// Without leading and trailing blanks and control characters (bytes up to 0x20).
std::string DictTrim(const std::string& s);

// Largest dictionary text read at once.
constexpr int64_t kMaxDictionaryBytes = 16 * 1024 * 1024;
