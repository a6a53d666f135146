/*
 * Loads a language's dictionary, makes it the current one and turns its entries into words, name
 * codes and message texts. LoadLogoLanguage reads the tables and hands them to
 * InstallLogoDictionary, which puts them into LogoLanguage() together with values derived from
 * them, such as the setter pattern and the words for true and false. Lookups by section and key go
 * through LoadedDictionary, which ends the program when nothing is installed, so an install has to
 * come first. A key without a word mostly becomes "@key@", which keeps names from being empty.
 * Words are compared with gCompareNames or by name code, and references starting with a middle dot
 * are resolved through the same tables.
 */
#include "core/names/LangDict.h"

#include <cstdlib>

#include "core/names/LangDictTab.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/services/LogoDialogs.h"
#include "core/services/WorldServices.h"
#include "core/streams/Streams.h"
#include "core/support/CodePages.h"

// The language owns the dictionary through a plain pointer. Installing and freeing also delete it,
// and both overwrite the pointer at once, so this never deletes it a second time.
tLogoLanguage::~tLogoLanguage() { delete dictionary; }

// Returns a reference, so assigning to the call's result changes the flag of the current language.
bool& NoAnsiNames() { return LogoLanguage().noAnsiNames; }

namespace {

const char kEnglish[] = "english";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Changes only A to Z, whatever the code page, and never the length; FindPlaceholder relies on
// positions staying the same.
std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Both an empty name and "*" stand for English, so the result is never empty.
std::string LanguageOrEnglish(const std::string& language) {
  return (language.empty() || language == "*") ? std::string(kEnglish) : language;
}

// True for "setpos" and "SetPos", and for a bare "set" too, whose rest is then empty.
bool StartsWithSetAnyCase(const std::string& s) {
  return s.size() >= 3 && AsciiLower(s.substr(0, 3)) == "set";
}

std::string AtKey(const std::string& key) { return "@" + key + "@"; }

// The setfix pattern: the part before "*" is the prefix, the part after it the suffix.
void SetSetterFix() {
  // Reads the pattern through FindLogoEntry, so the new dictionary must already be in
  // LogoLanguage(). "set*" gives the prefix "set" and an empty suffix; "a*b" gives "a" and "b".
  tLogoLanguage& language = LogoLanguage();
  std::string fix;
  if (!FindLogoEntry("system", "setfix", fix) || MainWord(fix).empty()) {
    // A dictionary without the pattern keeps the English one rather than "@setfix@word".
    language.setterPrefix = "set";
    language.setterSuffix.clear();
    return;
  }
  fix = MainWord(fix);
  const size_t star = fix.find('*');
  if (star == std::string::npos) {
    // Without a star the whole word goes before the name.
    language.setterPrefix = fix;
    language.setterSuffix.clear();
  } else {
    language.setterPrefix = fix.substr(0, star);
    language.setterSuffix = fix.substr(star + 1);
  }
}

// An entry that is present but empty counts as missing; one holding only blanks is returned as it
// is.
std::string EntryOr(const char* section, const char* key, const char* fallback) {
  std::string v;
  if (FindLogoEntry(section, key, v) && !v.empty()) return v;
  return fallback;
}

}  // namespace

// Takes ownership of the tables. A null dictionary changes nothing, so the language in use stays.
void InstallLogoDictionary(std::unique_ptr<TDTables> dictionary, const std::string& language) {
  if (!dictionary) return;
  tLogoLanguage& l = LogoLanguage();
  l.language = LanguageOrEnglish(language);
  // Views handed out by getStrView end with the old dictionary. The new one has to be in place
  // before the EntryOr calls below, because they look up through LogoLanguage() and not through
  // the parameter.
  delete l.dictionary;
  l.dictionary = dictionary.release();
  l.trueWords = EntryOr("other", "true", "true");
  l.falseWords = EntryOr("other", "false", "false");
  // The apostrophe belongs to the stored word: "usual" is kept as "usual'", the form
  // FreeLogoDictionary puts back as well.
  l.usualWord = MainWord(EntryOr("param", "usual", "usual")) + "'";
  l.codePage = CharsetCodePage(EntryOr("system", "HTMLcharset", "windows-1252"));
  SetSetterFix();
  try {
    // Comes last, so that the world finds the words, the code page and the setter pattern of the
    // new language already set.
    WorldServices().LanguageLoaded();
  } catch (...) {
    // The dictionary is in place; what the world fills from it may stay stale.
  }
}

// Goes back to the built-in English values without a dictionary. The language name becomes empty,
// which no request equals after LanguageOrEnglish, so the next LoadLogoLanguage really loads, even
// for English. Until then a lookup through LoadedDictionary ends the program.
void FreeLogoDictionary() {
  tLogoLanguage& l = LogoLanguage();
  delete l.dictionary;
  l.dictionary = nullptr;
  l.language.clear();
  l.trueWords = "true";
  l.falseWords = "false";
  l.usualWord = "usual'";
  l.codePage = 1252;
  l.setterPrefix = "set";
  l.setterSuffix.clear();
}

// Takes only ASCII letters, digits and the underscore. A name such as "../x" fails at its first
// dot, and an empty one is refused.
bool IsLanguageFileName(const std::string& language) {
  if (language.empty()) return false;
  for (char c : language) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// True means the language is current or could be read. With probeOnly the tables are read and
// dropped again, and the current language stays.
bool LoadLogoLanguage(const std::string& language, bool probeOnly) {
  const std::string name = LanguageOrEnglish(language);
  // Compared in lower case, so "English" does not reload "english". This also answers a probe
  // without touching a file.
  if (AsciiLower(name) == GetCurrentLanguage()) return true;
  // The name comes from project files; only a plain word may become a file name, so it can
  // never reach outside the base folder.
  if (!IsLanguageFileName(name)) return false;
  // File names are case-sensitive here: the name as given, else lower-cased (the built-in
  // resources are found in any case).
  std::string fileName = name;
  if (!FileExists(gExeDir + name + ".ldx") && FileExists(gExeDir + AsciiLower(name) + ".ldx"))
    fileName = AsciiLower(name);
  std::unique_ptr<TDTables> dictionary;
  try {
    dictionary = TDTables::CreateFromFile(fileName, "ldx", "LDI");
  } catch (...) {
    // Nothing has been installed yet, so after a failed read the previous language goes on
    // working.
    return false;
  }
  if (!dictionary) return false;
  if (probeOnly) return true;
  InstallLogoDictionary(std::move(dictionary), name);
  return true;
}

bool IsCurrentLanguage(const std::string& language) {
  return AsciiLower(LanguageOrEnglish(language)) == GetCurrentLanguage();
}

// Empty after FreeLogoDictionary.
std::string GetCurrentLanguage() { return AsciiLower(LogoLanguage().language); }

namespace {

// The world's loaded dictionary; ends the program when none is.
[[gnu::always_inline]] inline TDTables& LoadedDictionary() {
  TDTables* dictionary = LogoLanguage().dictionary;
  if (!dictionary) [[unlikely]] {
    ShowMessageLang("Internal error - Dictionary not initialised in getStr");
    // Callers get a reference and have no way to handle a missing dictionary. _Exit ends the
    // process without running destructors or exit handlers.
    std::_Exit(EXIT_FAILURE);
  }
  return *dictionary;
}

}  // namespace

// On a miss the value is cleared, so a caller that reuses one string for several lookups, as
// ResolveDotReference does, never sees an earlier result.
bool FindLogoEntry(const std::string& section, const std::string& key, std::string& value) {
  if (LoadedDictionary().Lookup(section, key, value)) return true;
  value.clear();
  return false;
}

// Unlike the lookups, this treats a missing dictionary as one without entries. Every section whose
// name matches in lower case is walked. The loop keeps its pointer to the dictionary, so visit
// must not install or free one.
void ForEachLogoSectionEntry(
    const std::string& section,
    const std::function<void(const std::string& key, const std::string& value)>& visit) {
  const TDTables* dictionary = LogoLanguage().dictionary;
  if (!dictionary) return;
  const std::string wanted = DictLower(section);
  for (int32_t i = 0; i < dictionary->SectionCount(); ++i) {
    const TDTable& table = dictionary->Section(i);
    if (DictLower(table.Name()) != wanted) continue;
    for (int32_t k = 0; k < table.Count(); ++k) visit(table.Pair(k).key, table.Pair(k).value);
  }
}

// The view points at text the dictionary keeps, so it must not be held across an install or a
// free. With warn a missing key is reported, but the call still returns.
std::string_view getStrView(std::string_view section, const std::string& key, bool warn) {
  std::string_view value;
  if (!LoadedDictionary().LookupView(section, key, value) && warn)
    ShowMessageLang("Translation Error - Unknown language string: " + std::string(section) + "-" +
                    key);
  return value;
}

// Copies the text, so the result outlives a change of language.
std::string getStr(const std::string& section, const std::string& key, bool warn) {
  return std::string(getStrView(section, key, warn));
}

// The first word of a list of synonyms is the one shown and used as the main name: "  fd forward"
// gives b = 2 and e = 4, so "fd". Empty or blank text gives an empty string, since substr accepts
// a start at the very end.
std::string MainWord(const std::string& text) {
  size_t b = 0;
  while (b < text.size() && IsBlank(text[b])) ++b;
  size_t e = b;
  while (e < text.size() && !IsBlank(text[e])) ++e;
  return text.substr(b, e - b);
}

// Only the dict section reports a missing key; the set and get sections are asked silently.
std::string GetDictEntry(const std::string& key) { return getStr("dict", key, true); }
std::string GetSetEntry(const std::string& key) { return getStr("set", key, false); }
std::string GetGetEntry(const std::string& key) { return getStr("get", key, false); }

// Never empty: a missing or blank entry gives "@key@", and a missing one is reported as well.
std::string GetDictName(const std::string& key) {
  const std::string w = MainWord(getStr("dict", key, true));
  return w.empty() ? AtKey(key) : w;
}

std::string GetDictWord(const std::string& section, const std::string& key) {
  const std::string w = MainWord(getStr(section, key, false));
  return w.empty() ? AtKey(key) : w;
}

// Gives an empty string where GetDictWord gives "@key@", so the caller can tell that there is no
// word.
std::string GetFirstWord(const std::string& section, const std::string& key) {
  return MainWord(getStr(section, key, false));
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  ForEachWord(text, [&](std::string_view w) { words.emplace_back(w); });
  return words;
}

namespace {

// Interning gives each word a code even if it had none, unlike CodeOfWord, which only looks for an
// existing one.
void AppendCodes(std::vector<tNameCode>& codes, std::string_view text) {
  ForEachWord(text, [&](std::string_view w) { codes.push_back(InternName(std::string(w))); });
}

}  // namespace

std::vector<tNameCode> TextToCodes(const std::string& text) {
  std::vector<tNameCode> codes;
  AppendCodes(codes, text);
  return codes;
}

// The key's form selects the names. "set*pos" gives the setter form of each dict word of "pos",
// then the words of "pos" in section set; "*pos" gives the dict words unchanged, then those in
// section get; "pos" gives the dict words alone. Codes are passed on in that order, with
// duplicates kept.
void ForEachRegistrationCode(const std::string& key, tCodeVisitor each, void* data) {
  // Every start registers each primitive once: the words are read where the dictionary keeps
  // them (nothing interned changes it).
  const bool setter = key.compare(0, 4, "set*") == 0;
  // "set*" is tested first; compare copes with keys shorter than four characters, which simply do
  // not match.
  const bool getter = !setter && !key.empty() && key[0] == '*';
  const std::string rest = setter ? key.substr(4) : getter ? key.substr(1) : std::string();
  const std::string& main = setter || getter ? rest : key;
  bool any = false;
  ForEachWord(getStrView("dict", main, true), [&](std::string_view w) {
    any = true;
    each(data, InternName(setter ? SetterForm(std::string(w)) : std::string(w)));
  });
  // A primitive whose entry is missing or blank still gets one code, made from "@key@".
  if (!any) each(data, InternName(setter ? SetterForm(AtKey(main)) : AtKey(main)));
  if (setter || getter)
    ForEachWord(getStrView(setter ? "set" : "get", rest, false),
                [&](std::string_view w) { each(data, InternName(std::string(w))); });
}

std::vector<tNameCode> GetRegistrationCodes(const std::string& key) {
  std::vector<tNameCode> codes;
  ForEachRegistrationCode(key, [&](tNameCode c) { codes.push_back(c); });
  return codes;
}

namespace {

// The reader asks for every word it reads, so the split synonyms are kept per thread and made
// anew only when the dictionary's words change.
struct tWordSet {
  std::string source;
  std::vector<std::string> words;
  const std::vector<std::string>& Of(const std::string& text) {
    // Comparing the text itself notices a new dictionary without being told of it. The returned
    // list is valid until a call with a different text; the initial empty text already agrees with
    // the initial empty list.
    if (text != source) {
      source = text;
      words = SplitWords(text);
    }
    return words;
  }
};

bool IsOneOf(const std::string& word, tWordSet& set, const std::string& words) {
  // Only a dotted word needs the dictionary here; a plain one is compared with the kept words
  // alone. A lone dot has nothing to resolve and is compared as it stands.
  if (word.size() >= 2 && static_cast<unsigned char>(word[0]) == kMiddleDot) {
    const std::string resolved = ResolveDotReference(word);
    if (resolved != word) return IsOneOf(resolved, set, words);
  }
  for (const std::string& s : set.Of(words))
    if (gCompareNames(word, s) == 0) return true;
  return false;
}

// One set for each question: with a shared one, asking for true and then false would split the
// words anew each time. Being per thread, they need no lock.
thread_local tWordSet tTrueSet, tFalseSet;

}  // namespace

bool IsTrueWord(const std::string& word) {
  return IsOneOf(word, tTrueSet, LogoLanguage().trueWords);
}
bool IsFalseWord(const std::string& word) {
  return IsOneOf(word, tFalseSet, LogoLanguage().falseWords);
}

// Only the first synonym is given out, though IsTrueWord and IsFalseWord accept all of them.
std::string BoolWord(bool flag) {
  const tLogoLanguage& language = LogoLanguage();
  const std::string w = MainWord(flag ? language.trueWords : language.falseWords);
  return language.ansiOption ? FoldToPlainLetters(w) : w;
}

// Tries the whole key in section dict, then a setter form, then section and key. Whatever follows
// the first apostrophe is set aside and put back at the end. An unresolved word comes back
// unchanged, which is how IsOneOf tells that nothing was found.
std::string ResolveDotReference(const std::string& word) {
  if (word.size() < 2 || static_cast<unsigned char>(word[0]) != kMiddleDot) return word;
  std::string head = word, tail;
  const size_t apostrophe = word.find('\'');
  if (apostrophe != std::string::npos) {
    head = word.substr(0, apostrophe);
    tail = word.substr(apostrophe);
  }
  const std::string rest = head.substr(1);
  std::string value;
  if (FindLogoEntry("dict", rest, value) && !MainWord(value).empty()) return MainWord(value) + tail;
  // Reached only when the whole key has no word, so an entry that merely begins with "set" wins
  // over the setter reading. For "setpos" the main word of "pos" is put in setter form.
  if (StartsWithSetAnyCase(rest)) {
    if (FindLogoEntry("dict", rest.substr(3), value) && !MainWord(value).empty())
      return SetterForm(MainWord(value)) + tail;
    return word;
  }
  // A second dot separates section from key: "other·true" splits at 5 into section "other" and key
  // "true".
  const size_t dot = rest.find(static_cast<char>(kMiddleDot));
  if (dot != std::string::npos && FindLogoEntry(rest.substr(0, dot), rest.substr(dot + 1), value) &&
      !MainWord(value).empty())
    return MainWord(value) + tail;
  return word;
}

namespace {

// The middle dot counts as part of the word so that section·key stays in one piece. An apostrophe,
// a blank or a letter outside ASCII ends it.
bool IsDottedWordChar(unsigned char c) {
  return c == '!' || c == '.' || (c >= '0' && c <= '9') || c == '?' || (c >= 'A' && c <= 'Z') ||
         c == '_' || (c >= 'a' && c <= 'z') || c == kMiddleDot;
}

// The main word of section.key; false when the entry is missing or holds no word.
bool EntryMainWord(const std::string& section, const std::string& key, std::string& word) {
  std::string value;
  if (!FindLogoEntry(section, key, value)) return false;
  word = MainWord(value);
  return !word.empty();
}

// The words of section.key; "@key@" alone when the entry is missing or empty.
std::vector<std::string> WordsOrAtKey(const std::string& section, const std::string& key,
                                      bool warn) {
  std::vector<std::string> words = SplitWords(getStr(section, key, warn));
  if (words.empty()) words.push_back(AtKey(key));
  return words;
}

bool WordMatches(const std::string& word, const std::vector<std::string>& words) {
  const std::string w = ResolveDotReference(word);
  for (const std::string& s : words)
    if (gCompareNames(w, s) == 0) return true;
  return false;
}

// Without interning: a name that was never interned has no code to match.
bool CodeOfWord(const std::string& word, tNameCode code) {
  // FindNameCode answers 0 for a name without a code, so without the first test code 0 would match
  // every unknown word.
  return code != 0 && FindNameCode(word) == code;
}

}  // namespace

// The text keeps its blanks, and a missing entry gives "@key@" without a message. Only a backslash
// followed by n or N is replaced, two characters by CR and LF; another backslash, or one at the
// very end, stays.
std::string GetDictText(const std::string& key) {
  std::string value;
  if (!FindLogoEntry("text", key, value)) return AtKey(key);
  std::string out;
  out.reserve(value.size() + 8);
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == 'N')) {
      out += "\r\n";
      ++i;
    } else {
      out += value[i];
    }
  }
  return out;
}

namespace {

// Position of the first placeholder, its letter in either case; npos when none.
size_t FindPlaceholder(const std::string& text, const std::string& placeholder) {
  const std::string lowered = AsciiLower(text);
  return lowered.find(AsciiLower(placeholder));
}

}  // namespace

// Replaces one place only and puts the argument in as it is. A second call on the result can
// therefore find a placeholder inside the first argument. "%s" also matches the start of "%s1" and
// would leave the "1" behind.
std::string ReplaceFirstPlaceholder(const std::string& text, const std::string& placeholder,
                                    const std::string& argument) {
  const size_t at = FindPlaceholder(text, placeholder);
  if (at == std::string::npos) return text;
  return text.substr(0, at) + argument + text.substr(at + placeholder.size());
}

std::string FormatDictText(const std::string& key, const std::string& argument) {
  return ReplaceFirstPlaceholder(GetDictText(key), "%s", argument);
}

// Finds both places before inserting anything, so an argument containing "%s2" is left alone. An
// argument whose placeholder is missing is dropped.
std::string FormatDictText2(const std::string& key, const std::string& argument1,
                            const std::string& argument2) {
  const std::string text = GetDictText(key);
  const size_t at1 = FindPlaceholder(text, "%s1");
  const size_t at2 = FindPlaceholder(text, "%s2");
  // Both places come from the message, not from an inserted argument.
  std::string out;
  size_t from = 0;
  auto put = [&](size_t at, const std::string& arg) {
    out += text.substr(from, at - from);
    out += arg;
    // Both placeholders are three characters long.
    from = at + 3;
  };
  // The result is built from left to right, so the earlier place has to go first, and a
  // translation may reverse them. "%s2 in %s1" with "a" and "b" has at2 = 0 and at1 = 7: "b" is
  // put, from becomes 3, then " in " and "a" follow, giving "b in a".
  if (at1 != std::string::npos && (at2 == std::string::npos || at1 < at2)) {
    put(at1, argument1);
    if (at2 != std::string::npos) put(at2, argument2);
  } else if (at2 != std::string::npos) {
    put(at2, argument2);
    if (at1 != std::string::npos) put(at1, argument1);
  }
  out += text.substr(from);
  return out;
}

// Takes the main word only, where ForEachRegistrationCode goes through all synonyms, and puts it
// in the same setter form for a "set*" key.
tNameCode GetDictNameCode(const std::string& key) {
  if (key.compare(0, 4, "set*") == 0) {
    const std::string rest = key.substr(4);
    std::string word = MainWord(getStr("dict", rest, true));
    if (word.empty()) word = AtKey(rest);
    return InternName(SetterForm(word));
  }
  return InternName(GetDictName(key));
}

tNameCode GetDictWordCode(const std::string& section, const std::string& key) {
  return InternName(GetDictWord(section, key));
}

std::vector<std::string> GetDictSynonyms(const std::string& key) {
  return SplitWords(GetDictEntry(key));
}

// A dotted word is resolved before comparing. When the entry has no words, "@key@" itself counts
// as the synonym, matching the name that GetDictName makes up.
bool IsDictSynonym(const std::string& key, const std::string& word) {
  return WordMatches(word, WordsOrAtKey("dict", key, true));
}

bool IsSectionSynonym(const std::string& section, const std::string& key, const std::string& word) {
  return WordMatches(word, WordsOrAtKey(section, key, false));
}

// Interns nothing, so asking leaves the name table as it was.
bool IsSectionSynonymCode(const std::string& section, const std::string& key, tNameCode code) {
  for (const std::string& w : WordsOrAtKey(section, key, false))
    if (CodeOfWord(w, code)) return true;
  return false;
}

bool IsDictSynonymCode(const std::string& key, tNameCode code) {
  // Each synonym is put in setter form before its code is sought, since registration interned that
  // form and not the bare word.
  if (key.compare(0, 4, "set*") == 0) {
    for (const std::string& w : WordsOrAtKey("dict", key.substr(4), false))
      if (CodeOfWord(SetterForm(w), code)) return true;
    return false;
  }
  return IsSectionSynonymCode("dict", key, code);
}

// Accepts the main word of the dict entry, not its other synonyms, and then every word of the get
// entry.
bool IsGetterCode(const std::string& key, tNameCode code) {
  std::string word = MainWord(getStr("dict", key, false));
  if (word.empty()) word = AtKey(key);
  if (CodeOfWord(word, code)) return true;
  for (const std::string& w : SplitWords(GetGetEntry(key)))
    if (CodeOfWord(w, code)) return true;
  return false;
}

std::vector<std::string> GetNameSynonyms(const std::string& name) {
  std::string value;
  // An entry that exists decides the answer, even when it holds no words. Only a missing one leads
  // to the setter reading: "setpos" gives the setter forms of the words of "pos", then those in
  // section set.
  if (FindLogoEntry("dict", name, value)) return SplitWords(value);
  std::vector<std::string> words;
  if (!StartsWithSetAnyCase(name)) return words;
  const std::string rest = name.substr(3);
  for (const std::string& w : SplitWords(getStr("dict", rest, false)))
    words.push_back(SetterForm(w));
  for (const std::string& w : SplitWords(GetSetEntry(rest))) words.push_back(w);
  return words;
}

bool IsCodeInList(tNameCode code, const std::vector<tNameCode>& codes) {
  for (tNameCode c : codes)
    if (c == code) return true;
  return false;
}

bool IsWordInList(const std::string& word, const std::vector<std::string>& texts) {
  for (const std::string& t : texts)
    if (gCompareNames(word, t) == 0) return true;
  return false;
}

std::string GetFirstDisplayName(const std::vector<std::string>& texts) {
  if (texts.empty()) return "@";
  return LogoLanguage().ansiOption ? FoldToPlainLetters(texts[0]) : texts[0];
}

bool IsClipboardName(const std::string& fileName) {
  if (AsciiLower(fileName) == "clipboard") return true;
  // FindLogoEntry would end the program without a dictionary, so this test must stay before it.
  if (!LogoLanguage().dictionary) return false;  // before a load only the English name counts
  std::string value;
  if (!FindLogoEntry("other", "clipboard", value)) return false;
  for (const std::string& w : SplitWords(value))
    if (gCompareNames(fileName, w) == 0) return true;
  return false;
}

// Replaces each dotted word within running text. Text without a dot returns at once and needs no
// dictionary. Words that cannot be resolved are reported and kept with their dot, while
// ResolveDotReference keeps them silently.
std::string TranslateDotWords(const std::string& text) {
  if (text.find(static_cast<char>(kMiddleDot)) == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) != kMiddleDot) {
      out += text[i++];
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && IsDottedWordChar(static_cast<unsigned char>(text[end]))) ++end;
    if (end == i + 1) {  // a dot with no word after it
      out += text[i++];
      continue;
    }
    const std::string dotted = text.substr(i, end - i);
    const std::string key = dotted.substr(1);
    std::string word;
    std::string message;
    // The test itself fills in the word, so a hit has nothing left to do.
    if (EntryMainWord("dict", key, word)) {
    } else if (StartsWithSetAnyCase(key)) {
      if (EntryMainWord("dict", key.substr(3), word))
        word = SetterForm(word);
      else
        message = "word???1 ";
    } else if (const size_t dot = key.find(static_cast<char>(kMiddleDot));
               dot != std::string::npos) {
      if (!EntryMainWord(key.substr(0, dot), key.substr(dot + 1), word)) message = "word???2 ";
    } else {
      message = "word???3 ";
    }
    if (!message.empty()) {
      ShowMessageLang(message + dotted);
      // A failed lookup may have left word empty; without this the unresolved name would vanish
      // from the text.
      word = dotted;
    }
    out += word;
    // Goes on after the original word, so the inserted translation is not scanned for dots.
    i = end;
  }
  return out;
}
