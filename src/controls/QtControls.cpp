#include "controls/QtControls.h"

#include "controls/ChooserKinds.h"
#include "controls/Choosers.h"
#include "controls/LMenu.h"
#include "controls/LogoButtons.h"
#include "controls/LogoSlider.h"
#include "controls/LogoText.h"
#include "controls/VoiceDialog.h"
#include "core/streams/Streams.h"
#include "core/support/GuiCall.h"
#include "core/values/LogoObject.h"
#include "core/errors/Errors.h"
#include "core/processes/ThreadState.h"
#include "core/values/LogoStack.h"
#include "media/Composer.h"
#include "platform/ModalDialogDriver.h"
#include "world/media/Music.h"
#include "world/prims/OptionPrims.h"
#include "world/media/Speech.h"
#include "world/services/MediaEngines.h"

const tMenuItem* TQtControls::ShowPopupMenu(const tMenuModel& model, int32_t x, int32_t y) {
  const std::vector<tMenuShape> shapes = MenuShapes(model);
  int32_t chosen = 0;
  CallInGuiThread([&] {
    tmypopupmenu menu(shapes);
    chosen = menu.Choose(QPoint(x, y));
  });
  // A click only records the item: the caller answers its instructions.
  const tMenuItem* item = MenuItemNumbered(model, chosen);
  return item && item->items.empty() ? item : nullptr;
}

namespace {

// The voice dialog over those of the speech engine's voices, on any thread; 107, 113 or 2.
int RunVoiceDialog(const std::vector<std::string>& voices, std::string& voice, bool doIt,
                   bool writeIt) {
  std::vector<tVoiceEntry> entries;
  for (const std::string& name : voices)
    entries.push_back({name, SpeechEngine().Describe(name)});
  const std::string current = SpeechEngine().CurrentVoice();
  // Try It speaks with the voice tried, then the program's voice is current again.
  const tTryVoice tryVoice = [current](const std::string& name, const std::string& text) {
    SpeechEngine().SelectVoice(name);
    SpeechEngine().Speak(text);
    if (!current.empty()) SpeechEngine().SelectVoice(current);
  };
  int result = kVoiceCancel;
  CallInGuiThread([&] { result = ::ChooseVoice(nullptr, entries, voice, doIt, writeIt, tryVoice); });
  return result;
}

// setvoice's input chooser: the voice dialog preset with the given name or the current voice;
// the chosen name as a word between bars.
class tVoiceChooser final : public tfunctionchooser {
 public:
  void TakeInputs(tLogoStack& stack, int32_t count) override {
    if (count > 0 && stack.Top()) preset_ = stack.Top()->DisplayText(false);
  }
  int32_t Choose() override {
    if (SpeechState().speechEngineKind == 0) return kVoiceCancel;
    std::string name = preset_.empty() ? SpeechEngine().CurrentVoice() : preset_;
    const int result = RunVoiceDialog(SpeechEngine().Voices(), name, run_.doIt, run_.writeIt);
    resultText_ = "\"|" + name + "|";
    return result;
  }

 private:
  std::string preset_;
};

// With no speech engine the chooser cancels without showing anything.
int32_t AcceptVoiceChooser() { return SpeechState().speechEngineKind == 0 ? 2 : 0; }

const tChooserClass kVoiceChooserClass{&MakeChooser<tVoiceChooser>, true, &AcceptVoiceChooser};

// The GUI thread's composer on its own music state; ends music use however it ends.
std::unique_ptr<TPlayChooser> MakeComposer(const std::string& melody, bool doIt, bool writeIt) {
  BeginMusic();
  try {
    EnsureMusicState();
    const ProcessMusicState& music = CurrentThreadState().music;
    return std::make_unique<TPlayChooser>(nullptr, melody, writeIt, doIt, music.defaultLength,
                                          music.octave, music.tempo, music.program,
                                          GetComposerOctaves());
  } catch (...) {
    EndMusic();
    throw;
  }
}

// play's input chooser: the composer on the given melody; the melody as a list.
class chooserPlay final : public tchooserprim {
 public:
  void TakeInputs(tLogoStack& stack, int32_t count) override {
    if (count > 0 && stack.Top()) melody_ = stack.Top()->DisplayText(false);
  }
  void MakeForm(const tChooserRun& run) override {
    form_ = MakeComposer(melody_, run.doIt, run.writeIt);
  }
  int32_t Run() override {
    try {
      return tchooserprim::Run();
    } catch (const eStopPlayException&) {
      return kChooserCancelled;
    }
  }
  void FreeForm() override {
    if (form_) {
      form_.reset();
      EndMusic();
    }
  }
  std::string GetResultText() override {
    return "[" + (form_ ? static_cast<TPlayChooser*>(form_.get())->MelodyText() : "") + "]";
  }

 private:
  std::string melody_;
};

const tChooserClass kPlayChooserClass{&MakeChooser<chooserPlay>};

}  // namespace

void RegisterPlayChooser() {
  ChooserList().AddChooser("play", "", kChooserFormat, kPlayChooserClass, 1);
}

bool TQtControls::MayShowDialogs() const {
  // A run whose dialogs are driven (logo-run's --dialog-keys) shows them too.
  return dialogs_.load() || HaveModalDialogDriver();
}

int32_t TQtControls::ComposeMelody(std::string& melody) {
  if (!MayShowDialogs()) return kChooserCancelled;
  int32_t code = kChooserCancelled;
  CallInGuiThread([&] {
    std::unique_ptr<TPlayChooser> form = MakeComposer(melody, false, false);
    try {
      // Neither Do it nor Write it: the OK button answers Do it.
      if (form->ShowModal() == kChooserDoIt) {
        melody = form->MelodyText();
        code = kChooserDoIt;
      }
    } catch (const eStopPlayException&) {
      // A stop of all music ends the composer quietly.
    }
    form.reset();
    EndMusic();
  });
  return code;
}

void RegisterVoiceChooser() {
  ChooserList().AddChooserDesc("setvoice", "", "", kChooserFormat, kVoiceChooserClass, 0, 1, 1);
}

int32_t TQtControls::ChooseVoice(const std::vector<std::string>& voices, std::string& voice) {
  if (!MayShowDialogs()) return kChooserCancelled;
  const int result = RunVoiceDialog(voices, voice, false, false);
  if (result == kVoiceDoIt) return kChooserDoIt;
  if (result == kVoiceWriteIt) return kChooserWriteIt;
  return kChooserCancelled;
}

void TQtControls::RegisterControlClasses() {
  RegisterButtonClasses();
  RegisterSliderClass();
  RegisterTextBoxClass();
}

std::unique_ptr<TStream> TQtControls::TextBoxStream(tmultiobject* object) {
  return TextBoxStreamOf(object);
}

// The chooser primitive allows Do it, not Write it.
void TQtControls::InitChoosers() { ::InitChoosers(); }

int32_t TQtControls::ChooseInputs(const std::string& primitive, std::string& text) {
  return ::ChooseInputs(primitive, text, true, false);
}

int32_t TQtControls::ChooseInputsOnStack(const std::string& primitive, tLogoStack& stack,
                                         int32_t count, std::string& text) {
  return ::ChooseInputsOnStack(primitive, text, stack, count, true, false);
}

int32_t TQtControls::PickCommand(std::string& text) { return ::PickCommand(text, true, false); }

bool TQtControls::ChooseColour(tColour& colour) {
  bool chosen = false;
  CallInGuiThread([&] { chosen = ChooseColor(colour); });
  return chosen;
}

int32_t TQtControls::ChoosePen(tPenChooser chooser, int32_t value, std::string& text) {
  int32_t code = kChooserCancelled;
  CallInGuiThread([&] { code = RunPenChooser(chooser, value, text); });
  return code;
}

TQtControls& QtControls() {
  // Never destroyed: threads abandoned at program end may still ask it.
  static TQtControls* controls = new TQtControls;
  return *controls;
}
