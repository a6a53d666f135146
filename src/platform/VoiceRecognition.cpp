/*
 * Reaches the voice service through the platform layer's slot; the base Create makes no
 * recogniser, so callers must test for null.
 */
#include "platform/VoiceRecognition.h"

#include "platform/PlatformLayer.h"

tServiceSlot<tVoiceRecognition>& VoiceRecognitionSlot() { return PlatformLayer().voiceRecognition; }
tVoiceRecognition& VoiceRecognition() { return VoiceRecognitionSlot().Get(); }

std::unique_ptr<tVoiceMenuRecognizer> tVoiceRecognition::Create(const std::string&, QObject*,
                                                                tVoiceHeardRoutine) {
  return nullptr;
}
