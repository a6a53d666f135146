// A user's dictionary file, "<language>.ldx" in the base folder: coded text read through the
// coded stream. Any bytes load as the dictionary they decode to (or leave the built-in one when
// they yield nothing), install with the word globals and name codes built from them, and the
// same bytes as a built-in memory block read the same way.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/names/LangDict.h"
#include "core/names/LangDictTab.h"
#include "core/names/NameCodes.h"
#include "core/streams/CodedStream.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::string gFolder;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), std::streamsize(bytes.size()));
  FUZZ_CHECK(file.good());
}

// Every section and pair of a in b, and as many.
void CheckSame(const TDTables& a, const TDTables& b) {
  FUZZ_CHECK(a.SectionCount() == b.SectionCount());
  for (int32_t i = 0; i < a.SectionCount(); ++i) {
    const TDTable& s = a.Section(i);
    FUZZ_CHECK(s.Count() == b.Section(i).Count());
    for (int32_t k = 0; k < s.Count(); ++k) {
      std::string value;
      FUZZ_CHECK(b.Lookup(s.Name(), s.Pair(k).key, value));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/logo-fuzz-ldx-XXXXXX";
  FUZZ_CHECK(mkdtemp(folder) != nullptr);
  gFolder = std::string(folder) + "/";
  gExeDir = gFolder;
  std::atexit([] { std::filesystem::remove_all(gFolder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = FuzzBytes(data, size);
  // What the bytes decode to, read as plain dictionary text.
  std::string plain = bytes;
  plain.resize(UnscrambleBlockInPlace(plain.data(), plain.size()));
  TDTables expected;
  expected.LoadFromText(plain.data(), plain.size());
  expected.Finish();
  const bool usable = expected.SectionCount() > 0 && expected.Section(0).Count() > 0;

  WriteFile(gFolder + "fuzz.ldx", bytes);
  FreeLogoDictionary();
  // Without anything usable the file gives way to the built-in dictionary of that name, and
  // there is none for this one.
  const bool loaded = LoadLogoLanguage("fuzz", false);
  FUZZ_CHECK(loaded == usable);
  if (loaded) {
    FUZZ_CHECK(GetCurrentLanguage() == "fuzz");
    CheckSame(expected, *LogoLanguage().dictionary);
    // What a language switch builds from the dictionary: the name codes and their rows.
    RebuildNameCodes();
    FreeNameCodes();
  }
  FreeLogoDictionary();

  // The same coded bytes as a memory block: its 32-bit length, then the name up to a NUL, then
  // the text.
  std::string block(4, '\0');
  for (int i = 0; i < 4; ++i) block[size_t(i)] = char((bytes.size() >> (8 * i)) & 0xFF);
  block += bytes;
  (void)ReadBlockName(block.data(), block.size());
  const size_t nul = plain.find('\0');
  try {
    auto tables = TDTables::CreateFromBlock(block.data(), block.size());
    FUZZ_CHECK(nul != std::string::npos);
    TDTables text;
    text.LoadFromText(plain.data() + nul + 1, plain.size() - nul - 1);
    text.Finish();
    CheckSame(text, *tables);
  } catch (const EReadError&) {
    FUZZ_CHECK(nul == std::string::npos);
  }
  // A block whose length runs past its bytes is refused.
  try {
    TDTables::CreateFromBlock(block.data(), block.size() - 1);
    FUZZ_CHECK(false);
  } catch (const EReadError&) {
  }
  return 0;
}
