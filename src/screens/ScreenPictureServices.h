// What the page and pane commands ask of the image layer for background pictures. The work with
// pictures belongs to the turtles unit (screens never include it), which installs its answers at
// start-up. Each is given the params of the current page or pane and reaches the screen through
// them only while it touches pixels: finding a picture may wait for the GUI thread (a file, the
// clipboard), which no holder of the screen may do. Without an image layer the commands that
// need a picture raise "I don't know how to" naming themselves, and the background picture
// property reads as the empty list, so a page still saves.
#pragma once
#include <string>

#include "core/services/Service.h"
#include "core/support/IntGeometry.h"

class tLogoScreenParams;
class tlogoobject;

class tScreenPictureServices {
 public:
  virtual ~tScreenPictureServices() = default;

  // The background becomes the value's picture and the screen its size: the background picture
  // property (LGF default) and loadbgpicture (BMP default).
  virtual void LoadPicture(tLogoScreenParams& params, tlogoobject* value, bool defaultBmp);
  // putpicture.
  virtual void PutPicture(tLogoScreenParams& params, tlogoobject* value, tlogoobject* options);
  // takepicture; unowned.
  virtual tlogoobject* TakePicture(tLogoScreenParams& params, tlogoobject* rectangle);
  // The background picture property of the screen's owner; unowned. Absent: the empty list.
  virtual tlogoobject* BackgroundPicture(tLogoScreenParams& params, tlogoobject* owner);
  // savebgpicture.
  virtual void SaveBackgroundPicture(tLogoScreenParams& params, const std::string& name);
  // createselection of the rectangle (pixels, sorted and widened) and createfileselection.
  virtual void CreateSelection(tLogoScreenParams& params, const tIntRect& rectangle);
  virtual void CreateFileSelection(tLogoScreenParams& params, const std::string& name);
  // finishselection: the floating picture, when there is one, stamped (or not) and ended.
  virtual void EndFloatingPicture(bool stamp);
};

// The slot is the screens layer's (ScreensLayer.h).
tServiceSlot<tScreenPictureServices>& ScreenPictureServicesSlot();
tScreenPictureServices& ScreenPictureServices();
