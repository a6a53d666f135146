// The melody composer's model, without widgets: the note items in melody order and the melody
// text beside them, rewritten after every change; the header (scale, instrument, tempo, default
// length), the reading of a melody text back into items, and the tables the staff draws and
// places notes by (scales, staff steps, the display of a semitone against a key signature).
//
// Digits are read saturating, so a number too large for its field is refused as such and
// never wraps into a valid one.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One note or rest.
struct tComposerNote {
  int32_t semitone = 1;  // 1..12 (C = 1 ... B = 12), 0 for a rest
  int16_t octave = 3;    // 1..4; kHiddenOctave while the item is being dragged
  int16_t length = 4;    // 1, 2, 4 ... 64 (1 is a whole note)
  uint8_t dotted = 0;
  uint8_t spelling = 1;  // 1 sharp spelling, 0 flat spelling
  bool IsRest() const { return semitone == 0; }
  bool operator==(const tComposerNote&) const = default;
};

inline constexpr int16_t kHiddenOctave = 99;
inline constexpr int32_t kNoOctave = 999;
inline constexpr int32_t kComposerTextLimit = 2048;
inline constexpr int32_t kComposerCapacity = 128;
inline constexpr int32_t kComposerScales = 15;
// A pasted text longer than this is no melody.
inline constexpr int32_t kComposerPasteLimit = 2050;

// --- tables ---

// How the staff shows the octaves (the option octaves, 1..4).
struct tStaffLayout {
  int32_t octaves = 4;
  int32_t lowestOctave = 1;
  int32_t above = 7;  // ledger slots above the staff
  int32_t below = 6;  // ledger slots below
  int32_t SystemHeight() const { return 8 * (above + below + 4); }
};
tStaffLayout StaffLayoutFor(int32_t octaves);

// The semitone of a natural note by staff step (0 = C ... 6 = B).
int32_t NaturalSemitone(int32_t step);
// What the scale does to the natural note of the step: +1, -1 or 0.
int32_t ScaleAlteration(int32_t scale, int32_t step);
// The staff step of a semitone in its spelling (flat spelling: the step above).
int32_t StaffStep(int32_t semitone, uint8_t spelling);

enum class tNoteSign : uint8_t { none, natural, sharp, flat };
struct tNoteDisplay {
  int32_t step = 0;
  int32_t octave = 0;
  tNoteSign sign = tNoteSign::none;
  bool operator==(const tNoteDisplay&) const = default;
};
// Where and with which sign a note is drawn in the scale.
tNoteDisplay DisplayNote(int32_t scale, const tComposerNote& note);

// The y of a note head on the step of the octave, in the system whose bottom is given.
int32_t NoteHeadY(const tStaffLayout& layout, int32_t systemBottom, int32_t octave,
                  int32_t step);
// The diatonic index (0 = C of the lowest octave) drawn at that height; -1 off the staff.
int32_t DiatonicAt(const tStaffLayout& layout, int32_t systemBottom, int32_t y);

enum class tNoteModifier : uint8_t { none, sharp, flat };
// The note placed on the diatonic index in the scale with the modifier (rest: semitone 0);
// false when it leaves octaves 1 to 4.
bool PlaceNote(const tStaffLayout& layout, int32_t scale, int32_t diatonic,
               tNoteModifier modifier, bool rest, tComposerNote& note);

// What the host shows: messages, questions and the beep. The default shows the user-interface
// texts through the message dialogs.
class tComposerHost {
 public:
  virtual ~tComposerHost() = default;
  virtual void Beep();
  // The text of key with its "%s" replaced by argument.
  virtual void Message(const std::string& key, const std::string& argument,
                       const std::string& caption);
  // Yes, No or Cancel (mrYes, mrNo, mrCancel).
  virtual int AskYesNoCancel(const std::string& key, const std::string& caption);
};

class tComposerModel {
 public:
  tComposerModel(int32_t defaultLength, int32_t tempo, int32_t program,
                 int32_t octaves = 4, int32_t textLimit = kComposerTextLimit,
                 int32_t capacity = kComposerCapacity);

  void SetHost(tComposerHost* host) { host_ = host ? host : &defaultHost_; }

  const std::string& Text() const { return text_; }
  const std::vector<tComposerNote>& Items() const { return items_; }
  int32_t Count() const { return int32_t(items_.size()); }
  int32_t Capacity() const { return capacity_; }
  int32_t Scale() const { return scale_; }
  int32_t Instrument() const { return instrument_; }
  int32_t Tempo() const { return tempo_; }
  int32_t DefaultLength() const { return writeLength_; }
  const tStaffLayout& Layout() const { return layout_; }
  int32_t PaletteLength() const { return paletteLength_; }
  void SetPaletteLength(int32_t length) { paletteLength_ = length; }
  bool Full() const { return Count() >= capacity_; }

  // The item's token; a note in another octave than the last written one gets "O" and the
  // octave in front, and the last written octave follows it.
  std::string FormatNoteToken(const tComposerNote& note);
  // Appends the item's token to the text.
  void AddNoteText(const tComposerNote& note);
  // Header and every item's token anew; over the limit: a beep, the old text kept, false.
  bool RebuildText();
  // Replaces the header token of the letter (or puts it in front); false over the limit.
  bool SetHeaderToken(char letter, const std::string& token);

  // The program (128 becomes 1); false when the header refuses it.
  bool SelectInstrument(int32_t program);
  // The tempo (0 and below count as 1); false when the header refuses it.
  bool SetTempo(int32_t tempo);
  bool SetScale(int32_t scale);

  // Inserts the item at position (appended when append is set and position is past the end);
  // false at the capacity or when the text would pass its limit (all as before then).
  bool InsertNote(const tComposerNote& note, bool append, int32_t position);
  // Changes, removes or moves an item, rebuilding the text; undone when refused.
  bool ReplaceNote(int32_t position, const tComposerNote& note);
  bool RemoveNote(int32_t position);
  bool MoveNote(int32_t from, int32_t to, const tComposerNote& note);
  void EraseAll();

  // Reading one token of the body.
  struct tParseState {
    int32_t octave = 3;
    int32_t defaultLength = 4;
  };
  enum class tParse : uint8_t { item, noItem, invalid };
  tParse ParseComposerToken(const std::string& token, tParseState& state,
                            tComposerNote& note) const;

  // Loads a melody text: header, then the body appended; with confirm the user is asked
  // before another instrument or tempo is taken. On failure everything is as before.
  bool LoadMelodyText(const std::string& text, bool confirm,
                      const std::string& caption = std::string());
  // The clipboard's text (present: the clipboard holds text), brackets and all.
  bool Paste(bool present, const std::string& text);
  std::string CopyText() const { return "[" + text_ + "]"; }

  // The host's tempo and instrument follow the model's.
  std::function<void(int32_t tempo)> OnTempo;
  std::function<void(int32_t oldProgram, int32_t newProgram)> OnInstrument;

 private:
  struct tSnapshot {
    std::vector<tComposerNote> items;
    std::string text;
    int32_t lastOctave, scale, instrument, tempo;
  };
  tSnapshot Save() const;
  void Restore(const tSnapshot& s);
  std::string Header() const;
  bool Fits(const std::string& text) const { return int32_t(text.size()) <= textLimit_; }
  bool Refused();

  tComposerHost defaultHost_;
  tComposerHost* host_ = &defaultHost_;
  tStaffLayout layout_;
  int32_t textLimit_, capacity_;
  int32_t headerLength_, writeLength_, paletteLength_;
  int32_t scale_ = 0, instrument_, tempo_;
  int32_t lastOctave_ = kNoOctave;
  std::vector<tComposerNote> items_;
  std::string text_;
};
