// The answers of absent neighbours (the window layer's core part, images, turtles, media) and
// their slots. Those that raise name the primitive in the error, so they are defined with the
// errors, above the service interfaces that the names and values include.
#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/services/CoreWindowServices.h"
#include "core/services/ImageServices.h"
#include "core/services/MediaServices.h"
#include "core/services/TurtleServices.h"

namespace {
// The key is looked up to a name code and kept as the error's word, so the message spells the
// primitive through GetCodeName. Since this never returns, the functions below that owe a result
// can end with the call.
[[noreturn]] void RaiseUnknownPrimitive(const char* key) {
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, GetDictNameCode(key));
}
}  // namespace

// --- the window layer ---

tlogoobject* tCoreWindowServices::NearestPage(tlogoobject*) { return nullptr; }
// The queries of this group answer null or false instead of raising, so a caller has to take null
// as "there is none" and go on.
tLogoTab* tCoreWindowServices::PageTable(tlogoobject*) { return nullptr; }
const AskList* tCoreWindowServices::PageAskList(tlogoobject*) { return nullptr; }
tlogoobject* tCoreWindowServices::ActiveToolButton() { return nullptr; }
void tCoreWindowServices::SetActiveToolButton(tlogoobject*) {}
bool tCoreWindowServices::ToolIsOneShot(tlogoobject*) { return false; }
void tCoreWindowServices::SetToolDown(tlogoobject*, bool) {}
void tCoreWindowServices::MainWindowForget(tlogoobject*) {}
bool tCoreWindowServices::HasWindows() { return false; }

// --- images ---

tlogoobject* tImageServices::ImageFromName(const std::string&, bool bitmap) {
  // The flag only decides which primitive the error names; nothing is loaded in either case.
  RaiseUnknownPrimitive(bitmap ? "loadbitmap" : "loadimage");
}
tlogoobject* tImageServices::DefaultTurtleImage() { RaiseUnknownPrimitive(".loadimage"); }
// Answers null where ImageFromName raises, so the caller must test the result.
tlogoobject* tImageServices::ProjectImage(int32_t) { return nullptr; }
tlogoobject* tImageServices::ImagesFromChunks(const std::vector<std::string>&) { return nullptr; }
void tImageServices::CopyImageToClipboard(tlogoobject*, int32_t) {}
int32_t tImageServices::SharedBitmapCount() { return 0; }
int32_t tImageServices::CompactSharedBitmaps() { return 0; }
// With false the pixels are left as the caller passed them, so they may be read only after true.
bool tImageServices::PicturePixels(tlogoobject*, tPicturePixels&) { return false; }
bool tImageServices::FrameSetPicturePixels(tlogoobject*, int32_t, tPicturePixels&) {
  return false;
}
// The caller passes the name of the primitive being run, and the error names that one instead of a
// fixed key.
tlogoobject* tImageServices::ImageFromDrawingLists(tlogoobject*, tNameCode primitive) {
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, primitive);
}
void tImageServices::RegisterPrimitives() {}
tlogoobject* tImageServices::EmptyImage() { RaiseUnknownPrimitive("emptyimage"); }
// Raises before the stack is touched, so the inputs are still on it when the error leaves. A join
// that is neither kFrameSets nor kAnimation is reported as "toframes".
tlogoobject* tImageServices::JoinImages(tLogoStack&, int32_t, tImageJoin join) {
  RaiseUnknownPrimitive(join == tImageJoin::kFrameSets   ? "image"
                        : join == tImageJoin::kAnimation ? "toanimfilm"
                                                         : "toframes");
}
// Agrees with FrameSetImage below: a loop over the count runs zero times and does not meet its
// null.
int32_t tImageServices::FrameSetCount(tlogoobject*) { return 0; }
tlogoobject* tImageServices::FrameSetImage(tlogoobject*, int32_t) { return nullptr; }
bool tImageServices::IsDefaultTurtleImage(tlogoobject*) { return false; }
tlogoobject* tImageServices::ImageFromBitmapFile(const std::string&) { return nullptr; }
tlogoobject* tImageServices::ImageFromPixels(const tPicturePixels&) { return nullptr; }
bool tImageServices::DecodePicture(tPictureData, const std::string&, int64_t, tPicturePixels&) {
  return false;
}

// --- turtles ---

void tTurtleServices::CompileDrawing(tLogoList*, tNameCode primitive,
                                     std::vector<tDrawingStroke>&) {
  // Raises instead of handing back an empty list of strokes, which a caller could take for a
  // drawing with nothing in it.
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, primitive);
}
void tTurtleServices::PictureFromDrawing(tLogoList*, tNameCode primitive, tPicturePixels&) {
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, primitive);
}
int32_t tTurtleServices::ActivePlans() { return 0; }
// Null fits the empty RegisterTurtleClass below: no class is registered here, so there is none to
// hand out.
tlogoobject* tTurtleServices::TurtleClass() { return nullptr; }
void tTurtleServices::RegisterTurtleClass() {}
void tTurtleServices::RegisterDrawingCommands() {}
void tTurtleServices::StartShapeAnimation() {}
void tTurtleServices::SetAnimationPage(const void*) {}
void tTurtleServices::StopShapeAnimation() {}

// --- media ---

void tMediaServices::FreeMusicChannel(ProcessMusicState&) {}
// Does nothing and raises nothing, so start-up code can call it without asking whether media are
// present.
void tMediaServices::CreateSpeechEngines() {}
