#include "world/media/MediaCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "world/prims/Environment.h"
#include "world/project/Archive.h"
#include "world/project/Startup.h"

namespace {

struct tCacheElement {
  std::string name;  // as requested, without folders, lowered
  std::string path;  // of its copy
};

std::mutex gCacheLock;
std::vector<tCacheElement> gCache;
uint64_t gFileNumber = 0;

// The folder as a plain array, so the exit handlers never meet a destroyed string.
char gFolder[4096] = {};
bool gHandlersSet = false;
// The environment variables pointed into the folder (by SetEnvIntoPrivateTempFolder).
const char* gFolderEnv[8] = {};

void RemoveFolderAtExit() { RemovePrivateTempFolder(); }

std::string Lowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string FilePart(const std::string& name) {
  const size_t cut = name.find_last_of("/\\:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The extension with its dot, letters and digits only (at most 16), so a strange name cannot
// make a strange file name; empty when there is none.
std::string SafeExtension(const std::string& filePart) {
  const size_t dot = filePart.rfind('.');
  if (dot == std::string::npos) return std::string();
  std::string ext = ".";
  for (size_t i = dot + 1; i < filePart.size() && ext.size() <= 16; ++i) {
    const char c = filePart[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ext += c;
  }
  return ext.size() > 1 ? ext : std::string();
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Copies the archive entry into a new file of the private folder; empty when that fails.
std::string CopyEntry(TStream& entry, const std::string& filePart) {
  std::string path;
  const int fd = CreatePrivateTempFile("Qvm", SafeExtension(filePart), path);
  if (fd < 0) return std::string();
  bool ok = true;
  try {
    std::vector<char> buffer(65536);
    for (;;) {
      const int32_t n = entry.Read(buffer.data(), int32_t(buffer.size()));
      if (n <= 0) break;
      if (!WriteAll(fd, buffer.data(), size_t(n))) {
        ok = false;
        break;
      }
    }
  } catch (const std::exception&) {
    ok = false;
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(path.c_str());
    return std::string();
  }
  return path;
}

[[noreturn]] void RaiseNotFound(const std::string& filePart) {
  throw eLogoException::CreateValueText(gExeMode ? erNoEmbeddedFileEXE : erNoEmbeddedFilePlugin,
                                        filePart);
}

}  // namespace

std::string PrivateTempFolder() {
  if (gFolder[0]) return gFolder;
  const char* root = std::getenv("TMPDIR");
  std::string pattern = root && root[0] == '/' ? root : "/tmp";
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  pattern += "/logo-XXXXXX";
  if (pattern.size() + 2 > sizeof gFolder) return std::string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp makes it 0700, owned by us alone.
  if (!::mkdtemp(name.data())) return std::string();
  std::snprintf(gFolder, sizeof gFolder, "%s/", name.data());
  if (!gHandlersSet) {
    gHandlersSet = true;
    std::atexit(RemoveFolderAtExit);
    std::at_quick_exit(RemoveFolderAtExit);
  }
  return gFolder;
}

bool SetEnvIntoPrivateTempFolder(const char* name, const std::string& file) {
  // The speech worker and the media graphs' set-up may both get here.
  std::lock_guard<std::mutex> guard(gCacheLock);
  const char* given = std::getenv(name);
  if (given && *given) return false;
  size_t slot = 0;
  while (slot < std::size(gFolderEnv) && gFolderEnv[slot] && std::strcmp(gFolderEnv[slot], name))
    ++slot;
  if (slot == std::size(gFolderEnv)) return false;
  const std::string folder = PrivateTempFolder();
  if (folder.empty()) return false;
  gFolderEnv[slot] = name;
  // The folder itself without its trailing "/".
  const std::string value = file.empty() ? folder.substr(0, folder.size() - 1) : folder + file;
  return ::setenv(name, value.c_str(), 1) == 0;
}

void ReleasePrivateTempFolder() {
  std::lock_guard<std::mutex> guard(gCacheLock);
  for (const char*& name : gFolderEnv) {
    if (name) ::unsetenv(name);
    name = nullptr;
  }
  RemovePrivateTempFolder();
}

int CreatePrivateTempFile(const std::string& prefix, const std::string& extension,
                          std::string& path) {
  const std::string folder = PrivateTempFolder();
  if (folder.empty()) return -1;
  // The folder is ours alone, so a counter names the files; the exclusive create still
  // refuses anything already there.
  for (int tries = 0; tries < 1000; ++tries) {
    path = folder + prefix + std::to_string(++gFileNumber) + extension;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  path.clear();
  return -1;
}

void RemovePrivateTempFolder() {
  if (!gFolder[0]) return;
  if (DIR* dir = ::opendir(gFolder)) {
    while (dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      char path[sizeof gFolder + 256];
      std::snprintf(path, sizeof path, "%s%s", gFolder, entry->d_name);
      ::unlink(path);
    }
    ::closedir(dir);
  }
  ::rmdir(gFolder);
  gFolder[0] = '\0';
  gFileNumber = 0;
}

std::string GetMediaFile(const std::string& name, bool raise) {
  const std::string filePart = FilePart(name);
  const std::string key = Lowered(filePart);
  std::lock_guard<std::mutex> guard(gCacheLock);
  for (auto at = gCache.begin(); at != gCache.end(); ++at) {
    if (at->name != key) continue;
    if (IsRegularFile(at->path)) return at->path;
    // The copy was deleted meanwhile: it is made again.
    gCache.erase(at);
    break;
  }
  if (!filePart.empty()) {
    if (std::unique_ptr<TStream> entry = OpenArchiveEntry(filePart)) {
      const std::string path = CopyEntry(*entry, filePart);
      if (path.empty()) {
        if (!raise) return std::string();
        throw eLogoException::CreateValueText(erTempDirPlugin, filePart);
      }
      gCache.push_back({key, path});
      return path;
    }
    if (!IsArchiveOnlyName(filePart)) {
      const std::string found = FindFileNoCase(gExeDir, filePart);
      if (!found.empty() && IsRegularFile(gExeDir + found)) return gExeDir + found;
    }
  }
  if (!raise) return std::string();
  RaiseNotFound(filePart);
}

void ClearMediaCache() {
  std::lock_guard<std::mutex> guard(gCacheLock);
  for (const tCacheElement& element : gCache) ::unlink(element.path.c_str());
  gCache.clear();
}
