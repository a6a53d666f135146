#include "app/ServiceWiring.h"

#include <QCoreApplication>

#include "controls/QtControls.h"
#include "media/player/MediaPlayer.h"
#include "net/LogoNetLayer.h"
#include "screens/Desktop.h"
#include "screens/LwindowsServices.h"
#include "screens/TextBoxSprite.h"
#include "turtles/LogoImageServices.h"
#include "turtles/QtTurtleServices.h"
#include "turtles/ScreenPictures.h"
#include "world/media/MediaModel.h"
#include "world/services/ControlServices.h"
#include "world/services/DesktopServices.h"
#include "world/services/WorldModel.h"
#ifdef LOGO_HAVE_WEB
#include "net/wwwWindowClass.h"
#ifdef LOGO_WEB_MODULE
#include "app/WebModule.h"
#else
#include "net/wwwWindow.h"
#endif
#endif

void PrepareWindowedApplication() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
}

void InstallWindowedServices(bool dialogsShown) {
  gWorldServices.Install(&WorldModel());
  gMediaServices.Install(&MediaModel());
  InstallLogoWindowServices();
  gDesktopServices.Install(&QtDesktop());
  gControlServices.Install(&QtControls());
  QtControls().SetDialogsShown(dialogsShown);
  gTextBoxGraphics.Install(&ScreenTextBoxGraphics());
  gTurtleServices.Install(&QtTurtleServices());
  gImageServices.Install(&LogoImageServices());
  gScreenPictureServices.Install(&LogoScreenPictureServices());
  gPlayerServices.Install(&MediaPlayerServices());
  gLogoNetServices.Install(&LogoNetLayer());
#ifdef LOGO_HAVE_WEB
  gWebServices.Install(&QtWebServices());
  // The program carries the browser; logo-run's window mode loads it with its first web window.
#ifdef LOGO_WEB_MODULE
  gWebForms.Install(NewLazyWebForms());
#else
  gWebForms.Install(NewBrowserWebForms());
#endif
#endif
}
