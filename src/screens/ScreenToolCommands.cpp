// The page and pane commands that hand the mouse to the user for one gesture, the selections
// (the floating picture is the image layer's) and saveforundo. A tool command waits for the
// gesture's end, keeping the interpreter lock, and answers the shape in bitmap pixels; it holds
// no use of the screen while it waits.
#include <algorithm>
#include <cstdlib>

#include "core/errors/Errors.h"
#include "core/processes/Processes.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "screens/LogoPane.h"
#include "screens/Screen.h"
#include "screens/ScreenPictureServices.h"
#include "screens/ScreenTools.h"

namespace {

// The gesture of the mode on the current object's screen, once it ended.
tToolShape RunTool(uint8_t mode) {
  tLogoScreenParams* params = CurrentScreenParams(erInitPane);
  tLogoprocess* process = CurrentProcess();
  // Only a process can wait for the user: the GUI thread would wait for itself.
  if (!process) RaiseCode(erInternWait0);
  return WaitForTool(params->Link(), mode, &process->stopEvent);
}

template <uint8_t mode>
tlogoobject* PathTool(void*) {
  RunTool(mode);
  return nullptr;
}

// [[x1 y1] [x2 y2]], or [] when the end is the start.
template <uint8_t mode>
tlogoobject* TwoPointTool(void*) {
  const tToolShape s = RunTool(mode);
  if (s.current == s.start) return new tLogoList();
  return tLogoList::CreateCell(
      MakePointList(s.start.x(), s.start.y()),
      tLogoList::CreateCell(MakePointList(s.current.x(), s.current.y()), nullptr));
}

// [x y w h] from the top-left corner, or [] when the end is the start.
template <uint8_t mode>
tlogoobject* BoxTool(void*) {
  const tToolShape s = RunTool(mode);
  if (s.current == s.start) return new tLogoList();
  const int64_t w = std::llabs(int64_t{s.current.x()} - s.start.x());
  const int64_t h = std::llabs(int64_t{s.current.y()} - s.start.y());
  tLogoList* size = MakePointList(ClampedAdd(w, 0), ClampedAdd(h, 0));
  const int32_t x = std::min(s.start.x(), s.current.x()), y = std::min(s.start.y(), s.current.y());
  return tLogoList::CreateCell(NewLogoInt(x), tLogoList::CreateCell(NewLogoInt(y), size));
}

// The rectangle is read under the screen's use; the selection is made with none held, since
// the floating picture is made in the GUI thread.
tlogoobject* CreateSelection(void*, tlogoobject* rectangle) {
  tLogoScreenParams* params = CurrentScreenParams(erInitPane);
  tIntRect r;
  {
    tScreenUse use(params);
    if (!use.screen()) RaiseCode(erInitPane);
    r = use.screen()->RectFromList(rectangle, 2);
  }
  ScreenPictureServices().CreateSelection(*params, r);
  return nullptr;
}

tlogoobject* CreateFileSelection(void*, tlogoobject* name) {
  tLogoScreenParams* params = CurrentScreenParams(erInitPane);
  if (!name) RaiseCode(erExpectWord);
  ScreenPictureServices().CreateFileSelection(*params, name->AsText());
  return nullptr;
}

tlogoobject* SaveForUndo(void*) {
  RunSaveForUndo(CurrentScreenParams(erInitPane)->Link());
  return nullptr;
}

const tPrimEntry kToolCommands[] = {
    {0, "bgfreehand", Fixed<&PathTool<kToolFreehand>>},
    {0, "bgspray", Fixed<&PathTool<kToolSpray>>},
    {0, "bgflexibleline", Fixed<&TwoPointTool<kToolLine>>},
    {0, "bgflexiblefilledrectangle", Fixed<&BoxTool<kToolFilledRectangle>>},
    {0, "bgflexiblefilledellipse", Fixed<&TwoPointTool<kToolFilledEllipse>>},
    {0, "bgflexiblerectangle", Fixed<&BoxTool<kToolRectangle>>},
    {0, "bgflexibleellipse", Fixed<&TwoPointTool<kToolEllipse>>},
    {0, "createselection", Fixed<&CreateSelection>},
    {0, "createfileselection", Fixed<&CreateFileSelection>},
    {0, "saveforundo", Fixed<&SaveForUndo>},
};

}  // namespace

void RegisterPaneToolCommands(tmultiobject* cls) {
  RegisterPrimTable(cls->table, kToolCommands, cls);
}
