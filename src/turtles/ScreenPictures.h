// Pictures on a page's or pane's background: a whole picture laid over it (the background
// picture property, loadbgpicture), a picture placed, centred, tiled or stretched into a
// rectangle (putpicture), and parts of the background taken as image values (takepicture, the
// background picture getter, a turtle's picture of the background around it).
//
// They run on the calling Logo process's thread and touch the background only under the
// screen's canvas lock. The commands are given the params: they find their picture (which may
// wait for the GUI thread: a file, the clipboard) before they use the screen, and resize it
// through the GUI thread without using it.
#pragma once
#include <string>

#include "screens/ScreenPictureReaders.h"
#include "screens/ScreenPictureServices.h"

class tgrScreen;
class tLogoImage;

// The image layer's answers to the page and pane commands:
// - LoadPicture: the screen takes the picture's size (erMinMax, 26, beyond the picture limits),
//   then the background becomes the picture stretched over white. An empty value, or the
//   built-in turtle, is ignored while a project loads; otherwise an empty value is
//   erExpectImage (7).
// - PutPicture: by ReadPutPictureOptions (a list or nil, its templates evaluated first); only
//   the visible part is drawn.
// - TakePicture: the rectangle in Logo coordinates ([] the whole background) by "imode".
// - BackgroundPicture: the whole background, opaque, hot spot in the middle; the empty list
//   while a project is saved and the owner's "savePicture" is false.
// - SaveBackgroundPicture: the background to the clipboard pseudo-file; any other name is
//   erNoSave (51).
class tLogoScreenPictureServices : public tScreenPictureServices {
 public:
  void LoadPicture(tLogoScreenParams& params, tlogoobject* value, bool defaultBmp) override;
  void PutPicture(tLogoScreenParams& params, tlogoobject* value, tlogoobject* options) override;
  tlogoobject* TakePicture(tLogoScreenParams& params, tlogoobject* rectangle) override;
  tlogoobject* BackgroundPicture(tLogoScreenParams& params, tlogoobject* owner) override;
  void SaveBackgroundPicture(tLogoScreenParams& params, const std::string& name) override;
  // The floating picture (SizeableTurtle.h).
  void CreateSelection(tLogoScreenParams& params, const tIntRect& rectangle) override;
  void CreateFileSelection(tLogoScreenParams& params, const std::string& name) override;
  void EndFloatingPicture(bool stamp) override;
};
// The one instance, which the wiring installs.
tLogoScreenPictureServices& LogoScreenPictureServices();

// Used under the screen's use (tScreenUse):
// The rectangle as an image of one picture by the image-mode bits (kTakeOpaque, kTakeCorner,
// kTakeExact); pixels outside the background are black. erMinMax (26) beyond the picture
// limits. Unowned.
tLogoImage* TakeImage(tgrScreen& screen, const tRect64& rectangle, int mode);
// A turtle's picture of the background around a point (pixels) by extents [left up right
// down], exact, its hot spot on the point.
tLogoImage* TakeImageAtPoint(tgrScreen& screen, tIntPoint point, tlogoobject* extents);
// The "imode" setting: a number 0..3, else 0.
int ImageModeSetting();
