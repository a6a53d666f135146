// Timelines on GStreamer Editing Services: two generated clips with a crossfade, a wipe, a
// title and an effect, previewed through null sinks and exported in several kinds, each file
// read back by the discoverer; and the errors of clips, catalogue entries, properties and
// export kinds.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <stdexcept>

#include "media/ElementCatalogue.h"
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
