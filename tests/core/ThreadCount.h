// The threads of this program now, as the kernel lists them: how tests and the fuzz targets see
// that every thread they started has ended.
#pragma once
#include <dirent.h>

inline int ThreadCount() {
  int n = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ++n;
    closedir(dir);
  }
  return n;
}
