// The project options (setoption, option) and where each is kept; the project's changed flag
// primitives. Options the GUI thread reads are atomics; the others are plain values written by
// setoption under the interpreter lock. Options kept elsewhere: ansi (LogoLanguage().ansiOption,
// LangDict.h), strict (ValueOptions().strictness, LogoList.h), ellapseunit, timeunit and
// thresholdy2k (Environment.h), the four texts (NameCodes.h, which the dictionary's values replace
// when names are rebuilt).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "world/WorldParts.h"

class tPrimRegistrar;
class tlogoobject;

// The options of a world.
struct tOptionsState : tStatePart {
  // Pictures become colour cursors while set, monochrome ones while clear. 1 at start and after a
  // world reset.
  std::atomic<uint8_t> colourCursorOption{1};
  // playwave, play and say only remove their inputs while it is clear. 1 at start and after a
  // world reset.
  uint8_t soundOption = 1;
  // The main window form's function-key mode: while it is not 0, F9 in a text box does not show
  // or hide its font bar. 0 at start; [fkeys 0] sets 1, 1..11 set 0, 12 sets 2.
  std::atomic<uint8_t> functionKeyMode{0};
  int32_t composerOctaves = 4;
  bool pickerHasRows = false;
  std::vector<std::string> pickerRows;
  std::string pickerFont;
};

inline tOptionsState& Options() { return WorldPart<tOptionsState>(kPartOptions); }

// The octaves the melody composer shows, 1..4 (4 at start, kept by a world reset).
int32_t GetComposerOctaves();
void SetComposerOctaves(int32_t octaves);

// The command picker's rows. Its own rows are the 16 default commands in the current language,
// sorted; SetPickerList replaces them by a list's members (the empty list brings the defaults
// back; a first member that is a list describes the picker's font). erExpectList (6) for a
// non-list.
void SetPickerList(tlogoobject* list);
std::vector<std::string> PickerRows();
// The font description the picker was given, as text; empty when none.
std::string PickerFont();
// GetPickerList: the rows as a list of words.
tlogoobject* GetPickerList();
// After a new Logo dictionary: the picker's own rows again.
void ResetPickerRows();

// The options a world reset puts back (picker, colourcursor, sound, thresholdy2k, ellapseunit,
// timeunit).
void ResetWorldOptions();

// The unit's table of the world's library: setoption, option, .changed?, .setchanged.
void RegisterOptionPrimitives(tPrimRegistrar& registrar);
