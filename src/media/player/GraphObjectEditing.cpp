// The graph objects of timelines and exports, the effect filter's parameters, the grabber's
// copies of the current picture, and the graph's description written out.
#include <fcntl.h>
#include <gst/gst.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <array>
#include <cstring>
#include <stdexcept>

#include "core/services/ImageServices.h"
#include "media/player/GraphObject.h"
#include "media/player/LogoElements.h"
#include "media/player/Timeline.h"
#include "world/media/MediaCache.h"

void TPlayerObject::SetEffectParams(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

TGraphObject::TGraphObject(tTimeline& timeline, TVideoPanel* owner, bool wantEffect,
                           bool wantGrabber, const tGraphOptions& options) {
  owner_ = owner;
  tGraphOptions given = options;
  given.wantEffect = wantEffect;
  Build([&](tMediaGraph::tNotify notify) {
    return tMediaGraph::FromTimeline(timeline, std::move(notify), given);
  }, wantGrabber);
}

TGraphObject::TGraphObject(tTimeline& timeline, const std::string& output,
                           const tOutputSettings& settings, const tGraphOptions& options) {
  std::string error;
  graph_ = tMediaGraph::ForExport(timeline, output, settings, NoticeRoute(), error, options);
  if (!graph_) {
    throw std::runtime_error(error);
  }
}

void TGraphObject::SetEffectParams(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                   int32_t f) {
  if (!graph_ || !graph_->Effect()) return;
  // The filter takes the last two the other way round.
  const std::string error = SetLogoEffectParameters(graph_->Effect(), {a, b, c, d, f, e});
  if (!error.empty()) throw std::runtime_error(error);
  if (GetState() != kGraphRunning) Seek(true, GetPosition());
}

// ============================================================================================
// The grabber.

namespace {

// The newest picture, waiting for a first one at most waitMs.
QImage NewestPicture(tMediaGraph& graph, int32_t waitMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    uint64_t serial = 0;
    QImage picture = graph.Picture(&serial);
    if (serial > 0 && !picture.isNull()) return picture;
    if (clock.elapsed() >= waitMs) return {};
    QThread::msleep(5);
  }
}

}  // namespace

QImage GrabBitmap(tMediaGraph& graph, int32_t waitMs) {
  QImage picture = NewestPicture(graph, waitMs);
  if (picture.isNull()) throw std::runtime_error("GrabBitmap failed");
  // A copy of its own: the graph's picture is shared with the panel and the next frame.
  return picture.copy();
}

void GrabDIB(tMediaGraph& graph, tFrameBlock& block, int32_t waitMs) {
  block.bytes.clear();
  try {
    const QImage picture = NewestPicture(graph, waitMs).convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) return;
    const int32_t w = picture.width(), h = picture.height();
    const size_t row = size_t(w) * 4, size = row * size_t(h);
    block.bytes.assign(40 + size, 0);
    uint8_t* header = block.bytes.data();
    auto put32 = [&](size_t at, int32_t v) { std::memcpy(header + at, &v, 4); };
    auto put16 = [&](size_t at, int16_t v) { std::memcpy(header + at, &v, 2); };
    put32(0, 40);           // header size
    put32(4, w);            // width
    put32(8, -h);           // height: negative, from the top down
    put16(12, 1);           // planes
    put16(14, 32);          // bits per pixel
    put32(16, 0);           // no compression
    put32(20, int32_t(size));
    for (int32_t y = 0; y < h; ++y) std::memcpy(header + 40 + row * size_t(y), picture.constScanLine(y), row);
  } catch (...) {
    // No exception leaves: a failure is an empty block.
    block.bytes.clear();
  }
}

template <class Copy>
void TGraphObject::Capture(Copy copy) {
  const int32_t s = GetState();
  // A graph not running takes its current position's picture afresh: a paused one is sought
  // there again (a flushing seek renders it anew), a stopped one is paused for it and stopped
  // again after.
  if (s == kGraphPaused) graph_->Seek(tTimeFormat::mediaTime, true, graph_->Position(tTimeFormat::mediaTime));
  if (s == kGraphStopped) Pause();
  try {
    copy(*graph_);
  } catch (...) {
    if (s == kGraphStopped) Stop();
    throw;
  }
  if (s == kGraphStopped) Stop();
}

QImage TGraphObject::CaptureFrameBitmap() {
  if (!grabber_ || !graph_) return {};
  QImage picture;
  Capture([&](tMediaGraph& g) { picture = GrabBitmap(g); });
  return picture;
}

void TGraphObject::CaptureFrameDIB(tFrameBlock& block) {
  block.bytes.clear();
  if (!grabber_ || !graph_) return;
  try {
    Capture([&](tMediaGraph& g) { GrabDIB(g, block); });
  } catch (...) {
    block.bytes.clear();
  }
}

tlogoobject* TGraphObject::CaptureFrameImage() {
  QImage picture;
  try {
    picture = CaptureFrameBitmap();
  } catch (const std::exception&) {
    return nullptr;
  }
  if (picture.isNull()) return nullptr;
  picture = picture.convertToFormat(QImage::Format_RGB32);
  tPicturePixels pixels;
  pixels.width = picture.width();
  pixels.height = picture.height();
  pixels.pixels.resize(size_t(pixels.width) * size_t(pixels.height));
  for (int32_t y = 0; y < pixels.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(picture.constScanLine(y));
    for (int32_t x = 0; x < pixels.width; ++x)
      pixels.pixels[size_t(y) * size_t(pixels.width) + size_t(x)] = row[x] | 0xFF000000u;
  }
  return ImageServices().ImageFromPixels(pixels);
}

// ============================================================================================
// The description written out.

std::string TGraphObject::SaveGraph(const std::string& fileName) {
  if (!graph_) return {};
  // Only the name's file part counts, and it goes into the run's own folder.
  const size_t slash = fileName.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return {};
  const std::string folder = PrivateTempFolder();
  if (folder.empty()) return {};
  const std::string path = folder + base;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  const std::string text = graph_->Description();
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
  if (done != text.size()) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}
