/*
 * Connects the speech primitives to the one speech engine. CreateSpeechEngines records in
 * SpeechState whether an engine exists, and the other calls check that first, answering false or
 * an empty string without one.
 */
#include "world/media/Speech.h"

#include <vector>

#include "world/project/Startup.h"
#include "world/services/ControlServices.h"
#include "world/services/MediaEngines.h"
#include "world/services/WindowServices.h"

namespace {

constexpr uint8_t kOurEngine = 2;

bool StartsWith(const std::string& text, const char* prefix) {
  // A text shorter than the prefix compares unequal and does not throw.
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// While the computer speaks, voice commands are not listened to.
class tVoiceMenuPause final : public tSpeechEvents {
 public:
  void AudioStarted() override { WindowServices().SetVoiceMenusPaused(true); }
  void AudioEnded() override { WindowServices().SetVoiceMenusPaused(false); }
};

tVoiceMenuPause& SpeechRelays() {
  // Never deleted, so the reference handed to the engine stays valid until the program ends.
  static tVoiceMenuPause* relays = new tVoiceMenuPause;
  return *relays;
}

}  // namespace

void CreateSpeechEngines() {
  // Cleared first, so a disallowed or failed creation leaves no engine recorded.
  SpeechState().speechEngineKind = 0;
  if (StartupState().speechEngines[1] && SpeechEngine().Create(SpeechRelays()))
    SpeechState().speechEngineKind = kOurEngine;
}

bool SetVoiceByName(const std::string& name) {
  if (SpeechState().speechEngineKind != kOurEngine || StartsWith(name, kSapi4Prefix)) return false;
  std::string description = name;
  if (StartsWith(description, kSapi5Prefix))
    description.erase(0, std::char_traits<char>::length(kSapi5Prefix));
  // The match is exact and case-sensitive: "[SAPI5]: Anna" selects only a voice described as
  // "Anna".
  for (const std::string& voice : SpeechEngine().Voices())
    if (voice == description) return SpeechEngine().SelectVoice(description);
  return false;
}

bool SpeakText(const std::string& text) {
  if (SpeechState().speechEngineKind != kOurEngine) return false;
  return SpeechEngine().Speak(text);
}

std::string ChooseVoiceName() {
  if (SpeechState().speechEngineKind != kOurEngine) return std::string();
  // A voice of our engine is named by its description alone (setvoice takes it with or without
  // the prefix).
  const std::vector<std::string> voices = SpeechEngine().Voices();
  // The current voice goes into the dialog as the initial choice, and the same variable brings the
  // picked one back.
  std::string chosen = SpeechEngine().CurrentVoice();
  if (ControlServices().ChooseVoice(voices, chosen) == kChooserCancelled) return std::string();
  return chosen;
}
