// The Logo language dictionary: loading and the lookups the interpreter makes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "LogoTypes.h"

class TDTables;

extern TDTables* gLogoDictionary;
extern std::string gCurrentLanguage;
extern std::string gTrueWords, gFalseWords, gUsualWord;
extern std::string gSetterPrefix, gSetterSuffix;
extern bool gAnsiOption;  // the project's option ansi

bool LoadLogoLanguage(const std::string& language, bool probeOnly);
// Makes a read dictionary the loaded one and sets the word globals from it (the last step of
// a load; tests install small dictionaries this way).
void InstallLogoDictionary(std::unique_ptr<TDTables> dictionary, const std::string& language);
// Program end: drops the dictionary and puts the word globals back to their defaults.
void FreeLogoDictionary();
// Run after every successful load (colour names, command picker); failures are ignored.
extern void (*gLanguageLoadedHook)();
bool IsCurrentLanguage(const std::string& language);
std::string GetCurrentLanguage();

std::string getStr(const std::string& section, const std::string& key, bool warn);
// section.key without any message; false when missing. Ends the program like getStr when no
// dictionary is loaded.
bool FindLogoEntry(const std::string& section, const std::string& key, std::string& value);
// The main word of an entry's text: up to its first blank.
std::string MainWord(const std::string& text);
std::string GetDictEntry(const std::string& key);
std::string GetSetEntry(const std::string& key);
std::string GetGetEntry(const std::string& key);
std::string GetDictName(const std::string& key);
std::string GetDictWord(const std::string& section, const std::string& key);
std::string GetFirstWord(const std::string& section, const std::string& key);
std::vector<std::string> SplitWords(const std::string& text);
// InternName of each word, in order.
std::vector<tNameCode> TextToCodes(const std::string& text);
// The codes under which a primitive key is registered ("set*key": setter forms; "*key": with
// the getter names).
std::vector<tNameCode> GetRegistrationCodes(const std::string& key);

bool IsTrueWord(const std::string& word);
bool IsFalseWord(const std::string& word);
std::string BoolWord(bool flag);
std::string ResolveDotReference(const std::string& word);
