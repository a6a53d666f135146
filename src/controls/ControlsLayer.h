// The controls layer's state in one object: the class codes of the controls, the text box
// being edited, the font bar's changes on their way to "@font", the choosers' registry, the
// speed buttons' shared glyphs and hover timer, and the picker made on first use. The wiring
// installs the program's (app/ServiceWiring.cpp); tests and runs without it use the layer's
// own (platform/LayerSlot.h).
#pragma once
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "controls/FontBar.h"
#include "controls/TextBoxGraphic.h"
#include "core/support/LogoTypes.h"
#include "platform/LayerSlot.h"

class tlogotext;
class tchlist;
class TGlyphCache;
class TPicker;

struct tControlsLayer {
  tControlsLayer();
  ~tControlsLayer();
  tControlsLayer(const tControlsLayer&) = delete;
  tControlsLayer& operator=(const tControlsLayer&) = delete;

  // The class codes, interned on first use.
  tNameCode toolButtonCode = 0;
  tNameCode sliderCode = 0;
  tNameCode textBoxCode = 0;
  tNameCode toolWindowCode = 0;

  tlogotext* editingBox = nullptr;  // the text box in edit mode, if any (LogoText.cpp)

  // The font bar's changes handed to the processes that run them, by number (FontBar.cpp).
  std::mutex changesLock;
  std::map<uint32_t, tFontBarChange> changes;
  uint32_t nextChange = 0;

  // The choosers (Choosers.cpp): what fills the registry at each start-up, and the registry,
  // which processes abandoned at the program's end may still search.
  std::vector<void (*)()> chooserRegistrations;
  std::unique_ptr<tchlist> choosers;

  // The speed buttons (LogoSpeedButton.cpp): the glyph lists their bitmap faces share, while
  // any face lives, and the hover timer, owned by the application as its other timers are.
  TGlyphCache* glyphCache = nullptr;
  QPointer<QTimer> hoverTimer;

  // The display-mode picture's sprite, the pages' when installed.
  tServiceSlot<tTextBoxGraphics> textBoxGraphics;

  TPicker* picker = nullptr;  // one picker for the run, made on the GUI thread (ChooserForms.cpp)
};

// The layer's state: the installed object, else the layer's own.
tControlsLayer& ControlsLayer();
void InstallControlsLayer(tControlsLayer* layer);
