// For tests of the appended archive and its packing: a temporary folder, the archive state reset
// and a fatal hook that throws, for each test.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "world/project/Archive.h"
#include "world/services/ProgramServices.h"

// What the program's fatal message raises in the tests.
struct tFatalSeen {
  std::string message;
};
// A program whose fatal messages throw (or, quiet, return as a program may).
class tThrowingProgram : public tProgramServices {
 public:
  bool quiet = false;
  void Fatal(const std::string& message) override {
    if (!quiet) throw tFatalSeen{message};
  }
};

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/logoarchiveXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ResetArchive();
    savedCarrier_ = ArchiveState().archiveCarrier;
    ArchiveState().archiveCarrier.clear();
    savedProgram_ = gProgramServices.Install(&program_);
  }
  void TearDown() override {
    ResetArchive();
    ArchiveState().archiveCarrier = savedCarrier_;
    gProgramServices.Install(savedProgram_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Writes the bytes into the folder; the file's path.
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream f(Path(name), std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return Path(name);
  }

  static std::string ReadAll(TStream& s) {
    std::string out;
    char buf[7];  // small, so reads come in several goes
    for (int32_t n; (n = s.Read(buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    return out;
  }

  std::string dir_;
  std::string savedCarrier_;
  tThrowingProgram program_;
  tProgramServices* savedProgram_ = nullptr;
};
