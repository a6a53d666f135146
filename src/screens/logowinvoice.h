// The voice menus of the main window's form: the window's phrases and its current page's,
// heard by the recogniser the voice recognition makes (platform/VoiceRecognition.h). The form
// sets it up once it exists, when the run flags enable speech; the computer's own speech
// pauses it, and an activation that fails is tried again every 200 ms. What it hears starts
// the process "@voice", which finds its action by the menu's serial once it holds the
// interpreter lock, so the GUI thread never touches a Logo value.
//
// GUI thread only.
#pragma once
#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/VoiceRecognition.h"

class tFormVoiceMenus : public QObject {
  Q_OBJECT
 public:
  // accept: the form's acceptVoiceMenu; recognitions are ignored while it is off.
  explicit tFormVoiceMenus(const std::atomic<bool>& accept);
  ~tFormVoiceMenus() override;

  // Makes the recogniser (once); without one the menus stay deaf.
  void InitSpeech();
  // A menu's phrases (kWindowVoiceMenu, kPageVoiceMenu), 8-bit Logo text, installed with the
  // serial of the container's menu.
  void SetPhrases(int32_t menu, uint64_t serial, std::vector<std::string> phrases);
  // While the computer speaks nothing is heard.
  void SetPaused(bool paused);

  const std::vector<std::string>& Phrases(int32_t menu) const { return Menu(menu).phrases; }
  tVoiceMenuRecognizer* Recognizer() const { return recognizer_.get(); }
  bool Paused() const { return paused_; }
  bool Retrying() const { return retry_.isActive(); }

 private:
  struct tMenu {
    uint64_t serial = 0;
    std::vector<std::string> phrases;
  };
  tMenu& Menu(int32_t menu) { return menus_[menu == kWindowVoiceMenu ? 0 : 1]; }
  const tMenu& Menu(int32_t menu) const { return menus_[menu == kWindowVoiceMenu ? 0 : 1]; }
  void Install(int32_t menu);
  // Listens while not paused and some menu has phrases; retries a failed start.
  void UpdateListening();
  void Heard(const tVoiceHeard& heard);

  const std::atomic<bool>& accept_;
  std::string language_;
  std::unique_ptr<tVoiceMenuRecognizer> recognizer_;
  QTimer retry_;
  bool paused_ = false;
  tMenu menus_[2];
};
