#include "world/media/MediaCache.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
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
#include "world/WorldParts.h"
#include "world/prims/Environment.h"
#include "world/project/Archive.h"
#include "world/project/Startup.h"

namespace {

struct tCacheElement {
  std::string name;  // as requested, without folders, lowered
  std::string path;  // of its copy
};

// The media files a world copied out of the archive into the private folder.
struct tMediaCacheState : tStatePart {
  std::mutex cacheLock;
  std::vector<tCacheElement> cache;
};

tMediaCacheState& MediaCache() { return WorldPart<tMediaCacheState>(kPartMediaCache); }

// The folder is the process's, whatever world copies into it: its environment variables and
// the counter naming its files are the folder's (the variables under the folder's lock).
struct tPrivateFolder {
  std::mutex lock;
  std::atomic<uint64_t> fileNumber{0};
  // The path as a plain array, so the exit and signal handlers never meet a destroyed string;
  // it counts only while ready is set.
  char path[4096] = {};
  std::atomic<bool> ready{false};
  bool handlersSet = false;
  // The environment variables pointed into the folder (by SetEnvIntoPrivateTempFolder).
  const char* env[8] = {};
};
constinit tPrivateFolder gPrivate;

void RemoveFolderAtExit() { RemovePrivateTempFolder(); }

// What a signal handler may call: the entries under an open folder go, sub-folders a few levels
// deep with them, by system calls alone (no allocation, no stdio).
struct tDirEntry64 {
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

void RemoveEntriesAt(int dir, int depth) {
  // Passes until one removes nothing: removing while reading may skip an entry.
  for (int pass = 0; pass < 8; ++pass) {
    bool removed = false;
    ::lseek(dir, 0, SEEK_SET);
    alignas(8) char buffer[2048];
    for (;;) {
      const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const tDirEntry64*>(buffer + at);
        at += entry->length;
        const char* name = entry->name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (::unlinkat(dir, name, 0) == 0) {
          removed = true;
          continue;
        }
        if (errno != EISDIR || depth <= 0) continue;
        const int sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        RemoveEntriesAt(sub, depth - 1);
        ::close(sub);
        if (::unlinkat(dir, name, AT_REMOVEDIR) == 0) removed = true;
      }
    }
    if (!removed) break;
  }
}

// Signal-safe: the folder and what is in it.
void RemoveFolderNow() {
  if (!gPrivate.ready.load()) return;
  const int dir = ::open(gPrivate.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir >= 0) {
    RemoveEntriesAt(dir, 4);
    ::close(dir);
  }
  ::rmdir(gPrivate.path);
}

// Ctrl+C, a hang-up or a polite kill: the folder goes, then the signal ends the program as it
// would have without us (its default action, the status a shell sees).
void RemoveFolderOnSignal(int signal) {
  const int saved = errno;
  RemoveFolderNow();
  gPrivate.ready.store(false);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
  errno = saved;
}

// Only where the signal would end the program anyway: one ignored (nohup) or handled by
// someone else stays so.
void RemoveFolderOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO))
      continue;
    struct sigaction action {};
    action.sa_handler = &RemoveFolderOnSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
}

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
  throw eLogoException::CreateValueText(
      gProgramRun.exeMode ? erNoEmbeddedFileEXE : erNoEmbeddedFilePlugin, filePart);
}

}  // namespace

std::string PrivateTempFolder() {
  if (gPrivate.ready.load()) return gPrivate.path;
  const char* root = std::getenv("TMPDIR");
  std::string pattern = root && root[0] == '/' ? root : "/tmp";
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  pattern += "/logo-XXXXXX";
  if (pattern.size() + 2 > sizeof gPrivate.path) return std::string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp makes it 0700, owned by us alone.
  if (!::mkdtemp(name.data())) return std::string();
  std::snprintf(gPrivate.path, sizeof gPrivate.path, "%s/", name.data());
  gPrivate.ready.store(true);
  if (!gPrivate.handlersSet) {
    gPrivate.handlersSet = true;
    std::atexit(RemoveFolderAtExit);
    std::at_quick_exit(RemoveFolderAtExit);
    RemoveFolderOnSignals();
  }
  return gPrivate.path;
}

bool SetEnvIntoPrivateTempFolder(const char* name, const std::string& file, bool replace) {
  // The speech worker and the media graphs' set-up may both get here.
  std::lock_guard<std::mutex> guard(gPrivate.lock);
  const char* given = std::getenv(name);
  if (given && *given && !replace) return false;
  size_t slot = 0;
  while (slot < std::size(gPrivate.env) && gPrivate.env[slot] &&
         std::strcmp(gPrivate.env[slot], name))
    ++slot;
  if (slot == std::size(gPrivate.env)) return false;
  const std::string folder = PrivateTempFolder();
  if (folder.empty()) return false;
  gPrivate.env[slot] = name;
  // The folder itself without its trailing "/".
  const std::string value = file.empty() ? folder.substr(0, folder.size() - 1) : folder + file;
  return ::setenv(name, value.c_str(), 1) == 0;
}

void KeepLibraryFilesPrivate() {
  // Caches, whatever was named: fontconfig's, Mesa's and Qt's would otherwise go under the
  // home, Mesa's into the home the password file names even when HOME says otherwise.
  const std::string folder = PrivateTempFolder();
  if (!folder.empty() && (::mkdir((folder + "cache").c_str(), 0700) == 0 || errno == EEXIST))
    SetEnvIntoPrivateTempFolder("XDG_CACHE_HOME", "cache", true);
  // Compiled shaders are not kept at all (both of Mesa's names for it).
  ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  ::setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
  // GStreamer's plugin registry, unless one is named (the tests share one).
  SetEnvIntoPrivateTempFolder("GST_REGISTRY", "gst-registry.bin");
  // The session's runtime folder, where Qt, the sound client and GStreamer's code compiler
  // keep their files: without one named, the session's usual folder where it is ours (the
  // sound server's socket is found there), else the private folder, so Qt makes none of its
  // own under the temporary folder.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return;
  const std::string session = "/run/user/" + std::to_string(::getuid());
  struct stat info {};
  if (::stat(session.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
      (info.st_mode & 0777) == 0700)
    ::setenv("XDG_RUNTIME_DIR", session.c_str(), 1);
  else
    SetEnvIntoPrivateTempFolder("XDG_RUNTIME_DIR");
}

void ReleasePrivateTempFolder() {
  std::lock_guard<std::mutex> guard(gPrivate.lock);
  for (const char*& name : gPrivate.env) {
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
    path = folder + prefix + std::to_string(++gPrivate.fileNumber) + extension;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  path.clear();
  return -1;
}

void RemovePrivateTempFolder() {
  if (!gPrivate.ready.load()) return;
  RemoveFolderNow();
  gPrivate.ready.store(false);
  gPrivate.path[0] = '\0';
  gPrivate.fileNumber = 0;
}

std::string GetMediaFile(const std::string& name, bool raise) {
  const std::string filePart = FilePart(name);
  const std::string key = Lowered(filePart);
  std::lock_guard<std::mutex> guard(MediaCache().cacheLock);
  for (auto at = MediaCache().cache.begin(); at != MediaCache().cache.end(); ++at) {
    if (at->name != key) continue;
    if (IsRegularFile(at->path)) return at->path;
    // The copy was deleted meanwhile: it is made again.
    MediaCache().cache.erase(at);
    break;
  }
  if (!filePart.empty()) {
    if (std::unique_ptr<TStream> entry = OpenArchiveEntry(filePart)) {
      const std::string path = CopyEntry(*entry, filePart);
      if (path.empty()) {
        if (!raise) return std::string();
        throw eLogoException::CreateValueText(erTempDirPlugin, filePart);
      }
      MediaCache().cache.push_back({key, path});
      return path;
    }
    const std::string beside = BaseFolderFile(filePart);
    if (!beside.empty()) return beside;
  }
  if (!raise) return std::string();
  RaiseNotFound(filePart);
}

void ClearMediaCache() {
  std::lock_guard<std::mutex> guard(MediaCache().cacheLock);
  for (const tCacheElement& element : MediaCache().cache) ::unlink(element.path.c_str());
  MediaCache().cache.clear();
}
