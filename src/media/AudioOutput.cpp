/*
 * Mixes the program's sources into one stereo stream and paces it when no device does. Sources
 * join from any thread while a driver calls Render, and the mixer's lock guards the list between
 * them. Left is called after that lock is released. A stream source has a second lock and a
 * bounded queue between its producer and the mixer. The program's output picks its driver when the
 * first source arrives and wakes it whenever a source joins an empty list.
 */
#include "media/AudioOutput.h"

#include <algorithm>
#include <thread>

#include "core/processes/Processes.h"
#include "media/AudioDevice.h"
#include "world/services/ProgramServices.h"

// --- the mixer ---

void tAudioOutput::Add(std::shared_ptr<tAudioSource> source) {
  if (!source) return;
  bool wasIdle = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) return;
    wasIdle = sources_.empty();
    sources_.push_back(std::move(source));
  }
  // Called with the lock released: starting a driver can set off Render, which takes the same
  // lock.
  if (wasIdle) Woken();
}

void tAudioOutput::Remove(const tAudioSource* source) {
  // Holds the source past the erase, so that Left, and perhaps the destructor, run outside the
  // lock.
  std::shared_ptr<tAudioSource> gone;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto at = std::find_if(sources_.begin(), sources_.end(),
                           [&](const std::shared_ptr<tAudioSource>& s) { return s.get() == source; });
    if (at == sources_.end()) return;
    gone = std::move(*at);
    sources_.erase(at);
  }
  gone->Left();
}

bool tAudioOutput::Has(const tAudioSource* source) {
  std::lock_guard<std::mutex> guard(lock_);
  return std::any_of(sources_.begin(), sources_.end(),
                     [&](const std::shared_ptr<tAudioSource>& s) { return s.get() == source; });
}

void tAudioOutput::RemoveAll() {
  std::vector<std::shared_ptr<tAudioSource>> gone;
  {
    std::lock_guard<std::mutex> guard(lock_);
    gone.swap(sources_);
  }
  for (auto& source : gone) source->Left();
}

bool tAudioOutput::Idle() {
  std::lock_guard<std::mutex> guard(lock_);
  return sources_.empty();
}

int32_t tAudioOutput::Render(float* out, int32_t frames) {
  std::fill(out, out + size_t(frames) * kOutputChannels, 0.0f);
  std::vector<std::shared_ptr<tAudioSource>> ended;
  int32_t sounding = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The index moves on only when a source stays, since erasing brings the next one into slot i.
    for (size_t i = 0; i < sources_.size();) {
      ++sounding;
      if (sources_[i]->MixInto(out, frames)) {
        ++i;
      } else {
        ended.push_back(std::move(sources_[i]));
        sources_.erase(sources_.begin() + std::ptrdiff_t(i));
      }
    }
  }
  // Limited after all sources are added: two at 0.7 give 1.0, not 1.4.
  for (float* s = out; s < out + size_t(frames) * kOutputChannels; ++s)
    *s = std::clamp(*s, -1.0f, 1.0f);
  rendered_ += frames;
  for (auto& source : ended) source->Left();
  // Sources that ended in this block are counted too, so 0 means the list was empty when the block
  // began.
  return sounding;
}

std::vector<float> tMemoryAudioOutput::PullFrames(int64_t frames) {
  std::vector<float> out(size_t(std::max<int64_t>(frames, 0)) * kOutputChannels);
  // In blocks of 10 ms, as the drivers pull.
  constexpr int64_t kBlock = kOutputRate / 100;
  // 1000 frames are rendered as blocks of 441, 441 and 118.
  for (int64_t done = 0; done < frames; done += kBlock)
    Render(out.data() + done * kOutputChannels, int32_t(std::min(kBlock, frames - done)));
  return out;
}

// --- a whole sound ---

tBufferSource::tBufferSource(std::vector<float> stereo, tFinishedEvent finished)
    : samples_(std::move(stereo)), finished_(std::move(finished)) {}

bool tBufferSource::MixInto(float* out, int32_t frames) {
  const size_t n = std::min(samples_.size() - at_, size_t(frames) * kOutputChannels);
  const float* from = samples_.data() + at_;
  for (size_t i = 0; i < n; ++i) out[i] += from[i];
  at_ += n;
  // The call that uses up the last sample already answers false, so no extra silent block follows.
  return at_ < samples_.size();
}

void tBufferSource::Left() {
  if (finished_) finished_->Set();
}

// --- a stream ---

tStreamSource::tStreamSource(int32_t rate, int32_t channels, tFinishedEvent finished,
                             int32_t maxSeconds)
    : resampler_(rate, channels),
      channels_(std::max(channels, 1)),
      maxSamples_(size_t(std::max(maxSeconds, 1)) * kOutputRate * kOutputChannels),
      finished_(std::move(finished)) {}

// Appends as much as fits, then waits for MixInto to make room for the rest. Left ends the wait
// too, so a producer is not stuck behind a source that was removed.
bool tStreamSource::Queue(std::vector<float>& converted) {
  std::unique_lock<std::mutex> guard(lock_);
  size_t from = 0;
  while (from < converted.size()) {
    room_.wait(guard, [&] { return left_ || queue_.size() - at_ < maxSamples_; });
    if (left_) return false;
    // The part already played goes when what comes would not fit behind it, or it is half.
    const size_t coming = converted.size() - from;
    // Erasing shifts the rest of the queue, so it is put off. With a limit of 2000 and 200 samples
    // coming, 300 played of 1000 stay; 500 played of 1000 go.
    if (at_ > 0 && (queue_.size() + coming > maxSamples_ || at_ * 2 >= queue_.size())) {
      queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(at_));
      at_ = 0;
    }
    const size_t n = std::min(coming, maxSamples_ - std::min(maxSamples_, queue_.size()));
    queue_.insert(queue_.end(), converted.begin() + std::ptrdiff_t(from),
                  converted.begin() + std::ptrdiff_t(from + n));
    from += n;
  }
  return true;
}

bool tStreamSource::Push(const float* samples, int64_t frames) {
  std::vector<float> converted;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Frames pushed after the end of the stream are dropped but answered true; false means that
    // the source has left.
    if (left_ || ended_) return !left_;
    resampler_.Push(samples, frames, converted);
  }
  // Queue takes the lock itself, so it must be free by now.
  return Queue(converted);
}

bool tStreamSource::Push(const int16_t* samples, int64_t frames) {
  std::vector<float> plain(size_t(std::max<int64_t>(frames, 0)) * size_t(channels_));
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = float(samples[i]) / 32768.0f;
  return Push(plain.data(), frames);
}

void tStreamSource::EndOfStream() {
  std::vector<float> converted;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (ended_ || left_) return;
    resampler_.Finish(converted);
  }
  Queue(converted);
  std::lock_guard<std::mutex> guard(lock_);
  // Set only after the resampler's tail is queued; set earlier, MixInto could find the queue empty
  // and end the stream without the tail.
  ended_ = true;
}

bool tStreamSource::MixInto(float* out, int32_t frames) {
  std::lock_guard<std::mutex> guard(lock_);
  const size_t n = std::min(queue_.size() - at_, size_t(frames) * kOutputChannels);
  const float* from = queue_.data() + at_;
  for (size_t i = 0; i < n; ++i) out[i] += from[i];
  at_ += n;
  if (n > 0) room_.notify_all();
  // An empty queue alone does not end the source; it adds nothing and waits for more frames.
  return !(ended_ && at_ == queue_.size());
}

void tStreamSource::Left() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    left_ = true;
  }
  room_.notify_all();
  if (finished_) finished_->Set();
}

// --- the program's output ---

namespace {

std::atomic<bool> gDevicesAllowed{true};

// Pulls 10 ms blocks on the program's clock while anything sounds; sleeps while nothing does.
class tNullDriver final : public tAudioDriver {
 public:
  explicit tNullDriver(tAudioOutput& output) : output_(output) {
    thread_ = std::thread([this] { Run(); });
    thread_.detach();  // the program's end leaves it, as it leaves the processes
  }
  void Wake() override { wake_.Set(); }

 private:
  static constexpr int32_t kBlockMs = 10;
  void Run() {
    std::vector<float> block(size_t(OutputFrames(kBlockMs)) * kOutputChannels);
    for (;;) {
      // Reset comes before the rendering, so a Wake during the round stays set and the wait at its
      // end returns at once.
      wake_.Reset();
      const uint32_t start = ProgramServices().TickCount();
      int64_t blocks = 0;
      int32_t silent = 0;
      // Until nothing has sounded for a block.
      while (silent == 0) {
        // The 1 added makes the first block due at once: 25 ms after the start, 3 blocks are due.
        // The unsigned difference survives a wrap of the tick count.
        const int64_t due = int64_t(uint32_t(ProgramServices().TickCount() - start)) / kBlockMs + 1;
        // A machine stalled for long skips the time rather than rushing through it.
        if (due - blocks > 50) blocks = due - 1;
        for (; blocks < due; ++blocks)
          if (output_.Render(block.data(), int32_t(OutputFrames(kBlockMs))) == 0) silent = 1;
        // The time until the next block is due: after 3 blocks at 25 ms it is 5 ms.
        const int64_t next = blocks * kBlockMs - int64_t(uint32_t(ProgramServices().TickCount() - start));
        if (next > 0 && silent == 0) ProgramServices().WaitForEvents({&never_}, next);
      }
      ProgramServices().WaitForEvents({&wake_}, -1);
    }
  }

  tAudioOutput& output_;
  tLogoEvent wake_;
  tLogoEvent never_;
  std::thread thread_;
};

class tProgramOutput final : public tAudioOutput {
 protected:
  void Woken() override {
    // A second thread arriving here waits until the driver is chosen, so driver_ is set when Wake
    // is called.
    std::call_once(once_, [this] {
      if (gDevicesAllowed) driver_ = OpenDeviceDriver(*this);
      if (!driver_) driver_ = std::make_unique<tNullDriver>(*this);
    });
    driver_->Wake();
  }

 private:
  std::once_flag once_;
  std::unique_ptr<tAudioDriver> driver_;
};

}  // namespace

tAudioOutput& ProgramAudioOutput() {
  // Never destroyed: its driver's thread may still pull at the program's end.
  static auto* output = new tProgramOutput;
  return *output;
}

// Read once, when the driver is chosen; a later call changes nothing.
void AllowAudioDevices(bool allowed) { gDevicesAllowed = allowed; }
