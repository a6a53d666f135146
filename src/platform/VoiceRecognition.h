// Voice commands: a recogniser that listens for the phrases of two menus, the main window's
// and its current page's, and tells its form which phrase it heard. It stands where the
// original had the speech interface's recogniser with one grammar per menu; the program
// installs ours (media/voice, on PocketSphinx), and without one the form hears nothing.
//
// Everything here is called on the GUI thread; a recogniser hears on a thread of its own and
// hands what it heard back to the GUI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/services/Service.h"

class QObject;

// The two menus, by their grammar numbers.
inline constexpr int32_t kWindowVoiceMenu = 10;
inline constexpr int32_t kPageVoiceMenu = 11;

// A phrase heard: its menu, the serial the menu was installed with and its number (from 1);
// number 0 is speech that fits no phrase of the page's menu.
struct tVoiceHeard {
  int32_t menu = 0;
  uint64_t serial = 0;
  int32_t number = 0;
};
using tVoiceHeardRoutine = std::function<void(const tVoiceHeard&)>;

class tVoiceMenuRecognizer {
 public:
  virtual ~tVoiceMenuRecognizer() = default;
  // The menu's phrases (UTF-8), phrase i keeping number i; none: the menu hears nothing. A
  // phrase with a word the recogniser does not know is left out, its number with it.
  virtual void SetPhrases(int32_t menu, uint64_t serial, const std::vector<std::string>& phrases) = 0;
  // Starts listening; false when the audio cannot start now (try again later). True when it
  // listens already.
  virtual bool Activate() = 0;
  // Stops listening, dropping what was half heard.
  virtual void Deactivate() = 0;
};

class tVoiceRecognition {
 public:
  virtual ~tVoiceRecognition() = default;
  // A recogniser for the Logo language's phrases whose recognitions reach heard on the
  // receiver's thread (never after the recogniser has gone); nil when there is none for the
  // language or no audio to hear. Absent: nil.
  virtual std::unique_ptr<tVoiceMenuRecognizer> Create(const std::string& language,
                                                       QObject* receiver,
                                                       tVoiceHeardRoutine heard);
};

// The slot is the platform layer's (PlatformLayer.h).
tServiceSlot<tVoiceRecognition>& VoiceRecognitionSlot();
tVoiceRecognition& VoiceRecognition();
