#include "world/media/Music.h"

#include <algorithm>
#include <mutex>

#include "core/errors/Errors.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/support/GuiCall.h"
#include "world/media/Sound.h"
#include "world/services/MediaEngines.h"
#include "world/services/ProgramServices.h"

std::atomic<uint8_t> gGuiMusicStop{0};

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
tMusicDefaults gDefaults;

// The channel table.
std::mutex gChannelLock;
bool gChannelFree[kChannels] = {true, true, true, true, true, true, true, true,
                                true, true, true, true, true, true, true, true};
int32_t gChannelProgram[kChannels] = {};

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

// Under the users' lock.
tUsersLock gUsersLock;
int32_t gUsers = 0;
std::vector<tLogoEvent*> gStopList;  // the music stop events of the processes playing
bool gRequested = false;             // a user asked for the output since it last closed
uint64_t gCloseGeneration = 0;       // a close timer acts only while it is the latest
std::atomic<bool> gOpen{false};

// Every call of the MIDI engine, so the close timer and the processes never meet in it.
std::mutex gDeviceLock;

ProcessMusicState& Music() { return CurrentThreadState().music; }

// Runs the engine calls while the output is open; a close on another thread waits for them or
// comes first, so no message reaches a closed device.
template <class F>
void WithOpenOutput(F&& calls) {
  std::lock_guard<std::mutex> device(gDeviceLock);
  if (gOpen) calls();
}

void SendOmniPoly(int32_t channel) {
  MidiOut().ControlChange(channel, kOmniOnController, 0);
  MidiOut().ControlChange(channel, kPolyOnController, 0);
}

// Under the users' lock.
void OpenMidiOut() {
  std::lock_guard<std::mutex> device(gDeviceLock);
  if (!MidiOut().Open()) return;
  gOpen = true;
  MidiOut().Reset();
  std::lock_guard<std::mutex> channels(gChannelLock);
  for (int32_t c = 0; c < kChannels; ++c) {
    if (gChannelFree[c]) continue;
    SendOmniPoly(c);
    MidiOut().ProgramChange(c, gChannelProgram[c]);
  }
}

// Under the users' lock.
void CloseMidiOut() {
  if (gOpen.exchange(false)) {
    std::lock_guard<std::mutex> device(gDeviceLock);
    MidiOut().Close();
  }
  gRequested = false;
}

void CloseTimer(uint64_t generation);

void StartCloseTimer(uint64_t generation) {
  ProgramServices().RunLater(kMidiCloseDelayMs, [generation] { CloseTimer(generation); });
}

// A busy users' lock puts the close off by another delay.
void CloseTimer(uint64_t generation) {
  if (!gUsersLock.TryEnter()) {
    StartCloseTimer(generation);
    return;
  }
  if (generation == gCloseGeneration && gUsers == 0) CloseMidiOut();
  gUsersLock.Leave();
}

void RemoveFromStopList(tLogoEvent* event) {
  auto at = std::find(gStopList.begin(), gStopList.end(), event);
  if (at != gStopList.end()) gStopList.erase(at);
}

int32_t AllocMusicChannel() {
  std::lock_guard<std::mutex> guard(gChannelLock);
  for (int32_t c = 0; c < kChannels; ++c) {
    if (!gChannelFree[c]) continue;
    gChannelFree[c] = false;
    return c;
  }
  RaiseCode(erFreeChannel);
}

}  // namespace

// --- music users ---

void BeginMusic() {
  ProcessMusicState& music = Music();
  tUsersScope scope(gUsersLock);
  ++gUsers;
  ++music.userDepth;
  if (CurrentProcess()) {
    if (!music.stopEvent) music.stopEvent = new tLogoEvent(false);
    // A stop of all music before this one began is over.
    if (music.userDepth == 1) music.stopEvent->Reset();
    gStopList.push_back(music.stopEvent);
  }
  if (!gRequested) {
    gRequested = true;
    gOpen = false;
    StopMediaFilesOfType(MidiDeviceType());
    OpenMidiOut();
  }
}

void EndMusic() {
  ProcessMusicState& music = Music();
  tUsersScope scope(gUsersLock);
  if (music.userDepth > 0) {
    --music.userDepth;
    if (music.stopEvent) RemoveFromStopList(music.stopEvent);
  }
  if (gUsers > 0 && --gUsers == 0) {
    ++gCloseGeneration;
    // An output that never opened has nothing to close: the next user tries it again.
    if (gOpen)
      StartCloseTimer(gCloseGeneration);
    else
      gRequested = false;
  }
}

void StopAllMusic() {
  tUsersScope scope(gUsersLock);
  for (tLogoEvent* event : gStopList) event->Set();
  CloseMidiOut();
  gUsers = 0;
}

bool MidiOutputOpen() { return gOpen; }

// --- music state ---

void EnsureMusicState() {
  ProcessMusicState& music = Music();
  if (!music.notInitialised) return;
  music.channel = AllocMusicChannel();
  WithOpenOutput([&] { SendOmniPoly(music.channel); });
  music.octave = gDefaults.octave;
  music.defaultLength = gDefaults.defaultLength;
  music.tempoStep = gDefaults.tempoStep;
  music.notInitialised = 0;
  SetMusicTempo(gDefaults.tempo);
  SetInstrument(gDefaults.program);
  music.velocity = gDefaults.velocity;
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
  music.tempo = gDefaults.tempo = tempo;
  const int32_t half = tempo / 2;
  int32_t whole = 240000;
  for (int32_t& duration : music.durations) {
    duration = (half + whole) / tempo;
    whole /= 2;
  }
}

void SetMusicOctave(int32_t octave) { Music().octave = gDefaults.octave = octave; }
void SetMusicDefaultLength(int32_t length) {
  Music().defaultLength = gDefaults.defaultLength = length;
}
void SetMusicTempoStep(int32_t step) { Music().tempoStep = gDefaults.tempoStep = step; }
void SetMusicVelocity(int32_t velocity) { Music().velocity = gDefaults.velocity = velocity; }

void SetInstrument(int32_t program) {
  ProcessMusicState& music = Music();
  music.program = gDefaults.program = program;
  if (program == kRestNote || music.channel < 0 || music.channel >= kChannels) return;
  {
    std::lock_guard<std::mutex> guard(gChannelLock);
    gChannelProgram[music.channel] = program;
  }
  WithOpenOutput([&] { MidiOut().ProgramChange(music.channel, program); });
}

int32_t FreeMusicChannelCount() {
  std::lock_guard<std::mutex> guard(gChannelLock);
  return int32_t(std::count(std::begin(gChannelFree), std::end(gChannelFree), true));
}

void FreeMusicChannel(ProcessMusicState& music) {
  if (!music.notInitialised) {
    std::lock_guard<std::mutex> guard(gChannelLock);
    if (music.channel >= 0 && music.channel < kChannels) gChannelFree[music.channel] = true;
    music.notInitialised = 1;
  }
  if (music.stopEvent) {
    {
      tUsersScope scope(gUsersLock);
      while (std::find(gStopList.begin(), gStopList.end(), music.stopEvent) != gStopList.end())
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
  const bool chord = !notes.empty() && notes[0] < kRestNote && gOpen;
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
    gGuiMusicStop = 0;
    const uint32_t start = ProgramServices().TickCount();
    GuiWaitUntil([&] {
      return gGuiMusicStop != 0 || int64_t(ProgramServices().TickCount() - start) >= ms;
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
  gDefaults = tMusicDefaults{};
  {
    std::lock_guard<std::mutex> guard(gChannelLock);
    std::fill(std::begin(gChannelFree), std::end(gChannelFree), true);
    std::fill(std::begin(gChannelProgram), std::end(gChannelProgram), 0);
  }
  tUsersScope scope(gUsersLock);
  gUsers = 0;
  gStopList.clear();
  gRequested = false;
  gOpen = false;
  ++gCloseGeneration;
  gGuiMusicStop = 0;
}
