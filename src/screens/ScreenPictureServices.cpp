// The answers of an absent image layer to the background-picture commands.
#include "screens/ScreenPictureServices.h"

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/values/LogoList.h"
#include "screens/ScreensLayer.h"

tServiceSlot<tScreenPictureServices>& ScreenPictureServicesSlot() {
  return ScreensLayer().pictureServices;
}
// Asks the slot on each call and keeps no reference of its own.
tScreenPictureServices& ScreenPictureServices() { return ScreenPictureServicesSlot().Get(); }

namespace {
[[noreturn]] void RaiseNotBuilt(const char* key) {
  // Carries the name code of the command, so the message can name what was asked for.
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, GetDictNameCode(key));
}
}  // namespace

void tScreenPictureServices::LoadPicture(tLogoScreenParams&, tlogoobject*, bool defaultBmp) {
  // One entry serves a command and a property; the flag tells which of the two names the error
  // shows.
  RaiseNotBuilt(defaultBmp ? "loadbgpicture" : "bgPicture");
}
void tScreenPictureServices::PutPicture(tLogoScreenParams&, tlogoobject*, tlogoobject*) {
  RaiseNotBuilt("putpicture");
}
tlogoobject* tScreenPictureServices::TakePicture(tLogoScreenParams&, tlogoobject*) {
  RaiseNotBuilt("takepicture");
}
tlogoobject* tScreenPictureServices::BackgroundPicture(tLogoScreenParams&, tlogoobject*) {
  // A new list for each call, so changing one result cannot affect the next.
  return new tLogoList();
}
void tScreenPictureServices::SaveBackgroundPicture(tLogoScreenParams&, const std::string&) {
  RaiseNotBuilt("savebgpicture");
}
void tScreenPictureServices::CreateSelection(tLogoScreenParams&, const tIntRect&) {
  RaiseNotBuilt("createselection");
}
void tScreenPictureServices::CreateFileSelection(tLogoScreenParams&, const std::string&) {
  RaiseNotBuilt("createfileselection");
}
// Nothing to end: in this class both ways of creating a selection raise instead of producing a
// floating picture.
void tScreenPictureServices::EndFloatingPicture(bool) {}
