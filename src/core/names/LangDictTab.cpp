#include "core/names/LangDictTab.h"

#include <algorithm>
#include <cstring>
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
int CompareLowered(std::string_view stored, std::string_view raw) {
  const size_t n = std::min(stored.size(), raw.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char a = static_cast<unsigned char>(stored[i]), b = LowerByte(raw[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (stored.size() == raw.size()) return 0;
  return stored.size() < raw.size() ? -1 : 1;
}

// The first 8 bytes of a key, lowered, packed big-endian (0 past its end): two keys whose
// prefixes differ compare as their prefixes do; equal prefixes leave it to the whole keys.
uint64_t KeyPrefix(std::string_view key) {
  uint64_t p = 0;
  for (size_t i = 0; i < 8; ++i) p = p << 8 | (i < key.size() ? LowerByte(key[i]) : 0u);
  return p;
}

}  // namespace

std::string DictLower(const std::string& s) { return LowerOf(s); }

std::string DictTrim(const std::string& s) { return std::string(TrimView(s)); }

// ---------------------------------------------------------------------------------------------

void TDTable::Add(const std::string& key, const std::string& value) { AddView(key, value); }

void TDTable::Adopt(std::string_view text) {
  if (!entries_.empty() || !text_.empty() || text.size() > UINT32_MAX) return;
  text_.assign(text);
  adopted_ = text;
  // At most a pair a line: room for them at once (Cut gives back what is left over).
  size_t lines = 1;
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
    ++lines;
  if (lines > entries_.capacity()) entries_.reserve(lines);
}

namespace {

// Where a view lies inside another, or npos.
size_t PlaceIn(std::string_view outer, std::string_view inner) {
  const auto o = reinterpret_cast<uintptr_t>(outer.data());
  const auto i = reinterpret_cast<uintptr_t>(inner.data());
  if (!o || i < o || i - o > outer.size() || inner.size() > outer.size() - (i - o))
    return std::string_view::npos;
  return size_t(i - o);
}

}  // namespace

void TDTable::AddView(std::string_view key, std::string_view value) {
  key = TrimView(key);
  if (key.empty()) return;
  value = TrimView(value);
  if (entries_.size() == entries_.capacity()) entries_.reserve(GrowTo(entries_.capacity(), 32));
  size_t keyAt = PlaceIn(adopted_, key), valueAt = PlaceIn(adopted_, value);
  if (keyAt == std::string_view::npos || valueAt == std::string_view::npos) {
    keyAt = text_.size();
    valueAt = keyAt + key.size();
    text_.append(key).append(value);
  }
  char* const out = text_.data() + keyAt;
  uint64_t prefix = 0;
  for (size_t i = 0; i < key.size(); ++i) {
    const unsigned char c = LowerByte(out[i]);
    out[i] = char(c);
    if (i < 8) prefix = prefix << 8 | c;
  }
  if (key.size() < 8) prefix <<= 8 * (8 - key.size());
  const tEntry e{prefix, uint32_t(keyAt), uint32_t(key.size()), uint32_t(valueAt),
                 uint32_t(value.size())};
  if (!entries_.empty() && Before(e, entries_.back())) sorted_ = false;
  entries_.push_back(e);
  pairs_.clear();
  index_.clear();
}

void TDTable::SortIfNeeded() const {
  if (sorted_) return;
  // Stable: equal keys keep the order they were read in.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [this](const tEntry& a, const tEntry& b) { return Before(a, b); });
  sorted_ = true;
  pairs_.clear();
  index_.clear();
}

void TDTable::Cut() { entries_.shrink_to_fit(); }

void TDTable::Merge(std::vector<std::unique_ptr<TDTable>>& later) {
  if (later.empty()) return;
  struct tFrom {
    tEntry entry;
    size_t section;  // 0 for this one, then 1, 2 ... in reading order
  };
  size_t total = entries_.size();
  for (const auto& t : later) total += t->entries_.size();
  std::vector<tFrom> all;
  all.reserve(total);
  for (const tEntry& e : entries_) all.push_back({e, 0});
  for (size_t i = 0; i < later.size(); ++i) {
    // The later section's text joins this one's; its pairs move with it.
    const uint32_t base = uint32_t(text_.size());
    text_ += later[i]->text_;
    for (tEntry e : later[i]->entries_) {
      e.key += base;
      e.value += base;
      all.push_back({e, i + 1});
    }
  }
  // Stable: the pairs of one key stay in reading order, so the last of them came last.
  std::stable_sort(all.begin(), all.end(),
                   [this](const tFrom& a, const tFrom& b) { return Before(a.entry, b.entry); });
  entries_.clear();
  entries_.reserve(total);
  for (size_t b = 0; b < all.size();) {
    size_t e = b + 1;
    while (e < all.size() && KeyOf(all[e].entry) == KeyOf(all[b].entry)) ++e;
    const size_t last = all[e - 1].section;
    for (size_t i = b; i < e; ++i)
      if (all[i].section == last) entries_.push_back(all[i].entry);
    b = e;
  }
  entries_.shrink_to_fit();
  sorted_ = true;
  pairs_.clear();
  index_.clear();
  later.clear();
}

namespace {

uint32_t KeyHash(std::string_view key) {
  uint32_t h = 0x811C9DC5u;  // FNV-1a over the lowered bytes
  for (char c : key) h = (h ^ LowerByte(c)) * 0x01000193u;
  return h;
}

}  // namespace

void TDTable::BuildIndex() const {
  size_t size = 16;
  while (size < entries_.size() * 2) size *= 2;
  index_.assign(size, 0);
  const size_t mask = size - 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const std::string_view key = KeyOf(entries_[i]);
    size_t h = KeyHash(key) & mask;
    for (; index_[h] != 0; h = (h + 1) & mask) {
      if (KeyOf(entries_[index_[h] - 1]) != key) continue;
      // A key held twice is found where the bisection of the sorted pairs finds it.
      if (!sorted_) {
        SortIfNeeded();
        BuildIndex();
        return;
      }
      index_[h] = uint32_t(Bisect(key) + 1);
      break;
    }
    if (index_[h] == 0) index_[h] = uint32_t(i + 1);
  }
}

int32_t TDTable::IndexOf(std::string_view key) const {
  if (entries_.empty()) return -1;
  if (index_.empty()) BuildIndex();
  const size_t mask = index_.size() - 1;
  for (size_t h = KeyHash(key) & mask;; h = (h + 1) & mask) {
    const uint32_t at = index_[h];
    if (at == 0) return -1;
    const tEntry& e = entries_[at - 1];
    // Keys are kept lowered, so a key given lowered matches byte for byte.
    if (e.keyLength == key.size() && (KeyOf(e) == key || CompareLowered(KeyOf(e), key) == 0))
      return int32_t(at - 1);
  }
}

int32_t TDTable::Bisect(std::string_view key) const {
  SortIfNeeded();
  const uint64_t prefix = KeyPrefix(key);
  int32_t lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const tEntry& e = entries_[size_t(mid)];
    const int c = e.prefix != prefix ? (e.prefix < prefix ? -1 : 1) : CompareLowered(KeyOf(e), key);
    if (c < 0)
      lo = mid + 1;
    else if (c > 0)
      hi = mid - 1;
    else
      return mid;
  }
  return -1;
}

bool TDTable::Find(const std::string& key, std::string& value) const {
  value.clear();
  const int32_t i = IndexOf(key);
  if (i < 0) return false;
  value = ValueOf(entries_[size_t(i)]);
  return true;
}

bool TDTable::FindView(std::string_view key, std::string_view& value) const {
  const int32_t i = IndexOf(key);
  value = i < 0 ? std::string_view() : ValueOf(entries_[size_t(i)]);
  return i >= 0;
}

const tDPair& TDTable::Pair(int32_t i) const {
  SortIfNeeded();
  if (i < 0 || i >= Count()) throw std::out_of_range("Dictionary pair index");
  if (pairs_.size() != entries_.size()) {
    pairs_.clear();
    pairs_.reserve(entries_.size());
    for (const tEntry& e : entries_)
      pairs_.push_back({std::string(KeyOf(e)), std::string(ValueOf(e))});
  }
  return pairs_[size_t(i)];
}

// ---------------------------------------------------------------------------------------------

void TDTables::Clear() {
  for (const TDTable*& t : lastFound_) t = nullptr;
  std::vector<std::unique_ptr<TDTable>>().swap(sections_);
  sorted_ = true;
  open_.reset();
}

void TDTables::Sort() const {
  for (const TDTable*& t : lastFound_) t = nullptr;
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
    // The section's lines, up to the next line that begins with a bracket (a header, mostly),
    // become its text in one copy.
    const size_t at = PlaceIn(reading_, line);
    if (at != std::string_view::npos) {
      const std::string_view rest = reading_.substr(at + line.size());
      size_t end = rest.find('[', 1);
      while (end != std::string_view::npos && rest[end - 1] != '\n' && rest[end - 1] != '\r')
        end = rest.find('[', end + 1);
      open_->Adopt(rest.substr(0, end == std::string_view::npos ? rest.size() : end - 1));
    }
    return;
  }
  if (!open_) return;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return;
  open_->AddView(t.substr(0, eq), t.substr(eq + 1));
}

void TDTables::CommitSection() {
  if (!open_) return;
  open_->EndAdoption();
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

namespace {

template <class Sections>
const TDTable* SectionNamed(const Sections& sections, std::string_view section) {
  // The sections are sorted by name, each name once. A dictionary has a few: the one of the
  // name's length whose letters match; a file of many is bisected.
  if (sections.size() <= 32) {
    // Names are kept lowered: a name given lowered matches byte for byte.
    for (const std::unique_ptr<TDTable>& t : sections)
      if (t->Name() == section) return t.get();
    for (const std::unique_ptr<TDTable>& t : sections)
      if (t->Name().size() == section.size() && CompareLowered(t->Name(), section) == 0)
        return t.get();
    return nullptr;
  }
  const auto at = std::lower_bound(sections.begin(), sections.end(), section,
                                   [](const std::unique_ptr<TDTable>& t, std::string_view s) {
                                     return CompareLowered(t->Name(), s) < 0;
                                   });
  if (at == sections.end() || CompareLowered((*at)->Name(), section) != 0) return nullptr;
  return at->get();
}

}  // namespace

const TDTable* TDTables::FindSection(std::string_view section) const {
  SortIfNeeded();
  // Names are kept lowered, so a name given lowered matches byte for byte.
  for (int i = 0; i < kFoundKept; ++i) {
    const TDTable* const t = lastFound_[i];
    if (t && t->Name() == section) return t;
  }
  const TDTable* t = SectionNamed(sections_, section);
  if (t) {
    for (int i = kFoundKept - 1; i > 0; --i) lastFound_[i] = lastFound_[i - 1];
    lastFound_[0] = t;
  }
  return t;
}

bool TDTables::Lookup(const std::string& section, const std::string& key,
                      std::string& value) const {
  value.clear();
  const TDTable* t = FindSection(section);
  return t && t->Find(key, value);
}

bool TDTables::LookupView(std::string_view section, std::string_view key,
                          std::string_view& value) const {
  value = std::string_view();
  const TDTable* t = FindSection(section);
  return t && t->FindView(key, value);
}

void TDTables::LoadFromText(const char* text, size_t length) {
  Clear();
  // A NUL ends the text: nothing after it is read.
  if (const void* nul = std::memchr(text, '\0', length))
    length = size_t(static_cast<const char*>(nul) - text);
  reading_ = std::string_view(text, length);
  struct tDone {
    TDTables& t;
    ~tDone() {
      t.reading_ = std::string_view();
      if (t.open_) t.open_->EndAdoption();
    }
  } done{*this};
  size_t i = 0;
  while (i < length) {
    size_t b = i;
    // The line runs to its LF, or to a CR before it.
    const void* lf = std::memchr(text + b, '\n', length - b);
    const size_t end = lf ? size_t(static_cast<const char*>(lf) - text) : length;
    const void* cr = std::memchr(text + b, '\r', end - b);
    i = cr ? size_t(static_cast<const char*>(cr) - text) : end;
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
