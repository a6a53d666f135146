// The screens layer's state in one object: the class codes and class objects of pages and
// windows, the living pages, the main and start-up windows, the standing menu bars, the main
// form, the key buffers, the owners the GUI asks to end, the undo copy, the screens' counters
// and the cursors made. The wiring installs the program's (app/ServiceWiring.cpp); tests and
// runs without it use the layer's own (platform/LayerSlot.h).
#pragma once
#include <QCursor>
#include <QImage>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/support/LogoTypes.h"
#include "platform/LayerSlot.h"
#include "screens/ScreenPictureServices.h"
#include "world/services/DesktopServices.h"

class tlogopage;
class tlogoobject;
class tLogoprocess;
class tWindowPrototype;
class tPluginWindowPrototype;
class tSplitwindow;
class tScreenSprite;
class TLogoWinCtl;
class tLogoKeyboard;
class tUndoBitmap;

// The objects whose end the GUI asked for, by serial, until their process takes them.
struct tOwnerRegistry {
  std::mutex lock;
  std::unordered_map<uint64_t, tlogoobject*> owners;
  uint64_t next = 0;
};

// The keyboards that live, for the entries of an object that ends.
struct tKeyboards {
  std::mutex lock;
  std::vector<std::weak_ptr<tLogoKeyboard>> items;
};

// The processes waiting for a tool's gesture (ScreenTools.h), each with its gesture, from the
// start of the wait until the gesture ends or the waiter is stopped. A waiter that wakes goes
// on only once it has the lock, so what runs under it sees the world stand still.
struct tGestureWaits {
  struct tWait {
    const void* gesture;
    tLogoprocess* process;
  };
  std::recursive_mutex lock;
  std::vector<tWait> waits;      // under lock
  std::atomic<int32_t> seen{0};  // how many, for a glance without the lock
};

struct tScreensLayer {
  tScreensLayer();
  ~tScreensLayer();
  tScreensLayer(const tScreensLayer&) = delete;
  tScreensLayer& operator=(const tScreensLayer&) = delete;

  // Pages (LogoPane.cpp): the class code, and every page that lives, so an object that ends
  // leaves their ask lists.
  tNameCode screenCode = 0;
  std::vector<tlogopage*> livingPages;

  // Windows (Lwindows.cpp): the class code and class objects; the window whose creation
  // parameters were read last and the one the start-up made; the menu bars that stand, by
  // serial, so a click finds its window.
  tNameCode windowCode = 0;
  tWindowPrototype* windowClass = nullptr;
  tPluginWindowPrototype* pluginWindowClass = nullptr;
  tSplitwindow* mainWindow = nullptr;
  tSplitwindow* startupWindow = nullptr;
  std::unordered_map<uint64_t, tSplitwindow*> menus;
  uint64_t menuSerial = 0;

  // The client size the main window's pages needed after the last load (width, height), read
  // by the GUI thread (LwindowsServices.cpp).
  std::atomic<uint64_t> preferredSize{0};

  // Screens (Screen.cpp): the sprite that takes the form's keys, the sprites' serials, the
  // paints and the updates queued, and the GUI thread's drawing buffer (made on first use).
  tScreenSprite* formKeyHook = nullptr;
  std::atomic<uint32_t> spriteCounter{0};
  std::atomic<int64_t> paintCount{0};
  std::atomic<int64_t> queuedUpdates{0};
  QImage buffer;

  // Cursors (ScreenCursors.cpp): the one made from a picture, and the program's by number.
  std::optional<QCursor> customCursor;
  std::optional<QCursor> programCursors[kProgramCursorCount];

  QPointer<TLogoWinCtl> mainForm;     // logowin.cpp
  tKeyboards keyboards;               // logowinkeys.cpp
  tOwnerRegistry owners;              // OwnerEnd.cpp
  std::unique_ptr<tUndoBitmap> undo;  // ScreenUndo.cpp: the one undo copy
  tGestureWaits gestureWaits;         // ScreenTools.cpp: the processes a gesture holds

  // The background pictures' service, the image layer's when installed.
  tServiceSlot<tScreenPictureServices> pictureServices;
};

// The layer's state: the installed object, else the layer's own.
tScreensLayer& ScreensLayer();
void InstallScreensLayer(tScreensLayer* layer);
