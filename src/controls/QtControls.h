// The controls on Qt as the world reaches them: the pop-up menu, the registration of the
// control classes ("ToolButton", "Button" and "ToolWindow") and the choosers; the text boxes
// and sliders join here as they come.
#pragma once
#include <QPointer>
#include <atomic>

#include "world/services/ControlServices.h"

class TchCommon;

class TQtControls : public tControlServices {
 public:
  // Whether modal dialogs may be shown (the runtime with dialogs on); off, a chooser cancels at
  // once, so a run without a person never waits.
  void SetDialogsShown(bool shown) { dialogs_.store(shown); }

  // On the GUI thread: the menu runs at (x, y) until it closes and is freed at once.
  const tMenuItem* ShowPopupMenu(const tMenuModel& menu, int32_t x, int32_t y) override;
  // Under the interpreter lock at start-up, after the window classes.
  void RegisterControlClasses() override;
  // The voice dialog with OK and Cancel over the speech engine's voices.
  int32_t ChooseVoice(const std::vector<std::string>& voices, std::string& voice) override;

  // The choosers: the registry is filled in the loaded language; the entry points run on the
  // calling process, their forms on the GUI thread.
  void InitChoosers() override;
  int32_t ChooseInputs(const std::string& primitive, std::string& text) override;
  int32_t ChooseInputsOnStack(const std::string& primitive, tLogoStack& stack, int32_t count,
                              std::string& text) override;
  int32_t PickCommand(std::string& text) override;
  bool ChooseColour(tColour& colour) override;
  int32_t ChoosePen(tPenChooser chooser, int32_t value, std::string& text) override;
  // The melody composer with an OK button, on the GUI thread as a music user; OK answers
  // Do it with the melody.
  int32_t ComposeMelody(std::string& melody) override;

  // A stream into the text box the object is; nil for any other object.
  std::unique_ptr<TStream> TextBoxStream(tmultiobject* object) override;

  // The position picker open now (one at a time), on the GUI thread.
  QPointer<TchCommon>& OpenPicker() { return openPicker_; }

 private:
  // The dialogs a world asks for outside the choosers (the voice dialog, the composer): shown
  // with dialogs on, or when a driver answers them.
  bool MayShowDialogs() const;

  std::atomic<bool> dialogs_{false};
  QPointer<TchCommon> openPicker_;
};

// The one instance, for the program's wiring to install.
TQtControls& QtControls();
