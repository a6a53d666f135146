/*
 * Reads and writes an archive appended to the end of another file, and opens its entries as
 * read-only streams. A directory at the very end gives names and sizes, and offsets are worked out
 * backwards from the file's end, so the bytes in front may have any length. The first lookup
 * through EnsureArchiveScanned parses the carrier's directory into the shared ArchiveState; later
 * lookups search that list, and each stream maps the archive file anew. Callers that accept plain
 * files too try the archive first and the folder after it. BuildArchive produces the same layout
 * that ParseArchiveDirectory checks.
 */
#include "world/project/Archive.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "core/names/NameCodes.h"
#include "world/prims/Environment.h"
#include "world/services/ProgramServices.h"

namespace {
// Assembled byte by byte, so p needs no alignment and the host's byte order does not matter. The
// casts come before the shifts because a top byte of 128 or more shifted by 24 would not fit a
// signed int.
uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void AppendLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// Bytes outside a-z pass unchanged, so accented letters match only when their bytes are identical.
char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

void Fatal(const std::string& message) { ProgramServices().Fatal(message); }
}  // namespace

// On Linux this link leads to the running process's own executable, whatever the current folder
// is.
std::string ProgramFilePath() { return "/proc/self/exe"; }

bool SameArchiveName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// The pointer leads into the shared directory vector, so it holds only until the next reset or
// scan.
const tExeFilerec* FindArchiveEntry(const std::string& name) {
  for (const tExeFilerec& e : ArchiveState().archiveDirectory)
    if (SameArchiveName(e.name, name)) return &e;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------

bool ParseArchiveDirectory(const uint8_t* data, uint64_t size, std::vector<tExeFilerec>& entries,
                           std::string& why) {
  entries.clear();
  if (!data || size < 8) {
    why = "no trailer";
    return false;
  }
  if (std::memcmp(data + size - 4, kArchiveMagic, 4) != 0) {
    why = "no archive magic";
    return false;
  }
  const uint64_t listLength = ReadLe32(data + size - 8);
  // Also keeps the count word, which lies just before the list, inside the data. The sum is done
  // in 64 bits, so a huge length cannot wrap.
  if (listLength + kArchiveTrailerSize > size) {
    why = "directory longer than the file";
    return false;
  }
  const uint64_t listStart = size - 8 - listLength;
  const uint64_t listEnd = size - 8;
  const uint64_t count = ReadLe32(data + listStart - 4);
  // Each entry takes at least a zero byte and its size, so the list bounds the count.
  if (count > listLength / kArchiveEntryMinSize) {
    why = "entry count beyond the directory";
    return false;
  }
  std::vector<tExeFilerec> found;
  found.reserve(size_t(count));
  uint64_t p = listStart;
  uint64_t total = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const void* zero = std::memchr(data + p, 0, size_t(listEnd - p));
    if (!zero) {
      why = "entry name runs past the directory";
      return false;
    }
    const uint64_t nameEnd = uint64_t(static_cast<const uint8_t*>(zero) - data);
    // nameEnd lies below listEnd here, so the unsigned subtraction cannot wrap.
    if (listEnd - nameEnd - 1 < 4) {
      why = "entry size runs past the directory";
      return false;
    }
    tExeFilerec rec;
    rec.name.assign(reinterpret_cast<const char*>(data + p), size_t(nameEnd - p));
    rec.size = ReadLe32(data + nameEnd + 1);
    total += uint64_t(rec.size);
    found.push_back(std::move(rec));
    p = nameEnd + 5;
  }
  // Bytes left over after the last entry mean that count and length disagree, and the whole
  // directory is refused.
  if (p != listEnd) {
    why = "directory length does not match its entries";
    return false;
  }
  const uint64_t room = size - kArchiveTrailerSize - listLength;
  if (total > room) {
    why = "entry sizes exceed the file";
    return false;
  }
  // The data blocks end right at the count word. Sizes 3 and 5 behind a 100-byte program leave a
  // room of 108 and a total of 8, so the entries start at 100 and 103.
  int64_t offset = int64_t(room - total);
  for (tExeFilerec& e : found) {
    e.offset = offset;
    offset += e.size;
  }
  entries = std::move(found);
  return true;
}

int64_t ArchiveStart(const uint8_t* data, uint64_t size) {
  std::vector<tExeFilerec> entries;
  std::string why;
  if (!ParseArchiveDirectory(data, size, entries, why)) return -1;
  // Without entries the archive begins at its count word.
  if (entries.empty()) {
    const uint64_t listLength = ReadLe32(data + size - 8);
    return int64_t(size - kArchiveTrailerSize - listLength);
  }
  return entries.front().offset;
}

// The carrier's name is kept, so the next EnsureArchiveScanned reads it again.
void ResetArchive() {
  ArchiveState().archiveDirectory.clear();
  ArchiveState().archiveFileName.clear();
  ArchiveState().archiveScanned = false;
  ArchiveState().archivePresent = false;
}

bool ScanAppendedArchive(const std::string& fileName, bool fatal) {
  ArchiveState().archiveScanned = true;
  // Set before the stream below is built, since its default constructor opens this very name.
  ArchiveState().archiveFileName = fileName;
  ArchiveState().archiveDirectory.clear();
  std::string failure;
  try {
    tExe2MemStream whole;
    std::vector<tExeFilerec> entries;
    std::string why;
    if (ParseArchiveDirectory(whole.Memory(), uint64_t(whole.Size()), entries, why))
      ArchiveState().archiveDirectory = std::move(entries);
    else
      failure = kArchiveCorruptMessage;
  } catch (const std::exception& e) {
    failure = std::string("FATAL: Cannot access files (") + e.what() + ")";
  }
  ArchiveState().archivePresent = true;
  if (failure.empty()) return true;
  ArchiveState().archiveDirectory.clear();
  if (fatal) Fatal(failure);
  return false;
}

namespace {
thread_local bool tScanningArchive = false;
}  // namespace

// True only on the thread that is inside the scan. That thread holds the non-recursive lock, so
// calling EnsureArchiveScanned again from there would block it.
bool ScanningArchive() { return tScanningArchive; }

void EnsureArchiveScanned() {
  // Processes may open entries at once; the first of them scans, the others wait for it.
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  if (ArchiveState().archiveScanned) return;
  struct tScanning {
    tScanning() { tScanningArchive = true; }
    ~tScanning() { tScanningArchive = false; }
  } scanning;
  if (!ArchiveState().archiveCarrier.empty())
    ScanAppendedArchive(ArchiveState().archiveCarrier, true);
  // Set without a carrier as well: the directory stays as it was and the question is not asked
  // again.
  ArchiveState().archiveScanned = true;
}

// ---------------------------------------------------------------------------------------------

tExe2MemStream::tExe2MemStream() { Open(ArchiveState().archiveFileName, 0, 0, true); }

tExe2MemStream::tExe2MemStream(const std::string& name) {
  EnsureArchiveScanned();
  const tExeFilerec* e = FindArchiveEntry(name);
  if (!e) throw EStreamError("exe stream not found");
  Open(ArchiveState().archiveFileName, e->offset, e->size, false);
}

tExe2MemStream::~tExe2MemStream() { Close(); }

// Runs inside the constructors, where a throw skips the destructor; each failure after the open
// therefore calls Close first.
void tExe2MemStream::Open(const std::string& file, int64_t offset, int64_t size, bool whole) {
  do {
    fileHandle_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fileHandle_ < 0 && errno == EINTR);
  if (fileHandle_ < 0) throw EStreamError("exe stream error 1 " + file);
  struct stat st;
  if (::fstat(fileHandle_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    throw EStreamError("exe stream error 2");
  }
  const int64_t fileSize = int64_t(st.st_size);
  // The file may have changed since the directory was read: an entry it no longer covers is
  // never read.
  if (!whole && (offset < 0 || size < 0 || offset > fileSize || size > fileSize - offset)) {
    Close();
    throw EStreamError("exe stream error 3");
  }
  // mmap refuses a length of zero, so an empty file gets no view, a null data_ and a size of 0.
  // The whole file is mapped even for one entry, since a mapping must start on a page boundary and
  // entries start anywhere.
  if (fileSize > 0) {
    void* v = ::mmap(nullptr, size_t(fileSize), PROT_READ, MAP_PRIVATE, fileHandle_, 0);
    if (v == MAP_FAILED) {
      Close();
      throw EStreamError("exe stream error 3");
    }
    view_ = v;
    viewSize_ = size_t(fileSize);
  }
  const uint8_t* base = static_cast<const uint8_t*>(view_);
  data_ = base ? base + (whole ? 0 : offset) : nullptr;
  size_ = whole ? fileSize : size;
  pos_ = 0;
}

// Resets every field, so a second call does nothing.
void tExe2MemStream::Close() {
  if (view_) ::munmap(view_, viewSize_);
  view_ = nullptr;
  viewSize_ = 0;
  if (fileHandle_ >= 0) ::close(fileHandle_);
  fileHandle_ = -1;
  data_ = nullptr;
  size_ = 0;
  pos_ = 0;
}

// Gives fewer bytes than asked near the end, and 0 at the end or for a count that is not positive.
int32_t tExe2MemStream::Read(void* buffer, int32_t count) {
  if (count <= 0 || pos_ >= size_) return 0;
  const int64_t n = std::min<int64_t>(count, size_ - pos_);
  std::memcpy(buffer, data_ + pos_, size_t(n));
  pos_ += n;
  return int32_t(n);
}

int32_t tExe2MemStream::Write(const void*, int32_t) {
  throw EStreamError("Cannot write to internal stream");
}

void tExe2MemStream::SetSize(int64_t) { throw EStreamError("Cannot write to internal stream"); }

int64_t tExe2MemStream::Seek(int64_t offset, int origin) {
  const int64_t p = MemorySeekTarget(offset, origin, pos_, size_);
  // A negative target is returned to the caller and leaves the position alone.
  if (p >= 0) pos_ = p;
  return p;
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TStream> OpenArchiveEntry(const std::string& name) {
  EnsureArchiveScanned();
  // Checked first so that an absent name gives null without an exception; a failing open gives
  // null too.
  if (!FindArchiveEntry(name)) return nullptr;
  try {
    return std::make_unique<tExe2MemStream>(name);
  } catch (const EStreamError&) {
    return nullptr;
  }
}

namespace {

// The file a name stands for in a folder; empty for a name that never names a file.
std::string FolderFilePath(const std::string& filePart, const std::string& folder) {
  if (IsArchiveOnlyName(filePart) || filePart.empty()) return std::string();
  // An absolute name ignores the folder.
  if (folder.empty() || filePart[0] == '/') return filePart;
  return folder.back() == '/' ? folder + filePart : folder + "/" + filePart;
}

}  // namespace

std::unique_ptr<TStream> OpenArchiveEntryOrFile(const std::string& filePart,
                                                const std::string& folder) {
  if (auto s = OpenArchiveEntry(filePart)) return s;
  const std::string path = FolderFilePath(filePart, folder);
  if (path.empty() || !FileExists(path)) return nullptr;
  try {
    return std::make_unique<TFileStream>(path);
  } catch (const EStreamError&) {
    return nullptr;
  }
}

bool ArchiveEntryOrFileExists(const std::string& filePart, const std::string& folder) {
  EnsureArchiveScanned();
  if (FindArchiveEntry(filePart)) return true;
  // Nothing is opened here, so a true answer does not promise that opening will succeed.
  const std::string path = FolderFilePath(filePart, folder);
  return !path.empty() && FileExists(path);
}

std::string BaseFolderFile(const std::string& filePart) {
  if (IsArchiveOnlyName(filePart) || filePart.empty()) return std::string();
  // Folder and name are joined without a slash, so the folder has to end in one.
  auto in = [&](const std::string& folder) {
    const std::string found = FindFileNoCase(folder, filePart);
    return !found.empty() && FileExists(folder + found) ? folder + found : std::string();
  };
  const std::string& text = ArchiveState().textFolder;
  if (std::string path = text.empty() ? std::string() : in(text); !path.empty()) return path;
  return in(gExeDir);
}

// On false, speech keeps the caller's value. The reserved byte may be absent, as its read is not
// checked.
bool ReadRunFlags(uint8_t& speech) {
  auto s = OpenArchiveEntry(kRunFlagsEntryName);
  if (!s) return false;
  uint8_t b = 0, last = 0;
  if (s->Seek(kRunFlagSpeechOffset, kSeekBegin) != kRunFlagSpeechOffset || s->Read(&b, 1) != 1)
    return false;
  s->Read(&last, 1);  // reserved
  speech = b;
  return true;
}

std::string MakeRunFlags(bool speech) {
  std::string flags(size_t(kRunFlagsSize), '\0');
  flags[size_t(kRunFlagSpeechOffset)] = speech ? 1 : 0;
  return flags;
}

std::string BuildArchive(const std::vector<tArchiveEntry>& entries) {
  std::string list;
  uint64_t total = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const tArchiveEntry& e = entries[i];
    if (e.name.empty() || e.name.find('\0') != std::string::npos)
      throw std::invalid_argument("archive entry name must be non-empty without zero bytes");
    // Names differing only in ASCII case count as duplicates: lookup returns the first match, so
    // the second could never be reached.
    for (size_t j = 0; j < i; ++j)
      if (SameArchiveName(entries[j].name, e.name))
        throw std::invalid_argument("archive entry named twice: " + e.name);
    if (e.data.size() > UINT32_MAX) throw std::invalid_argument("archive entry too large");
    total += e.data.size();
    list += e.name;
    list += '\0';
    AppendLe32(list, uint32_t(e.data.size()));
  }
  // Sizes and the list length are stored in 32 bits.
  if (list.size() > UINT32_MAX || total > UINT32_MAX)
    throw std::invalid_argument("archive too large");
  std::string out;
  out.reserve(size_t(total) + list.size() + kArchiveTrailerSize);
  // Data goes in the order of the list, which is what lets the parser derive offsets from sizes
  // alone. Entries "A" of 3 bytes and "BC" of 5 give 8 data bytes, a 4-byte count, a 13-byte list
  // (6 + 7), a 4-byte length and the 4-byte magic: 33 in all.
  for (const tArchiveEntry& e : entries) out += e.data;
  AppendLe32(out, uint32_t(entries.size()));
  out += list;
  AppendLe32(out, uint32_t(list.size()));
  out.append(kArchiveMagic, 4);
  return out;
}
