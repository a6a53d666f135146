// logo-pack's arguments (the bytes cut at NUL into words): a request or a message; a request
// has its output, its project and exactly one of program, package and project file (the last
// without media), and written back as arguments it parses to the same request.
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "world/project/Packer.h"

namespace {

std::vector<std::string> Words(const std::string& bytes) {
  std::vector<std::string> words;
  size_t b = 0;
  for (size_t e; (e = bytes.find('\0', b)) != std::string::npos; b = e + 1)
    words.push_back(bytes.substr(b, e - b));
  if (b < bytes.size()) words.push_back(bytes.substr(b));
  return words;
}

std::vector<std::string> Arguments(const tPackRequest& r) {
  std::vector<std::string> a;
  if (r.package)
    a.push_back("--package");
  else if (r.projectOnly)
    a.push_back("--project");
  else
    a.insert(a.end(), {"--program", r.runtime});
  a.insert(a.end(), {"-o", r.output, "--language", r.language});
  if (r.speech) a.push_back("--speech");
  if (!r.compress) a.push_back("--plain");
  if (r.utf8) a.push_back("--utf8");
  a.push_back("--");
  a.push_back(r.project);
  a.insert(a.end(), r.media.begin(), r.media.end());
  return a;
}

bool Same(const tPackRequest& a, const tPackRequest& b) {
  return a.output == b.output && a.runtime == b.runtime && a.package == b.package &&
         a.projectOnly == b.projectOnly &&
         a.project == b.project && a.media == b.media && a.speech == b.speech &&
         a.language == b.language && a.compress == b.compress && a.utf8 == b.utf8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tPackRequest request;
  std::string error;
  if (!ParsePackArguments(Words(FuzzBytes(data, size)), request, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(!request.output.empty());
  FUZZ_CHECK((request.package || request.projectOnly) == request.runtime.empty());
  FUZZ_CHECK(!(request.package && request.projectOnly));
  FUZZ_CHECK(!request.projectOnly || request.media.empty());
  FUZZ_CHECK(!request.language.empty());
  tPackRequest again;
  FUZZ_CHECK(ParsePackArguments(Arguments(request), again, error));
  FUZZ_CHECK(Same(request, again));
  return 0;
}
