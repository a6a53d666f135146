#include "world/media/Music.h"

#include <algorithm>
#include <mutex>

#include "core/errors/Errors.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/support/GuiCall.h"
#include "world/WorldParts.h"
#include "world/media/Sound.h"
#include "world/services/MediaEngines.h"
#include "world/services/ProgramServices.h"

namespace {

constexpr int32_t kChannels = 16;
constexpr int32_t kOmniOnController = 125;
constexpr int32_t kPolyOnController = 127;

// What a thread's music state starts from; every setting of a thread's state sets it too.
// Guarded by the interpreter lock, as the states are.
struct tMusicDefaults {
  int32_t octave = 3;
  int32_t tempo = 120;
  int32_t defaultLength = 4;
  int32_t tempoStep = 0;
  int32_t program = 0;
  int32_t velocity = 127;
};

// The users' lock: a try from the close timer fails while anybody holds the lock or waits for
// it, so the timer never delays a process that begins to play.
class tUsersLock {
 public:
  void Enter() {
    {
      std::lock_guard<std::mutex> guard(outer_);
      ++count_;
    }
    inner_.lock();
  }
  void Leave() {
    inner_.unlock();
    std::lock_guard<std::mutex> guard(outer_);
    --count_;
  }
  bool TryEnter() {
    std::lock_guard<std::mutex> guard(outer_);
    if (count_ != 0) return false;
    ++count_;
    inner_.lock();  // free: whoever holds it is counted
    return true;
  }

 private:
  std::mutex outer_;
  std::mutex inner_;
  int32_t count_ = 0;
};

class tUsersScope {
 public:
  explicit tUsersScope(tUsersLock& lock) : lock_(lock) { lock_.Enter(); }
  ~tUsersScope() { lock_.Leave(); }
  tUsersScope(const tUsersScope&) = delete;
  tUsersScope& operator=(const tUsersScope&) = delete;

 private:
  tUsersLock& lock_;
};

// The music unit's state in a world.
struct tMusicUnitState : tStatePart {
  tMusicDefaults defaults;
  // The channel table.
  std::mutex channelLock;
  bool channelFree[kChannels] = {true, true, true, true, true, true, true, true,
                                 true, true, true, true, true, true, true, true};
  int32_t channelProgram[kChannels] = {};
  // Under the users' lock.
  tUsersLock usersLock;
  int32_t users = 0;
  std::vector<tLogoEvent*> stopList;  // the music stop events of the processes playing
  bool requested = false;             // a user asked for the output since it last closed
  uint64_t closeGeneration = 0;       // a close timer acts only while it is the latest
  std::atomic<bool> open{false};
  // Every call of the MIDI engine, so the close timer and the processes never meet in it.
  std::mutex deviceLock;
  std::atomic<uint8_t> guiStop{0};  // GuiMusicStop
};

tMusicUnitState& MusicUnit() { return WorldPart<tMusicUnitState>(kPartMusic); }

ProcessMusicState& Music() { return CurrentThreadState().music; }

// Runs the engine calls while the output is open; a close on another thread waits for them or
// comes first, so no message reaches a closed device.
template <class F>
void WithOpenOutput(F&& calls) {
  std::lock_guard<std::mutex> device(MusicUnit().deviceLock);
  if (MusicUnit().open) calls();
}

void SendOmniPoly(int32_t channel) {
  MidiOut().ControlChange(channel, kOmniOnController, 0);
  MidiOut().ControlChange(channel, kPolyOnController, 0);
}

// Under the users' lock.
void OpenMidiOut() {
  std::lock_guard<std::mutex> device(MusicUnit().deviceLock);
  if (!MidiOut().Open()) return;
  MusicUnit().open = true;
  MidiOut().Reset();
  std::lock_guard<std::mutex> channels(MusicUnit().channelLock);
  for (int32_t c = 0; c < kChannels; ++c) {
    if (MusicUnit().channelFree[c]) continue;
    SendOmniPoly(c);
    MidiOut().ProgramChange(c, MusicUnit().channelProgram[c]);
  }
}

// Under the users' lock.
void CloseMidiOut() {
  if (MusicUnit().open.exchange(false)) {
    std::lock_guard<std::mutex> device(MusicUnit().deviceLock);
    MidiOut().Close();
  }
  MusicUnit().requested = false;
}

void CloseTimer(uint64_t generation);

void StartCloseTimer(uint64_t generation) {
  ProgramServices().RunLater(kMidiCloseDelayMs, [generation] { CloseTimer(generation); });
}

// A busy users' lock puts the close off by another delay.
void CloseTimer(uint64_t generation) {
  if (!MusicUnit().usersLock.TryEnter()) {
    StartCloseTimer(generation);
    return;
  }
  if (generation == MusicUnit().closeGeneration && MusicUnit().users == 0) CloseMidiOut();
  MusicUnit().usersLock.Leave();
}

void RemoveFromStopList(tLogoEvent* event) {
  auto at = std::find(MusicUnit().stopList.begin(), MusicUnit().stopList.end(), event);
  if (at != MusicUnit().stopList.end()) MusicUnit().stopList.erase(at);
}

int32_t AllocMusicChannel() {
  std::lock_guard<std::mutex> guard(MusicUnit().channelLock);
  for (int32_t c = 0; c < kChannels; ++c) {
    if (!MusicUnit().channelFree[c]) continue;
    MusicUnit().channelFree[c] = false;
    return c;
  }
  RaiseCode(erFreeChannel);
}

}  // namespace

std::atomic<uint8_t>& GuiMusicStop() { return MusicUnit().guiStop; }

// --- music users ---

void BeginMusic() {
  ProcessMusicState& music = Music();
  tUsersScope scope(MusicUnit().usersLock);
  ++MusicUnit().users;
  ++music.userDepth;
  if (CurrentProcess()) {
    if (!music.stopEvent) music.stopEvent = new tLogoEvent(false);
    // A stop of all music before this one began is over.
    if (music.userDepth == 1) music.stopEvent->Reset();
    MusicUnit().stopList.push_back(music.stopEvent);
  }
  if (!MusicUnit().requested) {
    MusicUnit().requested = true;
    MusicUnit().open = false;
    StopMediaFilesOfType(MidiDeviceType());
    OpenMidiOut();
  }
}

void EndMusic() {
  ProcessMusicState& music = Music();
  tUsersScope scope(MusicUnit().usersLock);
  if (music.userDepth > 0) {
    --music.userDepth;
    if (music.stopEvent) RemoveFromStopList(music.stopEvent);
  }
  if (MusicUnit().users > 0 && --MusicUnit().users == 0) {
    ++MusicUnit().closeGeneration;
    // An output that never opened has nothing to close: the next user tries it again.
    if (MusicUnit().open)
      StartCloseTimer(MusicUnit().closeGeneration);
    else
      MusicUnit().requested = false;
  }
}

void StopAllMusic() {
  tUsersScope scope(MusicUnit().usersLock);
  for (tLogoEvent* event : MusicUnit().stopList) event->Set();
  CloseMidiOut();
  MusicUnit().users = 0;
}

bool MidiOutputOpen() { return MusicUnit().open; }

// --- music state ---

void EnsureMusicState() {
  ProcessMusicState& music = Music();
  if (!music.notInitialised) return;
  music.channel = AllocMusicChannel();
  WithOpenOutput([&] { SendOmniPoly(music.channel); });
  music.octave = MusicUnit().defaults.octave;
  music.defaultLength = MusicUnit().defaults.defaultLength;
  music.tempoStep = MusicUnit().defaults.tempoStep;
  music.notInitialised = 0;
  SetMusicTempo(MusicUnit().defaults.tempo);
  SetInstrument(MusicUnit().defaults.program);
  music.velocity = MusicUnit().defaults.velocity;
}

void ResetMusicState() {
  SetMusicOctave(3);
  SetMusicDefaultLength(4);
  SetMusicTempoStep(0);
  SetMusicTempo(120);
  SetInstrument(0);
  SetMusicVelocity(127);
}

void SetMusicTempo(int32_t tempo) {
  if (tempo < 1) tempo = 1;
  ProcessMusicState& music = Music();
  music.tempo = MusicUnit().defaults.tempo = tempo;
  const int32_t half = tempo / 2;
  int32_t whole = 240000;
  for (int32_t& duration : music.durations) {
    duration = (half + whole) / tempo;
    whole /= 2;
  }
}

void SetMusicOctave(int32_t octave) { Music().octave = MusicUnit().defaults.octave = octave; }
void SetMusicDefaultLength(int32_t length) {
  Music().defaultLength = MusicUnit().defaults.defaultLength = length;
}
void SetMusicTempoStep(int32_t step) { Music().tempoStep = MusicUnit().defaults.tempoStep = step; }
void SetMusicVelocity(int32_t velocity) {
  Music().velocity = MusicUnit().defaults.velocity = velocity;
}

void SetInstrument(int32_t program) {
  ProcessMusicState& music = Music();
  music.program = MusicUnit().defaults.program = program;
  if (program == kRestNote || music.channel < 0 || music.channel >= kChannels) return;
  {
    std::lock_guard<std::mutex> guard(MusicUnit().channelLock);
    MusicUnit().channelProgram[music.channel] = program;
  }
  WithOpenOutput([&] { MidiOut().ProgramChange(music.channel, program); });
}

int32_t FreeMusicChannelCount() {
  std::lock_guard<std::mutex> guard(MusicUnit().channelLock);
  return int32_t(
      std::count(std::begin(MusicUnit().channelFree), std::end(MusicUnit().channelFree), true));
}

void FreeMusicChannel(ProcessMusicState& music) {
  if (!music.notInitialised) {
    std::lock_guard<std::mutex> guard(MusicUnit().channelLock);
    if (music.channel >= 0 && music.channel < kChannels)
      MusicUnit().channelFree[music.channel] = true;
    music.notInitialised = 1;
  }
  if (music.stopEvent) {
    {
      tUsersScope scope(MusicUnit().usersLock);
      while (std::find(MusicUnit().stopList.begin(), MusicUnit().stopList.end(), music.stopEvent) !=
             MusicUnit().stopList.end())
        RemoveFromStopList(music.stopEvent);
    }
    delete music.stopEvent;
    music.stopEvent = nullptr;
  }
  music.userDepth = 0;
}

// --- sounding ---

void PlayNotes(const std::vector<int32_t>& notes, int32_t ms) {
  ProcessMusicState& music = Music();
  const bool chord = !notes.empty() && notes[0] < kRestNote && MusicUnit().open;
  const int32_t channel = music.channel;
  const int32_t velocity = music.velocity;
  // A rest inside a chord sounds nothing: MIDI notes stop at 127.
  auto send = [&](bool on) {
    WithOpenOutput([&] {
      for (int32_t note : notes) {
        if (note >= kRestNote) continue;
        if (on)
          MidiOut().NoteOn(channel, note, velocity);
        else
          MidiOut().NoteOff(channel, note, velocity);
      }
    });
  };
  if (chord) send(true);
  int waited = -1;
  if (!CurrentProcess() && OnGuiThread()) {
    MusicUnit().guiStop = 0;
    const uint32_t start = ProgramServices().TickCount();
    GuiWaitUntil([&] {
      return MusicUnit().guiStop != 0 || int64_t(ProgramServices().TickCount() - start) >= ms;
    });
  } else {
    // Only a music user hears a stop of all music.
    tLogoEvent* stop = music.userDepth > 0 ? music.stopEvent : nullptr;
    waited = WaitUnlocked({stop}, ms);
  }
  if (waited == 0) throw eStopPlayException();
  if (chord) send(false);
  if (waited == kProcessStopped) EndStoppedProcess();
}

void StartNotes(const std::vector<int32_t>& notes) {
  if (notes.empty() || notes[0] >= kRestNote) return;
  const ProcessMusicState& music = Music();
  WithOpenOutput([&] {
    for (int32_t note : notes)
      if (note < kRestNote) MidiOut().NoteOn(music.channel, note, music.velocity);
  });
}

void StopNotes(const std::vector<int32_t>& notes) {
  if (notes.empty() || notes[0] >= kRestNote) return;
  const ProcessMusicState& music = Music();
  WithOpenOutput([&] {
    for (int32_t note : notes)
      if (note < kRestNote) MidiOut().NoteOff(music.channel, note, music.velocity);
  });
}

int32_t MusicDuration(int32_t length) {
  for (int32_t index = 0, l = 1; index < 7; ++index, l *= 2)
    if (l == length) return Music().durations[index];
  return 0;
}

void ResetMusicForTests() {
  MusicUnit().defaults = tMusicDefaults{};
  {
    std::lock_guard<std::mutex> guard(MusicUnit().channelLock);
    std::fill(std::begin(MusicUnit().channelFree), std::end(MusicUnit().channelFree), true);
    std::fill(std::begin(MusicUnit().channelProgram), std::end(MusicUnit().channelProgram), 0);
  }
  tUsersScope scope(MusicUnit().usersLock);
  MusicUnit().users = 0;
  MusicUnit().stopList.clear();
  MusicUnit().requested = false;
  MusicUnit().open = false;
  ++MusicUnit().closeGeneration;
  MusicUnit().guiStop = 0;
}
