// logo-pack: turns a project into something to run, a stand-alone program or a package file.
#include <iostream>
#include <string>
#include <vector>

#include "core/support/CodePages.h"
#include "world/project/Packer.h"

namespace {
// The languages whose Logo text is written in Windows-1250; all others use Windows-1252.
int CodePageOf(const std::string& language) {
  std::string l;
  for (char c : language) l += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return (l == "czech" || l == "slovak" || l == "polish" || l == "hungarian") ? 1250 : 1252;
}

bool ConvertText(const std::string& language, const std::string& utf8, std::string& out,
                 std::string& error) {
  int line = 0;
  std::string why;
  if (Utf8ToCodePage(CodePageOf(language), utf8, out, line, why)) return true;
  error = "line " + std::to_string(line) + ": " + why;
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return PackMain(args, std::cout, std::cerr, ConvertText);
}
