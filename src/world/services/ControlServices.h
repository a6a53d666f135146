// What the world asks of the controls (buttons, text boxes, sliders, menus) and of the choosers,
// the dialogs that compose a value or a command's inputs (the input choosers, the command
// picker, the colour and pen choosers, the voice dialog and the melody composer): the stream of
// a text box, the choosers' start-up step, the dialogs and the pop-up menu. A control's
// parameter object answers for itself through tLogoGrObject (world/objects/GrObject.h).
// Without controls no object is a text box, every chooser is cancelled (or finds no chooser for
// a name) and a pop-up menu closes with nothing chosen.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/services/Service.h"
#include "core/support/LogoTypes.h"
#include "world/WorldParts.h"

class TStream;
class tLogoStack;
class tmultiobject;
struct tMenuItem;
struct tMenuModel;

// The modal results of choosers.
inline constexpr int32_t kChooserCancelled = 2;
inline constexpr int32_t kChooserDoIt = 21;
inline constexpr int32_t kChooserWriteIt = 22;
inline constexpr int32_t kChooserNone = 23;  // no chooser fits the name and the inputs

// The pen choosers: line widths, fill patterns, line patterns.
enum class tPenChooser : uint8_t { lineWidth, fillPattern, linePattern };

class tControlServices {
 public:
  virtual ~tControlServices() = default;

  // A stream that appends what is written to the text box the object is; nil when the object
  // is no text box. Absent: nil.
  virtual std::unique_ptr<TStream> TextBoxStream(tmultiobject* object);
  // The start-up's first registration step. Absent: nothing.
  virtual void InitChoosers();
  // The start-up's registration of the control classes, after the window classes: the
  // classes "ToolButton", "Button" and "ToolWindow" (and the other kinds as they come), named
  // in the main world object. Absent: nothing.
  virtual void RegisterControlClasses();

  // --- choosers; each runs modally on the GUI thread while the process waits ---
  // The chooser registered for the primitive (names translated), showing its current values;
  // the composed instruction goes into text. Answers Do it, Write it, cancelled or none.
  // Absent: none.
  virtual int32_t ChooseInputs(const std::string& primitive, std::string& text);
  // As ChooseInputs, with the command's current inputs: the top count values of the stack,
  // deepest first (left there). erTooManyInputs (38) or erNotEnoughInputs (27) when the count
  // does not suit the chooser. Absent: none.
  virtual int32_t ChooseInputsOnStack(const std::string& primitive, tLogoStack& stack,
                                      int32_t count, std::string& text);
  // The command picker; its Inputs button composes the picked command's inputs. Answers Do it,
  // Write it or cancelled. Absent: cancelled.
  virtual int32_t PickCommand(std::string& text);
  // The colour dialog on the colour; true with the chosen colour. Absent: false.
  virtual bool ChooseColour(tColour& colour);
  // A pen chooser with its current value, Do it enabled, Write it not; with Do it the text of
  // its edit box in text. Absent: cancelled.
  virtual int32_t ChoosePen(tPenChooser chooser, int32_t value, std::string& text);
  // The voice dialog over the engine's voices, starting at voice; the chosen name, with its
  // engine prefix, in voice. Absent: cancelled.
  virtual int32_t ChooseVoice(const std::vector<std::string>& voices, std::string& voice);
  // The melody composer on the melody, playing with the calling thread's music settings; with
  // Do it (run) the edited melody in melody. Absent: cancelled.
  virtual int32_t ComposeMelody(std::string& melody);

  // --- menus ---
  // Shows the pop-up menu at screen pixels (x, y) until it closes; the item clicked, nil when
  // none. Absent: nil.
  virtual const tMenuItem* ShowPopupMenu(const tMenuModel& menu, int32_t x, int32_t y);
};

inline constexpr tWorldServiceSlot<tControlServices, kPartControlServices> gControlServices{};
inline tControlServices& ControlServices() { return gControlServices.Get(); }
