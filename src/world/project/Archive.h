// The archive appended to a carrying file (the program itself, or a package file) and the
// read-only stream over one of its entries.
//
// Layout at the end of the carrying file, integers 32-bit little-endian:
//   entry data (entry 1, entry 2 ... back to back), count n,
//   directory list (per entry: name bytes, one zero byte, size), L = length of that list, "PQVA".
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/streams/Streams.h"
#include "world/WorldParts.h"

inline constexpr char kArchiveMagic[] = "PQVA";   // the last four bytes of the file
inline constexpr char kPackageMagic[] = "QVK01";  // the first five bytes of a package file
inline constexpr int kArchiveTrailerSize = 12;    // count, L and magic
inline constexpr int kArchiveEntryMinSize = 5;    // a name of one zero byte and a size
inline constexpr char kProjectEntryName[] = "?project.qvp";
inline constexpr char kRunFlagsEntryName[] = "*params.txt";
inline constexpr int kRunFlagsSize = 15;
inline constexpr int kRunFlagSpeechOffset = 13;
inline constexpr char kArchiveCorruptMessage[] = "FATAL: The file is corrupt ";

struct tExeFilerec {
  std::string name;
  int64_t offset = 0;  // from the start of the carrying file
  int64_t size = 0;
};

// The archive a world reads (the program's appended archive or the package file).
struct tArchiveState : tStatePart {
  // Filled by a successful scan; read-only afterwards.
  std::vector<tExeFilerec> archiveDirectory;
  std::string archiveFileName;
  bool archiveScanned = false;
  bool archivePresent = false;
  // The file EnsureArchiveScanned reads: the program file in the stand-alone mode, the package
  // file in the package mode, empty in the hosted-project mode. Set by the start-up before the
  // first archive use.
  std::string archiveCarrier;
  // logo-run's: the folder of the text it runs, with its "/", which the files a project names
  // are looked for in before the base folder; empty in the program. Set before the run.
  std::string textFolder;
};

inline tArchiveState& ArchiveState() { return WorldPart<tArchiveState>(kPartArchive); }

// The program's own file, as the stand-alone mode reads it.
std::string ProgramFilePath();

// A fatal scan tells the program (ProgramServices().Fatal), which shows the message and ends;
// when that returns (tests), the scan fails as a non-fatal one does.

// Scans ArchiveState().archiveCarrier once per run (nothing when it is empty).
void EnsureArchiveScanned();
// Whether the calling thread is in that first scan (its fatal message may be showing): no entry
// can be opened then.
bool ScanningArchive();
// Reads the directory at the end of the file; false (directory emptied) when the scan failed.
bool ScanAppendedArchive(const std::string& fileName, bool fatal);
// Forgets the directory and the scanned state (program end, tests).
void ResetArchive();

// The directory of an archive held in memory (the whole carrying file). Every offset and size
// is checked against the file; false with a reason when anything is out of place.
bool ParseArchiveDirectory(const uint8_t* data, uint64_t size, std::vector<tExeFilerec>& entries,
                           std::string& why);
// Where the archive's entry data begins, or -1 when the bytes carry no valid archive.
int64_t ArchiveStart(const uint8_t* data, uint64_t size);

// Case-insensitive by letters A-Z only, independent of any dictionary or locale.
bool SameArchiveName(const std::string& a, const std::string& b);
const tExeFilerec* FindArchiveEntry(const std::string& name);

// Read-only stream over a memory-mapped view of the carrying file: over one entry, or over the
// whole file. Failures raise EStreamError: "exe stream not found", "exe stream error 1 " + file
// name, "exe stream error 2", "exe stream error 3".
class tExe2MemStream : public TStream {
 public:
  tExe2MemStream();                                  // the whole carrying file
  explicit tExe2MemStream(const std::string& name);  // one entry, found case-insensitively
  ~tExe2MemStream() override;

  int32_t Read(void* buffer, int32_t count) override;
  // Raises EStreamError "Cannot write to internal stream".
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Position() override { return pos_; }
  int64_t Size() override { return size_; }

  const uint8_t* Memory() const { return data_; }

  // Raises "Cannot write to internal stream": the memory is not the stream's own.
  void SetSize(int64_t n);

 private:
  void Open(const std::string& file, int64_t offset, int64_t size, bool whole);
  void Close();

  int fileHandle_ = -1;
  void* view_ = nullptr;
  size_t viewSize_ = 0;
  const uint8_t* data_ = nullptr;
  int64_t size_ = 0;
  int64_t pos_ = 0;
};

// The entry as a stream, or nil when there is no archive, no such entry or it cannot be mapped.
std::unique_ptr<TStream> OpenArchiveEntry(const std::string& name);
// A name beginning with "?" lives only in the archive and never names a file on disk.
inline bool IsArchiveOnlyName(const std::string& name) { return !name.empty() && name[0] == '?'; }
// The same for the name's last part, after a folder resolved before it.
inline bool IsArchiveEntryPath(const std::string& path) {
  return IsArchiveOnlyName(path.substr(path.find_last_of('/') + 1));
}
// The archive entry named by filePart, else the file of that name in folder (never for an
// archive-only name); nil when neither opens.
std::unique_ptr<TStream> OpenArchiveEntryOrFile(const std::string& filePart,
                                                const std::string& folder);
// Whether that entry or file is there at all, opened or not.
bool ArchiveEntryOrFileExists(const std::string& filePart, const std::string& folder);
// The file of that name (its case not counting) where a project's pictures and sounds that
// are not in the archive lie: in ArchiveState().textFolder when it is set, then in the base
// folder (the program's; logo-run's is the folder it runs in). Empty when there is none, and
// for an archive-only name.
std::string BaseFolderFile(const std::string& filePart);

// The speech byte of the run flags entry; false when the entry is missing or short.
bool ReadRunFlags(uint8_t& speech);
// The 15 bytes of run flags.
std::string MakeRunFlags(bool speech);

// Writing archives (the packer).
struct tArchiveEntry {
  std::string name;  // stored whole; must not hold a zero byte
  std::string data;
};
// Entry data, count, directory list, L and magic: the bytes to append to a carrying file.
// Raises std::invalid_argument for a name with a zero byte, duplicate names (ignoring case) or
// sizes beyond the format's 32 bits.
std::string BuildArchive(const std::vector<tArchiveEntry>& entries);
