// A window layer without windows, for the world's tests: it records what the world tells it
// (tell states, key and voice menus, tool buttons) and converts coordinates by a fixed rule,
// so the world's seam to the window layer is used as the real layer will use it, without Qt.
// Install it for a test with tScopedWindowServices.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/processes/ThreadState.h"
#include "core/support/LogoTypes.h"
#include "world/objects/Container.h"
#include "world/objects/MultiObj.h"
#include "world/prims/Environment.h"
#include "world/services/WindowServices.h"

class tRecordingWindowLayer : public tWindowServices {
 public:
  struct tTell {
    tlogoobject* window = nullptr;
    std::vector<tlogoobject*> members;
    tLogoTab* table = nullptr;
  };
  struct tVoiceMenu {
    tcontainerobject* container = nullptr;
    int32_t message = 0;
    std::vector<std::string> phrases;
  };

  std::vector<tTell> tells;
  // "name:" and the number of the table's entries, or "name:nil" when they are dropped.
  std::vector<std::string> keyMenus;
  std::vector<tVoiceMenu> voiceMenus;
  std::vector<tmultiobject*> clearedToolButtons;
  // The object the last conversion was for, and where the pointer was moved.
  tlogoobject* convertedFor = nullptr;
  std::vector<std::pair<treal, treal>> pointerMoves;
  // Each pause (true) and resumption (false) of the voice commands.
  std::vector<bool> voiceMenusPaused;
  // The system colours the layer answers (index -> colour); others are black.
  std::vector<std::pair<int32_t, tColour>> systemColours;

  void SetPageTellState(tlogoobject* window, const AskList* askList,
                        tLogoTab* contextTable) override {
    tTell tell{window, {}, contextTable};
    for (int32_t i = 0; askList && i < askList->count; ++i) tell.members.push_back((*askList)[i]);
    tells.push_back(tell);
  }
  void KeyMenuTable(tmultiobject* object, const tKeyMenuTable* table) override {
    const std::string name = (object ? object->name : std::string("?")) + ":";
    keyMenus.push_back(name + (table ? std::to_string(table->size()) : std::string("nil")));
  }
  void VoiceMenuPost(tcontainerobject* container, int32_t message,
                     std::vector<std::string> phrases) override {
    voiceMenus.push_back({container, message, std::move(phrases)});
  }
  void StartClearToolButton(tmultiobject* button) override {
    clearedToolButtons.push_back(button);
  }
  void SetVoiceMenusPaused(bool paused) override { voiceMenusPaused.push_back(paused); }

  // Logo (x, y) is pixel (x + 100, 50 - y); the pointer rests at (1.25, -2); a click at (3, 4).
  void LogoToScreen(tlogoobject* object, treal x, treal y, int32_t& sx, int32_t& sy) override {
    convertedFor = object;
    sx = int32_t(RoundHalfAway(double(x))) + 100;
    sy = 50 - int32_t(RoundHalfAway(double(y)));
  }
  void ScreenToLogo(tlogoobject* object, int32_t sx, int32_t sy, treal& x, treal& y) override {
    convertedFor = object;
    x = treal(sx - 100) + 0.5L;
    y = treal(50 - sy);
  }
  void MousePos(tlogoobject*, treal& x, treal& y) override {
    x = 1.25L;
    y = -2;
  }
  void SetMousePos(tlogoobject*, treal x, treal y) override { pointerMoves.emplace_back(x, y); }

  tColour SystemColour(int32_t index) override {
    for (const auto& [i, colour] : systemColours)
      if (i == index) return colour;
    return 0;
  }
};
