/*
 * Converts between 8-bit Logo text and QString, one byte to one UTF-16 unit, through a table for
 * the bytes from 0x80 up. The overloads without a page read the shared current page once and pass
 * it on, so a string is converted with a single table even if the page changes meanwhile.
 */
#include "platform/CodePage.h"

#include <atomic>

#include "core/support/CodePages.h"

namespace {

// Atomic, so that one thread may set the page while others convert.
std::atomic<tCodePage> gCodePage{tCodePage::Windows1252};

const uint16_t* Table(tCodePage page) {
  return CodePageUpperHalf(page == tCodePage::Windows1250 ? 1250 : 1252);
}

// A byte the code page leaves undefined keeps its own value, so any byte string survives a
// round trip.
char16_t UnicodeOf(const uint16_t* table, unsigned char b) {
  if (b < 0x80) return b;
  // The table covers 0x80 to 0xFF, and 0 marks an undefined byte. If table[1] is 0, byte 0x81
  // becomes U+0081, and FromUnicode finds 0x81 again.
  const uint16_t u = table[b - 0x80];
  return u ? char16_t(u) : char16_t(b);
}

}  // namespace

void SetCodePage(tCodePage page) { gCodePage.store(page); }
tCodePage CurrentCodePage() { return gCodePage.load(); }

tCodePage CodePageOfCharset(const std::string& charset) {
  return CharsetCodePage(charset) == 1250 ? tCodePage::Windows1250 : tCodePage::Windows1252;
}

QString ToUnicode(const std::string& text) { return ToUnicode(text, CurrentCodePage()); }

QString ToUnicode(const std::string& text, tCodePage page) {
  const uint16_t* table = Table(page);
  QString out;
  out.reserve(qsizetype(text.size()));
  for (char c : text) out.append(QChar(UnicodeOf(table, static_cast<unsigned char>(c))));
  return out;
}

std::string FromUnicode(const QString& text) { return FromUnicode(text, CurrentCodePage()); }

std::string FromUnicode(const QString& text, tCodePage page) {
  const uint16_t* table = Table(page);
  std::string out;
  out.reserve(size_t(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text.at(i).unicode();
    if (u < 0x80) {
      out.push_back(char(u));
      continue;
    }
    char byte = '?';
    // A surrogate pair is one character: one '?' for both halves.
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ++i;
    } else {
      // The search goes through UnicodeOf rather than the raw table, so undefined bytes are found
      // too. The lowest matching byte wins; without a match the '?' stays.
      for (int k = 0; k < 128; ++k) {
        if (UnicodeOf(table, static_cast<unsigned char>(0x80 + k)) == u) {
          byte = char(0x80 + k);
          break;
        }
      }
    }
    out.push_back(byte);
  }
  return out;
}
