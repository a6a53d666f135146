// The code-page conversions: the build's (UTF-8 sources to 8-bit text and back) and the Qt
// boundary's (8-bit text to Unicode and back), in both code pages. Any 8-bit text survives the
// trip through Unicode; UTF-8 that converts comes back as it was; and both sides agree on every
// byte the code page defines.
#include <QString>
#include <string>

#include "core/support/CodePages.h"
#include "platform/CodePage.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = FuzzBytes(data, size);
  const bool bom = size >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  for (const auto& [number, page] :
       {std::pair{1252, tCodePage::Windows1252}, std::pair{1250, tCodePage::Windows1250}}) {
    // The bytes as 8-bit Logo text.
    const QString unicode = ToUnicode(bytes, page);
    FUZZ_CHECK(unicode.size() == qsizetype(size));
    FUZZ_CHECK(FromUnicode(unicode, page) == bytes);
    bool defined = true;
    for (size_t i = 0; i < size; ++i) {
      const uint32_t cp = CodePageToUnicode(number, data[i]);
      if (data[i] >= 0x80 && cp == 0) {
        defined = false;
        continue;
      }
      FUZZ_CHECK(unicode.at(qsizetype(i)).unicode() == cp);
    }
    std::string utf8, error;
    FUZZ_CHECK(CodePageToUtf8(number, bytes, utf8, error) == defined);
    if (defined) {
      FUZZ_CHECK(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())) == unicode);
      std::string back;
      int line = 0;
      FUZZ_CHECK(Utf8ToCodePage(number, utf8, back, line, error));
      FUZZ_CHECK(back == bytes);
    }

    // The bytes as a UTF-8 source.
    std::string text, again;
    int line = 0;
    if (Utf8ToCodePage(number, bytes, text, line, error)) {
      FUZZ_CHECK(CodePageToUtf8(number, text, again, error));
      FUZZ_CHECK(again == (bom ? bytes.substr(3) : bytes));
      if (!bom) FUZZ_CHECK(FromUnicode(QString::fromUtf8(bytes.data(), qsizetype(size)), page) == text);
    } else {
      FUZZ_CHECK(!error.empty() && line >= 1);
    }
  }
  return 0;
}
