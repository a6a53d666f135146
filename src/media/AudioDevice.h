// The drivers of the program's audio output (AudioOutput.h): what pulls the mix.
#pragma once
#include <memory>

#include "platform/SoundServer.h"

class tAudioOutput;

class tAudioDriver {
 public:
  virtual ~tAudioDriver() = default;
  // A source came while none sounded.
  virtual void Wake() {}
};

// The sound device: a QAudioSink on a thread of its own pulling the mix. Nil when there is no
// device: the program has no Qt application object, no sound server is reachable (none is
// asked for then, so nothing touches the user's files), Qt lists no output, or the sink does
// not start.
std::unique_ptr<tAudioDriver> OpenDeviceDriver(tAudioOutput& output);
