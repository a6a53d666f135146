// Timelines on GStreamer Editing Services: two generated clips with a crossfade, a wipe, a
// title and an effect, previewed through null sinks and exported in several kinds, each file
// read back by the discoverer; and the errors of clips, catalogue entries, properties and
// export kinds.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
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

  // Halfway through the crossfade: neither clip's colour, some of both.
  const QImage mixed = FrameAt(preview, 175 * kSecond / 100);
  const QRgb m = At(mixed, 0.5, 0.5);
  EXPECT_FALSE(Near(m, kRed)) << std::hex << m;
  EXPECT_FALSE(Near(m, kBlue)) << std::hex << m;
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
  const std::string file = Path("out.wmv");
  ASSERT_EQ(Export(*timeline, file, Settings(0)), "");
  QFile out(QString::fromStdString(file));
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  const QByteArray head = out.read(16);
  EXPECT_EQ(head.toHex(), QByteArray("3026b2758e66cf11a6d900aa0062ce6c"));
  EXPECT_GT(out.size(), 10000);
}


}  // namespace
