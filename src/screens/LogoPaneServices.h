// The window layer's answers for pages and panes: their tell state for processes, their saved
// ask list and drawing order, their coordinates, and the registration of their classes. The
// Logo windows extend it with what concerns windows; until then other objects get the absent
// window layer's answers.
#pragma once
#include "world/services/WindowServices.h"

class tPaneWindowServices : public tWindowServices {
 public:
  tlogoobject* NearestPage(tlogoobject* object) override;
  tLogoTab* PageTable(tlogoobject* page) override;
  // finishselection: through the image layer, which keeps the floating picture.
  void EndFloatingPicture(bool stamp) override;
  const AskList* PageAskList(tlogoobject* page) override;
  // Pages forget the object in their ask lists.
  void MainWindowForget(tlogoobject* object) override;
  bool HasWindows() override { return true; }

  tlogoobject* PageWho(tmultiobject* page) override;
  bool ZOrderNames(tmultiobject* object, int32_t level, std::vector<std::string>& names) override;

  // A page or pane converts through its screen (erInitPane, 86, once the screen is gone).
  void LogoToScreen(tlogoobject* object, treal x, treal y, int32_t& sx, int32_t& sy) override;
  void ScreenToLogo(tlogoobject* object, int32_t sx, int32_t sy, treal& x, treal& y) override;
  void MousePos(tlogoobject* object, treal& x, treal& y) override;
  void SetMousePos(tlogoobject* object, treal x, treal y) override;

  // The drawing screens' paint counter (.paintcnt, .clpaint).
  int32_t PaintCount() override;
  void ResetPaintCount() override;

  void RegisterPaneClasses() override;
};

// The one the program installs.
tPaneWindowServices& PaneWindowServices();
