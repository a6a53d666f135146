// The Logo classes "Button" and "ToolButton": a button on a page (or in a tool window) made of
// a speed button whose face is a Logo image.
//
// A "Button" is a push button, a switch that stays down, or one of a group of switches; pressing
// it runs its onPush handler as a process (under a unique name, with its page's tell state
// while useWho is on) and a released switch runs onRelease. A plain button stays down while its
// push runs; a press while it runs stops it (userCanStop). A "ToolButton" selects a tool: while
// it is down it is the active tool button, whose onTool handler a click on an object that
// accepts tools runs.
//
// The pattern of visible objects: the class object holds the property commands, the Logo object
// (tlogobut) its parameter object (tLogoButtonsParams) in the variable "@ToolButton", and the
// parameter object the control (tLogoButtons).
//
// Threads: the property commands run on the calling process; they read and make Logo values
// there (pictures become images there) and hand the GUI thread plain copies. The GUI thread
// never starts a push itself: a click is queued, and a short process ("@buttonclick") takes
// the queue under the interpreter lock and starts the pushes and releases. What a completion
// does to Logo values (the active tool button, onClick) goes the same way.
#pragma once
#include <QImage>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "controls/LogoSpeedButton.h"
#include "core/services/ImageServices.h"
#include "platform/QtWindowControl.h"
#include "world/objects/Container.h"

class tLogoButtonsParams;
class tLogoprocess;
enum class tButtonProcessClass : uint8_t;

// The code of "@ToolButton", the variable of a button's parameter object.
tNameCode ToolButtonVarCode();

// ============================================================================================
// The GUI side.

// The face of a Logo button: the first picture of each of the image's first three frame sets,
// as pixels. The face box is as large as the largest of them; the state picks the frame set
// (up and disabled 0, hot 1, pressed 2; a missing one falls back 2 -> 1 -> 0), drawn centred
// in the box through its mask.
class tButtonGlyphImage : public TButtonGlyph {
 public:
  using TButtonGlyph::TButtonGlyph;
  void SetPictures(const std::vector<tPicturePixels>& pictures);
  int32_t PictureCount() const { return int32_t(faces_.size()); }
  // The frame set a state draws, -1 for none.
  int32_t FrameSetOf(TButtonState state, bool mouseIn) const;

  int32_t FaceWidth() const override { return width_; }
  int32_t FaceHeight() const override { return height_; }
  void DrawFace(QPainter& painter, QPoint at, TButtonState state, bool transparent,
                bool mouseIn) override;

 private:
  struct tFace {
    QImage colours;  // RGB32, the picture's colours
    QImage mask;     // RGB32, white where the picture leaves the background, black elsewhere
  };
  std::vector<tFace> faces_;
  int32_t width_ = 0, height_ = 0;
};

// A speed button of a Logo object: its face is a Logo image, and its mouse events reach the
// object's bridge as well. A left press and release are the button's own (no Logo mouse-down
// or mouse-up); right and middle ones go to both; while the object is moved or resized by the
// mouse they go to the bridge alone, so the move can end.
class tLogoSimpleButton : public TLogoSpeedButton {
  Q_OBJECT
 public:
  explicit tLogoSimpleButton(QWidget* parent);
  tButtonGlyphImage* ImageFace() const;
  tLogoGrObject* Bridge() const { return bridge_; }
  void SetBridge(tLogoGrObject* bridge) { bridge_ = bridge; }

  void MouseEnterNotice() override;
  void MouseLeaveNotice() override;

 protected:
  std::unique_ptr<TButtonGlyph> CreateGlyph() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool Tracking() const;

 private:
  tLogoGrObject* bridge_ = nullptr;
};

// The control of "Button" and "ToolButton": the switch rule and the settings a click needs.
class tLogoButtons : public tLogoSimpleButton {
  Q_OBJECT
 public:
  using tLogoSimpleButton::tLogoSimpleButton;

  // The switch rule: a button that is no switch always has group 0 and all-up on, so every
  // click toggles it and the end of its push lets it up again; turning the switch off sets
  // both at once, turning it on changes nothing until they are set again.
  bool IsSwitch() const { return switch_; }
  void SetSwitch(bool value);
  void SetSwitchGroup(int32_t group);
  void SetSwitchAllUp(bool value);

  bool oneShot = false;
  bool useWho = true;
  bool userCanStop = true;

 protected:
  // A left press is accepted while userCanStop is on or no push of the button runs.
  bool CanPress() override;
  // What a click runs (the click and a release by the group notice).
  virtual void Pressed();
  void Click() override { Pressed(); }
  void GroupReleased() override { Pressed(); }

 private:
  tLogoButtonsParams* Params() const;
  bool switch_ = false;
};

// The window control of a Logo button: the bounds go through the button (a full-picture button
// keeps its size), and the bridge is the button's too.
class tButtonWindowControl : public tQtWindowControl {
 public:
  explicit tButtonWindowControl(tLogoSimpleButton* button);
  void SetBounds(const tControlBounds& bounds) override;
  void SetBridge(tLogoGrObject* bridge) override;
};

// ============================================================================================
// The parameter objects.

// What a new button's control is made from, read on the process.
struct tButtonCreation {
  void* parent = nullptr;  // the place's control (a QWidget)
  int32_t left = 0, top = 0, width = 27, height = 28;
  int32_t style = 0;
  std::string caption;
  bool isSwitch = false, flat = false, allUp = true, fullPicture = false;
  int32_t group = 0;
  bool pictureGiven = false;  // the caption is the object's name only without a picture
  std::vector<tPicturePixels> faces;
};

// A click the GUI thread queued, or a tool button's push that ended.
struct tButtonClick {
  enum tKind : uint8_t { kClick, kToolPushEnded } kind = kClick;
  bool nowDown = false;   // the button's Down after the click
  bool isSwitch = false;
  bool useWho = true;
  bool startsPush = false;  // counted among the pushes pending
};

class tLogoButtonsParams : public tLogoGrObject {
 public:
  // Under the interpreter lock; the control is made in the GUI thread.
  tLogoButtonsParams(tmultiobject* object, bool visible, const tButtonCreation& creation);
  ~tLogoButtonsParams() override;
  const char* ClassName() const override { return "tLogoButtonsParams"; }

  // The control while it lives; GUI thread only.
  tLogoButtons* Button() const;

  // --- GUI thread ---
  // Queues the click and starts the process that takes the queue.
  void Clicked(const tButtonClick& click);
  // A push of the button runs, or one is queued.
  bool PushRunning();
  // The completion of a push or release: the process that ended (on the GUI thread), or the
  // button itself at once when no process started (on the caller's thread).
  static void PushDone(void* target, void* sender);

  // The process that took the clicks ended (its done routine).
  void ClicksTaken(tLogoprocess* taker);

  // --- under the interpreter lock ---
  // The process started to take the queue runs what the clicks ask, in order.
  void TakeClicks(tLogoprocess* taker);
  // The down command: nothing when the value is Down already (or the group keeps the button
  // down); else Down is set and what a click runs, runs.
  virtual void SetDownCommand(bool value);
  // The picture: the value kept (the loaded image in place of a file name), nil for none; and
  // showing its faces.
  tlogoobject* Picture() const { return picture_; }
  void SetPicture(tlogoobject* kept, const std::vector<tPicturePixels>& faces);

 protected:
  // What a click runs under the lock.
  virtual void RunClick(const tButtonClick& click);
  // The GUI part of a completion (a plain button goes up, the ended push's name is cleared).
  virtual void PushEnded(const std::string& endedName, bool byProcess);
  // Starts the event as a button process, keeping its name when asked.
  void StartPush(tNameCode event, bool useWho, tButtonProcessClass kind, bool force, bool keep);
  // Reads the control in the GUI thread.
  template <class F>
  void WithButton(F&& f);

  // Under lock_: the clicks left.
  void DropClicks();

  std::mutex lock_;               // the queue and the push name, shared with the GUI thread
  std::deque<tButtonClick> clicks_;
  int32_t pendingPushes_ = 0;
  tLogoprocess* taker_ = nullptr;  // the process that takes the queue (only compared)
  std::string pushName_;          // the push or release that runs, empty when none
  tlogoobject* picture_ = nullptr;  // one reference

 private:
  static tWindowControl* MakeControl(const tButtonCreation& creation);
};

// A tool button: its push clears the active tool and makes it the tool once it ended.
class tToolButtonParams : public tLogoButtonsParams {
 public:
  using tLogoButtonsParams::tLogoButtonsParams;
  void SetDownCommand(bool value) override;
  const char* ClassName() const override { return "tToolButtonParams"; }

 protected:
  void RunClick(const tButtonClick& click) override;
  void PushEnded(const std::string& endedName, bool byProcess) override;
  // The end of a push or release under the lock: a tool still down becomes the active one,
  // then onClick runs.
  void ToolPushEnded();
};

// ============================================================================================
// The Logo objects and their classes.

class tlogobut : public tControlObject {
 public:
  void InitTable() override;
  void ReadCreationParams() override;
  const char* ClassName() const override { return "tlogobut"; }

  tLogoButtonsParams* Params();

 protected:
  // The creation values both classes read; a class adds its own.
  virtual void ReadButtonParams(tButtonCreation& creation);
  // The parameter object of the class, with its control.
  virtual tLogoButtonsParams* MakeParams(const tButtonCreation& creation) = 0;
};

class tlogoswitch : public tlogobut {
 public:
  void InitTable() override;
  const char* ClassName() const override { return "tlogoswitch"; }

 protected:
  void ReadButtonParams(tButtonCreation& creation) override;
  tLogoButtonsParams* MakeParams(const tButtonCreation& creation) override;
};

class tlogotoolbut : public tlogobut {
 public:
  void InitTable() override;
  const char* ClassName() const override { return "tlogotoolbut"; }

 protected:
  void ReadButtonParams(tButtonCreation& creation) override;
  tLogoButtonsParams* MakeParams(const tButtonCreation& creation) override;
};

class tSwitchButtonPrototype : public tLogoControlPrototype {
 public:
  void InitTable() override;
  const char* ClassName() const override { return "tSwitchButtonPrototype"; }
};

class tToolButtonPrototype : public tLogoControlPrototype {
 public:
  void InitTable() override;
  const char* ClassName() const override { return "tToolButtonPrototype"; }
};

// The picture of a button: the value kept (a file name is loaded as an image, which is kept in
// its place) and the faces it shows. Nothing or an empty value: none. A word not beginning with
// "*" is searched for among the button files.
tlogoobject* ButtonPictureImage(tlogoobject* given, tlogoobject*& kept);
std::vector<tPicturePixels> ButtonFaces(tlogoobject* image);

// On the GUI thread (Esc on the window form): a short process lets the active tool button up,
// when it still is that button.
void StartClearToolButton(tmultiobject* button);

// Makes the classes "ToolButton", "Button" and "ToolWindow" and names them in the main world
// object. Once, at start-up.
void RegisterButtonClasses();
