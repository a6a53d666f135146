// The Logo language dictionary: loading and the lookups the interpreter makes.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/support/LogoTypes.h"
#include "core/support/ThreadRecord.h"

class TDTables;

// A world's language: its Logo dictionary and the words the interpreter takes from it.
struct tLogoLanguage : tStatePart {
  ~tLogoLanguage() override;

  TDTables* dictionary = nullptr;
  std::string language;
  std::string trueWords = "true", falseWords = "false", usualWord = "usual'";
  std::string setterPrefix = "set", setterSuffix;
  bool ansiOption = false;  // the project's option ansi
  // Set until the dictionary says otherwise (system.ansi holds text -> cleared).
  bool noAnsiNames = true;
  // The code page the language's text is held in (its system.HTMLcharset): 1252 or 1250.
  int codePage = 1252;
  // The run's Logo text came in UTF-8 and was kept as it came (logo-run without --utf8): a
  // well-formed UTF-8 sequence in a text stands for its character where the text is echoed
  // or written to a terminal.
  bool utf8Kept = false;
};
inline tLogoLanguage& LogoLanguage() { return WorldPart<tLogoLanguage>(kPartLogoDictionary); }

bool LoadLogoLanguage(const std::string& language, bool probeOnly);
// Makes a read dictionary the loaded one and sets the word globals from it (the last step of
// a load; tests install small dictionaries this way), then tells the world (colour names).
void InstallLogoDictionary(std::unique_ptr<TDTables> dictionary, const std::string& language);
// Program end: drops the dictionary and puts the word globals back to their defaults.
void FreeLogoDictionary();
bool IsCurrentLanguage(const std::string& language);
std::string GetCurrentLanguage();

std::string getStr(const std::string& section, const std::string& key, bool warn);
// The same without a copy: valid until the dictionary changes.
std::string_view getStrView(std::string_view section, const std::string& key, bool warn);
// section.key without any message; false when missing. Ends the program like getStr when no
// dictionary is loaded.
bool FindLogoEntry(const std::string& section, const std::string& key, std::string& value);
// visit(key, value) for every entry of a section of the loaded dictionary, in key order;
// nothing without a dictionary or a section of that name.
void ForEachLogoSectionEntry(
    const std::string& section,
    const std::function<void(const std::string& key, const std::string& value)>& visit);
// The main word of an entry's text: up to its first blank.
std::string MainWord(const std::string& text);
std::string GetDictEntry(const std::string& key);
std::string GetSetEntry(const std::string& key);
std::string GetGetEntry(const std::string& key);
std::string GetDictName(const std::string& key);
std::string GetDictWord(const std::string& section, const std::string& key);
std::string GetFirstWord(const std::string& section, const std::string& key);
std::vector<std::string> SplitWords(const std::string& text);
// Calls word(w) for each word of the text (split at blanks and tabs), in order.
template <class F>
void ForEachWord(std::string_view text, F&& word) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t b = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > b) word(text.substr(b, i - b));
  }
}
// InternName of each word, in order.
std::vector<tNameCode> TextToCodes(const std::string& text);
// The codes under which a primitive key is registered ("set*key": setter forms; "*key": with
// the getter names).
std::vector<tNameCode> GetRegistrationCodes(const std::string& key);
// The same codes handed to each(data, code) in order, without a vector (the registration of
// every primitive at start-up).
using tCodeVisitor = void (*)(void* data, tNameCode code);
void ForEachRegistrationCode(const std::string& key, tCodeVisitor each, void* data);
template <class F>
void ForEachRegistrationCode(const std::string& key, F&& each) {
  ForEachRegistrationCode(
      key, [](void* data, tNameCode code) { (*static_cast<std::remove_reference_t<F>*>(data))(code); },
      &each);
}

// text.key ("@key@" when missing) with every backslash-n, in either case, made CR LF.
std::string GetDictText(const std::string& key);
// GetDictText with the first "%s" (either case) replaced by the argument.
std::string FormatDictText(const std::string& key, const std::string& argument);
// GetDictText with the first "%s1" replaced by argument1 and the first "%s2" by argument2
// (either case). Both places are found in the message itself, so an argument that holds a
// placeholder is inserted as it is.
std::string FormatDictText2(const std::string& key, const std::string& argument1,
                            const std::string& argument2);
// The one expander of dictionary texts: the first placeholder (its letters in either case)
// replaced by the argument, as text (never printf-style); the text unchanged without one.
std::string ReplaceFirstPlaceholder(const std::string& text, const std::string& placeholder,
                                    const std::string& argument);

// The code of the main word of dict.key; "set*key" gives the code of the setter form.
tNameCode GetDictNameCode(const std::string& key);
tNameCode GetDictWordCode(const std::string& section, const std::string& key);
std::vector<std::string> GetDictSynonyms(const std::string& key);

// Synonym tests under gCompareNames, dot references resolved; a missing entry counts as the
// single word "@key@". IsDictSynonym warns about a missing entry, the others stay quiet.
bool IsDictSynonym(const std::string& key, const std::string& word);
bool IsSectionSynonym(const std::string& section, const std::string& key, const std::string& word);
// Code tests; they intern nothing. "set*key" asks for the setter forms of dict.key.
bool IsSectionSynonymCode(const std::string& section, const std::string& key, tNameCode code);
bool IsDictSynonymCode(const std::string& key, tNameCode code);
// The main word of dict.key or one of the words of get.key.
bool IsGetterCode(const std::string& key, tNameCode code);
// Every name of a primitive: dict.name, else for "set<key>" the setter forms of dict.key
// followed by set.key.
std::vector<std::string> GetNameSynonyms(const std::string& name);
bool IsCodeInList(tNameCode code, const std::vector<tNameCode>& codes);
bool IsWordInList(const std::string& word, const std::vector<std::string>& texts);
// The first text, folded to plain letters while the option ansi is on; "@" when empty.
std::string GetFirstDisplayName(const std::vector<std::string>& texts);
// "clipboard" in any case, or one of the words of other.clipboard once a dictionary is loaded.
bool IsClipboardName(const std::string& fileName);
// A language name that may name a dictionary file: letters, digits and "_" only.
bool IsLanguageFileName(const std::string& language);

bool IsTrueWord(const std::string& word);
bool IsFalseWord(const std::string& word);
std::string BoolWord(bool flag);
// A word that begins with the middle dot becomes the word of the current language it names;
// a tail from the first apostrophe on is kept. Other words, and unresolved ones, stay.
std::string ResolveDotReference(const std::string& word);
// Every dotted word of a text translated; unresolved ones are kept and reported.
std::string TranslateDotWords(const std::string& text);
