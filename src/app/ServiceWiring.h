// The one installer of the services above the world that the program and logo-run's window mode
// share, so both have the same classes and the same window layer. What stays each caller's own:
// the program's services (bye, the archive, the restart), the default commander, the clipboard,
// the message dialogs, the media engines and the voice menus.
#pragma once

// Before the application object is made, once: the window layers' state installed (one object
// per layer, owned here), and no shader cache on disk.
void PrepareWindowedApplication();

// What the browser engine asks of Qt, just before its module is loaded (the first web window),
// on the GUI thread: drawing contexts shared with the one Qt keeps for the purpose, made now.
// Qt makes that context as the application starts when asked before, which costs a start on an
// X display some 230 million instructions (the choice of its framebuffer configuration) whether
// or not the project ever browses.
void ShareBrowserContexts();

class tWebForms;
// A maker of web forms that loads the browser's module at its first form: `entry` answers the
// module's entry (LogoRunWebModule) or nil, having said why on standard error; the drawing
// contexts are shared first (ShareBrowserContexts). Without the entry it makes no form.
tWebForms* NewWebFormsLoadedBy(void* (*entry)());

// Installs the world model and its music, the window layer (pages, panes, windows and the main
// form's keyboard), the desktop, the controls and choosers (their dialogs shown or cancelled),
// the text boxes' sprites, the turtle and image layers with the pages' pictures, the media
// player, the network and, where the build has a browser engine, the web window (in logo-run's
// window mode its forms loaded at the first one, app/WebModule.h; the program installs its own
// maker, app/ProgramWebModule.h). The classes
// they make come at start-up (InitLogoUnits). After the application object, on the GUI thread.
void InstallWindowedServices(bool dialogsShown);
