/*
 * Records the default audio input with Qt and hands it on as whole 16-bit samples.
 * MakeMicrophoneInput gives null unless a sound server, an input device and the format are all
 * there. Start opens the source, and each readyRead then runs Read, which cuts the bytes into
 * samples and calls the sink until Stop.
 */
#include "media/voice/VoiceAudio.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QByteArray>
#include <QIODevice>
#include <QMediaDevices>
#include <cstring>
#include <vector>

#include "platform/SoundServer.h"

namespace {

class tMicrophoneInput final : public tVoiceAudioInput {
 public:
  tMicrophoneInput(const QAudioDevice& device, const QAudioFormat& format)
      : device_(device), format_(format) {}
  ~tMicrophoneInput() override { Stop(); }

  bool Start(tVoiceAudioSink& sink) override {
    if (source_) return true;
    auto source = std::make_unique<QAudioSource>(device_, format_);
    QIODevice* io = source->start();
    // Nothing is kept until the source runs: a failed start destroys the local source and leaves
    // source_ null, so a later Start can try again.
    if (!io || source->error() != QAudio::NoError) return false;
    sink_ = &sink;
    odd_.clear();
    // The source is the connection's context, so resetting it in Stop also ends the calls into
    // this object.
    QObject::connect(io, &QIODevice::readyRead, source.get(), [this, io] { Read(io); });
    source_ = std::move(source);
    return true;
  }

  void Stop() override {
    if (!source_) return;
    source_->stop();
    source_.reset();
    sink_ = nullptr;
  }

 private:
  void Read(QIODevice* io) {
    // With one byte kept and 5 read, the 6 bytes make 3 samples and nothing is left over.
    QByteArray bytes = odd_ + io->readAll();
    const qsizetype count = bytes.size() / 2;
    // A sample split between two reads waits for its second byte.
    odd_ = bytes.right(bytes.size() % 2);
    if (count == 0 || !sink_) return;
    samples_.resize(size_t(count));
    std::memcpy(samples_.data(), bytes.constData(), size_t(count) * 2);
    sink_->HearSamples(samples_.data(), samples_.size());
  }

  QAudioDevice device_;
  QAudioFormat format_;
  std::unique_ptr<QAudioSource> source_;
  tVoiceAudioSink* sink_ = nullptr;
  QByteArray odd_;
  std::vector<int16_t> samples_;
};

}  // namespace

std::unique_ptr<tVoiceAudioInput> MakeMicrophoneInput() {
  // Without a sound server Qt's audio layer would leave a folder in the user's home.
  if (!SoundServerReachable()) return nullptr;
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) return nullptr;
  QAudioFormat format;
  format.setSampleRate(kVoiceSampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) return nullptr;
  return std::make_unique<tMicrophoneInput>(device, format);
}
