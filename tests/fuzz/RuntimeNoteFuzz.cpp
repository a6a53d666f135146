// The runtime's note in a file given to logo-pack --program: any bytes are read inside
// themselves, a file that carries the note starts as an ELF file and holds the note's owner,
// and an archive appended to it (a packed program) keeps the note.
#include <cstring>
#include <string>

#include "tests/fuzz/FuzzSupport.h"
#include "world/project/RuntimeNote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool carries = CarriesRuntimeNote(data, size);
  if (!carries) return 0;
  const std::string bytes = FuzzBytes(data, size);
  FUZZ_CHECK(bytes.compare(0, 4,
                           "\x7f"
                           "ELF") == 0);
  FUZZ_CHECK(bytes.find(std::string(kRuntimeNoteName, sizeof(kRuntimeNoteName))) !=
             std::string::npos);
  const std::string packed = bytes + "archive entries, count, list, length and PQVA";
  FUZZ_CHECK(CarriesRuntimeNote(reinterpret_cast<const uint8_t*>(packed.data()), packed.size()));
  return 0;
}
