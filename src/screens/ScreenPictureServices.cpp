// The answers of an absent image layer to the background-picture commands.
#include "screens/ScreenPictureServices.h"

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/values/LogoList.h"

constinit tServiceSlot<tScreenPictureServices> gScreenPictureServices;

namespace {
[[noreturn]] void RaiseNotBuilt(const char* key) {
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, GetDictNameCode(key));
}
}  // namespace

void tScreenPictureServices::LoadPicture(tgrScreen&, tlogoobject*, bool defaultBmp) {
  RaiseNotBuilt(defaultBmp ? "loadbgpicture" : "bgPicture");
}
void tScreenPictureServices::PutPicture(tgrScreen&, tlogoobject*, tlogoobject*) {
  RaiseNotBuilt("putpicture");
}
tlogoobject* tScreenPictureServices::TakePicture(tgrScreen&, tlogoobject*) {
  RaiseNotBuilt("takepicture");
}
tlogoobject* tScreenPictureServices::BackgroundPicture(tgrScreen&, tlogoobject*) {
  return new tLogoList();
}
void tScreenPictureServices::SaveBackgroundPicture(tgrScreen&, const std::string&) {
  RaiseNotBuilt("savebgpicture");
}
