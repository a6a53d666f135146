// The media cache: a project's sounds and videos travel inside the appended archive, where no
// player can open them, so an entry is copied into a temporary file on its first use and that
// file answers every later request for the same name. A name that is not in the archive is the
// file beside the project (the base folder).
//
// The copies live in a folder of this run only (made on first use, mode 0700, files 0600,
// created exclusively), named "Qvm", a number and the requested file's extension; the folder
// and everything in it go at the program's end (exit, quick exit: bye and the end of the main
// form) and on SIGINT, SIGTERM and SIGHUP (by system calls alone, in the handler itself).
#pragma once
#include <string>

// The path under which a media file can be opened. Only the file-name part of the name counts.
// With raise: erNoEmbeddedFileEXE (186) stand-alone or erNoEmbeddedFilePlugin (187) hosted when
// the file is neither in the archive nor in the base folder, erTempDirPlugin (188) when the
// entry cannot be copied; without raise those answer the empty path. A copy deleted meanwhile
// is copied again.
std::string GetMediaFile(const std::string& name, bool raise = true);
// Deletes every copy and empties the cache.
void ClearMediaCache();

// The run's private temporary folder with its trailing "/", made on first use (0700); empty
// when it cannot be made. Other media code that needs a file of its own makes it here.
std::string PrivateTempFolder();
// Makes a new empty file in the private folder, exclusively with mode 0600, named prefix, a
// number and the extension; answers its open descriptor and its path, or -1.
int CreatePrivateTempFile(const std::string& prefix, const std::string& extension,
                          std::string& path);
// Removes the private folder with everything in it (the program's end; tests). A later use
// makes a new one.
void RemovePrivateTempFolder();
// Points an environment variable that is not set yet (with replace: whatever it says) at the
// private folder, or at a file in it, so a library keeps its runtime files there; false when
// the variable stays as it was.
bool SetEnvIntoPrivateTempFolder(const char* name, const std::string& file = std::string(),
                                 bool replace = false);
// Before the libraries start (the programs' first step; the media graphs' set-up): what they
// would keep on disk goes into the private folder or nowhere. The caches (XDG_CACHE_HOME:
// fontconfig's, Mesa's, Qt's) are a folder in it whatever was named; Mesa's shader cache is
// off; GStreamer's registry is a file in it unless one is named; without a session runtime
// folder named, the session's usual one where it is ours, else the private folder.
void KeepLibraryFilesPrivate();
// Before the program replaces itself (exec runs no exit handler): the variables set into the
// folder are unset again and the folder removed; the new run makes its own.
void ReleasePrivateTempFolder();
