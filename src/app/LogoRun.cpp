// logo-run: runs Logo text from a file, from -e or from standard input against a headless
// world, or with --window in the program's main window. For development, tests and
// benchmarks.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/LogoRunner.h"
#include "core/errors/Errors.h"
#include "world/media/MediaCache.h"
#include "world/project/Startup.h"

namespace {

int Usage() {
  std::cerr << "usage: logo-run [--timeout SECONDS] [--media device|null|none] "
               "[--language NAME] [--utf8] [--lines] "
               "[--window [--save-page FILE.png] [--save-window FILE.png] [--keys TEXT] [--click NAME|NAME=VALUE|X,Y]... [--dialog-keys TEXT]] "
               "(FILE | -e TEXT | -)\n"
               "       logo-run --version\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any library starts: its caches and runtime files are the run's own.
  KeepLibraryFilesPrivate();
  tRunnerOptions options;
  bool haveSource = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--version") {
      std::cout << "logo-run " << GetProgramVersion() << "\n";
      return 0;
    }
    if (arg == "--timeout" && i + 1 < argc) {
      char* end = nullptr;
      options.timeoutSeconds = std::strtod(argv[++i], &end);
      if (!end || *end || options.timeoutSeconds < 0) return Usage();
    } else if (arg == "--media" && i + 1 < argc) {
      options.media = argv[++i];
      if (!ValidMediaMode(options.media)) return Usage();
    } else if (arg == "--language" && i + 1 < argc) {
      options.language = argv[++i];
      for (char& c : options.language)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    } else if (arg == "--utf8") {
      options.utf8 = true;
    } else if (arg == "--lines") {
      options.lineMode = true;
    } else if (arg == "--window") {
      options.window = true;
    } else if (arg == "--save-page" && i + 1 < argc) {
      options.savePage = argv[++i];
    } else if (arg == "--save-window" && i + 1 < argc) {
      options.saveWindow = argv[++i];
    } else if (arg == "--keys" && i + 1 < argc) {
      options.input.push_back({tRunnerInput::kKeys, argv[++i]});
    } else if (arg == "--click" && i + 1 < argc) {
      options.input.push_back({tRunnerInput::kClick, argv[++i]});
    } else if (arg == "--dialog-keys" && i + 1 < argc) {
      options.dialogKeys = argv[++i];
    } else if (arg == "-e" && i + 1 < argc && !haveSource) {
      options.source = argv[++i];
      options.sourceName = kCommandTextName;
      options.lineMode = true;
      haveSource = true;
    } else if (!haveSource && (arg == "-" || arg.empty() || arg[0] != '-')) {
      std::ostringstream text;
      if (arg == "-") {
        text << std::cin.rdbuf();
      } else {
        std::ifstream file(arg, std::ios::binary);
        if (!file) {
          std::cerr << "logo-run: cannot open " << EchoedText(arg, tEchoedKind::utf8) << "\n";
          return 2;
        }
        text << file.rdbuf();
      }
      options.source = std::move(text).str();
      options.sourceName = arg == "-" ? "stdin" : arg;
      haveSource = true;
    } else {
      return Usage();
    }
  }
  // The page, the window's picture, the keys and the clicks are the window's.
  if (!options.window &&
      (!options.savePage.empty() || !options.saveWindow.empty() || !options.input.empty() ||
       !options.dialogKeys.empty()))
    return Usage();
  if (!haveSource) {
    std::ostringstream text;
    text << std::cin.rdbuf();
    options.source = std::move(text).str();
    options.sourceName = "stdin";
  }
  int status = RunLogoSource(options);
  std::cout.flush();
  // No copy of a media file outlives the run.
  RemovePrivateTempFolder();
  // The world is not taken down (as at program end): threads may still hold it.
  std::_Exit(status);
}
