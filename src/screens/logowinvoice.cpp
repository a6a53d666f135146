#include "screens/logowinvoice.h"

#include <mutex>

#include "core/names/LangDict.h"
#include "core/processes/Processes.h"
#include "core/tables/Locals.h"
#include "platform/CodePage.h"
#include "screens/LogoPane.h"
#include "screens/Lwindows.h"

namespace {

// The activation is tried again after this long.
constexpr int kRetryMs = 200;

// "@voice": the action of a phrase heard, found by its menu's serial once the process holds
// the interpreter lock; a menu replaced meanwhile, or a page switched, runs nothing.
class tVoiceCommandProcess final : public tLogoprocess {
 public:
  static void Start(int32_t menu, uint64_t serial, int32_t number, std::string phrase) {
    Launch(new tVoiceCommandProcess(menu, serial, number, std::move(phrase)));
  }

 protected:
  tVoiceCommandProcess(int32_t menu, uint64_t serial, int32_t number, std::string phrase)
      : tLogoprocess({.name = "@voice", .kind = ipVoiceMenu}),
        menu_(menu),
        serial_(serial),
        number_(number),
        phrase_(std::move(phrase)) {}

  void PrepareStart() override {
    try {
      tSplitwindow* window = MainLogoWindow();
      tlogopage* page = window && menu_ == kPageVoiceMenu ? window->currentPage : nullptr;
      tcontainerobject* owner = page;
      if (menu_ == kWindowVoiceMenu) owner = window;
      if (!owner) return;
      {
        std::lock_guard<std::mutex> guard(Containers().voiceMenuLock);
        if (owner->voiceMenuSerial != serial_) return;
      }
      // Only the page hears speech that fits no phrase.
      if (!page && number_ <= 0) return;
      tlogoobject* action = owner->VoiceCommandAction(phrase_, number_);
      if (!action) return;
      tLogoLocaltab* locals = tLogoLocaltab::CreateWithFrame();
      AskList* askList = page ? CopyAskList(page->askList) : nullptr;
      std::lock_guard<std::recursive_mutex> guard(AllThreads().ListLock());
      object = owner;
      code = tlogoobject::AddRef(action);
      initialLocals = locals;
      initialAskList = askList;
      if (page) table = page->procTable;
    } catch (...) {
      // What cannot be found runs nothing.
    }
  }

 private:
  int32_t menu_;
  uint64_t serial_;
  int32_t number_;
  std::string phrase_;
};

}  // namespace

tFormVoiceMenus::tFormVoiceMenus(const std::atomic<bool>& accept)
    : accept_(accept), language_(GetCurrentLanguage()) {
  retry_.setInterval(kRetryMs);
  connect(&retry_, &QTimer::timeout, this, [this] { UpdateListening(); });
}

tFormVoiceMenus::~tFormVoiceMenus() {
  retry_.stop();
  // The recogniser's thread ends before anything it could hand over is dropped with this.
  recognizer_.reset();
}

void tFormVoiceMenus::InitSpeech() {
  if (recognizer_) return;
  recognizer_ = VoiceRecognition().Create(language_, this,
                                          [this](const tVoiceHeard& heard) { Heard(heard); });
  if (!recognizer_) return;
  Install(kWindowVoiceMenu);
  Install(kPageVoiceMenu);
  UpdateListening();
}

void tFormVoiceMenus::SetPhrases(int32_t menu, uint64_t serial, std::vector<std::string> phrases) {
  tMenu& m = Menu(menu);
  m.serial = serial;
  m.phrases = std::move(phrases);
  if (!recognizer_) return;
  Install(menu);
  UpdateListening();
}

void tFormVoiceMenus::SetPaused(bool paused) {
  paused_ = paused;
  UpdateListening();
}

void tFormVoiceMenus::Install(int32_t menu) {
  const tMenu& m = Menu(menu);
  std::vector<std::string> spoken;
  spoken.reserve(m.phrases.size());
  for (const std::string& phrase : m.phrases) spoken.push_back(ToUnicode(phrase).toStdString());
  recognizer_->SetPhrases(menu, m.serial, spoken);
}

void tFormVoiceMenus::UpdateListening() {
  if (!recognizer_) return;
  if (paused_ || (menus_[0].phrases.empty() && menus_[1].phrases.empty())) {
    retry_.stop();
    recognizer_->Deactivate();
    return;
  }
  if (recognizer_->Activate())
    retry_.stop();
  else if (!retry_.isActive())
    retry_.start();
}

void tFormVoiceMenus::Heard(const tVoiceHeard& heard) {
  if (paused_ || !accept_.load()) return;
  const tMenu& m = Menu(heard.menu);
  // Heard with phrases that have been replaced since.
  if (heard.serial != m.serial || heard.number < 0 || size_t(heard.number) > m.phrases.size())
    return;
  try {
    tVoiceCommandProcess::Start(heard.menu, heard.serial, heard.number,
                                heard.number > 0 ? m.phrases[size_t(heard.number - 1)]
                                                 : std::string());
  } catch (...) {
    // No thread for it: the phrase is not heard.
  }
}
