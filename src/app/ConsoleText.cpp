#include "app/ConsoleText.h"

#include <mutex>

#include "core/errors/Errors.h"

namespace {
std::mutex gConsoleLock;
}  // namespace

std::string TopErrorLine(const std::exception& e) {
  if (auto* le = dynamic_cast<const eLogoException*>(&e)) {
    eLogoException copy(*le);
    copy.ExpandMessage();
    std::string message = copy.message;
    for (char& c : message)
      if (c == '\r' || c == '\n') c = ' ';
    return "error " + std::to_string(int(copy.code)) + ": " + message;
  }
  return std::string("error: ") + e.what();
}

void WriteConsole(FILE* stream, const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  std::lock_guard<std::mutex> guard(gConsoleLock);
  if (stream != stdout) std::fflush(stdout);
  std::fwrite(out.data(), 1, out.size(), stream);
  std::fflush(stream);
}
