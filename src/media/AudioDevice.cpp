/*
 * Feeds the program's mix to the sound device through Qt. OpenDeviceDriver first checks that a
 * device can be used, then starts a thread and has the sink built there. From then on the sink
 * reads bytes from a tMixDevice, which turns each read into one Render call on the output. The
 * sample format is fixed at the start: float where the device takes it, otherwise 16-bit integers
 * converted from the float mix.
 */
#include "media/AudioDevice.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "media/AudioOutput.h"
#include "platform/SoundServer.h"

namespace {

// What the sink reads: the mix, converted to the device's sample format.
class tMixDevice final : public QIODevice {
 public:
  tMixDevice(tAudioOutput& output, bool floats) : output_(output), floats_(floats) {}
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return std::numeric_limits<int32_t>::max(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    // A frame is 8 bytes as float and 4 as 16-bit, so a request for 4096 bytes is 512 or 1024
    // frames. A rest smaller than one frame is not filled, and one call renders at most a second
    // of sound.
    const qint64 frameBytes = kOutputChannels * (floats_ ? sizeof(float) : sizeof(int16_t));
    const int32_t frames = int32_t(std::min<qint64>(maxSize / frameBytes, kOutputRate));
    if (frames <= 0) return 0;
    if (floats_) {
      output_.Render(reinterpret_cast<float*>(data), frames);
    } else {
      mix_.resize(size_t(frames) * kOutputChannels);
      output_.Render(mix_.data(), frames);
      int16_t* to = reinterpret_cast<int16_t*>(data);
      // Render has limited the mix to -1..1, so the product stays within -32767..32767 and fits
      // the cast.
      for (size_t i = 0; i < mix_.size(); ++i) to[i] = int16_t(mix_[i] * 32767.0f);
    }
    return frames * frameBytes;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  tAudioOutput& output_;
  bool floats_;
  std::vector<float> mix_;
};

class tSinkDriver final : public tAudioDriver {
 public:
  // Made on the audio thread.
  bool Start(tAudioOutput& output, const QAudioDevice& device) {
    QAudioFormat format;
    format.setSampleRate(kOutputRate);
    format.setChannelCount(kOutputChannels);
    format.setSampleFormat(QAudioFormat::Float);
    bool floats = device.isFormatSupported(format);
    if (!floats) {
      format.setSampleFormat(QAudioFormat::Int16);
      if (!device.isFormatSupported(format)) return false;
    }
    mix_ = new tMixDevice(output, floats);
    mix_->open(QIODevice::ReadOnly);
    sink_ = new QAudioSink(device, format);
    // About 80 ms ahead: short enough that a note starts when it is asked for.
    sink_->setBufferSize(int(format.bytesForDuration(80000)));
    sink_->start(mix_);
    if (sink_->error() == QAudio::NoError && sink_->state() != QAudio::StoppedState) return true;
    // The sink goes first because it still points at mix_.
    delete sink_;
    delete mix_;
    sink_ = nullptr;
    mix_ = nullptr;
    return false;
  }

  QThread thread;
  QObject holder;

 private:
  QAudioSink* sink_ = nullptr;
  tMixDevice* mix_ = nullptr;
};

}  // namespace

std::unique_ptr<tAudioDriver> OpenDeviceDriver(tAudioOutput& output) {
  // The sink waits for its stream in an event loop, which needs the application object (a
  // headless logo-run has none).
  if (!QCoreApplication::instance() || !SoundServerReachable()) return nullptr;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return nullptr;
  auto driver = std::make_unique<tSinkDriver>();
  driver->thread.setObjectName("audio");
  // The call below runs in the thread its context object belongs to, so holder must have moved
  // before it.
  driver->holder.moveToThread(&driver->thread);
  driver->thread.start(QThread::TimeCriticalPriority);
  bool started = false;
  // Blocking keeps the captured locals alive until Start has run, and makes started valid to read
  // afterwards.
  QMetaObject::invokeMethod(
      &driver->holder, [&] { started = driver->Start(output, device); },
      Qt::BlockingQueuedConnection);
  if (!started) {
    driver->thread.quit();
    driver->thread.wait();
    return nullptr;
  }
  return driver;
}
