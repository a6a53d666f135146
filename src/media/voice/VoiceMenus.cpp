/*
 * Joins the microphone to the recogniser and puts them behind the program's voice recognition
 * slot. Create returns null at the first thing lacking: the language, the input or the model.
 */
#include "media/voice/VoiceMenus.h"

#include "media/voice/SpeechRecognizer.h"
#include "media/voice/VoiceAudio.h"

namespace {

class tMicrophoneRecognition final : public tVoiceRecognition {
 public:
  std::unique_ptr<tVoiceMenuRecognizer> Create(const std::string& language, QObject* receiver,
                                               tVoiceHeardRoutine heard) override {
    // The language as the dictionary names it, in lower case.
    if (language != "english") return nullptr;
    std::unique_ptr<tVoiceAudioInput> microphone = MakeMicrophoneInput();
    if (!microphone) return nullptr;
    return tSpeechRecognizer::Create(UsEnglishModel(), std::move(microphone), receiver,
                                     std::move(heard));
  }
};

}  // namespace

void InstallVoiceMenus() {
  // One instance, made by the first call and never deleted, so the pointer in the slot stays
  // valid.
  static tMicrophoneRecognition* recognition = new tMicrophoneRecognition;
  VoiceRecognitionSlot().Install(recognition);
}
