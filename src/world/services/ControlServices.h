// What the world asks of the controls (buttons, text boxes, sliders, choosers): the stream of a
// text box and the choosers' start-up step. A control's parameter object answers for itself
// through tParamsObject (world/objects/Container.h). Without controls no object is a text box.
#pragma once
#include <memory>

#include "core/services/Service.h"

class TStream;
class tmultiobject;

class tControlServices {
 public:
  virtual ~tControlServices() = default;

  // A stream that appends what is written to the text box the object is; nil when the object
  // is no text box. Absent: nil.
  virtual std::unique_ptr<TStream> TextBoxStream(tmultiobject* object);
  // The start-up's first registration step. Absent: nothing.
  virtual void InitChoosers();
};

extern constinit tServiceSlot<tControlServices> gControlServices;
inline tControlServices& ControlServices() { return gControlServices.Get(); }
