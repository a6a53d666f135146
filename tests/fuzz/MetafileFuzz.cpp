// Metafiles (WMF and EMF): read and drawn with fonts at hand; a damaged input must end in the
// picture files' own error, and the drawing stays within its bound.
#include <cstdlib>

#include "tests/fuzz/FuzzApplication.h"
#include "tests/fuzz/ImageFuzz.h"
#include "turtles/Metafile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  MakeFuzzApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadOrRefuse([&] {
    tMetafileReport report;
    const QImage picture = ReadMetafile(data, size, &report);
    if (picture.isNull() || report.played < 0 || report.skipped < 0) __builtin_trap();
  });
  return 0;
}
