// Inputs that once broke a parser, kept byte for byte under tests/fuzz/corpus/<parser>/ so the
// unit tests read them and fuzzers can start from them.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string CorpusFile(const std::string& parser, const std::string& name) {
  const std::string path = std::string(LOGO_FUZZ_CORPUS) + "/" + parser + "/" + name;
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << "no fixture " << path;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}
