// The Logo class "Slider": a thumb the user drags along a groove to choose an integer between a
// minimum and a maximum. Every change of the value runs onChange; the end of a change by the
// user, or a change by the program, runs onChanged. At most one handler process of a slider
// runs at a time; changes that come meanwhile are owed and fired once more when it ends.
//
// The pattern of visible objects: the class object (tSliderPrototype), the Logo object
// (tSlider) with its parameter object (tLogoSliderParams) in the variable "@Slider", and the
// control (TLogoSlider), a widget without a window of its own that paints the groove and the
// thumb.
//
// Threads: the slider's model (range, position, flags) lives in the parameter object under its
// own mutex. The property commands change it from the calling process and the mouse from the
// GUI thread; either posts a repaint, and the handler processes start from whichever side made
// the change. The widget is touched on the GUI thread only.
#pragma once
#include <QColor>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "controls/ChangeNotices.h"
#include "core/support/LogoTypes.h"
#include "media/lSlider.h"
#include "world/objects/Container.h"

class QPainter;
class tLogoSliderParams;

// The code of "@Slider", the variable of a slider's parameter object.
tNameCode SliderVarCode();

// ============================================================================================
// The value under the pointer; the geometry and the painting are the drawn slider's
// (media/lSlider.h), which the two share.

// The inner position for a thumb start p along the groove; false when the slider leaves no
// travel or has no range (the value stays).
bool SliderPositionAt(const tSliderGeometry& g, int32_t low, int32_t high, int32_t p,
                      int32_t& position);
// A page of the mouse's stepping: a tenth of the range, at least 1.
int32_t SliderPage(int32_t low, int32_t high);

// ============================================================================================
// The model.

struct tSliderModel {
  int32_t low = 0, high = 100;
  int32_t position = 0;  // inner, in [low, high]
  bool reversed = false;
  bool vertical = false;
  bool transparent = false;
  int32_t thumbLength = 18;
  QColor colour;

  // The Logo view.
  int32_t Min() const { return reversed ? high : low; }
  int32_t Max() const { return reversed ? low : high; }
  int32_t Position() const { return reversed ? int32_t(int64_t(low) + high - position) : position; }
  // The range or value asked (value v, minimum a, maximum z); true when anything changed.
  bool Set(int32_t v, int32_t a, int32_t z);
  bool SetInner(int32_t inner);
};

// ============================================================================================
// The control.

class TLogoSlider : public QWidget {
  Q_OBJECT
 public:
  explicit TLogoSlider(QWidget* parent);
  // The parameter object comes while it is still being made, as its base: it is taken as that,
  // and cast once it is whole.
  void SetParams(tLogoGrObject* bridge) { params_ = bridge; }
  tLogoSliderParams* Params() const;
  // The geometry of the current size and model.
  tSliderGeometry Geometry(const tSliderModel& m) const;
  bool Dragging() const { return dragging_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool Tracking() const;
  void DragTo(QPoint at);
  tLogoGrObject* params_ = nullptr;
  bool dragging_ = false;
  QPoint grab_;
  int32_t valueAtPress_ = 0;
};

// ============================================================================================
// The parameter object.

struct tSliderCreation {
  void* parent = nullptr;
  int32_t left = 0, top = 0, width = -1, height = -1;
  int32_t min = 0, max = 100;
  bool vertical = false;
  tColour colour = 0;
};

class tLogoSliderParams : public tLogoGrObject, public tChangeNoticeOwner {
 public:
  tLogoSliderParams(tmultiobject* object, bool visible, const tSliderCreation& creation);
  const char* ClassName() const override { return "tLogoSliderParams"; }
  TLogoSlider* Slider() const;

  // A copy of the model (any thread).
  tSliderModel Model();
  // --- any thread: the property commands and the mouse ---
  // The value, min or max as Logo sees them, the other two kept: the change notice on a
  // change; answers whether the Logo position changed.
  enum tPart { kMin, kMax, kValue };
  bool SetLogo(tPart part, int32_t value);
  bool SetInner(int32_t inner);
  void SetVertical(bool vertical);
  void SetTransparent(bool transparent);
  void SetThumbLength(int32_t length);
  void SetColour(tColour colour);
  // onChange, or what is owed.
  void ChangeNotice();
  // onChanged: at once on the GUI thread, else a queued call to it.
  void ChangedNotice();
  // GUI thread: the changed notice itself.
  void ChangedNoticeNow();

  void Placed(bool loading) override;
  tChangeNotices& ChangeNotices() override { return notices_; }

 private:
  static tWindowControl* MakeControl(const tSliderCreation& creation);
  void Repaint();

  std::mutex lock_;
  tSliderModel model_;
  // A repaint is posted and not yet done: changes meanwhile join it.
  std::atomic<bool> repaintPosted_{false};
  // onChange (0) and onChanged (1).
  tChangeNotices notices_;
};

// ============================================================================================
// The Logo object and the class.

class tSlider : public tControlObject {
 public:
  void InitTable() override;
  void ReadCreationParams() override;
  const char* ClassName() const override { return "tSlider"; }
};

class tSliderPrototype : public tLogoFinalControlPrototype {
 public:
  void InitTable() override;
  const char* ClassName() const override { return "tSliderPrototype"; }
};

// Makes the class "Slider" and names it in the main world object. Once, at start-up.
void RegisterSliderClass();
