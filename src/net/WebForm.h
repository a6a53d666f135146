// The browser form of a "Web" object as its class sees it (wwwWindowClass.h), so that the class
// holds no code of the browser engine. The program links the engine's forms in (wwwWindow.h);
// logo-run's window mode loads them from a module of their own at its first web window
// (app/WebModule.h), as the engine costs every run that loads it tens of milliseconds and
// megabytes before the first line runs.
//
// GUI thread only.
#pragma once
#include <QString>
#include <cstdint>

#include "core/services/Service.h"

class QWidget;
class tLogoGrObject;
class tQtWindowControl;

// What a form is made with.
struct tWebFormPlace {
  QWidget* parent = nullptr;  // the page's screen; nil: a window of its own above the others
  // Sides of 0 keep the form's design size.
  int left = 0, top = 0, width = 0, height = 0;
  uint64_t ownerSerial = 0;  // the Logo object to end when the GUI destroys the form
  // The browser began (false) or completed (true) a download; bridge is the form's object as
  // its control knows it at that moment.
  void (*browserEvent)(tLogoGrObject* bridge, bool complete) = nullptr;
};

// The form, a widget that owns itself: the GUI destroys it with its parent or when it closes.
class tWebForm {
 public:
  virtual ~tWebForm() = default;
  virtual QWidget* Widget() = 0;
  // The control the events bridge reaches the form through; the bridge is asked anew for every
  // event, so an object that ended gets none.
  virtual void SetControl(tQtWindowControl* control) = 0;
  // The Logo object ended first: the form no longer ends it.
  virtual void ForgetOwner() = 0;

  // 2 with a sizing frame, else 1 with a border, else 0; setting 0 to 2 keeps a title bar.
  virtual int32_t StyleNumber() const = 0;
  virtual void SetStyleNumber(int32_t style) = 0;
  virtual bool TitleBarShown() const = 0;
  virtual void SetTitleBarShown(bool shown) = 0;
  // Maximised, the form fills its parent; restored, it takes its former geometry again.
  virtual bool Maximized() const = 0;
  virtual void SetMaximized(bool maximized) = 0;
  void Maximize() { SetMaximized(true); }
  void Restore() { SetMaximized(false); }
  virtual QString Caption() const = 0;
  virtual void SetCaption(const QString& caption) = 0;

  // Goes to the address: an address the browser may not go to changes nothing (false).
  virtual bool Navigate(const QString& address) = 0;
  // The browser's current location ("" before any).
  virtual QString Location() const = 0;
  // The last title the document reported ("" until one).
  virtual QString Title() const = 0;
  virtual void Back() = 0;
  virtual void Forward() = 0;
  // The first address the project gave.
  virtual void Home() = 0;
};

// The maker of forms. Absent: no browser engine, no form.
class tWebForms {
 public:
  virtual ~tWebForms() = default;
  // A new hidden form, or nil.
  virtual tWebForm* MakeForm(const tWebFormPlace& place);
};

// The slot is the web window's services' (wwwWindowClass.cpp).
tServiceSlot<tWebForms>& WebFormsSlot();
tWebForms& WebForms();
