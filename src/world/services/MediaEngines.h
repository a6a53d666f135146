// The engines the world makes sound and speech with: the MIDI output, the wave player, the
// media control (our subset of MCI command strings) and the speech engine. Each interface's
// own answers are those of a machine without the engine: no MIDI device, silent waves, an
// error code for every media command, no voice. The program's wiring installs the real engines
// (FluidSynth, Qt Multimedia, a speech library); tests install recording fakes.
//
// Texts are 8-bit Logo text in the project's code page; an engine converts them where it meets
// its library. An engine that needs the GUI thread goes there itself (CallInGuiThread), as the
// clipboard does; the world calls it from the process, holding the interpreter lock.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/services/Service.h"
#include "world/WorldParts.h"

class tLogoEvent;

// Set by an engine when a sound it plays has ended, was stopped or was replaced. The waiting
// process and the engine share it, so whichever lets go last frees it.
using tFinishedEvent = std::shared_ptr<tLogoEvent>;
tFinishedEvent NewFinishedEvent();

// One General MIDI output shared by the program. The music unit (world/media/Music.h) calls it
// under its own lock, from a Logo process or from its close timer. Channels are 0..15; channel
// 9 is a melodic channel like the others (an engine whose channel 9 plays drums makes it
// melodic when it opens).
class tMidiOut {
 public:
  virtual ~tMidiOut() = default;
  // Opens the synthesizer; false when there is none (FluidSynth: no General MIDI SoundFont
  // found). Absent: false, so notes are silent and take no time.
  virtual bool Open();
  // Silences every channel and sets its controllers back. Absent: nothing.
  virtual void Reset();
  virtual void Close();
  virtual void NoteOn(int32_t channel, int32_t note, int32_t velocity);
  virtual void NoteOff(int32_t channel, int32_t note, int32_t velocity);
  virtual void ProgramChange(int32_t channel, int32_t program);
  virtual void ControlChange(int32_t channel, int32_t controller, int32_t value);
};

// Wave sounds, one at a time: a new one replaces the one playing.
class tWavePlayer {
 public:
  virtual ~tWavePlayer() = default;
  // Starts the sound file (an archive entry is found through the media cache); finished is set
  // when it has played to its end, is stopped or is replaced. A file that cannot be played is
  // silent and sets finished at once. Absent: finished set at once, nothing played.
  virtual void Play(const std::string& fileName, const tFinishedEvent& finished);
  // Stops the sound playing. Absent: nothing.
  virtual void Stop();
};

// A player window that openvideo asks for: the style, caption and place already read.
struct tMciWindowRequest {
  std::string file;   // as given (not through the media cache)
  std::string alias;
  std::string caption;
  uint32_t style = 0;  // window style bits, visible and clipping its siblings included
  bool child = false;  // inside the main window's current page (none: a window of its own)
  bool buttons = false;  // with its row of transport buttons
  int32_t left = 0, top = 0, width = 0, height = 0;
  // A child's parent: the current page's drawing screen (the window layer's control); nil for
  // a window of its own.
  void* parent = nullptr;
};

// The media control: our own subset of MCI command strings, which only plays. The world never
// hands it a command that records, saves, captures, deletes or opens a new element, so no
// command writes a file; an open finds its element only through the media cache.
class tMciService {
 public:
  virtual ~tMciService() = default;
  // The device type that plays the file ("waveaudio", "sequencer" ...), empty when none.
  // Absent: empty.
  virtual std::string DeviceForFile(const std::string& fileName);
  // Starts playing a media file of that device type, on the path the media cache answered for
  // it (not looked up again); finished is set at its end, or when another file of its type or
  // a stop ends it. Answers 0, or an error code when nothing started. Absent: kMciNoDevice.
  virtual int32_t PlayFile(const std::string& fileName, const std::string& deviceType,
                           const tFinishedEvent& finished);
  // Closes the file PlayFile started with that event, stopping it when it still plays (its
  // process was stopped, or it ended). Absent: nothing.
  virtual void EndFile(const tFinishedEvent& finished);
  // Stops every file playing on the device type (their finished set): music or a wave sound
  // begins. Absent: nothing.
  virtual void StopFiles(const std::string& deviceType);
  // Sends a command string; the reply (at most 255 characters) in reply. With notify the main
  // window is told when the command completes (it runs the world's notify list). Answers 0 or
  // an error code. Absent: kMciNoDevice.
  virtual int32_t Send(const std::string& command, std::string& reply, bool notify);
  // openvideo with an empty options list: the file opened under the alias; MCI's reply in
  // reply. Absent: kMciNoDevice.
  virtual int32_t OpenAlias(const std::string& file, const std::string& alias, std::string& reply);
  // openvideo with a player window; the device id (0..65535) in deviceId. Absent: kMciNoDevice.
  virtual int32_t OpenWindow(const tMciWindowRequest& request, int32_t& deviceId);
  // closevideo: the first player window whose alias equals the text as Logo names compare is
  // closed, else the device of that alias. Absent: kMciNoDevice.
  virtual int32_t Close(const std::string& alias);
  // The engine's text for an error code, a phrase without a closing full stop (the message
  // that carries it brings its own); empty when it has none. Absent: empty.
  virtual std::string ErrorText(int32_t code);
};

// A command sent with notify has completed: a process "@mci" runs the world's notify list (the
// one mci was last given) in the main window's object. Any thread, holding no lock the process
// could need; it only starts the process.
void RunMciNotifyList();

// The device type our media control plays a file with, by its extension (in place of the
// system profile's table): waveaudio, sequencer or mpegvideo; empty when none.
std::string MciDeviceTypeOf(const std::string& fileName);

// The absent media control's answer to every command.
inline constexpr int32_t kMciNoDevice = 1;
// The answer to a command the world refuses (one that would write a file).
inline constexpr int32_t kMciRefused = 2;

// Told by a speech engine when its audio starts and stops (from any thread).
class tSpeechEvents {
 public:
  virtual ~tSpeechEvents() = default;
  virtual void AudioStarted() = 0;
  virtual void AudioEnded() = 0;
};

// What the voice dialog shows of a voice.
struct tVoiceInfo {
  std::string language;  // a locale name ("en-gb"), empty when unknown
  std::string product;
  int32_t gender = 0;    // 0 none, 1 male, 2 female
  int32_t age = 0;       // 0 unknown
};

// Text to speech: voices with descriptions, one of them current. Our one engine stands where
// the second speech interface stood, so projects name its voices with "[SAPI5]: ".
class tSpeechEngine {
 public:
  virtual ~tSpeechEngine() = default;
  // Makes the engine ready, connecting its audio start and end to the events; false when there
  // is none. Absent: false (no speech engine).
  virtual bool Create(tSpeechEvents& events);
  // The descriptions of the voices, in the engine's order. Absent: none.
  virtual std::vector<std::string> Voices();
  // The description of the current voice. Absent: empty.
  virtual std::string CurrentVoice();
  // Makes the voice of that description (compared exactly) current; false when it fails.
  // Absent: false.
  virtual bool SelectVoice(const std::string& description);
  // Speaks asynchronously, first purging what it was saying (an empty text only purges);
  // false when it fails. Absent: false.
  virtual bool Speak(const std::string& text);
  // The properties of the voice of that description. Absent: all empty.
  virtual tVoiceInfo Describe(const std::string& description);
};

inline constexpr tWorldServiceSlot<tMidiOut, kPartMidiOut> gMidiOut{};
inline constexpr tWorldServiceSlot<tWavePlayer, kPartWavePlayer> gWavePlayer{};
inline constexpr tWorldServiceSlot<tMciService, kPartMciService> gMciService{};
inline constexpr tWorldServiceSlot<tSpeechEngine, kPartSpeechEngine> gSpeechEngine{};
inline tMidiOut& MidiOut() { return gMidiOut.Get(); }
inline tWavePlayer& WavePlayer() { return gWavePlayer.Get(); }
inline tMciService& MciService() { return gMciService.Get(); }
inline tSpeechEngine& SpeechEngine() { return gSpeechEngine.Get(); }
