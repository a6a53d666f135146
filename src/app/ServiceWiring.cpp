#include "app/ServiceWiring.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <mutex>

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
#include "net/WebForm.h"
#include "net/wwwWindowClass.h"
#ifdef LOGO_WEB_MODULE
#include "app/WebModule.h"
#endif
#endif

// Qt's own setter of the context its global share context answers (exported by Qt GUI, declared
// in its private headers).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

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
  QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
#ifdef LOGO_HAVE_WEB
  // The browser engine's account of its set-up stays off standard error; QT_LOGGING_RULES,
  // which Qt reads after these rules, asks for it ("qt.webenginecontext.info=true").
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
#endif
}

#ifdef LOGO_HAVE_WEB
namespace {

class tLoadedWebForms final : public tWebForms {
 public:
  explicit tLoadedWebForms(void* (*entry)()) : entry_(entry) {}
  tWebForm* MakeForm(const tWebFormPlace& place) override {
    std::call_once(once_, [this] {
      ShareBrowserContexts();
      if (void* entry = entry_()) loaded_ = reinterpret_cast<tWebForms* (*)()>(entry)();
    });
    return loaded_ ? loaded_->MakeForm(place) : nullptr;
  }

 private:
  void* (*entry_)();
  std::once_flag once_;
  tWebForms* loaded_ = nullptr;
};

}  // namespace

tWebForms* NewWebFormsLoadedBy(void* (*entry)()) { return new tLoadedWebForms(entry); }
#endif

void ShareBrowserContexts() {
  // As the application makes the shared context when the attribute is set before it starts;
  // the engine takes the attribute as the sign that the context is there.
  if (!QOpenGLContext::globalShareContext()) {
    auto* context = new QOpenGLContext;  // the program's to the end, as Qt's own would be
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
  }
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
  // logo-run's window mode loads the browser with its first web window; the program installs
  // its own maker, which does the same from the module inside it (app/ProgramWebModule.h).
#ifdef LOGO_WEB_MODULE
  WebFormsSlot().Install(NewLazyWebForms());
#endif
#endif
}
