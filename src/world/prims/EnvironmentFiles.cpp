// File kinds, their search folders and the resolution of file names against them.
//
// Projects written elsewhere name files with "\" and drive letters; here every "\" becomes
// "/", a drive letter is dropped (its path counts from the root) and a file that is not found
// under its exact name is looked for without regard to the case of its letters.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/values/LogoWord.h"
#include "world/WorldParts.h"
#include "world/prims/Environment.h"

namespace {

struct tFileKindRecord {
  std::vector<std::string> names;  // keys of section pathnames
  std::string extension;
  std::vector<std::string> defaults;
  std::vector<std::string> folders;
  // The default folders come from the user-interface dictionary, which is read on first use:
  // they are made when a kind's folders are first needed.
  bool foldersPending = true;
};

struct tFileKindsState : tStatePart {
  std::vector<tFileKindRecord> fileKinds;
};

tFileKindsState& FileKinds() { return WorldPart<tFileKindsState>(kPartFileKinds); }

[[noreturn]] void PathsNotReady() {
  throw std::logic_error("Internal error - paths not initialised");
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool StartsWithNoCase(const std::string& text, const std::string& head) {
  if (head.empty() || text.size() < head.size()) return false;
  for (size_t i = 0; i < head.size(); ++i)
    if (UpperAscii(text[i]) != UpperAscii(head[i])) return false;
  return true;
}

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  if (tail.empty() || text.size() < tail.size()) return false;
  const size_t from = text.size() - tail.size();
  for (size_t i = 0; i < tail.size(); ++i)
    if (UpperAscii(text[from + i]) != UpperAscii(tail[i])) return false;
  return true;
}

std::string Slashed(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

std::string WithDelimiter(std::string folder) {
  folder = Slashed(std::move(folder));
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// A localised folder name of section directories, with its delimiter.
std::string Folder(const char* key) {
  std::string name = GetUISectionString("directories", key);
  if (name.empty()) name = key;
  return WithDelimiter(name);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A directory exists when it is not empty and either has no final delimiter or names a folder.
bool DirectoryExists(const std::string& dir) {
  if (dir.empty()) return false;
  if (dir.back() != '/') return true;
  return dir == "/" || IsDirectory(dir.substr(0, dir.size() - 1));
}

// The file in the directory: its exact name, else the one entry whose name differs only in
// the case of its letters. Empty when none.
std::string FindFileIn(const std::string& dir, const std::string& file) {
  if (IsFile(dir + file)) return file;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::string();
  std::string found;
  int32_t budget = 100000;  // a huge folder is not read to its end
  while (dirent* e = readdir(d)) {
    if (--budget < 0) break;
    const std::string name = e->d_name;
    if (name.size() == file.size() && StartsWithNoCase(name, file) && IsFile(dir + name)) {
      found = name;
      break;
    }
  }
  closedir(d);
  return found;
}

bool HasExtension(const std::string& file) { return file.find('.') != std::string::npos; }

// A drive letter with its colon, the head of a network share, or a path from the root.
bool HasDrive(const std::string& folderPart) {
  if (folderPart.size() >= 2 && folderPart[1] == ':' &&
      ((folderPart[0] >= 'A' && folderPart[0] <= 'Z') ||
       (folderPart[0] >= 'a' && folderPart[0] <= 'z')))
    return true;
  return !folderPart.empty() && folderPart[0] == '/';
}

// A drive letter has no meaning here: its path counts from the root.
std::string WithoutDrive(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    std::string rest = path.substr(2);
    if (rest.empty() || rest[0] != '/') rest = "/" + rest;
    return rest;
  }
  return path;
}

void MakeDefaultFolders();

void CheckKind(int32_t kind) {
  if (!Environment().pathsReady || FileKinds().fileKinds.size() != kFileKindCount) PathsNotReady();
  if (kind < 0 || kind >= kFileKindCount)
    throw eLogoException::CreateValueText(erBadValue, std::to_string(kind));
  if (FileKinds().fileKinds[static_cast<size_t>(kind)].foldersPending) MakeDefaultFolders();
}

// The first character of a directory expanded.
std::string ExpandDirectory(const std::string& dir) {
  if (dir.empty()) return dir;
  const char c = dir[0];
  // Without a project folder "$" stands for the program folder also while searching, so a
  // name never resolves against whatever the current directory happens to be.
  if (c == '$')
    return (Environment().projectDir.empty() ? gExeDir : WithDelimiter(Environment().projectDir)) +
           dir.substr(1);
  if (c == '%') return gExeDir + dir.substr(1);
  if (c == kAppDataPrefix) return AppDataDir() + dir.substr(1);
  return dir;
}

std::vector<std::string> NormalisedFolders(const std::vector<std::string>& folders) {
  std::vector<std::string> out;
  for (std::string f : folders) {
    f = Slashed(std::move(f));
    if (f.empty()) f = "%";
    if (f != "%" && f != "$" && f.back() != '/') f += '/';
    out.push_back(f);
  }
  return out;
}

}  // namespace

std::string FindFileNoCase(const std::string& dir, const std::string& file) {
  return FindFileIn(dir, file);
}

std::string AppDataDir() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    // No usable HOME: the account's own home folder, never a folder others may write to.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
      base = std::string(found->pw_dir) + "/.local/share";
    else
      base = gExeDir.empty() ? std::string("/nonexistent") : gExeDir;
  }
  return WithDelimiter(base) + WithDelimiter(Environment().appDataFolderName.empty()
                                                 ? "logo"
                                                 : Environment().appDataFolderName);
}

void InitFileKinds() {
  FileKinds().fileKinds = {
      {{}, "", {}, {}},
      {{"project", "screen"}, ".QVP", {}, {}},
      {{"demo"}, ".QVP", {}, {}},
      {{"help"}, ".HLP", {}, {}},
      {{"image"}, ".LGF", {}, {}},
      {{"media", "wave", "sound"}, ".WAV", {}, {}},
      {{"text"}, ".TXT", {}, {}},
      {{"web"}, ".QVP", {}, {}},
      {{"button"}, ".LGF", {}, {}},
  };
  Environment().pathsReady = true;
}

namespace {

void MakeDefaultFolders() {
  const std::string P = Folder("project"), D = Folder("demo"), H = Folder("help"),
                    I = Folder("image"), M = Folder("media"), T = Folder("text"), W = Folder("web"),
                    B = Folder("button");
  const std::vector<std::string> defaults[kFileKindCount] = {
      {"%"},
      {"$", "%" + P, "%"},
      {"%" + D},
      {"%" + H, "%"},
      {"$" + I, "%" + I, "$", "%"},
      {"$" + M, "%" + M, "$", "%"},
      {"$" + T, "%" + T, "$", "%"},
      {"$" + W, "%" + P + W, "%" + W, "$", "%" + P, "%"},
      {"$" + I + B, "$" + B, "%" + I + B, "%" + B, "$" + I, "%" + I, "$", "%"},
  };
  for (size_t k = 0; k < FileKinds().fileKinds.size() && k < size_t(kFileKindCount); ++k) {
    tFileKindRecord& record = FileKinds().fileKinds[k];
    record.defaults = defaults[k];
    record.folders = record.defaults;
    record.foldersPending = false;
  }
}

}  // namespace

void FreeFileKinds() {
  FileKinds().fileKinds.clear();
  Environment().pathsReady = false;
}

std::string DefaultExtension(int32_t kind) {
  CheckKind(kind);
  return FileKinds().fileKinds[static_cast<size_t>(kind)].extension;
}

std::string ResolveFileName(int32_t kind, const std::string& name, uint32_t flags) {
  CheckKind(kind);
  // A NUL would silently cut the name short at the system's file calls.
  if (name.find('\0') != std::string::npos) throw eLogoException::CreateValueText(erBadValue, name);
  // The clipboard pseudo-file is no file: it is not resolved.
  if (IsClipboardName(name)) return name;
  // A leading $ (project folder), % (program folder) or the app-data sign names the base.
  std::string rest = name;
  char prefix = 0;
  if (!rest.empty() && (rest[0] == '$' || rest[0] == '%' || rest[0] == kAppDataPrefix)) {
    prefix = rest[0];
    rest.erase(0, 1);
  }
  rest = Slashed(std::move(rest));
  // The folder part and the file name.
  const size_t cut = rest.find_last_of("/:");
  std::string folderPart = cut == std::string::npos ? std::string() : rest.substr(0, cut + 1);
  std::string filePart = cut == std::string::npos ? rest : rest.substr(cut + 1);
  // A name without extension gets the kind's own.
  if (!(flags & kResolveNoExtension) && !filePart.empty() && !HasExtension(filePart))
    filePart += FileKinds().fileKinds[static_cast<size_t>(kind)].extension;
  // A name with neither base nor drive is searched for in the kind's folders.
  const bool searching = prefix == 0 && !HasDrive(folderPart);
  // The first folder that holds the file wins (the first that exists when it need not exist).
  const std::vector<std::string>& folders =
      FileKinds().fileKinds[static_cast<size_t>(kind)].folders;
  const size_t passes = searching ? folders.size() : 1;
  std::string dir, fallback;
  bool stopped = false;
  for (size_t i = 0; i < passes && !stopped; ++i) {
    if (searching)
      dir = ExpandDirectory(folders[i] + folderPart);
    else
      dir = ExpandDirectory((prefix ? std::string(1, prefix) : std::string()) + folderPart);
    dir = WithoutDrive(dir);
    if (!searching) break;
    if ((flags & kResolveExisting) && !filePart.empty()) {
      const std::string found = DirectoryExists(dir) ? FindFileIn(dir, filePart) : std::string();
      if (!found.empty()) {
        filePart = found;
        stopped = true;
      } else if (fallback.empty() && DirectoryExists(dir)) {
        fallback = dir;
      }
    } else if (DirectoryExists(dir)) {
      stopped = true;
    }
  }
  // Found nowhere: the first existing folder.
  if (searching && !stopped && !fallback.empty()) dir = fallback;
  // With a base: the name as it is spelt on disk, when the file is there.
  if (!searching && (flags & kResolveExisting) && !filePart.empty()) {
    const std::string found = FindFileIn(dir, filePart);
    if (!found.empty()) filePart = found;
  }
  return dir + filePart;
}

void AbbreviatePath(std::string& path, const std::string& folder, const std::string& extension) {
  path = Slashed(path);
  const std::string dir = WithDelimiter(folder);
  if (!extension.empty() && EndsWithNoCase(path, extension))
    path.erase(path.size() - extension.size());
  if (StartsWithNoCase(path, dir)) {
    path.erase(0, dir.size());
  } else if (StartsWithNoCase(path, gExeDir)) {
    path = "%" + path.substr(gExeDir.size());
  } else if (!Environment().projectDir.empty() &&
             StartsWithNoCase(path, WithDelimiter(Environment().projectDir))) {
    path = "$" + path.substr(WithDelimiter(Environment().projectDir).size());
  }
}

int32_t FileKindFromName(const std::string& word) {
  if (!Environment().pathsReady || FileKinds().fileKinds.size() != kFileKindCount) PathsNotReady();
  for (int32_t k = 0; k < kFileKindCount; ++k)
    for (const std::string& n : FileKinds().fileKinds[static_cast<size_t>(k)].names)
      if (IsSectionSynonym("pathnames", n, word)) return k;
  return 0;
}

std::vector<std::string> GetSearchFolders(int32_t kind) {
  CheckKind(kind);
  return FileKinds().fileKinds[static_cast<size_t>(kind)].folders;
}

void SetSearchFolders(int32_t kind, const std::vector<std::string>* folders) {
  if (!folders) {
    if (!Environment().pathsReady) return;
    CheckKind(kind);
    tFileKindRecord& k = FileKinds().fileKinds[static_cast<size_t>(kind)];
    k.folders = k.defaults;
    return;
  }
  CheckKind(kind);
  FileKinds().fileKinds[static_cast<size_t>(kind)].folders = NormalisedFolders(*folders);
}
