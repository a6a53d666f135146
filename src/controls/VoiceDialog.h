// The voice dialog: the speech engine's voices in a list, the selected one's properties, a
// text to try it with, and Do it / Write it / Cancel.
#pragma once
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/LangForm.h"
#include "world/services/MediaEngines.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

inline constexpr int kVoiceDoIt = 107;
inline constexpr int kVoiceWriteIt = 113;
inline constexpr int kVoiceCancel = 2;

struct tVoiceEntry {
  std::string name;  // the voice's description, in the code page
  tVoiceInfo info;
};

// Speaks a text with the voice of that name (Try It).
using tTryVoice = std::function<void(const std::string& voice, const std::string& text)>;

class TLogoEngineModeForm : public TLangForm {
  Q_OBJECT
 public:
  TLogoEngineModeForm(QWidget* parent, std::vector<tVoiceEntry> voices,
                      const std::string& current, bool doIt, bool writeIt, tTryVoice tryVoice);
  // The selected voice's name, empty when none.
  std::string Chosen() const;
  void TryIt();

  QListWidget* ListBox1 = nullptr;
  QLabel *lLanguage = nullptr, *lProduct = nullptr, *lStyle = nullptr, *lGender = nullptr,
         *lAge = nullptr;
  QPushButton *DoitBtn = nullptr, *WriteitBtn = nullptr, *CancelBtn = nullptr,
              *Button4 = nullptr;
  QLineEdit* TextToSay = nullptr;

 private:
  void ShowSelected();
  int DefaultResult() const;

  std::vector<tVoiceEntry> voices_;
  tTryVoice tryVoice_;
  bool writeDefault_ = false;
};

// Runs the dialog modally; 107, 113 or 2. Unless cancelled the name becomes the chosen voice's.
int ChooseVoice(QWidget* parent, const std::vector<tVoiceEntry>& voices, std::string& name,
                bool doIt, bool writeIt, const tTryVoice& tryVoice);
// The user-interface name of a locale ("en-gb" -> "English (United Kingdom)").
QString LanguageName(const std::string& locale);
// The gender's user-interface key: 1 GENDER_MALE, 2 GENDER_FEMALE, else GENDER_NEUTRAL.
const char* GenderKey(int32_t gender);
