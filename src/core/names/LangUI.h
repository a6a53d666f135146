// The user-interface dictionary: captions, messages, error texts, button names.
// One of the built-in blocks, chosen once by the project's language (English by default).
#pragma once
#include <string>
#include <vector>

#include "core/support/ThreadRecord.h"

class TDTables;

// The user-interface dictionary of a world.
struct tUIDictionaryState : tStatePart {
  TDTables* dictionary = nullptr;  // owned
  bool loaded = false;
  bool loading = false;
  std::string bitmapPrefix;
  ~tUIDictionaryState() override;
};

inline tUIDictionaryState& UIDictionary() {
  return WorldPart<tUIDictionaryState>(kPartUIDictionary);
}

void LoadUIStrings();
// Drops the loaded dictionary so the next request loads again (tests, language probes).
void ResetUIStrings();

// section.key with byte 0xB6 turned into CR LF; empty when missing. Sets the calling thread's
// uiStringFound when the entry exists.
std::string GetUISectionString(const std::string& section, const std::string& key);
std::string GetUIString(const std::string& key);
// strings.key with its first "%s" replaced by the argument (ReplaceFirstPlaceholder).
std::string FormatUIString(const std::string& key, const std::string& argument);
std::string GetUIStringFromSections(const std::vector<std::string>& sections,
                                    const std::string& key);
bool UIStringFound();

// The sections a form looks up its components in: its class and each ancestor below the
// localised form base, from its own class upwards, each without its first letter, then
// "$common". classChain starts with the form's own class and may go on past the base.
std::vector<std::string> BuildFormSectionList(const std::vector<std::string>& classChain);

// Names of the built-in blocks, in block order.
std::vector<std::string> UIBlockNames();
