// Timelines on GStreamer Editing Services: two generated clips with a crossfade, a wipe, a
// title and an effect, previewed through null sinks and exported in several kinds, each file
// read back by the discoverer; and the errors of clips, catalogue entries, properties and
// export kinds.
#include <ges/ges.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "media/ElementCatalogue.h"
#include "core/support/GuiCall.h"
#include "media/player/GraphObject.h"
#include "media/player/Timeline.h"
#include "tests/media/player/EditingTestSupport.h"
#include "tests/media/player/PlayerTestSupport.h"

using namespace playertest;
using namespace editingtest;

namespace {

constexpr tMediaTime kSecond = kMediaTimeUnitsPerSecond;
const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);

class EditingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    App();
    folder_ = new QTemporaryDir;
    ASSERT_TRUE(InitMediaEditing());
    ASSERT_TRUE(WriteColourClip(Path("red.avi"), 0xFF0000, 2, 440));
    ASSERT_TRUE(WriteColourClip(Path("blue.avi"), 0x0000FF, 2, 880));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::string Path(const std::string& name) {
    return folder_->path().toStdString() + "/" + name;
  }

  void SetUp() override {
    panel = std::make_unique<TVideoPanel>(nullptr);
    panel->resize(160, 120);
  }

  // Red from 0 to 2 s, blue from 1.5 to 3.5 s, red again in black and white from 3 to 5 s:
  // a crossfade over 1.5 .. 2 s, a wipe from the left over 3 .. 3.5 s, a title over the first
  // second on the layer above.
  std::unique_ptr<tTimeline> Edited() {
    auto timeline = std::make_unique<tTimeline>(CustomVideoFormat(160, 120, 10));
    timeline->AddLayer();
    timeline->AddClip(1, Path("red.avi"), 0, 2 * kSecond);
    timeline->AddClip(1, Path("blue.avi"), 15 * kSecond / 10, 2 * kSecond);
    tTimelineElement& last = timeline->AddClip(1, Path("red.avi"), 3 * kSecond, 2 * kSecond);
    timeline->SetTransition(1, 175 * kSecond / 100, catalogue.Transition("Fade"));
    timeline->SetTransition(1, 325 * kSecond / 100, catalogue.Transition("Horizontal"));
    // The title font, large enough to be seen in so small a picture.
    tTextClipFontDescriptor font;
    font.Assign(catalogue.titleFont);
    font.SetSize(0.25);
    timeline->AddTitle(0, 0, kSecond, "Logo", &catalogue.Text("Text block in the centre"), font);
    timeline->AddEffect(last, catalogue.Effect("Black and white"));
    return timeline;
  }

  static tOutputSettings Settings(uint8_t kind) {
    tOutputSettings s;
    s.outputKind = kind;
    s.video = VideoPreset(1).format;  // the project's own
    s.audio = AudioPreset(4).format;  // CD
    return s;
  }

  // Exports and waits for the end; the error, empty when the file was written.
  static std::string Export(tTimeline& timeline, const std::string& file, const tOutputSettings& s) {
    TGraphObject exporter(timeline, file, s);
    exporter.Play(kStopAtEnd);
    if (!WaitFor([&] { return exporter.ExportCompleted() || !exporter.ExportError().empty(); },
                 60000))
      return "the export did not end";
    return exporter.ExportError();
  }

  QImage FrameAt(TGraphObject& graph, tMediaTime at) {
    graph.SetPosition(at);
    return graph.CaptureFrameBitmap();
  }

  static QTemporaryDir* folder_;
  tElementCatalogue catalogue;
  std::unique_ptr<TVideoPanel> panel;
};

QTemporaryDir* EditingTest::folder_ = nullptr;

TEST_F(EditingTest, ThePreviewShowsClipsTransitionsTitleAndEffect) {
  auto timeline = Edited();
  TGraphObject preview(*timeline, panel.get(), false, true);
  ASSERT_NE(preview.Graph(), nullptr);
  EXPECT_EQ(preview.GetDuration(), 5 * kSecond);
  EXPECT_EQ(preview.GetState(), kGraphPaused);

  const QImage red = FrameAt(preview, kSecond);
  ASSERT_FALSE(red.isNull());
  EXPECT_EQ(red.size(), QSize(160, 120));
  EXPECT_TRUE(Near(At(red, 0.5, 0.5), kRed)) << std::hex << At(red, 0.5, 0.5);
  EXPECT_EQ(preview.GetPosition(), kSecond);

  const QImage blue = FrameAt(preview, 25 * kSecond / 10);
  EXPECT_TRUE(Near(At(blue, 0.5, 0.5), kBlue)) << std::hex << At(blue, 0.5, 0.5);

  // Halfway through the crossfade: neither clip's frame, some of both.
  const QImage mixed = FrameAt(preview, 175 * kSecond / 100);
  const QRgb m = At(mixed, 0.5, 0.5);
  EXPECT_FALSE(Near(m, At(red, 0.5, 0.5))) << std::hex << m;
  EXPECT_FALSE(Near(m, At(blue, 0.5, 0.5))) << std::hex << m;
  EXPECT_GT(qRed(m), 30);
  EXPECT_GT(qBlue(m), 30);

  // The black-and-white red: a grey.
  const QImage grey = FrameAt(preview, 45 * kSecond / 10);
  const QRgb g = At(grey, 0.5, 0.5);
  EXPECT_LE(std::abs(qRed(g) - qGreen(g)), 12) << std::hex << g;
  EXPECT_LE(std::abs(qBlue(g) - qGreen(g)), 12) << std::hex << g;
  EXPECT_FALSE(Near(g, kRed));

  // Within the wipe the two sides show the two clips.
  const QImage wipe = FrameAt(preview, 325 * kSecond / 100);
  const QRgb left = At(wipe, 0.05, 0.5), right = At(wipe, 0.95, 0.5);
  EXPECT_FALSE(Near(left, right)) << std::hex << left << " " << right;
  EXPECT_TRUE(Near(left, g) || Near(left, kBlue)) << std::hex << left;
  EXPECT_TRUE(Near(right, g) || Near(right, kBlue)) << std::hex << right;

  // The title writes white over the red of the first second.
  const QImage titled = FrameAt(preview, kSecond / 2);
  int white = 0;
  for (int y = 0; y < titled.height(); ++y)
    for (int x = 0; x < titled.width(); ++x)
      if (Near(titled.pixel(x, y), qRgb(255, 255, 255), 40)) ++white;
  EXPECT_GT(white, 20);
}

TEST_F(EditingTest, ThePreviewPlaysToItsEndInMediaTime) {
  auto timeline = Edited();
  TGraphObject preview(*timeline, panel.get());
  ASSERT_NE(preview.Graph(), nullptr);
  int stateChanges = 0;
  preview.OnStateChange = [&](TPlayerObject&) { ++stateChanges; };
  preview.SetPosition(45 * kSecond / 10);
  EXPECT_EQ(preview.GetPosition(), 45 * kSecond / 10);
  preview.Play(kStopAtEnd);
  EXPECT_TRUE(WaitFor([&] { return stateChanges > 0; }));
  EXPECT_EQ(preview.GetState(), kGraphPaused);
  EXPECT_EQ(preview.GetPosition(), 5 * kSecond);
}

TEST_F(EditingTest, ExportsAreReadBackWithTheirLengthSizeAndStreams) {
  auto timeline = Edited();
  struct tCase {
    uint8_t kind;
    const char* file;
    int width, height;
    std::vector<std::string> kinds;
    int64_t frameNs;
  };
  const tCase cases[] = {
      {2, "out.mp4", 160, 120, {"video/mpeg", "audio/mpeg"}, 100000000},
      {3, "out-dv.avi", 720, 576, {"video/x-dv", "audio/x-raw"}, 40000000},
      {4, "out-raw.avi", 160, 120, {"video/x-raw", "audio/x-raw"}, 100000000},
      // MPEG-4 in an AVI is read back by its four-character code, DivX's.
      {5, "out-mp3.avi", 160, 120, {"video/x-divx", "audio/mpeg"}, 100000000},
      {6, "out.mp3", 0, 0, {"audio/mpeg"}, 100000000},
      // The discoverer names a wave file's stream by its container.
      {7, "out.wav", 0, 0, {"audio/x-wav"}, 100000000},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = Path(c.file);
    ASSERT_EQ(Export(*timeline, file, Settings(c.kind)), "");
    const tDiscovered d = Discover(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.kinds, c.kinds);
    EXPECT_NEAR(double(d.durationNs), 5e9, double(c.frameNs));
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
  }
}

// Every kind holds exactly the timeline's frames at its own rate (each slot that starts before
// the end) and its sound within one of its codec's frames: at 25 frames a second after a
// crossfade that ends off the frame grid (where the mixer's last picture reaches past the end),
// and at 10 frames a second where DV makes 25 of them (where the last slots must be filled).
TEST_F(EditingTest, ExportsHoldExactlyTheTimelinesFrames) {
  auto offGrid = std::make_unique<tTimeline>(CustomVideoFormat(160, 120, 25));
  offGrid->AddClip(0, Path("red.avi"), 0, 15 * kSecond / 10);
  offGrid->AddClip(0, Path("blue.avi"), 13 * kSecond / 10, 17 * kSecond / 10);
  offGrid->SetTransition(0, 14 * kSecond / 10, catalogue.Transition("Fade"));
  ASSERT_EQ(offGrid->Duration(), 3 * kSecond);
  auto slow = Edited();  // 5 s at 10 frames a second
  // The sound's allowance in samples: none for PCM, an AAC frame, and for MP3 LAME's encoder
  // delay in front (which no AVI or plain MP3 file tells a decoder to skip) with the last
  // frame's padding and the frame its flush adds.
  constexpr int64_t kPcm = 0, kAac = 1024, kMp3 = 576 + 2 * 1152;
  struct tCase {
    uint8_t kind;
    const char* file;
    int64_t audioSlack;
    const char* video;  // the advanced kinds' compressors
    const char* audio;
  };
  const tCase cases[] = {
      {2, "exact.mp4", kAac, "", ""},           {3, "exact-dv.avi", kPcm, "", ""},
      {4, "exact-raw.avi", kPcm, "", ""},       {5, "exact-mp3.avi", kMp3, "", ""},
      {6, "exact.mp3", kMp3, "", ""},           {7, "exact.wav", kPcm, "", ""},
      {8, "exact-8.mp4", kAac, "avenc_mpeg4", "voaacenc"},
      {9, "exact-9.avi", kMp3, "avenc_mpeg4", "lamemp3enc"},
  };
  for (tTimeline* timeline : {offGrid.get(), slow.get()}) {
    const int64_t durationNs = timeline->Duration() * 100;
    for (const tCase& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(durationNs / 1000000) + " ms");
      tOutputSettings s = Settings(c.kind);
      s.videoCompressor = c.video;
      s.audioCompressor = c.audio;
      const std::string file = Path(c.file);
      ASSERT_EQ(Export(*timeline, file, s), "");
      const tDiscovered d = Discover(file);
      const tDecoded decoded = Decode(file);
      ASSERT_TRUE(d.ok);
      ASSERT_TRUE(decoded.ok);
      if (c.kind != 6 && c.kind != 7) {
        ASSERT_GT(d.rateNum, 0);
        // The slots that start before the end, at the file's rate.
        const int64_t slots = int64_t(
            gst_util_uint64_scale_ceil(guint64(durationNs), guint64(d.rateNum), guint64(d.rateDen) * GST_SECOND));
        EXPECT_EQ(decoded.frames, slots);
        if (c.audioSlack == kPcm || c.kind == 2) {
          EXPECT_EQ(d.durationNs, int64_t(gst_util_uint64_scale(guint64(slots), guint64(d.rateDen) * GST_SECOND,
                                                                  guint64(d.rateNum))));
        }
      }
      ASSERT_EQ(decoded.rate, 44100);
      const int64_t samples = durationNs * 44100 / GST_SECOND;
      EXPECT_LE(std::abs(decoded.samples - samples), c.audioSlack) << decoded.samples << " of " << samples;
    }
  }
}

TEST_F(EditingTest, AWindowsMediaExportIsAnAsfFile) {
  // GStreamer reads ASF only with the "ugly" plugins, which this system does not install: the
  // file's header object says what it is.
  auto timeline = Edited();
  for (uint8_t kind : {0, 1}) {
    const std::string file = Path(kind == 0 ? "out.wmv" : "out.wma");
    ASSERT_EQ(Export(*timeline, file, Settings(kind)), "");
    QFile out(QString::fromStdString(file));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray head = out.read(16);
    EXPECT_EQ(head.toHex(), QByteArray("3026b2758e66cf11a6d900aa0062ce6c"));
    EXPECT_GT(out.size(), 10000);
  }
}


TEST_F(EditingTest, AnExportOfAudioKindsWritesAudioOnlyAndRunsWithoutAClock) {
  auto timeline = Edited();
  tOutputSettings s = Settings(6);
  s.video = VideoPreset(3).format;  // asked for, but the kind writes no video
  TGraphObject exporter(*timeline, Path("only-audio.mp3"), s);
  // The video group goes nowhere, so nothing waits for a clock.
  EXPECT_FALSE(exporter.Graph()->HasClock());
  exporter.Play(kStopAtEnd);
  ASSERT_TRUE(WaitFor([&] { return exporter.ExportCompleted() || !exporter.ExportError().empty(); },
                      60000));
  EXPECT_EQ(exporter.ExportError(), "");
  EXPECT_EQ(Discover(Path("only-audio.mp3")).kinds, std::vector<std::string>{"audio/mpeg"});
}

TEST_F(EditingTest, AThirdGroupGoesIntoANullSinkAndTheFirstTwoIntoTheFile) {
  auto timeline = Edited();
  EXPECT_EQ(timeline->GroupCount(), 2);
  EXPECT_EQ(timeline->AddGroup(true), 2);
  const std::string file = Path("three.mp4");
  {
    TGraphObject exporter(*timeline, file, Settings(2));
    EXPECT_FALSE(exporter.Graph()->HasClock());
  }
  {
    auto two = Edited();
    TGraphObject exporter(*two, Path("two.mp4"), Settings(2));
    EXPECT_TRUE(exporter.Graph()->HasClock());
  }
  ASSERT_EQ(Export(*timeline, file, Settings(2)), "");
  const tDiscovered d = Discover(file);
  EXPECT_EQ(d.kinds, (std::vector<std::string>{"video/mpeg", "audio/mpeg"}));
  EXPECT_NEAR(double(d.durationNs), 5e9, 1e8);
}

TEST_F(EditingTest, AdvancedKindsTakeTheCompressorsNamed) {
  auto timeline = Edited();
  tOutputSettings s = Settings(9);
  s.videoCompressor = "avenc_mpeg4";
  s.audioCompressor = "lamemp3enc";
  s.bitRateMode = true;
  s.number = 400000;
  const std::string file = Path("advanced.avi");
  ASSERT_EQ(Export(*timeline, file, s), "");
  const tDiscovered d = Discover(file);
  // MPEG-4 in an AVI is read back by its four-character code, DivX's.
  EXPECT_EQ(d.kinds, (std::vector<std::string>{"video/x-divx", "audio/mpeg"}));
  EXPECT_EQ(d.width, 160);
}

TEST_F(EditingTest, AnExportWritesOnlyTheFileNamedAndRemovesItWhenItFails) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good.avi"), bad = dir.filePath("bad.avi");
  ASSERT_TRUE(QFile::copy(QString::fromStdString(Path("red.avi")), good));
  ASSERT_TRUE(QFile::copy(QString::fromStdString(Path("blue.avi")), bad));
  tTimeline timeline(CustomVideoFormat(160, 120, 10));
  timeline.AddClip(0, good.toStdString(), 0, 2 * kSecond);
  timeline.AddClip(0, bad.toStdString(), 2 * kSecond, 2 * kSecond);
  const QStringList before = QDir(dir.path()).entryList(QDir::Files);

  // Written to its end: the file named is the one new file.
  const std::string out = dir.filePath("out.mp4").toStdString();
  ASSERT_EQ(Export(timeline, out, Settings(2)), "");
  QStringList after = QDir(dir.path()).entryList(QDir::Files);
  after.removeAll("out.mp4");
  EXPECT_EQ(after, before);

  // Given up halfway, or failing when the second clip turns out broken: nothing is left.
  const std::string halfway = dir.filePath("halfway.mp4").toStdString();
  {
    TGraphObject exporter(timeline, halfway, Settings(2));
    exporter.Play(kStopAtEnd);
    WaitFor([&] { return exporter.GetPosition() > 0; });
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(halfway)));
  {
    QFile broken(bad);
    ASSERT_TRUE(broken.open(QIODevice::ReadWrite));
    broken.write(QByteArray(int(broken.size()), '\0'));
  }
  const std::string failed = dir.filePath("failed.mp4").toStdString();
  EXPECT_NE(Export(timeline, failed, Settings(2)), "");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(failed)));
}

// Given up while it writes, an export is gone at once and leaves nothing.
TEST_F(EditingTest, DestroyingAnExportMidwayReturnsAtOnceAndLeavesNoFile) {
  // A minute of title: long enough to be caught at work.
  tTimeline timeline(CustomVideoFormat(160, 120, 10));
  timeline.AddTitle(0, 0, 60 * kSecond, "Logo", nullptr, catalogue.titleFont);
  const std::string file = Path("given-up.mp4");
  auto exporter = std::make_unique<TGraphObject>(timeline, file, Settings(2));
  exporter->Play(kStopAtEnd);
  ASSERT_TRUE(WaitFor([&] { return exporter->GetPosition() > kSecond; }));
  ASSERT_FALSE(exporter->ExportCompleted());
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(file)));
  QElapsedTimer clock;
  clock.start();
  exporter.reset();
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)));
}

// A clip whose pictures stop coming mid-way (an effect of the test's own that holds the
// streaming thread until released): the keeper ends the export with the cause, no file is
// left, and the exporter goes at once although its pipeline cannot stop yet.
TEST_F(EditingTest, AStalledExportEndsByItsWatchdog) {
  struct tStall {
    std::mutex lock;
    std::condition_variable cv;
    int frames = 0;
    bool holding = false, released = false;
  };
  auto stall = std::make_shared<tStall>();
  tTimeline timeline(CustomVideoFormat(160, 120, 10));
  tTimelineElement& clip = timeline.AddClip(0, Path("red.avi"), 0, 2 * kSecond);
  GESEffect* effect = ges_effect_new("identity name=stall signal-handoffs=true");
  ASSERT_NE(effect, nullptr);
  ASSERT_TRUE(ges_container_add(GES_CONTAINER(clip.Native()), GES_TIMELINE_ELEMENT(effect)));
  GObject* identity = nullptr;
  GParamSpec* property = nullptr;
  ASSERT_TRUE(ges_timeline_element_lookup_child(GES_TIMELINE_ELEMENT(effect), "signal-handoffs",
                                                &identity, &property));
  g_param_spec_unref(property);
  g_signal_connect_data(
      identity, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, gpointer data) {
        auto& s = **static_cast<std::shared_ptr<tStall>*>(data);
        std::unique_lock<std::mutex> guard(s.lock);
        if (++s.frames < 5) return;
        s.holding = true;
        s.cv.notify_all();
        s.cv.wait(guard, [&] { return s.released; });
      }),
      new std::shared_ptr<tStall>(stall),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<tStall>*>(data); },
      GConnectFlags(0));
  g_object_unref(identity);
  auto release = [&] {
    std::lock_guard<std::mutex> guard(stall->lock);
    stall->released = true;
    stall->cv.notify_all();
  };

  tGraphOptions options;
  options.exportStall = 15 * kSecond / 10;
  const std::string file = Path("stalled.mp4");
  auto exporter = std::make_unique<TGraphObject>(timeline, file, Settings(2), options);
  int stateChanges = 0;
  exporter->OnStateChange = [&](TPlayerObject&) { ++stateChanges; };
  exporter->Play(kStopAtEnd);
  EXPECT_TRUE(WaitFor([&] { return !exporter->ExportError().empty(); }, 30000));
  {
    std::lock_guard<std::mutex> guard(stall->lock);
    EXPECT_TRUE(stall->holding);
  }
  EXPECT_NE(exporter->ExportError().find("stalled"), std::string::npos) << exporter->ExportError();
  EXPECT_NE(exporter->ExportError().find("stalled.mp4"), std::string::npos);
  EXPECT_FALSE(exporter->ExportCompleted());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)));
  EXPECT_TRUE(WaitFor([&] { return stateChanges > 0; }));
  EXPECT_EQ(exporter->GetState(), kGraphStopped);
  QElapsedTimer clock;
  clock.start();
  exporter.reset();
  EXPECT_LT(clock.elapsed(), 1000);
  // Released, the pipeline stops at last and lets the timeline go.
  release();
  EXPECT_TRUE(WaitFor([&] {
    GST_OBJECT_LOCK(timeline.Native());
    const bool held = GST_OBJECT_PARENT(timeline.Native()) != nullptr;
    GST_OBJECT_UNLOCK(timeline.Native());
    return !held;
  }));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)));
  // The held thread has left the effect: what it did comes before the end of the test's part.
  std::lock_guard<std::mutex> guard(stall->lock);
  EXPECT_TRUE(stall->released);
}

// One file takes one export at a time; a file an export never began to write stays as it was.
TEST_F(EditingTest, TwoExportsAtOnceToOneFileTheSecondIsRefused) {
  auto timeline = Edited();
  auto other = Edited();
  const std::string file = Path("once.mp4");
  {
    QFile before(QString::fromStdString(file));
    ASSERT_TRUE(before.open(QIODevice::WriteOnly));
    before.write("kept");
  }
  {
    TGraphObject first(*timeline, file, Settings(2));
    try {
      TGraphObject second(*other, file, Settings(2));
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("once.mp4"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("another export"), std::string::npos) << e.what();
    }
  }
  QFile kept(QString::fromStdString(file));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("kept"));
  kept.close();
  EXPECT_EQ(Export(*other, file, Settings(2)), "");
  EXPECT_EQ(Decode(file).frames, 50);
}

// A file where no export can write is refused when the export is made, naming it.
TEST_F(EditingTest, AnExportIntoAFolderThatIsNotThereIsRefused) {
  auto timeline = Edited();
  try {
    TGraphObject exporter(*timeline, Path("nowhere/out.mp4"), Settings(2));
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("nowhere/out.mp4"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("nowhere"))));
}

TEST_F(EditingTest, BadInputGivesErrorsNamingTheCause) {
  auto expectError = [](const std::function<void()>& call, const std::vector<std::string>& parts) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      for (const std::string& part : parts)
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  };
  tTimeline timeline(CustomVideoFormat(160, 120, 10));
  expectError([&] { timeline.AddClip(0, Path("missing.avi"), 0); }, {"missing.avi", "not there"});
  const std::string zeros = Path("zeros.avi");
  {
    QFile f(QString::fromStdString(zeros));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, '\0'));
  }
  expectError([&] { timeline.AddClip(0, zeros, 0); }, {"zeros.avi", "no media"});
  expectError([&] { timeline.AddClip(3, Path("red.avi"), 0); }, {"no layer 3"});
  expectError([&] { catalogue.Effect("Sparkle"); }, {"no effect", "Sparkle"});
  expectError([&] { catalogue.Transition("#999"); }, {"no transition", "#999"});
  expectError([&] { catalogue.Text("\x01" "bad"); }, {"no text template", "\"\\x01bad\""});

  tTimelineElement& clip = timeline.AddClip(0, Path("red.avi"), 0, 2 * kSecond);
  const tEffectDescription& darker = catalogue.Effect("Darker");
  expectError([&] { timeline.AddEffect(clip, darker, {{"Darkness", int64_t(500)}}); },
              {"Darkness", "500", "-128 to 128"});
  expectError([&] { timeline.AddEffect(clip, darker, {{"Darkness", std::string("x")}}); },
              {"Darkness", "whole number"});
  expectError([&] { timeline.AddEffect(clip, darker, {{"Sparkle", 1.0}}); },
              {"Darker", "no property", "Sparkle"});
  expectError([&] { timeline.AddEffect(clip, catalogue.Effect("Gargle"),
                                       {{"Wave form", std::string("Sine")}}); },
              {"Wave form", "Sine"});
  timeline.AddEffect(clip, catalogue.Effect("Gargle"), {{"Wave form", std::string("Square")}});
  expectError([&] { timeline.SetTransition(0, kSecond, catalogue.Transition("Fade")); },
              {"no two clips overlap", "Fade"});
  tTimeline silent(CustomVideoFormat(160, 120, 10), false);
  tTimelineElement& quiet = silent.AddClip(0, Path("red.avi"), 0, kSecond);
  expectError([&] { silent.AddEffect(quiet, catalogue.Effect("Mute")); }, {"no audio group"});

  tOutputSettings s = Settings(8);
  s.videoCompressor = "nosuchencoder";
  expectError([&] { TGraphObject e(timeline, Path("x.mp4"), s); },
              {"nosuchencoder", "not installed"});
  s.videoCompressor = "avenc_mpeg4";
  s.audioCompressor = "avenc_aac";
  expectError([&] { TGraphObject e(timeline, Path("x.mp4"), s); }, {"avenc_aac"});
  s = Settings(7);
  s.audio = AudioPreset(0).format;
  expectError([&] { TGraphObject e(timeline, Path("x.wav"), s); }, {"nothing to write"});
  s.outputKind = 12;
  expectError([&] { TGraphObject e(timeline, Path("x.wav"), s); }, {"no export kind 12"});
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("x.mp4"))));
}

// Times and formats no timeline can hold are refused, each naming the value as it was given,
// and GLib is never left to warn about them; the timeline stays as it was.
TEST_F(EditingTest, BadTimelineValuesAreRefusedNamingThem) {
  struct tWarnings {
    int count = 0;
    std::string said;
  } warnings;
  // Caught in each domain that could speak (a plugin may have a handler of its own there).
  const GLogFunc count = [](const gchar* domain, GLogLevelFlags level, const gchar* message,
                            gpointer data) {
    if (!(level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL))) return;
    auto* w = static_cast<tWarnings*>(data);
    ++w->count;
    w->said += std::string(domain ? domain : "") + ": " + (message ? message : "") + "\n";
  };
  const auto levels = GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
  std::vector<std::pair<const char*, guint>> handlers;
  for (const char* domain : {"GLib-GObject", "GLib", "GStreamer", "GES", "GES-Timeline"})
    handlers.emplace_back(domain, g_log_set_handler(domain, levels, count, &warnings));
  const GLogFunc before = g_log_set_default_handler(count, &warnings);
  tTimeline timeline(CustomVideoFormat(160, 120, 10));
  tTimelineElement& clip = timeline.AddClip(0, Path("red.avi"), 0, 2 * kSecond);
  const std::string red = Path("red.avi");
  const tTextClipFontDescriptor& font = catalogue.titleFont;
  const tMediaTime million = 1000000 * kSecond;
  const tMediaTime highest = std::numeric_limits<tMediaTime>::max();
  const tMediaTime lowest = std::numeric_limits<tMediaTime>::min();
  struct tCase {
    const char* what;
    std::function<void()> call;
    std::vector<std::string> parts;
  };
  const tCase cases[] = {
      {"a clip before the start", [&] { timeline.AddClip(0, red, -5 * kSecond, kSecond); },
       {"red.avi", "-5 s", "starts at 0"}},
      {"a negative length", [&] { timeline.AddClip(0, red, 0, -7); }, {"red.avi", "-7 x 100 ns"}},
      {"no length", [&] { timeline.AddClip(0, red, 0, 0); }, {"red.avi", "above 0", "0 s"}},
      {"a point before the media", [&] { timeline.AddClip(0, red, 0, kSecond, -kSecond); },
       {"red.avi", "-1 s"}},
      {"a point past the media's end",
       [&] { timeline.AddClip(0, red, 0, kSecond, 100 * kSecond); },
       {"red.avi", "100 s", "lasts 2"}},
      {"a point past the media's end, its length the rest",
       [&] { timeline.AddClip(0, red, 0, -1, 3 * kSecond); }, {"red.avi", "3 s", "lasts 2"}},
      {"a clip of a million seconds", [&] { timeline.AddClip(0, red, 0, million); },
       {"1000000 s", "24 hours"}},
      {"a title of a million seconds", [&] { timeline.AddTitle(0, 0, million, "x", nullptr, font); },
       {"title", "1000000 s", "24 hours"}},
      {"a title of no length", [&] { timeline.AddTitle(0, 0, 0, "x", nullptr, font); },
       {"title", "0 s"}},
      {"a title ending past a day",
       [&] { timeline.AddTitle(0, kLongestTimeline - kSecond, 2 * kSecond, "x", nullptr, font); },
       {"title", "2 s", "24 hours"}},
      {"a still of a negative length", [&] { timeline.AddStill(0, red, 0, -kSecond); },
       {"still", "-1 s"}},
      {"the highest time", [&] { timeline.AddClip(0, red, highest, kSecond); },
       {"9223372036854775807 x 100 ns"}},
      {"the lowest time", [&] { timeline.AddTitle(0, lowest, kSecond, "x", nullptr, font); },
       {"-9223372036854775808 x 100 ns"}},
      {"a length that overflows", [&] { timeline.AddClip(0, red, kSecond, highest); },
       {"9223372036854775807 x 100 ns"}},
      {"a layer past the last", [&] { timeline.AddClip(5, red, 0, kSecond); }, {"no layer 5"}},
      {"a layer before the first", [&] { timeline.AddTitle(-1, 0, kSecond, "x", nullptr, font); },
       {"no layer -1"}},
      {"a transition before the start",
       [&] { timeline.SetTransition(0, -kSecond, catalogue.Transition("Fade")); }, {"Fade", "-1 s"}},
      {"a clip's length set below 0", [&] { clip.SetDuration(-7); }, {"clip", "-7 x 100 ns"}},
      {"a clip's length set to a million seconds", [&] { clip.SetDuration(million); },
       {"clip", "1000000 s"}},
      {"a clip longer than its media", [&] { clip.SetDuration(5 * kSecond); }, {"clip", "5 s"}},
      {"no frame rate at all",
       [] { tTimeline t(CustomVideoFormat(160, 120, std::numeric_limits<double>::quiet_NaN())); },
       {"nan"}},
      {"an endless frame rate",
       [] { tTimeline t(CustomVideoFormat(160, 120, std::numeric_limits<double>::infinity())); },
       {"inf"}},
      {"a negative picture", [] { tTimeline t(CustomVideoFormat(-160, 120, 10)); }, {"-160 x 120"}},
      {"a picture too large", [] { tTimeline t(CustomVideoFormat(100000, 120, 10)); },
       {"100000 x 120"}},
      {"a sound of too many channels",
       [] { tTimeline t(CustomVideoFormat(160, 120, 10), true, CustomAudioFormat(1000, 44100)); },
       {"1000 channels"}},
      {"a preview to before the start",
       [&] { tMediaGraph::FromTimeline(timeline, {}, tGraphOptions(), -7); }, {"-7"}},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      for (const std::string& part : c.parts)
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(clip.GetDuration(), 2 * kSecond);
  EXPECT_EQ(timeline.Duration(), 2 * kSecond);
  g_log_set_default_handler(before, nullptr);
  for (const auto& [domain, id] : handlers) g_log_remove_handler(domain, id);
  EXPECT_EQ(warnings.count, 0) << warnings.said;
}

TEST_F(EditingTest, AnElementsDurationCanBeSetATransitionsCannot) {
  auto timeline = Edited();
  EXPECT_EQ(timeline->Duration(), 5 * kSecond);
  // The timeline's elements: the three clips came first.
  tTimeline small(CustomVideoFormat(160, 120, 10));
  tTimelineElement& clip = small.AddClip(0, Path("red.avi"), kSecond / 2, kSecond);
  EXPECT_TRUE(clip.CanSetDuration());
  EXPECT_EQ(clip.GetStart(), kSecond / 2);
  clip.SetDuration(15 * kSecond / 10);
  EXPECT_EQ(clip.GetDuration(), 15 * kSecond / 10);
  EXPECT_EQ(small.Duration(), 2 * kSecond);
  small.AddClip(0, Path("blue.avi"), 15 * kSecond / 10, kSecond);
  tTimelineElement& fade = small.SetTransition(0, 18 * kSecond / 10, catalogue.Transition("Fade"));
  EXPECT_EQ(fade.GetDuration(), kSecond / 2);
  try {
    fade.SetDuration(kSecond);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Cannot Set duration for tTimelineElement");
  }
}

TEST(FrontEnd, TwoFailedAttemptsAreRetriedTheThirdRaises) {
  int calls = 0, scraps = 0;
  ConnectFrontEndWithRetry(
      [&] {
        if (++calls < 3) throw std::runtime_error("engine");
      },
      [&] { ++scraps; });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(scraps, 2);
  calls = scraps = 0;
  EXPECT_THROW(ConnectFrontEndWithRetry([&] { ++calls; throw std::runtime_error("engine"); },
                                        [&] { ++scraps; }),
               std::runtime_error);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(scraps, 3);
}

}  // namespace

namespace {

// Without a GUI thread (no window, no call queue, as a program without windows or the
// benchmark): the export ends by itself, and its notices wait for the exporter's own thread,
// which runs them when it serves them; none runs on GStreamer's threads.
TEST(EditingTestWithoutAGuiThread, AnExportEndsAndItsNoticesWaitForItsOwnThread) {
  if (GuiThreadRegistered()) GTEST_SKIP() << "an earlier test of this run registered a GUI thread";
  ASSERT_TRUE(InitMediaEditing());
  QTemporaryDir folder;
  const std::string clip = folder.filePath("red.avi").toStdString();
  const std::string file = folder.filePath("alone.mp4").toStdString();
  ASSERT_TRUE(WriteColourClip(clip, 0xFF0000, 2, 440));
  tTimeline timeline(CustomVideoFormat(160, 120, 10));
  timeline.AddClip(0, clip, 0, 2 * kSecond);
  tOutputSettings settings;
  settings.outputKind = 2;
  settings.video = VideoPreset(1).format;
  settings.audio = AudioPreset(4).format;
  TGraphObject exporter(timeline, file, settings);
  int changes = 0;
  std::thread::id toldOn;
  exporter.OnStateChange = [&](TPlayerObject&) {
    ++changes;
    toldOn = std::this_thread::get_id();
  };
  exporter.Play(kStopAtEnd);
  QElapsedTimer clock;
  clock.start();
  while (!exporter.ExportCompleted() && exporter.ExportError().empty() && clock.elapsed() < 60000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(exporter.ExportCompleted()) << exporter.ExportError();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(exporter.ServeNotices(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(toldOn, std::this_thread::get_id());
  EXPECT_EQ(exporter.GetState(), kGraphStopped);
  EXPECT_EQ(exporter.GetPosition(), 2 * kSecond);
  EXPECT_EQ(exporter.ServeNotices(), 0);
  EXPECT_EQ(Decode(file).frames, 20);
}

}  // namespace
