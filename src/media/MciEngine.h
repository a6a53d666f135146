// The media control (tMciService): our own subset of MCI command strings, parsed into records;
// no text is handed on to anything else. Devices by file extension: waves (libsndfile, whole,
// into the audio output) are "waveaudio", MIDI files (a FluidSynth file player on a
// synthesizer of its own) are "sequencer"; "mpegvideo" files (mp3, videos) are played by the
// video maker the program registers (the media player's GStreamer graph, which this library
// cannot link), and are "unsupported" without one. Commands: open, close, play, stop, pause,
// resume, seek, step, status, set time format, where, put, update, realize; those that would
// record, save, capture, delete or make a new element are refused, "window" (video into any
// window) is no command of ours, and the engine never writes a file. An element is found only
// through the media cache.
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
// An mpegvideo device, made by the registered maker. Positions and lengths are in its time
// format: milliseconds, or frames once SetFrames took. Callable from any thread; the device
// keeps its own calls one at a time.
class tMciVideo {
 public:
  virtual ~tMciVideo() = default;
  // False when the media has no frames to count (a sound).
  virtual bool SetFrames(bool frames) = 0;
  virtual int64_t Length() = 0;
  virtual int64_t Position() = 0;
  // From..to (each -1: the position, the end); done is set when it stops for any reason,
  // completed runs (on any thread, no lock of the device held) only when it reaches its end.
  virtual int32_t Play(int64_t from, int64_t to, tFinishedEvent done,
                       std::function<void()> completed) = 0;
  // Stops where it is; a pause is remembered for resume.
  virtual void Stop(bool pausing) = 0;
  virtual int32_t Seek(int64_t target) = 0;
  // By frames; kMciOutOfRange when it would leave the media.
  virtual int32_t Step(int64_t frames) = 0;
  virtual bool Playing() = 0;
  virtual bool Paused() = 0;
  // The video's natural rectangle (source) or where it is drawn (destination): x y w h.
  virtual void Where(bool source, int32_t rect[4]) = 0;
  virtual int32_t Put(const int32_t rect[4]) = 0;
};

class tMciEngine;

// Makes the mpegvideo devices and the player windows (the media player's library).
class tMciVideoMaker {
 public:
  virtual ~tMciVideoMaker() = default;
  // The file (a path from the media cache) on a device of its own; nil when it cannot be played.
  virtual std::shared_ptr<tMciVideo> Open(const std::string& path) = 0;
  // openvideo's player window: the device goes into the engine under the request's alias
  // (AddDevice); 0 and its id, or an error code. Called holding none of the engine's locks.
  virtual int32_t OpenWindow(tMciEngine& engine, const tMciWindowRequest& request,
                             const std::string& path, int32_t& deviceId) = 0;
  // Closes the first player window whose alias equals the text as Logo names compare; false
  // when there is none.
  virtual bool CloseWindow(const std::string& alias) = 0;
};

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

  // Where mpegvideo devices and player windows come from (nil: nowhere). Set once at start-up.
  void SetVideoMaker(tMciVideoMaker* maker) { videoMaker_ = maker; }
  // A video device made outside a command (a player window's) under the alias: its id, or
  // kMciAliasInUse as a negative number.
  int32_t AddDevice(const std::string& alias, std::shared_ptr<tMciVideo> video);
  // Closes the device of the alias if it is still that video's (a player window going).
  void CloseDevice(const std::string& alias, const tMciVideo* video);

  class tDevice;

  // Told when a play given with notify (and sent with notify) reaches the end of its media, on
  // the thread that renders it, with none of the engine's locks held. The world's notify list
  // by default.
  std::function<void()> completed = &RunMciNotifyList;

 private:
  int32_t Open(const tMciCommand& command, std::string& reply);
  // Opens the device of the type on a path the media cache answered, under the alias.
  int32_t OpenElement(const std::string& type, const std::string& alias, const std::string& path,
                      std::string& reply);
  int32_t Run(const tMciCommand& command, std::string& reply, bool notifyWindow);
  std::shared_ptr<tDevice> Find(const std::string& alias);

  tAudioOutput& output_;
  std::vector<std::string> soundFonts_;
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<tDevice>> devices_;  // by lower-case alias
  std::map<tLogoEvent*, std::string> files_;                 // PlayFile's aliases by event
  int32_t nextFile_ = 0;
  int32_t nextId_ = 1;
  tMciVideoMaker* videoMaker_ = nullptr;
};
