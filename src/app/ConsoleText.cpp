/*
 * Turns errors and Logo text into bytes for a terminal stream. An error line joins the code, the
 * place, the calling process and the message; Logo text is converted from the language's code page
 * first. Both can then go through one locked writer, so two threads' texts do not mix within a
 * call.
 */
#include "app/ConsoleText.h"

#include <mutex>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/processes/Processes.h"
#include "core/support/TerminalText.h"

namespace {
std::mutex gConsoleLock;
}  // namespace

std::string ErrorPlaceText(const eLogoException& e, const std::string& processName) {
  std::string where;
  // The line number hangs on the place name: without a name, even a positive placeLine is left
  // out.
  if (!e.placeName.empty()) {
    where = " in " + EchoedText(ExpandPlaceholders(e, "#P"));
    if (e.placeLine > 0) where += ", line " + std::to_string(e.placeLine);
  }
  // The run's first process is the program's own; others are named.
  if (!processName.empty() && processName != "@main")
    where += (where.empty() ? " in process \"" : ", process \"") + EchoedText(processName) + "\"";
  return where;
}

std::string TopErrorLine(const std::exception& e) {
  if (auto* le = dynamic_cast<const eLogoException*>(&e)) {
    // The caught error is const and expanding rewrites the message, so the work is done on a copy.
    eLogoException copy(*le);
    copy.ExpandMessage();
    std::string message = copy.message;
    for (char& c : message)
      if (c == '\r' || c == '\n') c = ' ';
    const tLogoprocess* process = CurrentProcess();
    return "error " + std::to_string(int(copy.code)) +
           ErrorPlaceText(copy, process ? process->name : std::string()) + ": " + message;
  }
  return std::string("error: ") + e.what();
}

void WriteConsoleAsIs(FILE* stream, const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the CR of a CR LF pair is dropped; a lone CR stays, so "a\r\nb\rc" becomes "a\nb\rc".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  std::lock_guard<std::mutex> guard(gConsoleLock);
  if (stream != stdout) std::fflush(stdout);
  std::fwrite(out.data(), 1, out.size(), stream);
  std::fflush(stream);
}

void WriteConsole(FILE* stream, const std::string& text, const std::string& head) {
  const tLogoLanguage& language = LogoLanguage();
  WriteConsoleAsIs(stream, head + LogoTextForTerminal(text, language.codePage, language.utf8Kept,
                                                      TerminalEncoding()));
}
