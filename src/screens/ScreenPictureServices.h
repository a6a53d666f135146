// What the page and pane commands ask of the image layer for background pictures. The work with
// pictures belongs to the turtles unit (screens never include it), which installs its answers at
// start-up. Without an image layer the commands that need a picture raise "I don't know how to"
// naming themselves, and the background picture property reads as the empty list, so a page
// still saves.
#pragma once
#include <string>

#include "core/services/Service.h"

class tgrScreen;
class tlogoobject;

class tScreenPictureServices {
 public:
  virtual ~tScreenPictureServices() = default;

  // The background becomes the value's picture and the screen its size: the background picture
  // property (LGF default) and loadbgpicture (BMP default).
  virtual void LoadPicture(tgrScreen& screen, tlogoobject* value, bool defaultBmp);
  // putpicture.
  virtual void PutPicture(tgrScreen& screen, tlogoobject* value, tlogoobject* options);
  // takepicture; unowned.
  virtual tlogoobject* TakePicture(tgrScreen& screen, tlogoobject* rectangle);
  // The background picture property of the screen's owner; unowned. Absent: the empty list.
  virtual tlogoobject* BackgroundPicture(tgrScreen& screen, tlogoobject* owner);
  // savebgpicture.
  virtual void SaveBackgroundPicture(tgrScreen& screen, const std::string& name);
};

extern constinit tServiceSlot<tScreenPictureServices> gScreenPictureServices;
inline tScreenPictureServices& ScreenPictureServices() { return gScreenPictureServices.Get(); }
