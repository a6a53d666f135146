#include "core/names/LangDictTab.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "core/names/NameCodes.h"
#include "core/streams/CodedStream.h"
#include "core/streams/Resources.h"

namespace {

// Fixed steps keep small dictionaries tight; past a few thousand slots the array grows by half
// so that a huge file cannot make reading quadratic.
size_t GrowTo(size_t capacity, size_t step) {
  return capacity < 4096 ? capacity + step : capacity + capacity / 2;
}

}  // namespace

namespace {

std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string LowerOf(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
  return r;
}

unsigned char LowerByte(char c) {
  return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// A stored (lowered) name against a name as a caller writes it, lowered on the way, in the
// order the tables are sorted in: no copy of the caller's text per lookup.
int CompareLowered(const std::string& stored, std::string_view raw) {
  const size_t n = std::min(stored.size(), raw.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char a = static_cast<unsigned char>(stored[i]), b = LowerByte(raw[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (stored.size() == raw.size()) return 0;
  return stored.size() < raw.size() ? -1 : 1;
}

}  // namespace

std::string DictLower(const std::string& s) { return LowerOf(s); }

std::string DictTrim(const std::string& s) { return std::string(TrimView(s)); }

// ---------------------------------------------------------------------------------------------

void TDTable::Add(const std::string& key, const std::string& value) { AddView(key, value); }

// The dictionary is read at every start: a line costs the two strings it keeps and no more.
void TDTable::AddView(std::string_view key, std::string_view value) {
  key = TrimView(key);
  if (key.empty()) return;
  std::string k = LowerOf(key);
  if (pairs_.size() == pairs_.capacity()) pairs_.reserve(GrowTo(pairs_.capacity(), 32));
  if (!pairs_.empty() && k < pairs_.back().key) sorted_ = false;
  pairs_.push_back({std::move(k), std::string(TrimView(value))});
}

void TDTable::SortIfNeeded() const {
  if (sorted_) return;
  // Stable: equal keys keep the order they were read in.
  std::stable_sort(pairs_.begin(), pairs_.end(),
                   [](const tDPair& a, const tDPair& b) { return a.key < b.key; });
  sorted_ = true;
}

void TDTable::Cut() {
  SortIfNeeded();
  pairs_.shrink_to_fit();
}

void TDTable::Merge(std::vector<std::unique_ptr<TDTable>>& later) {
  if (later.empty()) return;
  struct tFrom {
    tDPair pair;
    size_t section;  // 0 for this one, then 1, 2 ... in reading order
  };
  size_t total = pairs_.size();
  for (const auto& t : later) total += t->pairs_.size();
  std::vector<tFrom> all;
  all.reserve(total);
  for (tDPair& p : pairs_) all.push_back({std::move(p), 0});
  for (size_t i = 0; i < later.size(); ++i)
    for (tDPair& p : later[i]->pairs_) all.push_back({std::move(p), i + 1});
  // Stable: the pairs of one key stay in reading order, so the last of them came last.
  std::stable_sort(all.begin(), all.end(),
                   [](const tFrom& a, const tFrom& b) { return a.pair.key < b.pair.key; });
  pairs_.clear();
  pairs_.reserve(total);
  for (size_t b = 0; b < all.size();) {
    size_t e = b + 1;
    while (e < all.size() && all[e].pair.key == all[b].pair.key) ++e;
    const size_t last = all[e - 1].section;
    for (size_t i = b; i < e; ++i)
      if (all[i].section == last) pairs_.push_back(std::move(all[i].pair));
    b = e;
  }
  pairs_.shrink_to_fit();
  sorted_ = true;
  later.clear();
}

bool TDTable::Find(const std::string& key, std::string& value) const {
  value.clear();
  SortIfNeeded();
  int32_t lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int c = CompareLowered(pairs_[size_t(mid)].key, key);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      value = pairs_[size_t(mid)].value;
      return true;
    }
  }
  return false;
}

const tDPair& TDTable::Pair(int32_t i) const {
  SortIfNeeded();
  if (i < 0 || i >= Count()) throw std::out_of_range("Dictionary pair index");
  return pairs_[size_t(i)];
}

// ---------------------------------------------------------------------------------------------

void TDTables::Clear() {
  std::vector<std::unique_ptr<TDTable>>().swap(sections_);
  sorted_ = true;
  open_.reset();
}

void TDTables::SortIfNeeded() const {
  if (sorted_) return;
  std::stable_sort(sections_.begin(), sections_.end(),
                   [](const std::unique_ptr<TDTable>& a, const std::unique_ptr<TDTable>& b) {
                     return a->Name() < b->Name();
                   });
  // A repeated header goes on the section of that name (the sort kept them in reading order).
  size_t kept = 0;
  for (size_t b = 0; b < sections_.size();) {
    size_t e = b + 1;
    while (e < sections_.size() && sections_[e]->Name() == sections_[b]->Name()) ++e;
    if (e - b > 1) {
      std::vector<std::unique_ptr<TDTable>> later(
          std::make_move_iterator(sections_.begin() + b + 1),
          std::make_move_iterator(sections_.begin() + e));
      sections_[b]->Merge(later);
    }
    sections_[kept++] = std::move(sections_[b]);
    b = e;
  }
  sections_.resize(kept);
  sorted_ = true;
}

const TDTable& TDTables::Section(int32_t i) const {
  SortIfNeeded();
  if (i < 0 || i >= SectionCount()) throw std::out_of_range("Dictionary section index");
  return *sections_[size_t(i)];
}

void TDTables::ParseLine(const std::string& line) { ParseView(line); }

void TDTables::ParseView(std::string_view line) {
  std::string_view t = TrimView(line);
  if (t.empty() || t[0] == ';') return;
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
    CommitSection();
    open_ = std::make_unique<TDTable>(LowerOf(TrimView(t.substr(1, t.size() - 2))));
    return;
  }
  if (!open_) return;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return;
  open_->AddView(t.substr(0, eq), t.substr(eq + 1));
}

void TDTables::CommitSection() {
  if (!open_) return;
  open_->Cut();
  if (sections_.size() == sections_.capacity()) sections_.reserve(GrowTo(sections_.capacity(), 5));
  // Out of order, or a name read before: the next sort puts it in place or merges it.
  if (!sections_.empty() && open_->Name() <= sections_.back()->Name()) sorted_ = false;
  sections_.push_back(std::move(open_));
}

void TDTables::Finish() {
  CommitSection();
  SortIfNeeded();
  sections_.shrink_to_fit();
}

bool TDTables::Lookup(const std::string& section, const std::string& key,
                      std::string& value) const {
  value.clear();
  SortIfNeeded();
  // The sections are sorted by name, each name once.
  const auto at = std::lower_bound(sections_.begin(), sections_.end(), section,
                                   [](const std::unique_ptr<TDTable>& t, const std::string& s) {
                                     return CompareLowered(t->Name(), s) < 0;
                                   });
  if (at == sections_.end() || CompareLowered((*at)->Name(), section) != 0) return false;
  return (*at)->Find(key, value);
}

void TDTables::LoadFromText(const char* text, size_t length) {
  Clear();
  size_t i = 0;
  while (i < length && text[i] != '\0') {
    size_t b = i;
    while (i < length && text[i] != '\r' && text[i] != '\n' && text[i] != '\0') ++i;
    ParseView(std::string_view(text + b, i - b));
    if (i < length && text[i] == '\r') {
      ++i;
      if (i < length && text[i] == '\n') ++i;
    } else if (i < length && text[i] == '\n') {
      ++i;
    }
  }
}

void TDTables::LoadFromStream(TStream& stream) {
  int64_t pos = stream.Position();
  int64_t size = stream.Size();
  int64_t n = (pos < 0 || size < pos) ? 0 : size - pos;
  if (n > kMaxDictionaryBytes) {
    Clear();
    throw EReadError("Dictionary too large");
  }
  std::string text(size_t(n), '\0');
  int32_t got = n ? stream.Read(text.data(), int32_t(n)) : 0;
  if (got < 0) {
    Clear();
    throw EReadError("Dictionary read error");
  }
  LoadFromText(text.data(), size_t(got));
}

bool TDTables::LoadCoded(TStream& source) {
  tcodedstream coded(source);
  LoadFromStream(coded);
  CommitSection();
  SortIfNeeded();
  return SectionCount() > 0 && sections_[0]->Count() > 0;
}

namespace {

// A dictionary file name stays inside the base folder.
bool IsPlainFileName(const std::string& s) {
  return !s.empty() && s.find('/') == std::string::npos && s.find('\0') == std::string::npos &&
         s != "." && s != "..";
}

}  // namespace

std::unique_ptr<TDTables> TDTables::CreateFromFile(const std::string& name,
                                                   const std::string& extension,
                                                   const std::string& resourceType) {
  auto t = std::make_unique<TDTables>();
  bool ok = false;
  if (!extension.empty() && IsPlainFileName(name + "." + extension)) {
    std::string path = gExeDir + name + "." + extension;
    if (FileExists(path)) {
      try {
        TFileStream file(path);
        ok = t->LoadCoded(file);
      } catch (const EStreamError&) {
        ok = false;  // an unreadable file yields nothing: the built-in one is read instead
      }
    }
  }
  if (!ok) {
    t->Clear();
    const tResourceEntry* r = FindResource(resourceType, name);
    if (!r) throw EResNotFound("Resource " + name + " not found");
    tObjStream mem(r->data, r->size);
    t->LoadCoded(mem);
  }
  t->Finish();
  return t;
}

namespace {

// The coded data of a block, or nullptr when its length does not fit.
const uint8_t* BlockData(const void* block, size_t blockSize, size_t& length) {
  length = 0;
  if (!block || blockSize < 4) return nullptr;
  const auto* p = static_cast<const uint8_t*>(block);
  uint32_t n = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  if (n > blockSize - 4) return nullptr;
  length = n;
  return p + 4;
}

}  // namespace

std::unique_ptr<TDTables> TDTables::CreateFromBlock(const void* block, size_t blockSize) {
  size_t length;
  const uint8_t* data = BlockData(block, blockSize, length);
  if (!data) throw EReadError("Bad dictionary block");
  tObjStream mem(data, length);
  tcodedstream coded(mem);
  char c;
  do {
    if (coded.Read(&c, 1) != 1) throw EReadError("Bad dictionary block");
  } while (c != '\0');
  auto t = std::make_unique<TDTables>();
  t->LoadFromStream(coded);
  t->Finish();
  return t;
}

std::string ReadBlockName(const void* block, size_t blockSize) {
  try {
    size_t length;
    const uint8_t* data = BlockData(block, blockSize, length);
    if (!data) return {};
    tObjStream mem(data, length);
    tcodedstream coded(mem);
    std::string name;
    char c;
    for (;;) {
      int32_t r = coded.Read(&c, 1);
      if (r < 0) return {};
      if (r == 0 || c == '\0') break;
      name += c;
    }
    return name;
  } catch (...) {
    return {};
  }
}
