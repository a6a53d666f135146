// The directory of an appended archive, read from any bytes held in memory: refused with a
// reason, or entries that lie inside the file back to back up to the directory; the packer's
// writer, given those entries, writes the same archive.
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "world/project/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<tExeFilerec> entries;
  std::string why;
  const bool ok = ParseArchiveDirectory(data, size, entries, why);
  const int64_t start = ArchiveStart(data, size);
  if (!ok) {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(entries.empty());
    FUZZ_CHECK(start == -1);
    return 0;
  }
  FUZZ_CHECK(start >= 0 && start <= int64_t(size));
  int64_t at = start;
  std::vector<tArchiveEntry> again;
  for (const tExeFilerec& e : entries) {
    FUZZ_CHECK(e.offset == at);
    FUZZ_CHECK(e.size >= 0 && e.offset + e.size <= int64_t(size));
    FUZZ_CHECK(e.name.find('\0') == std::string::npos);
    at += e.size;
    again.push_back({e.name, std::string(reinterpret_cast<const char*>(data) + e.offset,
                                         size_t(e.size))});
  }
  // The writer refuses what it never writes (empty names, names twice); everything else it
  // writes as it was read.
  std::string written;
  try {
    written = BuildArchive(again);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  FUZZ_CHECK(written.size() == size - size_t(start));
  FUZZ_CHECK(written.compare(0, written.size(), reinterpret_cast<const char*>(data) + start,
                             written.size()) == 0);
  return 0;
}
