// The form of the main Logo window when a host program holds it (the hosted modes): its native
// window becomes a child of the host's X11 window, takes the host's size and announces itself;
// a host whose window has no size yet (1 x 1, the least X11 has) is waited for until its first
// configure notice. Then the host may ask the window to close and publish its picture for
// printing (docs/host-protocol.md); a resized form resizes the host's window, and every 3 s a
// form whose host is the active window takes the keyboard focus.
//
// GUI thread only.
#pragma once
#include <QTimer>
#include <cstdint>
#include <memory>

#include "platform/HostWindow.h"
#include "platform/PrintMap.h"
#include "screens/logowin.h"

class QWindow;

class tLogoPluginWindow : public TLogoWinCtl, private tHostListener {
  Q_OBJECT
 public:
  // host: the host's X11 window (0 or an unknown window: a window of its own).
  tLogoPluginWindow(const QString& title, tLogoWindowParams* params,
                    std::shared_ptr<tLogoKeyboard> keyboard, uint32_t host);
  ~tLogoPluginWindow() override;

  uint32_t Host() const { return host_; }
  bool Announced() const { return announced_; }

  // --- the host's requests; each answers as the protocol says ---
  // 1 asks first: while the project loads, 1 (the processes are stopped when the loading
  // panel shows) and the window stays. Otherwise every process is stopped and waited for a
  // while, the animation ends, the form goes (and with it the program) and the answer is 0.
  uint32_t WMHostClose(uint32_t wParam);
  // The token of the published picture; 0 when one is published already or it fails.
  uint32_t WMHostPrintMap();
  // Removes the published picture; 0.
  uint32_t WMHostReleasePrintMap();
  const tPrintMap& PrintMap() const { return printMap_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void HostRequest(const tHostRequest& request) override;
  void HostResized(int width, int height) override;
  void Announce();
  void ForegroundCheck();

  uint32_t host_;
  uint32_t own_ = 0;         // the form's own X11 window
  QWindow* hostWindow_ = nullptr;  // the host's window as Qt sees it; it parents the form's
  bool waiting_ = false;     // for the host's first size
  bool announced_ = false;
  tPrintMap printMap_;
  QTimer foreground_;
};
