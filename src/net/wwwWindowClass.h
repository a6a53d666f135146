// The Logo class "Web": a web browser on a page. Its objects (tLogoWWW) hold their graphic
// object (TWWWParams) in "@wwwwindow"; the graphic object owns the form (tWebForm, made by the
// installed maker and destroyed in the GUI thread), so nothing here needs the browser engine. The class object has the properties address, maximized_web,
// style_web, caption_web and showTitleBar and the commands title, maximize_web, restore_web,
// forward_web, back_web and home_web; every one finds the form through the current object's
// "@wwwwindow" (erInitWeb, 83, without one). Downloads starting and ending run the object's
// "onBegin" and "onComplete".
//
// Everything but the form runs on the thread that holds the interpreter lock.
#pragma once
#include <QPointer>
#include <cstdint>

#include "net/WebForm.h"
#include "world/objects/GrObject.h"
#include "world/services/WebServices.h"

class QWidget;
class tmultiobject;

// The code of "@wwwwindow".
tNameCode WebVarCode();

class TWWWParams : public tLogoGrObject {
 public:
  // Under the interpreter lock; the form is made in the GUI thread, a child of parent (nil: a
  // window of its own). Sides of 0 keep the form's design size. erInitWeb (83) when no form
  // can be made (no browser engine).
  TWWWParams(tmultiobject* object, QWidget* parent, int32_t left, int32_t top, int32_t width,
             int32_t height, bool visible);
  ~TWWWParams() override;

  // The form while it lives; GUI thread.
  tWebForm* Form() const { return widget_ ? form_ : nullptr; }
  // GUI thread: the browser began or completed a download; the object's handler of the event
  // runs as a process of its own.
  void BrowserEvent(tNameCode event);
  const char* ClassName() const override { return "TWWWParams"; }

 private:
  struct tMade;
  TWWWParams(tmultiobject* object, bool visible, const tMade& made);
  QPointer<QWidget> widget_;  // the form's widget, nil once the GUI destroyed it
  tWebForm* form_;
  uint64_t ownerSerial_;
};

// Makes the class object "Web", named in the main world object.
void RegisterWebClass();

// The web side as the world sees it; installed by the program.
tWebServices& QtWebServices();
