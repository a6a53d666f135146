/*
 * Turns the Logo inputs of the sound, music and speech primitives into plain strings and numbers
 * and hands these to the engines. The primitives with a varying number of inputs take them off the
 * value stack and then do nothing when the sound option is off. Note, rest and setinstrument make
 * sure of the music state before they use it. A stop of all music reaches play, note and rest as
 * an exception, which UntilMusicStops turns into a normal end.
 */
#include "world/prims/MediaPrims.h"

#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "world/media/Music.h"
#include "world/media/Sound.h"
#include "world/media/Speech.h"
#include "world/prims/Environment.h"
#include "world/prims/OptionPrims.h"
#include "world/prims/PrimInputs.h"
#include "world/services/ControlServices.h"

namespace {

// The calling thread is a music user for the scope.
class tMusicUser {
 public:
  // Begin and end are tied to the scope, so EndMusic also runs when a Logo error leaves the
  // primitive. Copying is ruled out because a copy would end the music use twice.
  tMusicUser() { BeginMusic(); }
  ~tMusicUser() { EndMusic(); }
  tMusicUser(const tMusicUser&) = delete;
  tMusicUser& operator=(const tMusicUser&) = delete;
};

// A stop of all music ends the primitive quietly.
template <class F>
void UntilMusicStops(F&& play) {
  // Only eStopPlayException is caught; other errors, such as one for a bad input, go on to the
  // caller.
  try {
    play();
  } catch (const eStopPlayException&) {
  }
}

// --- waves and media files ---

tlogoobject* PlayWaves(void*, tLogoStack& stack, int32_t count) {
  // The inputs are popped before the option is tested, so the stack is left the same whether sound
  // is on or off.
  tPoppedInputs in(stack, count);
  if (!Options().soundOption) return nullptr;
  // A single empty word or empty list is the request to stop the current wave.
  if (in.size() == 1 && in.At(0)->IsEmpty() && (in.At(0)->IsWord() || in.At(0)->IsList())) {
    StopWave();
    return nullptr;
  }
  // All names are gathered before the first sound, so an input that has no text raises its error
  // before anything plays. With the inputs a and [b c] the names are a, b and c, and only c gets
  // the true flag.
  std::vector<std::string> names;
  for (size_t i = 0; i < in.size(); ++i) {
    if (tLogoList* list = tLogoList::Cast(in.At(i))) {
      for (tLogoList* c = list; c && c->first; c = c->rest)
        if (!c->first->IsEmpty()) names.push_back(c->first->DisplayText(false));
    } else {
      names.push_back(in.At(i)->AsText());
    }
  }
  // Every sound but the last plays to its end; the last is only started.
  for (size_t i = 0; i < names.size(); ++i) PlayWave(names[i], i + 1 == names.size());
  return nullptr;
}

tlogoobject* PlayFile(void*, tlogoobject* name) {
  PlayMediaFile(ResolveFileName(fkMedia, name->AsText(), kResolveExisting));
  return nullptr;
}

// --- melodies, notes, rests, instruments ---

tlogoobject* Play(void*, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  if (!Options().soundOption) return nullptr;
  // Declared outside UntilMusicStops, so the use of music ends after a stop as well as after a
  // full play.
  tMusicUser user;
  UntilMusicStops([&] {
    for (size_t i = 0; i < in.size(); ++i) {
      if (tLogoList* list = tLogoList::Cast(in.At(i))) {
        // Tokens are played as they are read, so an error in a later one comes after the earlier
        // ones have sounded. A nested list is passed on as its display text, not walked.
        for (tLogoList* c = list; c && c->first; c = c->rest)
          PlayMelodyToken(c->first->DisplayText(false));
      } else {
        PlayMelodyToken(in.At(i)->AsText());
      }
    }
  });
  return nullptr;
}

// The elapse unit's milliseconds 0..65535: hundredths up to 6553, tenths up to 655.
int32_t NoteDurationMs(tlogoobject* duration) {
  // The range shrinks with the unit so that the product stays within kMaxNoteMs. An input of 25 is
  // 250 ms for code 1, 2500 ms for code 2 and 25 ms otherwise.
  switch (Environment().ellapseUnit) {
    case 1:
      return duration->AsIntegerInRange(0, kMaxNoteMs / 10) * 10;
    case 2:
      return duration->AsIntegerInRange(0, kMaxNoteMs / 100) * 100;
    default:
      return duration->AsIntegerInRange(0, kMaxNoteMs);
  }
}

tlogoobject* Note(void*, tlogoobject* notes, tlogoobject* duration) {
  std::vector<int32_t> chord;
  if (tLogoList* list = tLogoList::Cast(notes)) {
    for (tLogoList* c = list; c && c->first; c = c->rest)
      chord.push_back(c->first->AsIntegerInRange(0, kRestNote));
    // An empty list still takes up its duration, as a rest.
    if (chord.empty()) chord.push_back(kRestNote);
  } else {
    chord.push_back(notes->AsIntegerInRange(0, kRestNote));
  }
  // Notes and duration are both checked before the music use begins, so a bad input fails without
  // touching the music.
  const int32_t ms = NoteDurationMs(duration);
  tMusicUser user;
  EnsureMusicState();
  UntilMusicStops([&] { PlayNotes(chord, ms); });
  return nullptr;
}

// A rest is played as a chord holding only the rest note, so it follows the same path as note and
// can be stopped the same way.
tlogoobject* Rest(void*, tlogoobject* duration) {
  const int32_t ms = duration->AsIntegerInRange(0, kMaxNoteMs);
  EnsureMusicState();
  UntilMusicStops([&] { PlayNotes({kRestNote}, ms); });
  return nullptr;
}

tlogoobject* SetInstrumentPrim(void*, tlogoobject* instrument) {
  // The text is resolved first, so an error there leaves the music state alone.
  const int32_t program = InstrumentFromText(instrument->AsText(), 127);
  EnsureMusicState();
  SetInstrument(program);
  return nullptr;
}

// --- choosers of the composer and of sounds ---

tlogoobject* WaveChooser(void*, tlogoobject*) { return new tLogoList(); }

// The melody goes to the composer as text, and that string is read back into a list only for
// kChooserDoIt; any other answer gives an empty list.
tlogoobject* PlayChooser(void*, tlogoobject* melody) {
  std::string text = melody->DisplayText(false);
  if (ControlServices().ComposeMelody(text) != kChooserDoIt) return new tLogoList();
  return tLogoList::CreateFromText(text, false);
}

// --- speech ---

tlogoobject* SetVoice(void*, tlogoobject* name) {
  if (!SetVoiceByName(name->DisplayText(false))) RaiseValue(erBadValue, name);
  return nullptr;
}

tlogoobject* Say(void*, tLogoStack& stack, int32_t count) {
  std::string text;
  {
    // The inner scope releases the inputs before the speech starts; the text is a copy of its own,
    // with one space between inputs.
    tPoppedInputs in(stack, count);
    if (!Options().soundOption) return nullptr;
    for (size_t i = 0; i < in.size(); ++i) {
      if (i) text += ' ';
      text += in.At(i)->DisplayText(false);
    }
  }
  // What cannot be spoken is not reported.
  SpeakText(text);
  return nullptr;
}

tlogoobject* VoiceChooser(void*) {
  const std::string chosen = ChooseVoiceName();
  // No chosen name is answered as an empty list, not as an empty word.
  if (chosen.empty()) return new tLogoList();
  return NewLogoString(chosen);
}

const tPrimEntry kMediaPrims[] = {
    {217, "playwave", Varying<&PlayWaves, 1>},
    {242, "wavechooser", Fixed<&WaveChooser>},
    {258, "playfile", Fixed<&PlayFile>},
    {259, "play", Varying<&Play, 1>},
    {260, "note", Fixed<&Note>},
    {261, "rest", Fixed<&Rest>},
    {262, "setinstrument", Fixed<&SetInstrumentPrim>},
    {264, "say", Varying<&Say, 1>},
    {277, "setvoice", Fixed<&SetVoice>},
    {343, "voiceChooser", Fixed<&VoiceChooser>},
    {349, "playChooser", Fixed<&PlayChooser>},
};

}  // namespace

void RegisterMediaPrimitives(tPrimRegistrar& registrar) { registrar.Add(kMediaPrims); }
