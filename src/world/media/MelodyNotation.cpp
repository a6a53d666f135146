// The melody notation: a token is an optional length, one letter of CDEFGABHPROTLSWIV (either
// case) and what that letter takes after it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCompare.h"
#include "core/processes/ThreadState.h"
#include "core/values/LogoWord.h"
#include "world/media/Music.h"
#include "world/media/Sound.h"

namespace {

// With this limit the highest pitch PlayNote can form is 12 * 6 + 12 + 36 = 120, inside MIDI's 0
// to 127; the lowest, at octave 0, is 37.
constexpr int32_t kMaxOctave = 6;
constexpr int32_t kMaxTempo = 65535;
// Digits beyond this value are not read further: every such number is refused anyway.
constexpr int32_t kDigitCap = 1000000;

// A forward-only cursor over one token. It keeps a reference to the string, so the token must
// outlive the reader. Past the end it answers '\0', which matches no letter, digit or sign, so
// callers need no end test before each look.
class tTokenReader {
 public:
  explicit tTokenReader(const std::string& token) : token_(token) {}

  // The error names the whole token, wherever the reading stopped.
  [[noreturn]] void Fail() const { throw eLogoException::CreateValueText(erBadValue, token_); }
  bool AtEnd() const { return at_ >= token_.size(); }
  char Peek() const { return AtEnd() ? '\0' : token_[at_]; }
  char Next() { return AtEnd() ? '\0' : token_[at_++]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  bool TakeFlat() { return Take('b') || Take('B'); }
  // Digits; false when there are none.
  bool Number(int32_t& value) {
    const size_t from = at_;
    value = 0;
    // The value stays below ten million, so it cannot overflow: 12345678 is held as 1234567 and
    // its last digit is only stepped over, which keeps the cursor behind the number.
    while (Peek() >= '0' && Peek() <= '9') {
      if (value < kDigitCap) value = value * 10 + (Next() - '0');
      else ++at_;
    }
    return at_ > from;
  }
  void ExpectEnd() const {
    if (!AtEnd()) Fail();
  }
  std::string Rest() const { return token_.substr(at_ < token_.size() ? at_ : token_.size()); }

 private:
  const std::string& token_;
  size_t at_ = 0;
};

// 1, 2, 4 ... 64 as the index 0..6 of its duration; -1 for any other length.
int32_t LengthIndex(int32_t length) {
  for (int32_t i = 0, l = 1; i < 7; ++i, l *= 2)
    if (length == l) return i;
  return -1;
}

// Semitones count from 1 within the octave, so the wrap in PlayNote runs between 12 and 1.
int32_t Semitone(char letter) {
  switch (letter) {
    case 'C':
      return 1;
    case 'D':
      return 3;
    case 'E':
      return 5;
    case 'F':
      return 6;
    case 'G':
      return 8;
    case 'A':
      return 10;
    default:
      return 12;  // B and H
  }
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Applied after each note or rest, so a step changes the duration of the next one. A step that
// would bring the tempo to 1 or less is skipped and the tempo holds; one above the maximum fails
// the token after its note has already sounded.
void StepTempo(tTokenReader& reader) {
  ProcessMusicState& music = CurrentThreadState().music;
  if (music.tempoStep == 0) return;
  const int64_t next = int64_t(music.tempo) + music.tempoStep;
  if (next <= 1) return;
  if (next > kMaxTempo) reader.Fail();
  SetMusicTempo(int32_t(next));
}

void PlayNote(tTokenReader& reader, char letter, int32_t duration) {
  ProcessMusicState& music = CurrentThreadState().music;
  int32_t octave = music.octave;
  int32_t semitone = Semitone(letter);
  if (reader.Take('#')) {
    // B sharp in octave 3 becomes C in octave 4; in the top octave it stays B.
    if (++semitone > 12) {
      semitone = 1;
      ++octave;
    }
    if (octave > kMaxOctave) {
      semitone = 12;
      octave = kMaxOctave;
    }
  } else if (reader.TakeFlat()) {
    // C flat in octave 3 becomes B in octave 2; in octave 0 it stays C.
    if (--semitone < 1) {
      if (octave > 0) {
        semitone = 12;
        --octave;
      } else {
        semitone = 1;
      }
    }
  }
  if (reader.Take('.')) duration += duration / 2;
  // Checked before sounding, so a token with trailing characters plays nothing.
  reader.ExpectEnd();
  // A in octave 3 is 12 * 3 + 10 + 36 = 82. Without an open output the note is skipped with its
  // waiting time, but the tempo step below still applies.
  if (MidiOutputOpen() && music.program != kRestNote)
    PlayNotes({12 * octave + semitone + 36}, duration);
  StepTempo(reader);
}

void SetOctave(tTokenReader& reader) {
  ProcessMusicState& music = CurrentThreadState().music;
  // A bare O passes with this value and selects octave 0. Unlike a sharp on a note, O# in the top
  // octave is refused, not clamped.
  int32_t octave = 0;
  if (reader.Take('#')) {
    octave = music.octave + 1;
  } else if (reader.TakeFlat()) {
    octave = music.octave - 1;
  } else if (!reader.AtEnd() && !reader.Number(octave)) {
    reader.Fail();
  }
  reader.ExpectEnd();
  if (octave < 0 || octave > kMaxOctave) reader.Fail();
  SetMusicOctave(octave);
}

void SetTempo(tTokenReader& reader) {
  const bool up = reader.Take('+');
  if (up || reader.Take('-')) {
    int32_t step = 0;
    reader.Number(step);
    reader.ExpectEnd();
    // "T+" and "T+0" both mean a step of 1.
    if (step == 0) step = 1;
    if (step > kMaxTempo) reader.Fail();
    SetMusicTempoStep(up ? step : -step);
    return;
  }
  int32_t tempo = 0;
  if (!reader.Number(tempo)) reader.Fail();
  reader.ExpectEnd();
  if (tempo < 1 || tempo > kMaxTempo) reader.Fail();
  SetMusicTempo(tempo);
  // A plain tempo also ends any running step.
  SetMusicTempoStep(0);
}

}  // namespace

void PlayMelodyToken(const std::string& token) {
  // Must come first: it gives the process its channel and fills the durations read below, and it
  // raises when no channel is free.
  EnsureMusicState();
  ProcessMusicState& music = CurrentThreadState().music;
  tTokenReader reader(token);
  int32_t length = 0;
  reader.Number(length);
  // A missing length and a written 0 both take the default. At tempo 120, "8C" has index 3 and
  // lasts 250 ms. The length is checked whatever letter follows, so "3O4" fails too.
  if (length == 0) length = music.defaultLength;
  const int32_t index = LengthIndex(length);
  if (index < 0) reader.Fail();
  const int32_t duration = music.durations[index];
  // A token that is empty or only a length gives '\0' here and ends in the default case.
  const char letter = Upper(reader.Next());
  switch (letter) {
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'G':
    case 'A':
    case 'B':
    case 'H':
      PlayNote(reader, letter, duration);
      break;
    case 'P': {
      const int32_t rest = reader.Take('.') ? duration + duration / 2 : duration;
      reader.ExpectEnd();
      // The rest value sends no MIDI message, so this only waits, whether or not the output is
      // open.
      PlayNotes({kRestNote}, rest);
      StepTempo(reader);
      break;
    }
    case 'R':
      ResetMusicState();
      break;
    case 'O':
      SetOctave(reader);
      break;
    case 'T':
      SetTempo(reader);
      break;
    case 'L': {
      int32_t value = 0;
      if (!reader.Number(value)) reader.Fail();
      reader.ExpectEnd();
      if (LengthIndex(value) < 0) reader.Fail();
      SetMusicDefaultLength(value);
      break;
    }
    case 'S':
      break;
    case 'W':
      PlayWave(reader.Rest(), false);
      break;
    case 'I':
      // The name is looked up only while the output is open, so a wrong one raises nothing
      // otherwise. kRestNote is allowed as a program: PlayNote then skips its notes.
      if (MidiOutputOpen()) SetInstrument(InstrumentFromText(reader.Rest(), kRestNote));
      break;
    case 'V':
      if (MidiOutputOpen()) {
        int32_t velocity = 0;
        if (!reader.Number(velocity)) reader.Fail();
        reader.ExpectEnd();
        if (velocity > 127) reader.Fail();
        SetMusicVelocity(velocity);
      }
      break;
    default:
      reader.Fail();
  }
}

// Tries a number first, then the family names, then the names of programs 0 to 127 in order; the
// first match wins.
int32_t InstrumentFromText(const std::string& text, int32_t max) {
  std::string trimmed = text;
  // For blank text the search finds nothing and everything is erased; the empty result then
  // reaches the error at the end.
  trimmed.erase(0, trimmed.find_first_not_of(" \t"));
  trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
  {
    tRefHolder word(NewLogoString(trimmed));
    if (!trimmed.empty() && word.get()->IsInteger()) return word.get()->AsIntegerInRange(0, max);
  }
  // Blanks are dropped here as they are inside brackets below, so "Steel Drums" matches an entry
  // holding [Steel Drums].
  std::string name;
  for (char c : trimmed)
    if (c != ' ') name += c;
  auto matches = [&](const std::string& key) {
    std::string entry;
    if (!FindLogoEntry("InstrumentNames", key, entry)) return false;
    // Names are blank-separated; one of several words stands in brackets.
    std::string candidate;
    bool bracket = false;
    // Clears the candidate whether it matched or not, so the next name starts empty; an empty one,
    // as between two blanks, never matches.
    auto check = [&] {
      const bool same = !candidate.empty() && gCompareNames(candidate, name) == 0;
      candidate.clear();
      return same;
    };
    for (char c : entry) {
      if (c == '[') {
        bracket = true;
      } else if (c == ']') {
        bracket = false;
        if (check()) return true;
      } else if (c == ' ' || c == '\t') {
        if (!bracket && check()) return true;
      } else {
        candidate += c;
      }
    }
    // The last name may have no blank or bracket after it.
    return check();
  };
  if (!name.empty()) {
    const std::pair<const char*, int32_t> families[] = {{"piano", 0}, {"guitar", 25}, {"organ", 16}};
    for (const auto& [key, program] : families)
      if (matches(key)) return program;
    for (int32_t program = 0; program < 128; ++program)
      if (matches(std::to_string(program))) return program;
  }
  throw eLogoException::CreateValueText(erBadValue, text);
}
