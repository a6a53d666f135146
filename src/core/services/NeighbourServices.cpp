// The answers of absent neighbours: the window layer's core part, images, turtles, media.
#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/services/CoreWindowServices.h"
#include "core/services/ImageServices.h"
#include "core/services/MediaServices.h"
#include "core/services/TurtleServices.h"

constinit tServiceSlot<tCoreWindowServices> gCoreWindowServices;
constinit tServiceSlot<tImageServices> gImageServices;
constinit tServiceSlot<tTurtleServices> gTurtleServices;
constinit tServiceSlot<tMediaServices> gMediaServices;

namespace {
// Turns a dictionary key into its name code and throws, so the user sees the error with the
// primitive's name. Being noreturn, it lets functions with a result end in this call.
[[noreturn]] void RaiseUnknownPrimitive(const char* key) {
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, GetDictNameCode(key));
}
}  // namespace

// --- the window layer ---

tlogoobject* tCoreWindowServices::NearestPage(tlogoobject*) { return nullptr; }
tLogoTab* tCoreWindowServices::PageTable(tlogoobject*) { return nullptr; }
const AskList* tCoreWindowServices::PageAskList(tlogoobject*) { return nullptr; }
tlogoobject* tCoreWindowServices::ActiveToolButton() { return nullptr; }
// The button is dropped, so ActiveToolButton goes on answering nil after this call.
void tCoreWindowServices::SetActiveToolButton(tlogoobject*) {}
bool tCoreWindowServices::ToolIsOneShot(tlogoobject*) { return false; }
void tCoreWindowServices::SetToolDown(tlogoobject*, bool) {}
void tCoreWindowServices::MainWindowForget(tlogoobject*) {}

// --- images ---

tlogoobject* tImageServices::ImageFromName(const std::string&, bool bitmap) {
  // One method serves two primitives; the flag picks the name the error shows.
  RaiseUnknownPrimitive(bitmap ? "loadbitmap" : "loadimage");
}
tlogoobject* tImageServices::DefaultTurtleImage() { RaiseUnknownPrimitive(".loadimage"); }
// Unlike ImageFromName, this answers nil instead of raising, so the caller must test the result.
tlogoobject* tImageServices::ProjectImage(int32_t) { return nullptr; }
tlogoobject* tImageServices::ImagesFromChunks(const std::vector<std::string>&) { return nullptr; }
void tImageServices::CopyImageToClipboard(tlogoobject*, int32_t) {}
int32_t tImageServices::SharedBitmapCount() { return 0; }
// Agrees with SharedBitmapCount: with no shared bitmaps there is nothing to compact.
int32_t tImageServices::CompactSharedBitmaps() { return 0; }
void tImageServices::RegisterPrimitives() {}

// --- turtles ---

void tTurtleServices::CompileDrawing(tLogoList*, tNameCode primitive,
                                     std::vector<tDrawingStroke>&) {
  // The caller passes the name code itself, so no dictionary lookup is needed; the stroke list is
  // left untouched.
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, primitive);
}
tlogoobject* tTurtleServices::TurtleClass() { return nullptr; }
// The start-up steps do nothing, so start-up can call them whether or not turtles are installed.
void tTurtleServices::RegisterTurtleClass() {}
void tTurtleServices::RegisterDrawingCommands() {}
void tTurtleServices::StartShapeAnimation() {}

// --- media ---

void tMediaServices::FreeMusicChannel(ProcessMusicState&) {}
void tMediaServices::CreateSpeechEngines() {}
