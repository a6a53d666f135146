/*
 * Holds the loaded language dictionary and turns its entries into the words the interpreter
 * compares and registers. A load reads a file into a new table, and installing it replaces the old
 * table before the word globals are derived from it. Lookups all go through FindLogoEntry, which
 * needs an installed dictionary; the other helpers cut an entry's blank-separated text into its
 * main word or its synonyms. The global words keep English defaults while nothing is loaded, so
 * true and false can be tested for plain words even then.
 */
#include "LangDict.h"

#include <cstdlib>

#include "LangDictTab.h"
#include "LogoDialogs.h"
#include "NameCompare.h"
#include "codes.h"

TDTables* gLogoDictionary = nullptr;
std::string gCurrentLanguage;
// The true and false globals may hold several synonyms separated by blanks. FreeLogoDictionary
// puts these same defaults back, so the two places must agree.
std::string gTrueWords = "true", gFalseWords = "false", gUsualWord = "usual'";
std::string gSetterPrefix = "set", gSetterSuffix;
bool gAnsiOption = false;
void (*gLanguageLoadedHook)() = nullptr;

namespace {

const char kEnglish[] = "english";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// An empty name and "*" both stand for English.
std::string LanguageOrEnglish(const std::string& language) {
  return (language.empty() || language == "*") ? std::string(kEnglish) : language;
}

bool StartsWithSetAnyCase(const std::string& s) {
  return s.size() >= 3 && AsciiLower(s.substr(0, 3)) == "set";
}

std::string AtKey(const std::string& key) { return "@" + key + "@"; }

// A language name comes from project files: it names a file in the base folder and nothing
// outside it.
bool IsPlainLanguageName(const std::string& name) {
  // The explicit length 3 takes the zero byte into the searched set; without it the literal would
  // end after the backslash.
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// The setfix pattern: the part before "*" is the prefix, the part after it the suffix.
void SetSetterFix() {
  std::string fix;
  // Only the first word of the entry is the pattern; a blank entry counts as missing.
  if (!FindLogoEntry("system", "setfix", fix) || MainWord(fix).empty()) {
    // A dictionary without the pattern keeps the English one rather than "@setfix@word".
    gSetterPrefix = "set";
    gSetterSuffix.clear();
    return;
  }
  fix = MainWord(fix);
  // A pattern "set*" gives prefix "set" and no suffix, "*x" gives no prefix and suffix "x", and
  // one without a star is all prefix.
  const size_t star = fix.find('*');
  if (star == std::string::npos) {
    gSetterPrefix = fix;
    gSetterSuffix.clear();
  } else {
    gSetterPrefix = fix.substr(0, star);
    gSetterSuffix = fix.substr(star + 1);
  }
}

std::string EntryOr(const char* section, const char* key, const char* fallback) {
  std::string v;
  // An entry that exists but is empty also gives the fallback.
  if (FindLogoEntry(section, key, v) && !v.empty()) return v;
  return fallback;
}

}  // namespace

// Takes ownership of the dictionary; a null one changes nothing. Pointers into the previous
// dictionary are dead after this call.
void InstallLogoDictionary(std::unique_ptr<TDTables> dictionary, const std::string& language) {
  if (!dictionary) return;
  gCurrentLanguage = LanguageOrEnglish(language);
  delete gLogoDictionary;
  // This must come before the words below are set, because EntryOr and SetSetterFix read through
  // the global pointer.
  gLogoDictionary = dictionary.release();
  gTrueWords = EntryOr("other", "true", "true");
  gFalseWords = EntryOr("other", "false", "false");
  // Just the first word is kept, with an apostrophe added: "usual" becomes "usual'".
  gUsualWord = MainWord(EntryOr("param", "usual", "usual")) + "'";
  SetSetterFix();
  // Runs last, so the hook sees the new dictionary and the new word globals together.
  if (gLanguageLoadedHook) {
    try {
      gLanguageLoadedHook();
    } catch (...) {
      // The dictionary is in place; what the neighbours fill from it may stay stale.
    }
  }
}

namespace {
// Frees the dictionary at program end.
struct LogoDictionaryCleanup {
  // Defined after the global strings of this file, so it is destroyed before them and can still
  // assign to them.
  ~LogoDictionaryCleanup() { FreeLogoDictionary(); }
} gLogoDictionaryCleanup;
}  // namespace

void FreeLogoDictionary() {
  delete gLogoDictionary;
  gLogoDictionary = nullptr;
  // An empty current name matches no request, since LanguageOrEnglish never gives an empty name,
  // so the next load reads its file again.
  gCurrentLanguage.clear();
  gTrueWords = "true";
  gFalseWords = "false";
  gUsualWord = "usual'";
  gSetterPrefix = "set";
  gSetterSuffix.clear();
}

// Answers whether the language is available. On every failure the dictionary in use stays as it
// was.
bool LoadLogoLanguage(const std::string& language, bool probeOnly) {
  const std::string name = LanguageOrEnglish(language);
  // Comes first, so asking for the current language, in whatever letter case, neither reads a file
  // nor runs the loaded hook.
  if (AsciiLower(name) == GetCurrentLanguage()) return true;
  if (!IsPlainLanguageName(name)) return false;
  std::unique_ptr<TDTables> dictionary;
  try {
    dictionary = TDTables::CreateFromFile(name, "ldx", "LDI");
  } catch (...) {
    return false;
  }
  if (!dictionary) return false;
  // A probe has read the file by now, but it drops the table and leaves the globals alone.
  if (probeOnly) return true;
  InstallLogoDictionary(std::move(dictionary), name);
  return true;
}

bool IsCurrentLanguage(const std::string& language) {
  return AsciiLower(LanguageOrEnglish(language)) == GetCurrentLanguage();
}

std::string GetCurrentLanguage() { return AsciiLower(gCurrentLanguage); }

bool FindLogoEntry(const std::string& section, const std::string& key, std::string& value) {
  if (!gLogoDictionary) {
    ShowMessageLang("Internal error - Dictionary not initialised in getStr");
    // Ends the process at once, without running destructors of global objects.
    std::_Exit(EXIT_FAILURE);
  }
  if (gLogoDictionary->Lookup(section, key, value)) return true;
  // Clears what the caller passed in, so a missing entry never leaves an older value behind.
  value.clear();
  return false;
}

std::string getStr(const std::string& section, const std::string& key, bool warn) {
  std::string value;
  // The warning is for a missing entry; one that is present but empty gives "" silently.
  if (!FindLogoEntry(section, key, value) && warn)
    ShowMessageLang("Translation Error - Unknown language string: " + section + "-" + key);
  return value;
}

// Leading blanks are skipped: "  forward fd" gives b = 2, e = 9 and the result "forward". Text of
// blanks alone gives "".
std::string MainWord(const std::string& text) {
  size_t b = 0;
  while (b < text.size() && IsBlank(text[b])) ++b;
  size_t e = b;
  while (e < text.size() && !IsBlank(text[e])) ++e;
  return text.substr(b, e - b);
}

std::string GetDictEntry(const std::string& key) { return getStr("dict", key, true); }
std::string GetSetEntry(const std::string& key) { return getStr("set", key, false); }
std::string GetGetEntry(const std::string& key) { return getStr("get", key, false); }

// Never gives an empty name: a missing or blank entry yields the key between at signs, after a
// warning if it is missing.
std::string GetDictName(const std::string& key) {
  const std::string w = MainWord(getStr("dict", key, true));
  return w.empty() ? AtKey(key) : w;
}

std::string GetDictWord(const std::string& section, const std::string& key) {
  const std::string w = MainWord(getStr(section, key, false));
  return w.empty() ? AtKey(key) : w;
}

// Unlike GetDictWord, gives "" when there is no word.
std::string GetFirstWord(const std::string& section, const std::string& key) {
  return MainWord(getStr(section, key, false));
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t b = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    // Trailing blanks leave i equal to b, and no empty word is added.
    if (i > b) words.push_back(text.substr(b, i - b));
  }
  return words;
}

std::vector<tNameCode> TextToCodes(const std::string& text) {
  std::vector<tNameCode> codes;
  for (const std::string& w : SplitWords(text)) codes.push_back(InternName(w));
  return codes;
}

// Gives at least one code for every key, because a key without dictionary words is registered as
// "@key@".
std::vector<tNameCode> GetRegistrationCodes(const std::string& key) {
  std::vector<tNameCode> codes;
  // For "set*pos", each word of the dict entry "pos" is put through SetterForm, then the words of
  // the set entry "pos" follow as they stand. This comparison is also fine for keys shorter than
  // four characters.
  if (key.compare(0, 4, "set*") == 0) {
    const std::string rest = key.substr(4);
    std::vector<std::string> words = SplitWords(getStr("dict", rest, true));
    if (words.empty()) words.push_back(AtKey(rest));
    for (const std::string& w : words) codes.push_back(InternName(SetterForm(w)));
    for (tNameCode c : TextToCodes(GetSetEntry(rest))) codes.push_back(c);
    return codes;
  }
  // For "*pos", the plain words of the dict entry come first and those of the get entry after
  // them.
  if (!key.empty() && key[0] == '*') {
    const std::string rest = key.substr(1);
    std::vector<std::string> words = SplitWords(getStr("dict", rest, true));
    if (words.empty()) words.push_back(AtKey(rest));
    for (const std::string& w : words) codes.push_back(InternName(w));
    for (tNameCode c : TextToCodes(GetGetEntry(rest))) codes.push_back(c);
    return codes;
  }
  std::vector<std::string> words = SplitWords(getStr("dict", key, true));
  if (words.empty()) words.push_back(AtKey(key));
  for (const std::string& w : words) codes.push_back(InternName(w));
  return codes;
}

namespace {

// The reader asks for every word it reads, so the split synonyms are kept per thread and made
// anew only when the dictionary's words change.
struct tWordSet {
  std::string source;
  std::vector<std::string> words;
  // The reference stays good until the next call on the same set with a different text. A new set
  // has empty source and no words, which already agree.
  const std::vector<std::string>& Of(const std::string& text) {
    if (text != source) {
      source = text;
      words = SplitWords(text);
    }
    return words;
  }
};

bool IsOneOf(const std::string& word, tWordSet& set, const std::string& words) {
  if (word.size() >= 2 && static_cast<unsigned char>(word[0]) == kMiddleDot) {
    const std::string resolved = ResolveDotReference(word);
    // A reference that resolves to nothing comes back unchanged; this test then ends the recursion
    // and the word is compared as written.
    if (resolved != word) return IsOneOf(resolved, set, words);
  }
  for (const std::string& s : set.Of(words))
    if (gCompareNames(word, s) == 0) return true;
  return false;
}

// Two sets, so that testing a word for true and then for false does not split both texts again
// each time.
thread_local tWordSet tTrueSet, tFalseSet;

}  // namespace

bool IsTrueWord(const std::string& word) { return IsOneOf(word, tTrueSet, gTrueWords); }
bool IsFalseWord(const std::string& word) { return IsOneOf(word, tFalseSet, gFalseWords); }

std::string BoolWord(bool flag) {
  const std::string w = MainWord(flag ? gTrueWords : gFalseWords);
  // With the ansi option on, the word is folded to plain letters before it is handed out.
  return gAnsiOption ? FoldToPlainLetters(w) : w;
}

// Tries the rest of the word as a dict key, then as a setter of one, then as section and key
// around a second middle dot. A word that matches none of these is returned unchanged.
std::string ResolveDotReference(const std::string& word) {
  if (word.size() < 2 || static_cast<unsigned char>(word[0]) != kMiddleDot) return word;
  std::string head = word, tail;
  const size_t apostrophe = word.find('\'');
  // What follows the first apostrophe, itself included, is no part of the key and is put back
  // after the translated word.
  if (apostrophe != std::string::npos) {
    head = word.substr(0, apostrophe);
    tail = word.substr(apostrophe);
  }
  const std::string rest = head.substr(1);
  std::string value;
  if (FindLogoEntry("dict", rest, value) && !MainWord(value).empty()) return MainWord(value) + tail;
  // The English "set" is looked for here whatever the language's setter prefix is; SetterForm then
  // builds the local form. A name starting this way does not reach the section form below.
  if (StartsWithSetAnyCase(rest)) {
    if (FindLogoEntry("dict", rest.substr(3), value) && !MainWord(value).empty())
      return SetterForm(MainWord(value)) + tail;
    return word;
  }
  const size_t dot = rest.find(static_cast<char>(kMiddleDot));
  if (dot != std::string::npos && FindLogoEntry(rest.substr(0, dot), rest.substr(dot + 1), value) &&
      !MainWord(value).empty())
    return MainWord(value) + tail;
  return word;
}
