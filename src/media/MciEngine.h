// The media control (tMciService): our own subset of MCI command strings, parsed into records;
// no text is handed on to anything else. Devices by file extension: waves (libsndfile, whole,
// into the audio output) are "waveaudio", MIDI files (a FluidSynth file player on a
// synthesizer of its own) are "sequencer"; "mpegvideo" files (mp3, videos) have no device
// here yet. Commands: open, close, play, stop, pause, resume, seek, status, set time format,
// update, realize; those that would record, save, capture, delete or make a new element are
// refused, and the engine never writes a file. An element is found only through the media cache.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/AudioOutput.h"
#include "world/services/MediaEngines.h"

// The engine's error codes (0 is success; kMciNoDevice and kMciRefused as the world has them).
enum tMciError : int32_t {
  kMciUnknownCommand = 261,
  kMciBadKeyword = 259,
  kMciMissingValue = 273,
  kMciUnsupported = 274,
  kMciFileNotFound = 275,
  kMciNoSuchDevice = 263,
  kMciNoDeviceType = 266,
  kMciAliasInUse = 289,
  kMciOutOfRange = 282,
  kMciBadNumber = 270,
};

// A command string taken apart: the verb and the device name (both as written), then the
// remaining words; wait and notify taken out wherever they stand.
struct tMciCommand {
  std::string verb;
  std::string device;
  std::vector<std::string> words;
  bool wait = false;
  bool notify = false;
};
// 0, or kMciUnknownCommand (an unknown verb), kMciRefused (a verb that would write),
// kMciMissingValue (no device name, an open quote).
int32_t ParseMciCommand(const std::string& text, tMciCommand& command);

class tMciEngine final : public tMciService {
 public:
  // soundFonts: the places of the sequencer's General MIDI SoundFont.
  explicit tMciEngine(tAudioOutput& output, std::vector<std::string> soundFonts);
  ~tMciEngine() override;

  std::string DeviceForFile(const std::string& fileName) override;
  int32_t PlayFile(const std::string& fileName, const std::string& deviceType,
                   const tFinishedEvent& finished) override;
  void EndFile(const tFinishedEvent& finished) override;
  void StopFiles(const std::string& deviceType) override;
  int32_t Send(const std::string& command, std::string& reply, bool notify) override;
  int32_t OpenAlias(const std::string& file, const std::string& alias, std::string& reply) override;
  int32_t OpenWindow(const tMciWindowRequest& request, int32_t& deviceId) override;
  int32_t Close(const std::string& alias) override;
  std::string ErrorText(int32_t code) override;

  class tDevice;

  // Told when a play given with notify (and sent with notify) reaches the end of its media, on
  // the thread that renders it, with none of the engine's locks held. The world's notify list
  // by default.
  std::function<void()> completed = &RunMciNotifyList;

 private:
  int32_t Open(const tMciCommand& command, std::string& reply);
  int32_t Run(const tMciCommand& command, std::string& reply, bool notifyWindow);
  std::shared_ptr<tDevice> Find(const std::string& alias);

  tAudioOutput& output_;
  std::vector<std::string> soundFonts_;
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<tDevice>> devices_;  // by lower-case alias
  std::map<tLogoEvent*, std::string> files_;                 // PlayFile's aliases by event
  int32_t nextFile_ = 0;
  int32_t nextId_ = 1;
};
