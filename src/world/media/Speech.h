// Text to speech through the speech engine (tSpeechEngine). Stored projects name voices with
// the prefix of the speech interface they came from; our one engine stands in the second
// interface's place, so "[SAPI5]: " names (and names without a prefix) choose among its voices
// and "[SAPI4]: " names find no engine.
#pragma once
#include <cstdint>
#include <string>

#include "world/WorldParts.h"

inline constexpr const char* kSapi4Prefix = "[SAPI4]: ";
inline constexpr const char* kSapi5Prefix = "[SAPI5]: ";

struct tSpeechState : tStatePart {
  // The engine that speaks: 0 none, 2 ours (the second interface's number).
  uint8_t speechEngineKind = 0;
};

inline tSpeechState& SpeechState() { return WorldPart<tSpeechState>(kPartSpeech); }

// Makes the engine when the run flags allow the second interface; its audio start and end
// pause and resume the main window's voice commands.
void CreateSpeechEngines();
// The voice step of setvoice: false when no voice of that name could be made current.
bool SetVoiceByName(const std::string& name);
// The speak step of say: false when nothing could be spoken.
bool SpeakText(const std::string& text);
// The voice dialog: the chosen voice's description, empty when there is no engine or the
// dialog was cancelled. It changes no voice.
std::string ChooseVoiceName();
