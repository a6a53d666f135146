// The platform layer's state in one object: the hooks the Qt side of the program sets (the main
// Logo window's widget, the help of a Help button, a test's look at each shown form), the
// modal dialogs' driver and the message forms' measured buttons. The wiring installs the
// program's (app/ServiceWiring.cpp); tests and runs without it use the layer's own
// (platform/LayerSlot.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/services/LogoDialogs.h"
#include "platform/LayerSlot.h"
#include "platform/VoiceRecognition.h"

class QWidget;
class TLangForm;

struct tPlatformLayer {
  // The main Logo window's widget (nil until the main window exists).
  QWidget* (*mainLogoWindow)() = nullptr;
  // Tests: called inside the modal loop of every TLangForm once it is shown.
  std::function<void(TLangForm&)> langFormShown;
  // The help request of a Help button (nil: ignored).
  void (*dialogHelp)(int32_t helpContext, const std::string& helpFile) = nullptr;
  // What answers every modal dialog for a run that waits for no person (ModalDialogDriver.h).
  std::function<void(QWidget*)> dialogDriver;
  // The message forms' button widths, measured once per button; only the GUI thread's.
  int buttonWidths[mbButtonCount] = {};
  // What hears the voice menus, the program's recogniser when installed.
  tServiceSlot<tVoiceRecognition> voiceRecognition;
};

// The layer's state: the installed object, else the layer's own.
tPlatformLayer& PlatformLayer();
void InstallPlatformLayer(tPlatformLayer* layer);
