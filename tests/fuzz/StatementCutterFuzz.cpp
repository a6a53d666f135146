// The statement cutter over any text, in both modes: it ends (every pass over a line moves on),
// raises only the project error for a control byte, and hands over trimmed statements, no more
// than the text has lines.
#include <string>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "tests/fuzz/FuzzSupport.h"
#include "world/project/Project.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LoadLogoLanguage("english", false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = FuzzBytes(data, size);
  size_t lines = 1;
  for (char c : text)
    if (c == '\n' || c == '\r' || c == '\0') ++lines;
  for (bool lineMode : {false, true}) {
    tStatementOptions options;
    options.lineMode = lineMode;
    size_t count = 0;
    RunOrLogoError("CutStatements", {erQuorvinProject}, [&] {
      CutStatements(text, options, [&](const std::string& statement) {
        ++count;
        FUZZ_CHECK(count <= lines);
        if (!statement.empty()) FUZZ_CHECK(statement.front() != ' ' && statement.back() != ' ');
        (void)IsRunnableStatement(statement);
        FUZZ_CHECK(VerboseStatusText(statement).size() <= 163);
      });
    });
  }
  // A definition's first line rewritten into its state command keeps its words.
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  const std::string before = line;
  if (RewriteDefinitionLine(line, 1)) FUZZ_CHECK(line.size() >= before.size());
  else FUZZ_CHECK(line == before);
  return 0;
}
