// Build tool: codes and decodes files with the coding of the runtime's coded streams.
//
//   logo_coder encode IN OUT [--dictionary] [--codepage 1252|1250] [--block NAME]
//   logo_coder decode IN OUT [--dictionary] [--codepage 1252|1250] [--block]
//
// --dictionary: the plain side is UTF-8 text, converted to or from the 8-bit code page
// (Windows-1252 unless --codepage says otherwise); a character the code page lacks fails.
// --block NAME: the coded side is a memory block: 32-bit little-endian length, then coded
// data whose plain form is NAME, a NUL byte and the text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/streams/CodedStream.h"
#include "core/support/CodePages.h"

namespace {

bool ReadFile(const std::string& path, std::string& data) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  data = s.str();
  return !f.bad();
}

// Written under a temporary name first, so a failed run leaves no half file behind.
bool WriteFile(const std::string& path, const std::string& data) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(data.data(), std::streamsize(data.size()));
    if (!f) return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

int Usage() {
  std::cerr << "usage: logo_coder encode|decode IN OUT [--dictionary] [--codepage 1252|1250]"
               " [--block NAME]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  std::string mode = argv[1], in = argv[2], out = argv[3];
  bool dictionary = false, block = false;
  int codePage = 1252;
  std::string blockName;
  for (int i = 4; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dictionary") {
      dictionary = true;
    } else if (a == "--codepage" && i + 1 < argc) {
      codePage = std::atoi(argv[++i]);
      if (!IsKnownCodePage(codePage)) {
        std::cerr << "logo_coder: unknown code page " << argv[i] << "\n";
        return 2;
      }
    } else if (a == "--block") {
      block = true;
      if (mode == "encode") {
        if (i + 1 >= argc) return Usage();
        blockName = argv[++i];
        if (blockName.find('\0') != std::string::npos) return Usage();
      }
    } else {
      return Usage();
    }
  }
  if (mode != "encode" && mode != "decode") return Usage();

  std::string data;
  if (!ReadFile(in, data)) {
    std::cerr << in << ": cannot read\n";
    return 1;
  }

  std::string result;
  if (mode == "encode") {
    std::string plain = data;
    if (dictionary) {
      int line = 0;
      std::string error;
      if (!Utf8ToCodePage(codePage, data, plain, line, error)) {
        std::cerr << in << ":" << line << ": error: " << error << "\n";
        return 1;
      }
    }
    if (block) plain = blockName + '\0' + plain;
    if (plain.size() >= 0xFFFFFFFFu) {
      std::cerr << in << ": too large\n";
      return 1;
    }
    std::string coded = ScrambleBlock(plain);
    if (block) {
      uint32_t n = uint32_t(coded.size());
      std::string head(4, '\0');
      for (int k = 0; k < 4; ++k) head[size_t(k)] = char((n >> (8 * k)) & 0xFF);
      coded = head + coded;
    }
    result = coded;
  } else {
    std::string coded = data;
    if (block) {
      if (coded.size() < 4) {
        std::cerr << in << ": not a block\n";
        return 1;
      }
      const auto* p = reinterpret_cast<const uint8_t*>(coded.data());
      uint32_t n =
          uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
      if (n > coded.size() - 4) {
        std::cerr << in << ": block length " << n << " exceeds the file\n";
        return 1;
      }
      coded = coded.substr(4, n);
    }
    if (coded.empty()) {
      std::cerr << in << ": no coded data\n";
      return 1;
    }
    size_t n = UnscrambleBlockInPlace(coded.data(), coded.size());
    std::string plain = coded.substr(0, n);
    if (block) {
      size_t nul = plain.find('\0');
      if (nul == std::string::npos) {
        std::cerr << in << ": block without a name\n";
        return 1;
      }
      std::cout << plain.substr(0, nul) << "\n";
      plain = plain.substr(nul + 1);
    }
    if (dictionary) {
      std::string error;
      if (!CodePageToUtf8(codePage, plain, result, error)) {
        std::cerr << in << ": error: " << error << "\n";
        return 1;
      }
    } else {
      result = plain;
    }
  }
  if (!WriteFile(out, result)) {
    std::cerr << out << ": cannot write\n";
    return 1;
  }
  return 0;
}
