// What a text box in display mode shows on its page: its rendered picture as a sprite of the
// page, painted with the page's other sprites, so the page keeps no window per text box. The
// pages provide it (screens/TextBoxSprite); without them a text box in display mode shows
// nothing. Everything on the GUI thread.
#pragma once
#include <QImage>
#include <QPoint>
#include <memory>

#include "core/services/Service.h"

class QWidget;
class tLogoGrObject;

class tTextBoxGraphic {
 public:
  virtual ~tTextBoxGraphic() = default;
  // The picture (ARGB32: transparent where the page shows through), top-left at the point in
  // the parent's pixels.
  virtual void SetPicture(const QImage& picture) = 0;
  virtual void MoveTo(QPoint topLeft) = 0;
  virtual void SetShown(bool shown) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void SetHint(const std::string& hint) = 0;
  // Above or below the page's other turtles and text boxes.
  virtual void ToFront() = 0;
  virtual void ToBack() = 0;
  // Draws the picture into the page's background; false without a page.
  virtual bool Stamp() = 0;
};

class tTextBoxGraphics {
 public:
  virtual ~tTextBoxGraphics() = default;
  // A graphic on the parent (a page), its mouse events going to the bridge, standing for the
  // bridge's object among the page's sprites; nil when the parent shows none.
  virtual std::unique_ptr<tTextBoxGraphic> Create(QWidget* parent, tLogoGrObject* bridge) {
    return nullptr;
  }
};

// The slot is the controls layer's (ControlsLayer.h).
tServiceSlot<tTextBoxGraphics>& TextBoxGraphicsSlot();
tTextBoxGraphics& TextBoxGraphics();
