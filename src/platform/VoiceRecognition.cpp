#include "platform/VoiceRecognition.h"

constinit tServiceSlot<tVoiceRecognition> gVoiceRecognition;

std::unique_ptr<tVoiceMenuRecognizer> tVoiceRecognition::Create(const std::string&, QObject*,
                                                                tVoiceHeardRoutine) {
  return nullptr;
}
