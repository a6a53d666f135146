// Pages in a small test window: a container standing in for the Logo window, whose AddPage
// enters the page and shows it, and a window layer of pages and panes that records the voice
// menus it is told. Shared by the page tests and the page benchmarks (no test framework here).
#pragma once
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "core/values/LogoStack.h"
#include "screens/LogoPane.h"
#include "screens/LogoPaneServices.h"
#include "screens/Screen.h"
#include "world/objects/Container.h"

namespace pagetest {

// A container that holds pages the way a Logo window does: its panel parents their screens.
class tTestWindow : public tcontainerobject {
 public:
  QWidget* panel = nullptr;  // not owned
  bool showOnAdd = true;
  std::vector<tmultiobject*> pages;
  std::vector<std::string> renamed;

  void InitTable() override {
    tcontainerobject::InitTable();
    RegisterContainerPrimitives(table, this);
  }
  void* ChildDestinationControl() override { return panel; }
  void AddPage(tmultiobject* page) override {
    pages.push_back(page);
    if (showOnAdd) ShowPageScreen(static_cast<tlogopage*>(page));
  }
  void RemovePage(tmultiobject* page) override {
    pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
  }
  void RenamePage(tmultiobject*, const std::string& name) override { renamed.push_back(name); }
  bool IsWindowObject() const override { return true; }
  const char* ClassName() const override { return "tTestWindow"; }
};

// The window layer of pages and panes, with the voice menus it was told.
class tRecordingPaneServices : public tPaneWindowServices {
 public:
  struct tPosted {
    tcontainerobject* container;
    int32_t message;
    std::vector<std::string> phrases;
  };
  std::vector<tPosted> posted;
  void VoiceMenuPost(tcontainerobject* container, int32_t message,
                     std::vector<std::string> phrases) override {
    posted.push_back({container, message, std::move(phrases)});
  }
};

// A test window named in the main world object, on the calling thread's value stack.
inline tTestWindow* MakeTestWindow(const std::string& name, QWidget* panel) {
  auto* world = dynamic_cast<tcontainerobject*>(ObjectModel().mainObject);
  tTestWindow* window = CreateObjectOf<tTestWindow>(CurrentValueStack(), name, 0);
  window->panel = panel;
  world->RegisterName(name, window, 0);
  return window;
}

// The screen of a page or pane (nil when it has none).
inline tgrScreen* ScreenOf(tlogoobject* object) {
  tLogoScreenParams* params = ScreenParamsOf(object);
  return params ? params->Screen() : nullptr;
}

}  // namespace pagetest
