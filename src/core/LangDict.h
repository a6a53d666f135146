// The Logo language dictionary: loading and the lookups the interpreter makes.
#pragma once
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
bool IsCurrentLanguage(const std::string& language);
std::string GetCurrentLanguage();

std::string getStr(const std::string& section, const std::string& key, bool warn);
std::string GetDictEntry(const std::string& key);
std::string GetSetEntry(const std::string& key);
std::string GetGetEntry(const std::string& key);
std::string GetDictName(const std::string& key);
std::string GetDictWord(const std::string& section, const std::string& key);
std::string GetFirstWord(const std::string& section, const std::string& key);
std::vector<std::string> SplitWords(const std::string& text);

bool IsTrueWord(const std::string& word);
bool IsFalseWord(const std::string& word);
std::string BoolWord(bool flag);
std::string ResolveDotReference(const std::string& word);
