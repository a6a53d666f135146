#include "app/ServiceWiring.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include "controls/ControlsLayer.h"
#include "controls/QtControls.h"
#include "media/player/MediaPlayer.h"
#include "net/LogoNetLayer.h"
#include "platform/PlatformLayer.h"
#include "screens/Desktop.h"
#include "screens/LwindowsServices.h"
#include "screens/ScreensLayer.h"
#include "screens/TextBoxSprite.h"
#include "turtles/LogoImageServices.h"
#include "turtles/QtTurtleServices.h"
#include "turtles/ScreenPictures.h"
#include "turtles/TurtlesLayer.h"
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

namespace {

// The window layers' state, the wiring's own. Never destroyed: threads abandoned at the
// program's end may still reach it.
struct tWindowLayers {
  tPlatformLayer platform;
  tScreensLayer screens;
  tControlsLayer controls;
  tTurtlesLayer turtles;
  tNetLayer net;
};

}  // namespace

void PrepareWindowedApplication() {
  auto* layers = new tWindowLayers;
  InstallPlatformLayer(&layers->platform);
  InstallScreensLayer(&layers->screens);
  InstallControlsLayer(&layers->controls);
  InstallTurtlesLayer(&layers->turtles);
  InstallNetLayer(&layers->net);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
#ifdef LOGO_HAVE_WEB
  // The browser engine's account of its set-up stays off standard error; QT_LOGGING_RULES,
  // which Qt reads after these rules, asks for it ("qt.webenginecontext.info=true").
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
#endif
}

void InstallWindowedServices(bool dialogsShown) {
  gWorldServices.Install(&WorldModel());
  gMediaServices.Install(&MediaModel());
  InstallLogoWindowServices();
  gDesktopServices.Install(&QtDesktop());
  gControlServices.Install(&QtControls());
  QtControls().SetDialogsShown(dialogsShown);
  TextBoxGraphicsSlot().Install(&ScreenTextBoxGraphics());
  gTurtleServices.Install(&QtTurtleServices());
  gImageServices.Install(&LogoImageServices());
  ScreenPictureServicesSlot().Install(&LogoScreenPictureServices());
  gPlayerServices.Install(&MediaPlayerServices());
  gLogoNetServices.Install(&LogoNetLayer());
#ifdef LOGO_HAVE_WEB
  gWebServices.Install(&QtWebServices());
  // The program carries the browser; logo-run's window mode loads it with its first web window.
#ifdef LOGO_WEB_MODULE
  WebFormsSlot().Install(NewLazyWebForms());
#else
  WebFormsSlot().Install(NewBrowserWebForms());
#endif
#endif
}
