// Runs the Logo scenario tables: every case of a .cases file runs in a fresh logo-run, and its
// standard output and top-level error are compared with what the case expects.
//
// A case:
//   === description
//   <Logo text>
//   ---            (or "--- error N" when an error N must reach the top; "--- error N in f,
//                   line 2: text" compares the whole first error line, without the file and
//                   line logo-run puts before it; "--- CASE:3: error N ..." with them)
//   <expected standard output>
// One blank line ends a case's expected output; "#" lines after it are comments between cases.
// Blank lines before that one are output, so "show first "" expects one empty line.
// The case's text is a file of its own, which error lines that name their file call CASE
// ("--- error 48 in CASE, line 2: ...").
// logo-run reads the case's text line by line (--lines), each error reported and the next line
// run. A first line "#! ARGS..." gives logo-run more arguments for every case of the file
// ("#! --window" runs them in the main window); a line "#! --OPTION TEXT" among a case's
// lines gives its own run the option with the rest of the line as its value.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct tCase {
  std::string file;
  std::vector<std::string> runnerArgs;
  int line = 0;
  std::string name;
  std::string input;
  std::vector<std::string> expected;
  int error = 0;  // 0: none expected
  std::string errorLine;  // when given: the whole first error line
  bool errorHead = false;  // errorLine starts with the file and line ("CASE:3: ")
  bool bad = false;
  std::string problem;
};

std::string gRunner;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The head "FILE:N: " logo-run puts before an error of a file's line ("CASE:3: " for the
// case's own), as the line starts with it; empty when it does not.
std::string ErrorHead(const std::string& line) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0 || line.find(' ') < colon) return std::string();
  size_t at = colon + 1;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
  if (at == colon + 1 || line.compare(at, 2, ": ") != 0) return std::string();
  return line.substr(0, at + 2);
}

bool IsBlank(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

// The expected output of a case ends with its last line that is neither blank nor a comment,
// followed by one blank line that separates it from what comes next; further blank lines
// before that separator are output too, so a case that prints empty lines shows them.
void TrimExpected(std::vector<std::string>& lines) {
  size_t end = lines.size();
  while (end > 0 && (IsBlank(lines[end - 1]) || lines[end - 1][0] == '#')) --end;
  size_t blanks = 0;
  while (end + blanks < lines.size() && IsBlank(lines[end + blanks])) ++blanks;
  lines.resize(end);
  for (size_t i = 1; i < blanks; ++i) lines.push_back(std::string());
}

std::vector<tCase> ReadCases(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  std::vector<std::string> lines = SplitLines(text.str());
  std::vector<std::string> runnerArgs;
  if (!lines.empty() && lines[0].rfind("#!", 0) == 0) {
    std::istringstream words(lines[0].substr(2));
    for (std::string w; words >> w;) runnerArgs.push_back(w);
  }
  std::vector<tCase> cases;
  enum { kOutside, kInput, kExpected } state = kOutside;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.rfind("===", 0) == 0) {
      if (state == kInput) {
        cases.back().bad = true;
        cases.back().problem = "no --- line";
      }
      tCase c;
      c.file = path;
      c.runnerArgs = runnerArgs;
      c.line = int(i + 1);
      c.name = l.substr(3);
      size_t start = c.name.find_first_not_of(" \t");
      c.name = start == std::string::npos ? std::string() : c.name.substr(start);
      cases.push_back(c);
      state = kInput;
      continue;
    }
    if (state == kOutside) continue;
    tCase& c = cases.back();
    if (state == kInput) {
      if (l.rfind("---", 0) == 0) {
        std::istringstream rest(l.substr(3));
        std::string word, head;
        if (rest >> word && !ErrorHead(word + " ").empty()) {
          head = word + " ";
          rest >> word;
        }
        if (!word.empty()) {
          if (word != "error" || !(rest >> c.error) || c.error <= 0) {
            c.bad = true;
            c.problem = "bad line: " + l;
          }
          std::string tail;
          std::getline(rest, tail);
          if (!head.empty() || tail.find_first_not_of(" \t") != std::string::npos)
            c.errorLine = head + "error " + std::to_string(c.error) + tail;
          c.errorHead = !head.empty();
        }
        state = kExpected;
      } else if (l.rfind("#! --", 0) == 0) {
        const std::string option = l.substr(3);
        const size_t space = option.find(' ');
        c.runnerArgs.push_back(option.substr(0, space));
        if (space != std::string::npos) c.runnerArgs.push_back(option.substr(space + 1));
      } else {
        c.input += l + "\n";
      }
      continue;
    }
    c.expected.push_back(l);
  }
  if (state == kInput) {
    cases.back().bad = true;
    cases.back().problem = "no --- line";
  }
  for (tCase& c : cases) TrimExpected(c.expected);
  return cases;
}

struct tResult {
  std::string out;
  std::string err;
  int status = -1;
};

tResult RunCase(const tCase& c) {
  tResult r;
  char path[] = "/tmp/logo-case-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    r.err = "cannot make a temporary file";
    return r;
  }
  ssize_t written = write(fd, c.input.data(), c.input.size());
  close(fd);
  if (written != ssize_t(c.input.size())) {
    unlink(path);
    r.err = "cannot write the temporary file";
    return r;
  }
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) || pipe(errPipe)) {
    unlink(path);
    r.err = "cannot make pipes";
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string timeout = std::getenv("LOGO_CASE_TIMEOUT") ? std::getenv("LOGO_CASE_TIMEOUT") : "20";
  std::vector<std::string> args = c.runnerArgs;
  std::vector<char*> argv = {gRunner.data(), const_cast<char*>("--timeout"), timeout.data(),
                             const_cast<char*>("--lines")};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(path);
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, gRunner.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    unlink(path);
    r.err = "cannot start " + gRunner;
    return r;
  }
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      } else {
        (k == 0 ? r.out : r.err).append(buffer, size_t(n));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  unlink(path);
  for (size_t at; (at = r.err.find(path)) != std::string::npos;)
    r.err.replace(at, std::strlen(path), "CASE");
  return r;
}

// The first "error N..." line, empty when none; with its head "CASE:N: " when asked for.
std::string FirstErrorLine(const std::string& err, bool withHead = false) {
  for (const std::string& l : SplitLines(err)) {
    const std::string head = ErrorHead(l);
    if (l.compare(head.size(), 6, "error ") == 0) return withHead ? l : l.substr(head.size());
  }
  return std::string();
}

// The number of the first "error N..." line, 0 when none.
int FirstError(const std::string& err) {
  const std::string l = FirstErrorLine(err);
  return l.empty() ? 0 : std::atoi(l.c_str() + 6);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

class tScenario : public ::testing::Test {
 public:
  explicit tScenario(tCase c) : c_(std::move(c)) {}
  void TestBody() override {
    SCOPED_TRACE(c_.file + ":" + std::to_string(c_.line) + ": " + c_.name);
    ASSERT_FALSE(c_.bad) << c_.problem;
    tResult r = RunCase(c_);
    ASSERT_NE(r.status, 124) << "timed out\nstdout:\n" << r.out << "stderr:\n" << r.err;
    // Compared exactly, trailing empty lines too.
    EXPECT_EQ(Joined(SplitLines(r.out)), Joined(c_.expected)) << "stderr:\n" << r.err;
    if (c_.error) {
      EXPECT_EQ(FirstError(r.err), c_.error) << "stderr:\n" << r.err;
      if (!c_.errorLine.empty()) {
        EXPECT_EQ(FirstErrorLine(r.err, c_.errorHead), c_.errorLine);
      }
      EXPECT_EQ(r.status, 1);
    } else {
      EXPECT_EQ(r.status, 0) << "stderr:\n" << r.err;
      EXPECT_EQ(FirstError(r.err), 0) << "stderr:\n" << r.err;
    }
  }

 private:
  tCase c_;
};

std::string TestName(const tCase& c, int index) {
  std::string name = std::to_string(index) + "_";
  for (char ch : c.name) {
    unsigned char u = static_cast<unsigned char>(ch);
    name += (std::isalnum(u) ? ch : '_');
    if (name.size() > 60) break;
  }
  return name;
}

}  // namespace

// logo_scenarios RUNNER FILE...
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: logo_scenarios RUNNER FILE.cases...\n");
    return 2;
  }
  gRunner = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string path = argv[i];
    std::string suite = path.substr(path.find_last_of('/') + 1);
    suite = suite.substr(0, suite.find('.'));
    std::vector<tCase> cases = ReadCases(path);
    if (cases.empty()) std::fprintf(stderr, "%s: no cases\n", path.c_str());
    int index = 0;
    for (const tCase& c : cases) {
      ++index;
      ::testing::RegisterTest(suite.c_str(), TestName(c, index).c_str(), nullptr, nullptr,
                              c.file.c_str(), c.line,
                              [c]() -> ::testing::Test* { return new tScenario(c); });
    }
  }
  return RUN_ALL_TESTS();
}
