/*
 * Keeps a melody in two forms at once, a list of notes and a text of a header and one token per
 * note, and converts between notes, staff heights and text. Edits change the list first and then
 * rebuild the text from it; if the text no longer fits, they put the list back, so the two agree.
 * Plain appending adds just one token and relies on the last octave written, which formatting
 * tracks from token to token. Loading takes a snapshot, applies the header, appends the parsed
 * notes one by one, and returns to the snapshot on any failure.
 */
#include "media/ComposerModel.h"

#include <QApplication>
#include <algorithm>

#include "core/names/LangUI.h"
#include "core/services/LogoDialogs.h"

namespace {

// Semitones count from 1 (C) to 12 (B) because 0 marks a rest; steps count from 0 (C) to 6 (B).
constexpr int32_t kSemitoneOfStep[7] = {1, 3, 5, 6, 8, 10, 12};
// Steps of the sharps (F C G D A E B) and of the flats (B E A D G C F) in key order.
constexpr int32_t kSharpSteps[7] = {3, 0, 4, 1, 5, 2, 6};
constexpr int32_t kFlatSteps[7] = {6, 2, 5, 1, 4, 0, 3};
// Indexed by semitone, with entry 0 as filler for the rest. Semitone 2 gives step 1 here (D flat)
// and step 0 in the sharp table (C sharp).
constexpr int32_t kFlatSpellingStep[13] = {0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
constexpr int32_t kSharpSpellingStep[13] = {0, 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
const char* const kFlatNames[13] = {"", "C", "DB", "D", "EB", "E", "F",
                                    "GB", "G", "AB", "A", "BB", "B"};
const char* const kSharpNames[13] = {"", "C", "C#", "D", "D#", "E", "F",
                                     "F#", "G", "G#", "A", "A#", "B"};

// Far above every field's bound, far below overflow.
constexpr int64_t kSaturated = 1000000000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the digits at i, saturating; false when there are none.
bool ReadDigits(const std::string& s, size_t& i, int64_t& value) {
  value = 0;
  const size_t start = i;
  while (i < s.size() && IsDigit(s[i])) {
    // The cap applies after each digit, so the product stays near ten times the cap and cannot
    // overflow however long the number is.
    value = std::min<int64_t>(value * 10 + (s[i] - '0'), kSaturated);
    ++i;
  }
  return i > start;
}

bool IsLength(int64_t n) {
  return n == 1 || n == 2 || n == 4 || n == 8 || n == 16 || n == 32 || n == 64;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

// The count is clamped to 1 to 4, so the default case serves 4 and everything above it.
tStaffLayout StaffLayoutFor(int32_t octaves) {
  switch (std::clamp(octaves, 1, 4)) {
    case 1: return {1, 2, 2, 2};
    case 2: return {2, 2, 3, 2};
    case 3: return {3, 1, 3, 6};
    default: return {4, 1, 7, 6};
  }
}

int32_t NaturalSemitone(int32_t step) { return kSemitoneOfStep[std::clamp(step, 0, 6)]; }

// Scales 1 to 7 have that many sharps, scales 8 to 14 have scale minus 7 flats, and any other
// value alters nothing. Scale 9 has two flats, so steps 6 and 2 (B and E) return -1.
int32_t ScaleAlteration(int32_t scale, int32_t step) {
  if (scale >= 1 && scale <= 7) {
    for (int32_t i = 0; i < scale; ++i)
      if (kSharpSteps[i] == step) return 1;
  } else if (scale >= 8 && scale <= 14) {
    for (int32_t i = 0; i < scale - 7; ++i)
      if (kFlatSteps[i] == step) return -1;
  }
  return 0;
}

int32_t StaffStep(int32_t semitone, uint8_t spelling) {
  semitone = std::clamp(semitone, 0, 12);
  return spelling ? kSharpSpellingStep[semitone] : kFlatSpellingStep[semitone];
}

// The order of the tests matters: spellings peculiar to the extreme keys come first, then
// naturals, then notes the key itself alters, and last the notes that need a sign of their own.
tNoteDisplay DisplayNote(int32_t scale, const tComposerNote& note) {
  const int32_t t = note.semitone;
  const int32_t octave = note.octave;
  // With seven sharps, C is written as B sharp, which belongs to the octave below. In octave 1
  // there is none below, so the note falls through and becomes C with a natural sign.
  if (scale == 7 && t == 1 && octave > 1) return {6, octave - 1, tNoteSign::none};
  if ((scale == 6 || scale == 7) && t == 6) return {2, octave, tNoteSign::none};
  // With six or seven flats, B is written as C flat of the octave above, so octave 4 is left to
  // the natural case below.
  if ((scale == 13 || scale == 14) && t == 12 && octave < 4) return {0, octave + 1, tNoteSign::none};
  if (scale == 14 && t == 5) return {3, octave, tNoteSign::none};
  // A natural note needs a sign only if the key alters its step. In scale 1, semitone 6 is F with
  // a natural sign, as the key makes F sharp.
  for (int32_t step = 0; step < 7; ++step) {
    if (kSemitoneOfStep[step] == t)
      return {step, octave, ScaleAlteration(scale, step) ? tNoteSign::natural : tNoteSign::none};
  }
  // Notes the key signature already produces carry no sign: in scale 1, semitone 7 matches F, 6 +
  // 1, and is drawn plain.
  for (int32_t step = 0; step < 7; ++step) {
    const int32_t alteration = ScaleAlteration(scale, step);
    if (alteration && kSemitoneOfStep[step] + alteration == t)
      return {step, octave, tNoteSign::none};
  }
  return {StaffStep(t, note.spelling), octave,
          note.spelling ? tNoteSign::sharp : tNoteSign::flat};
}

// One step is 4 pixels and an octave 28, seven steps, so B and the next C are also 4 pixels apart.
// Higher notes have a smaller y.
int32_t NoteHeadY(const tStaffLayout& layout, int32_t systemBottom, int32_t octave,
                  int32_t step) {
  return systemBottom - 28 * octave - 8 * layout.below - 4 * step + 64;
}

int32_t DiatonicAt(const tStaffLayout& layout, int32_t systemBottom, int32_t y) {
  const int32_t lowest = NoteHeadY(layout, systemBottom, layout.lowestOctave, 0);
  // Bands of 4 pixels centred on the heads.
  const int32_t offset = lowest - y + 2;
  // Must be tested before the division: -1 / 4 truncates to 0 and would count a point below the
  // staff as the lowest note.
  if (offset < 0) return -1;
  const int32_t diatonic = offset / 4;
  return diatonic < 7 * layout.octaves ? diatonic : -1;
}

// Turns a staff height into a pitch; length and dot are left to the caller. Diatonic 9 is step 2
// in the octave above the lowest.
bool PlaceNote(const tStaffLayout& layout, int32_t scale, int32_t diatonic,
               tNoteModifier modifier, bool rest, tComposerNote& note) {
  if (diatonic < 0 || diatonic >= 7 * layout.octaves) return false;
  const int32_t step = diatonic % 7;
  int32_t octave = layout.lowestOctave + diatonic / 7;
  if (rest) {
    note.semitone = 0;
    note.octave = int16_t(octave);
    return true;
  }
  // The modifier adds to what the key does. In scale 1 the F line gives 7 (F sharp); with the
  // sharp modifier it gives 8 (G), with the flat modifier 6 (F).
  const int32_t alteration = ScaleAlteration(scale, step);
  int32_t semitone = kSemitoneOfStep[step] + alteration;
  uint8_t spelling = alteration > 0 ? 1 : 0;
  if (modifier == tNoteModifier::sharp) {
    ++semitone;
    spelling = 1;
  } else if (modifier == tNoteModifier::flat) {
    --semitone;
    spelling = 0;
  }
  // Crossing the octave boundary carries: B sharpened is 13 and becomes semitone 1 an octave up, C
  // flattened is 0 and becomes 12 an octave down. Without this, the 0 would read as a rest.
  if (semitone > 12) {
    semitone -= 12;
    ++octave;
  } else if (semitone <= 0) {
    semitone += 12;
    --octave;
  }
  // Tested before the fields are written, so a refused pitch leaves the caller's note as it was.
  if (octave < 1 || octave > 4) return false;
  note.semitone = semitone;
  note.octave = int16_t(octave);
  note.spelling = spelling;
  return true;
}

// ------------------------------------------------------------------ host

void tComposerHost::Beep() { QApplication::beep(); }

void tComposerHost::Message(const std::string& key, const std::string& argument,
                            const std::string& caption) {
  MessageDlgLang(FormatUIString(key, argument), caption, 0);
}

// The loader compares the answer with mrYes and mrCancel; any other answer keeps the current
// setting and lets loading go on.
int tComposerHost::AskYesNoCancel(const std::string& key, const std::string& caption) {
  return MessageDlgLang(GetUIString(key), caption, 3 | (diQuestion << 4));
}

// ------------------------------------------------------------------ model

tComposerModel::tComposerModel(int32_t defaultLength, int32_t tempo, int32_t program,
                               int32_t octaves, int32_t textLimit, int32_t capacity)
    : layout_(StaffLayoutFor(octaves)),
      textLimit_(textLimit),
      capacity_(capacity),
      headerLength_(defaultLength),
      writeLength_(defaultLength),
      paletteLength_(defaultLength),
      instrument_(program),
      tempo_(std::max(tempo, 1)) {
  // A negative capacity converted to size_t would ask for an enormous reservation, hence the lower
  // bound of 0.
  items_.reserve(size_t(std::max(capacity, 0)));
  text_ = Header();
}

std::string tComposerModel::Header() const {
  return "S" + std::to_string(scale_) + " I" + std::to_string(instrument_) + " T" +
         std::to_string(tempo_) + " L" + std::to_string(headerLength_);
}

// Updates the last octave as it goes, so call it once per token and in text order. With write
// length 4 and last octave 3, a dotted eighth C sharp in octave 4 gives "O4 8C#.".
std::string tComposerModel::FormatNoteToken(const tComposerNote& note) {
  std::string token;
  // A rest neither writes an octave nor changes the remembered one, so the next sounding note is
  // still compared with the last sounding one.
  if (!note.IsRest() && note.octave != lastOctave_) {
    token = "O" + std::to_string(note.octave) + " ";
    lastOctave_ = note.octave;
  }
  if (note.length != writeLength_) token += std::to_string(note.length);
  const int32_t t = std::clamp(note.semitone, 0, 12);
  token += note.IsRest() ? "P" : note.spelling ? kSharpNames[t] : kFlatNames[t];
  if (note.dotted) token += ".";
  return token;
}

// No limit is tested here; InsertNote asks Full() before it comes to this.
void tComposerModel::AddNoteText(const tComposerNote& note) {
  const std::string token = FormatNoteToken(note);
  if (!text_.empty()) text_ += ' ';
  text_ += token;
}

bool tComposerModel::Refused() {
  host_->Beep();
  return false;
}

// Builds into a local string, so a refusal leaves the text and last octave as they were. The note
// list is not undone here: the caller that changed it must put it back.
bool tComposerModel::RebuildText() {
  const int32_t oldLast = lastOctave_;
  // Starting from no octave makes the first sounding note write its O token.
  lastOctave_ = kNoOctave;
  std::string text = Header();
  for (const tComposerNote& note : items_) {
    text += ' ';
    text += FormatNoteToken(note);
    if (!Fits(text)) break;
  }
  // Tested again after the loop because an empty melody never enters it, yet its header must fit
  // too.
  if (!Fits(text)) {
    lastOctave_ = oldLast;
    return Refused();
  }
  text_ = std::move(text);
  return true;
}

// Relies on the header standing before the notes, since the first occurrence of the letter is
// replaced up to the next blank: in "S0 I5 T120 L4", I12 replaces I5. A missing token is put in
// front. If the result does not fit, nothing changes.
bool tComposerModel::SetHeaderToken(char letter, const std::string& token) {
  std::string text = text_;
  const size_t at = text.find(letter);
  if (at == std::string::npos) {
    text = token + " " + text;
  } else {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    text.replace(at, end - at, token);
  }
  if (!Fits(text)) return false;
  text_ = std::move(text);
  return true;
}

bool tComposerModel::SelectInstrument(int32_t program) {
  if (program == instrument_) return true;
  if (program == 128) program = 1;
  if (program < 0 || program > 127) return false;
  // Compared again because 128 has just become 1; if 1 is already selected, the text and the
  // callback are left alone.
  if (program == instrument_) return true;
  if (!SetHeaderToken('I', "I" + std::to_string(program))) return false;
  const int32_t old = instrument_;
  instrument_ = program;
  // Called after the text and the field have changed, so a handler that reads the model finds the
  // new instrument.
  if (OnInstrument) OnInstrument(old, program);
  return true;
}

bool tComposerModel::SetTempo(int32_t tempo) {
  tempo = std::clamp(tempo, 1, 65535);
  if (tempo == tempo_) return true;
  if (!SetHeaderToken('T', "T" + std::to_string(tempo))) return false;
  tempo_ = tempo;
  if (OnTempo) OnTempo(tempo);
  return true;
}

// Only the header token changes. Stored notes hold absolute semitones, so they keep their pitch
// and are merely displayed differently.
bool tComposerModel::SetScale(int32_t scale) {
  if (scale < 0 || scale >= kComposerScales) return false;
  if (scale == scale_) return true;
  if (!SetHeaderToken('S', "S" + std::to_string(scale))) return false;
  scale_ = scale;
  return true;
}

bool tComposerModel::InsertNote(const tComposerNote& note, bool append, int32_t position) {
  if (Full()) return false;
  // At the end one more token is enough, because the last octave describes the end of the text.
  // Elsewhere a new note can change whether its successor needs an O token, so the whole text is
  // rebuilt.
  if (append && position >= Count()) {
    AddNoteText(note);
    items_.push_back(note);
    return true;
  }
  position = std::clamp(position, 0, Count());
  items_.insert(items_.begin() + position, note);
  if (!RebuildText()) {
    items_.erase(items_.begin() + position);
    return false;
  }
  return true;
}

bool tComposerModel::ReplaceNote(int32_t position, const tComposerNote& note) {
  if (position < 0 || position >= Count()) return false;
  const tComposerNote old = items_[size_t(position)];
  items_[size_t(position)] = note;
  if (RebuildText()) return true;
  items_[size_t(position)] = old;
  return false;
}

bool tComposerModel::RemoveNote(int32_t position) {
  if (position < 0 || position >= Count()) return false;
  const tComposerNote old = items_[size_t(position)];
  items_.erase(items_.begin() + position);
  if (RebuildText()) return true;
  items_.insert(items_.begin() + position, old);
  return false;
}

// The target is a gap counted before the removal, and the note put in may differ from the one
// taken out. Moving from 1 to 4 inserts at 3 after the erase, just before the item that was at 4.
bool tComposerModel::MoveNote(int32_t from, int32_t to, const tComposerNote& note) {
  if (from < 0 || from >= Count()) return false;
  const tSnapshot before = Save();
  items_.erase(items_.begin() + from);
  if (to > from) --to;
  to = std::clamp(to, 0, Count());
  items_.insert(items_.begin() + to, note);
  if (RebuildText()) return true;
  Restore(before);
  return false;
}

// Scale, instrument and tempo survive, as the rebuild writes the header from them; it also forgets
// the last octave, so the next sounding note names its own.
void tComposerModel::EraseAll() {
  items_.clear();
  RebuildText();
}

// ------------------------------------------------------------------ reading

tComposerModel::tParse tComposerModel::ParseComposerToken(const std::string& token,
                                                          tParseState& state,
                                                          tComposerNote& note) const {
  size_t i = 0;
  int64_t length = 0;
  const bool hasLength = ReadDigits(token, i, length);
  // An explicit length of 0 is accepted and later treated as no length, so "0C" takes the default
  // length.
  if (hasLength && length != 0 && !IsLength(length)) return tParse::invalid;
  if (i >= token.size()) return tParse::invalid;
  const char letter = Upper(token[i++]);
  auto rest = [&] { return token.substr(i); };
  switch (letter) {
    // R must stand alone and sets length 4, whatever palette length the loading began with.
    case 'R':
      if (hasLength || i != token.size()) return tParse::invalid;
      state.octave = 3;
      state.defaultLength = 4;
      return tParse::noItem;
    case 'O': {
      if (hasLength) return tParse::invalid;
      int64_t octave = 0;
      if (i < token.size() && token[i] == '#') {
        octave = state.octave + 1;
        ++i;
      } else if (i < token.size() && (token[i] == 'b' || token[i] == 'B')) {
        if (state.octave == 0) return tParse::invalid;
        octave = state.octave - 1;
        ++i;
      } else {
        // A bare O leaves the octave at 0, which is below the lowest octave of every layout and so
        // fails the range test.
        ReadDigits(token, i, octave);
      }
      if (i != token.size()) return tParse::invalid;
      if (octave < layout_.lowestOctave || octave >= layout_.lowestOctave + layout_.octaves)
        return tParse::invalid;
      state.octave = int32_t(octave);
      return tParse::noItem;
    }
    case 'L': {
      if (hasLength) return tParse::invalid;
      int64_t value = 0;
      ReadDigits(token, i, value);
      if (i != token.size() || !IsLength(value)) return tParse::invalid;
      state.defaultLength = int32_t(value);
      return tParse::noItem;
    }
    case 'C': case 'D': case 'E': case 'F': case 'G': case 'A': case 'B': case 'H':
    case 'P': {
      tComposerNote made;
      made.octave = int16_t(state.octave);
      // A length written on the note holds for that note alone; only L and R change the default
      // for those that follow.
      made.length = int16_t(hasLength && length != 0 ? length : state.defaultLength);
      made.spelling = 1;
      if (letter == 'P') {
        made.semitone = 0;
      } else {
        // Rotates the alphabet so that C comes first: C gives (2 + 5) % 7 = 0, A gives 5 and B
        // gives 6. H is another name for B.
        made.semitone = kSemitoneOfStep[letter == 'H' ? 6 : (letter - 'A' + 5) % 7];
        if (i < token.size() && token[i] == '#') {
          // Refusing sharps on E, B and H, and below flats on C and F, keeps the semitone within 1
          // to 12. In "BB" the first letter is the note and the second the flat.
          if (letter != 'C' && letter != 'D' && letter != 'F' && letter != 'G' && letter != 'A')
            return tParse::invalid;
          ++made.semitone;
          ++i;
        } else if (i < token.size() && (token[i] == 'b' || token[i] == 'B')) {
          if (letter == 'C' || letter == 'F') return tParse::invalid;
          --made.semitone;
          made.spelling = 0;
          ++i;
        }
      }
      if (i < token.size() && token[i] == '.') {
        made.dotted = 1;
        ++i;
      }
      if (!rest().empty()) return tParse::invalid;
      note = made;
      return tParse::item;
    }
    default:
      // T, S, W and I belong to the header or to nothing; any other letter is no token.
      return tParse::invalid;
  }
}

tComposerModel::tSnapshot tComposerModel::Save() const {
  return {items_, text_, lastOctave_, scale_, instrument_, tempo_};
}

// The callbacks run only for values that really differ, and after the notes and text are back.
void tComposerModel::Restore(const tSnapshot& s) {
  items_ = s.items;
  text_ = s.text;
  lastOctave_ = s.lastOctave;
  scale_ = s.scale;
  if (instrument_ != s.instrument) {
    const int32_t old = instrument_;
    instrument_ = s.instrument;
    if (OnInstrument) OnInstrument(old, instrument_);
  }
  if (tempo_ != s.tempo) {
    tempo_ = s.tempo;
    if (OnTempo) OnTempo(tempo_);
  }
}

// All or nothing: notes are appended to those already there, and a failure at any token undoes the
// header changes and the earlier notes as well. A null key fails silently, for a cancelled
// question.
bool tComposerModel::LoadMelodyText(const std::string& text, bool confirm,
                                    const std::string& caption) {
  const tSnapshot before = Save();
  auto fail = [&](const char* key, const std::string& argument) {
    Restore(before);
    if (key) host_->Message(key, argument, caption);
    return false;
  };

  // Header: I, S and T tokens, at most three, in any order.
  size_t i = 0;
  int64_t program = -1, scale = -1, tempo = -1;
  // A repeated letter overrides the earlier one, and a missing number counts as 0. A fourth header
  // token ends up in the body, where the parser refuses it.
  for (int32_t n = 0; n < 3; ++n) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    const char letter = Upper(text[i]);
    if (letter != 'I' && letter != 'S' && letter != 'T') break;
    const size_t start = i++;
    int64_t value = 0;
    ReadDigits(text, i, value);
    if (i < text.size() && !IsBlank(text[i])) return fail("novalidinstructions", "");
    const std::string token = text.substr(start, i - start);
    if (letter == 'I') {
      if (value > 128) return fail("invalidinstruction", token);
      program = value;
    } else if (letter == 'S') {
      if (value >= kComposerScales) return fail("invalidinstruction", token);
      scale = value;
    } else {
      if (value > 65535) return fail("invalidinstruction", token);
      tempo = std::max<int64_t>(value, 1);
    }
  }

  const bool ask = confirm && Count() > 0;
  // Program 128 stands for 1, so with 1 selected there is nothing to ask or change.
  if (program >= 0 && program != instrument_ && !(program == 128 && instrument_ == 1)) {
    const int answer = ask ? host_->AskYesNoCancel("differentinstrument", caption) : mrYes;
    if (answer == mrCancel) return fail(nullptr, "");
    if (answer == mrYes && !SelectInstrument(int32_t(program)))
      return fail("commandtoolong", "");
  }
  if (tempo >= 0 && tempo != tempo_) {
    const int answer = ask ? host_->AskYesNoCancel("differenttempo", caption) : mrYes;
    if (answer == mrCancel) return fail(nullptr, "");
    if (answer == mrYes) {
      const int32_t old = tempo_;
      // The rebuild reads the tempo from the field, so it is set first.
      tempo_ = int32_t(tempo);
      if (!RebuildText()) {
        // Put back before failing so that Restore sees no difference and does not call OnTempo for
        // a change that was never announced.
        tempo_ = old;
        return fail("commandtoolong", "");
      }
      if (OnTempo) OnTempo(tempo_);
    }
  }
  // The scale is taken only into an empty melody; with notes present the token is read and passed
  // over.
  if (scale >= 0 && Count() == 0) SetScale(int32_t(scale));

  // Body.
  tParseState state;
  // The body starts in octave 3 with the palette's length until its own O, L or R tokens say
  // otherwise. These only steer the reading: with write length 4, "L8 C" is stored as an eighth
  // and written as 8C.
  state.octave = 3;
  state.defaultLength = paletteLength_;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    const std::string token = text.substr(start, i - start);
    tComposerNote note;
    const tParse parsed = ParseComposerToken(token, state, note);
    if (parsed == tParse::invalid) return fail("invalidinstruction", token);
    // The notes go through the same insertion as edits, so the model's own limits decide when the
    // text is too long.
    if (parsed == tParse::item && !InsertNote(note, true, Count()))
      return fail("clipboardtoolong", "");
  }
  return true;
}

bool tComposerModel::Paste(bool present, const std::string& clip) {
  const std::string caption = GetUIString("Paste");
  if (!present || clip.empty()) {
    host_->Message("emptyclipboard", "", caption);
    return false;
  }
  // An opening bracket demands a closing one, and the pair is stripped: "[C D]" loads as "C D".
  // "[]" becomes an empty text, which loads nothing and succeeds.
  if (int32_t(clip.size()) > kComposerPasteLimit ||
      (clip.front() == '[' && (clip.size() < 2 || clip.back() != ']'))) {
    host_->Message("novalidinstructions", "", caption);
    return false;
  }
  const std::string text = clip.front() == '[' ? clip.substr(1, clip.size() - 2) : clip;
  return LoadMelodyText(text, true, caption);
}
