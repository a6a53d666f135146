/*
 * Works out which encoding the environment's locale asks for and converts outgoing text to it. The
 * codeset name is sorted into one of three kinds, and that kind decides the path: Logo text either
 * leaves untouched or goes through UTF-8, and only the kOther kind then passes through iconv. If
 * iconv does not know the codeset, the UTF-8 text is returned as it is.
 */
#include "core/support/TerminalText.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "core/support/CodePages.h"

namespace {

// Upper case without "-" and "_": "utf-8", "UTF8" and "utf_8" alike.
std::string Plain(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  return out;
}

// The codeset of the locale the environment names, without making it the program's.
std::string LocaleCodeset() {
  if (locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr))) {
    // Copied into a string because the pointer may not outlive freelocale.
    const std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return codeset;
  }
  // The name's own codeset: "language_TERRITORY.CODESET@modifier".
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    // The first variable that is set and not empty decides, even if its name has no codeset; the
    // later ones are then not consulted.
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    const std::string name = value;
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return std::string();
    // For "de_DE.ISO-8859-15@euro" the dot is at 5 and the "@" at 17, so 11 characters are taken;
    // without an "@" the count is huge and substr stops at the end.
    return name.substr(dot + 1, name.find('@', dot) - dot - 1);
  }
  return std::string();
}

}  // namespace

tTerminalEncoding TerminalEncodingOf(const std::string& codeset) {
  const std::string plain = Plain(codeset);
  if (plain == "UTF8") return {tTerminalEncoding::kUtf8, codeset};
  if (plain.empty() || plain == "ANSIX3.41968" || plain == "ASCII" || plain == "USASCII" ||
      plain == "646")
    return {tTerminalEncoding::kAsHeld, codeset};
  return {tTerminalEncoding::kOther, codeset};
}

const tTerminalEncoding& TerminalEncoding() {
  static const tTerminalEncoding terminal = TerminalEncodingOf(LocaleCodeset());
  return terminal;
}

std::string Utf8ForTerminal(const std::string& utf8, const tTerminalEncoding& terminal) {
  if (terminal.kind != tTerminalEncoding::kOther) return utf8;
  iconv_t convert = iconv_open(terminal.codeset.c_str(), "UTF-8");
  if (convert == iconv_t(-1)) return utf8;
  std::string out;
  char buffer[1024];
  size_t at = 0;
  while (at < utf8.size()) {
    char* in = const_cast<char*>(utf8.data()) + at;
    size_t left = utf8.size() - at;
    char* to = buffer;
    size_t room = sizeof buffer;
    const size_t done = iconv(convert, &in, &left, &to, &room);
    // Saved at once, since the append below may change errno.
    const int why = errno;
    out.append(buffer, size_t(to - buffer));
    at = utf8.size() - left;
    // A full buffer is no error: the next round resumes at the first byte not yet converted.
    if (done != size_t(-1) || why == E2BIG) continue;
    // A character the encoding cannot hold, or a broken sequence: one "?" for it.
    uint32_t code = 0;
    const size_t n = Utf8SequenceAt(utf8, at, code);
    out += '?';
    // Moves on by at least one byte, so a broken sequence cannot stall the loop.
    at += n ? n : 1;
  }
  // An encoding with shift states ends in its initial one.
  char* to = buffer;
  size_t room = sizeof buffer;
  if (iconv(convert, nullptr, nullptr, &to, &room) != size_t(-1))
    out.append(buffer, size_t(to - buffer));
  iconv_close(convert);
  return out;
}

std::string LogoTextForTerminal(const std::string& text, int codePage, bool utf8Kept,
                                const tTerminalEncoding& terminal) {
  // Tested before the conversion, so the code page bytes themselves go out.
  if (terminal.kind == tTerminalEncoding::kAsHeld) return text;
  return Utf8ForTerminal(CodePageTextToUtf8(codePage, text, utf8Kept), terminal);
}
