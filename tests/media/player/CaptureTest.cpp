// The graph objects' grabber and effect filter on real GStreamer: the picture at a known frame
// copied out as an image and as a block, captures that find no picture, the six effect
// parameters; the graph's description written into the private folder; setting a duration;
// the builders' step labels; and the text source and still pictures played for their time.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/services/ImageServices.h"
#include "media/player/GraphObject.h"
#include "media/player/Timeline.h"
#include "tests/media/player/EditingTestSupport.h"
#include "tests/media/player/PlayerTestSupport.h"
#include "world/media/MediaCache.h"

using namespace playertest;
using namespace playerfixtures;
using namespace editingtest;

namespace {

// Runs graph objects on small fixture files and checks what their captures, effect settings,
// descriptions and traces give. Most tests open a file through the fixture's Open, move to a frame
// whose grey is known, capture it and compare pixels. State changes are counted in the fixture,
// and tests set the counter to 0 just before the step they measure. Opening a file that cannot be
// played still gives an object, but its Graph() is null, so tests check that before they go on.
constexpr tMediaTime kSecond = kMediaTimeUnitsPerSecond;

// The graphs get a bare pointer to the panel, so the panel must outlive them; it does, because it
// belongs to the fixture and the graphs are locals of the tests.
class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    panel = std::make_unique<TVideoPanel>(nullptr);
    panel->resize(320, 240);
  }
  std::unique_ptr<TGraphObject> Open(const std::string& path, bool effect = false,
                                     bool grabber = true, const tGraphOptions& options = {}) {
    auto graph = std::make_unique<TGraphObject>(path, panel.get(), effect, grabber, options);
    // Attached only after the constructor has built the graph, so changes during the opening are
    // not counted.
    graph->OnStateChange = [this](TPlayerObject&) { ++stateChanges; };
    return graph;
  }
  // In a grey picture the three colour channels are equal, so green alone gives the level. The
  // place is given as fractions of the width and height.
  static int Grey(const QImage& picture, double fx = 0.5, double fy = 0.5) {
    return qGreen(At(picture, fx, fy));
  }
  std::unique_ptr<TVideoPanel> panel;
  int stateChanges = 0;
};

TEST_F(CaptureTest, TheFrameAtAKnownPositionIsCopiedOut) {
  auto graph = Open(Fixture(kGreyAvi));
  ASSERT_NE(graph->Graph(), nullptr);
  // The frames of this fixture differ in grey: frame 5 is 100 and frame 10, used further down, is
  // 200. The level therefore shows which frame was captured.
  graph->SetFramePosition(5);
  stateChanges = 0;
  const QImage frame = graph->CaptureFrameBitmap();
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(frame.size(), QSize(320, 240));
  // Corners as well as the centre, so that a picture copied with an offset or a border would show.
  for (const auto& [fx, fy] : {std::pair{0.5, 0.5}, {0.0, 0.0}, {1.0, 1.0}, {0.1, 0.9}})
    EXPECT_EQ(Grey(frame, fx, fy), 100) << fx << " " << fy;
  // A paused graph is still paused at the same frame, and told of no change.
  EXPECT_EQ(graph->GetState(), kGraphPaused);
  EXPECT_EQ(graph->GetFramePosition(), 5);
  EXPECT_EQ(stateChanges, 0);
  // A stopped one is paused for the picture and stopped again.
  graph->Stop();
  // Cleared after Stop, so the two changes expected below are the capture's own: to paused and
  // back to stopped.
  stateChanges = 0;
  EXPECT_EQ(Grey(graph->CaptureFrameBitmap()), 100);
  EXPECT_EQ(graph->GetState(), kGraphStopped);
  EXPECT_EQ(stateChanges, 2);
  graph->Pause();

  tFrameBlock block;
  graph->CaptureFrameDIB(block);
  // A header of 40 bytes and 320 x 240 pixels of 4 bytes: 307,240 bytes.
  ASSERT_EQ(block.bytes.size(), 40u + 320u * 240u * 4u);
  int32_t header[3];
  // Copied out instead of read through a cast pointer, as a byte buffer promises no alignment for
  // int32_t.
  std::memcpy(header, block.bytes.data(), sizeof header);
  EXPECT_EQ(header[0], 40);
  EXPECT_EQ(header[1], 320);
  EXPECT_EQ(header[2], -240);  // from the top down
  int16_t bits = 0;
  // The bits per pixel stand at offset 14, after three fields of 4 bytes and the 2 bytes of the
  // plane count.
  std::memcpy(&bits, block.bytes.data() + 14, 2);
  EXPECT_EQ(bits, 32);
  // Pixel (7, 3): blue, green, red, padding.
  const uint8_t* p = block.bytes.data() + 40 + (3 * 320 + 7) * 4;
  EXPECT_EQ(p[0], 100);
  EXPECT_EQ(p[1], 100);
  EXPECT_EQ(p[2], 100);
}

TEST_F(CaptureTest, ARunningGraphIsCopiedWithoutStopping) {
  auto graph = Open(Fixture(kVideo320));
  ASSERT_NE(graph->Graph(), nullptr);
  graph->Play(kStopAtEnd);
  // Cleared after Play, so that only a pause made for the capture could raise it.
  stateChanges = 0;
  const QImage frame = graph->CaptureFrameBitmap();
  EXPECT_FALSE(frame.isNull());
  EXPECT_EQ(graph->GetState(), kGraphRunning);
  EXPECT_EQ(stateChanges, 0);
  graph->Pause();
}

TEST_F(CaptureTest, ThePictureBecomesAnImageOfTheImageLayer) {
  // The image layer is asked for an image of the picture's pixels.
  struct tRecordingImages : tImageServices {
    tPicturePixels given;
    // Keeps the pixels for the checks after the call. Returning null makes no image object, so the
    // test needs no image layer.
    tlogoobject* ImageFromPixels(const tPicturePixels& p) override {
      given = p;
      return nullptr;
    }
  } images;
  tImageServices* before = gImageServices.Install(&images);
  auto graph = Open(Fixture(kGreyAvi));
  graph->SetFramePosition(10);
  graph->CaptureFrameImage();
  // Restored before the checks, because a failing ASSERT leaves the test at once and would leave
  // the global pointing at a local object.
  gImageServices.Install(before);
  EXPECT_EQ(images.given.width, 320);
  EXPECT_EQ(images.given.height, 240);
  ASSERT_EQ(images.given.pixels.size(), 320u * 240u);
  // Index 1000 is row 3, column 40. Alpha is the highest byte, and C8 is 200.
  EXPECT_EQ(images.given.pixels[1000], 0xFFC8C8C8u);  // grey 200, opaque
}

TEST_F(CaptureTest, NoVideoOrNoPictureYetGivesNothingNeverACrash) {
  // A sound has no grabber: no picture, an empty block.
  auto sound = Open(Fixture(kWave));
  ASSERT_NE(sound->Graph(), nullptr);
  EXPECT_TRUE(sound->CaptureFrameBitmap().isNull());
  tFrameBlock block;
  // Filled beforehand, so that an empty block afterwards proves the capture cleared it.
  block.bytes.assign(3, 1);
  sound->CaptureFrameDIB(block);
  EXPECT_TRUE(block.bytes.empty());
  // Without the grabber asked for, a video gives nothing either.
  auto plain = Open(Fixture(kGreyAvi), false, false);
  EXPECT_TRUE(plain->CaptureFrameBitmap().isNull());

  // A graph that has shown no picture yet: an export before it ran.
  QTemporaryDir dir;
  const std::string clip = dir.filePath("grey.avi").toStdString();
  ASSERT_TRUE(QFile::copy(QString::fromStdString(Fixture(kGreyAvi)), QString::fromStdString(clip)));
  tTimeline timeline(CustomVideoFormat(320, 240, 10), false);
  timeline.AddClip(0, clip, 0, kSecond);
  tOutputSettings settings;
  settings.outputKind = 4;
  settings.video = VideoPreset(1).format;
  TGraphObject exporter(timeline, dir.filePath("out.avi").toStdString(), settings);
  ASSERT_NE(exporter.Graph(), nullptr);
  // The free functions report a missing picture in two ways: GrabBitmap throws, GrabDIB leaves the
  // block empty. CaptureFrameBitmap above gave a null image instead. FAIL returns from the test,
  // so the catch below does not swallow it.
  try {
    GrabBitmap(*exporter.Graph(), 50);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "GrabBitmap failed");
  }
  GrabDIB(*exporter.Graph(), block, 50);
  EXPECT_TRUE(block.bytes.empty());
}

TEST_F(CaptureTest, TheEffectTakesItsSixParametersInTheirOrder) {
  auto graph = Open(Fixture(kGreyAvi), true);
  ASSERT_NE(graph->Graph(), nullptr);
  ASSERT_NE(graph->Graph()->Effect(), nullptr);
  graph->SetFramePosition(5);
  EXPECT_EQ(Grey(graph->CaptureFrameBitmap()), 100);
  // Brightness: the paused picture is drawn again with it.
  graph->SetEffectParams(50, 0, 0, 0, 0, 0);
  EXPECT_EQ(Grey(graph->CaptureFrameBitmap()), 150);
  EXPECT_EQ(graph->GetFramePosition(), 5);
  // The fifth goes to the fade (to black here), the sixth to the blocks.
  graph->SetEffectParams(0, 0, 0, 0, 255, 0);
  EXPECT_EQ(Grey(graph->CaptureFrameBitmap()), 0);
  // Blocks of one even grey look like the picture itself, so 100 shows that the fade is gone and
  // that the sixth value did not land in another parameter.
  graph->SetEffectParams(0, 0, 0, 0, 0, 8);
  EXPECT_EQ(Grey(graph->CaptureFrameBitmap()), 100);
  const std::pair<std::array<int32_t, 6>, const char*> bad[] = {
      {{300, 0, 0, 0, 0, 0}, "brightness"}, {{0, -101, 0, 0, 0, 0}, "contrast"},
      {{0, 0, 0, 0, 256, 0}, "fade"},       {{0, 0, 0, 0, 0, 65}, "square"}};
  // The message must name the parameter at fault; the other five are 0 each time, so only one can
  // be refused.
  for (const auto& [v, name] : bad) {
    try {
      graph->SetEffectParams(v[0], v[1], v[2], v[3], v[4], v[5]);
      FAIL() << name;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
  // A refused setting changed nothing.
  EXPECT_EQ(Grey(graph->CaptureFrameBitmap()), 100);
  // Without the filter the parameters go nowhere.
  auto plain = Open(Fixture(kGreyAvi), false);
  // 300 was refused above for a graph with the filter. Here it must not throw, since nothing
  // checks or uses the values.
  plain->SetEffectParams(300, 0, 0, 0, 0, 0);
}

TEST_F(CaptureTest, TheGraphsDescriptionGoesOnlyIntoThePrivateFolder) {
  auto graph = Open(Fixture(kGreyAvi));
  const std::string folder = PrivateTempFolder();
  ASSERT_FALSE(folder.empty());
  QTemporaryDir elsewhere;
  const std::string asked = elsewhere.filePath("graph.dot").toStdString();
  const std::string written = graph->SaveGraph(asked);
  // Only the file name of the path asked for is kept. The folder already ends in a separator, so
  // the name is appended directly.
  EXPECT_EQ(written, folder + "graph.dot");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(asked)));
  QFile file(QString::fromStdString(written));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().startsWith("digraph"));
  // Neither the group nor others may read the description.
  EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
  // The private folder is not the test's temporary one, so the file has to be removed by hand.
  file.remove();
  // Neither path ends in a usable file name, and an empty result tells the caller that nothing was
  // written.
  EXPECT_EQ(graph->SaveGraph("../"), "");
  EXPECT_EQ(graph->SaveGraph(".."), "");
  auto none = Open(Fixture(kFakeJpeg));
  EXPECT_EQ(none->SaveGraph("none.dot"), "");
}

TEST_F(CaptureTest, APlayersDurationCannotBeSetAnEditedOnesCan) {
  auto graph = Open(Fixture(kWave));
  EXPECT_FALSE(graph->CanSetDuration());
  try {
    graph->SetDuration(kSecond);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Cannot Set duration for TGraphObject");
  }
  // The refused call left the length as it was, 2.5 seconds in units of 10,000,000.
  EXPECT_EQ(graph->GetDuration(), 25000000);

  // Counts calls of Changed, which should come only when a value really differs: 5, 5 again and 7
  // make two.
  struct tCounted : tBaseVideoObject {
    int changes = 0;
    void Changed() override { ++changes; }
  } object;
  object.SetDuration(5);
  object.SetDuration(5);
  object.SetDuration(7);
  EXPECT_EQ(object.changes, 2);
  EXPECT_EQ(object.GetLength(), 7);
  EXPECT_EQ(object.GetStart(), 0);
  EXPECT_EQ(object.ZeroQuery(), 0);
  int told = 0;
  object.OnChange = [&](tBaseVideoObject&) { ++told; };
  object.DoChange();
  EXPECT_EQ(told, 1);
}

TEST_F(CaptureTest, TheBuildersTraceTheirSteps) {
  std::vector<std::string> labels;
  tGraphOptions options;
  // The handler refers to labels, which is declared before the graphs and so outlives them.
  options.trace = [&](const std::string& label) { labels.push_back(label); };
  auto graph = Open(Fixture(kWave), false, false, options);
  // The list pins the labels and their order exactly, so a step added to a builder, removed or
  // renamed has to be changed here too.
  std::vector<std::string> expected = {"--------------- FileToGraph 1"};
  for (int i = 2; i <= 8; ++i) expected.push_back("FileToGraph " + std::to_string(i));
  EXPECT_EQ(labels, expected);

  labels.clear();
  TGraphObject text("pttextprotocol://Hi?duration=1&width=64&height=48", panel.get(), false,
                    false, options);
  // The text source enters the file builder, which after its first step hands over to the timeline
  // builder. The numbers are labels, not a count: after 10 comes 19.
  expected = {"--------------- FileToGraph 1", "--------------- TimeLineToGraph 1"};
  for (int i = 2; i <= 9; ++i) expected.push_back("TimeLineToGraph " + std::to_string(i));
  for (const char* l : {"TimeLineToGraph 9a", "TimeLineToGraph 10", "TimeLineToGraph 19",
                        "TimeLineToGraph 20", "TimeLineToGraph 21", "TimeLineToGraph 22",
                        "TimeLineToGraph 23 1"})
    expected.push_back(l);
  EXPECT_EQ(labels, expected);
  // Without a trace the labels go nowhere.
  TraceStep(tGraphOptions(), "nowhere");
}

TEST_F(CaptureTest, TheTextSourcePlaysItsTextForTheTimeGiven) {
  const std::string name = "pttextprotocol://Hello%20there?duration=1.5&width=160&height=120"
                           "&fps=10&colour=FFFF00&background=0000FF&size=0.3";
  EXPECT_TRUE(IsPlayableFile(name));
  EXPECT_EQ(GetMediaDetails(name).videoStream, 0);
  EXPECT_EQ(GetMediaDetails(name).audioStream, -1);
  auto graph = Open(name);
  ASSERT_NE(graph->Graph(), nullptr);
  // 15 * kSecond / 10 keeps 1.5 seconds in whole numbers: 15,000,000 units.
  EXPECT_EQ(graph->GetDuration(), 15 * kSecond / 10);
  EXPECT_FALSE(graph->HasAudio());
  int32_t w = 0, h = 0;
  graph->GetVideoSize(w, h);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
  const QImage frame = graph->CaptureFrameBitmap();
  ASSERT_FALSE(frame.isNull());
  // Yellow letters on blue.
  EXPECT_TRUE(Near(At(frame, 0.02, 0.02), qRgb(0, 0, 255))) << std::hex << At(frame, 0.02, 0.02);
  int yellow = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (Near(frame.pixel(x, y), qRgb(255, 255, 0), 40)) ++yellow;
  // The shape of the letters depends on the fonts installed, so only a small part of the 19,200
  // pixels has to be clearly yellow.
  EXPECT_GT(yellow, 30);
  stateChanges = 0;
  graph->Play(kStopAtEnd);
  // The position checked next relies on the first counted change being the stop at the end.
  ASSERT_TRUE(WaitFor([&] { return stateChanges > 0; }));
  EXPECT_EQ(graph->GetPosition(), 15 * kSecond / 10);
  // A name that is no text source's plays nothing.
  auto bad = Open("pttextprotocol://x?duration=0");
  EXPECT_EQ(bad->Graph(), nullptr);
}

TEST_F(CaptureTest, BitmapsAndImagesPlayForTheTimeGiven) {
  QTemporaryDir dir;
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(qRgb(0, 200, 0));
  tGraphOptions options;
  // 1.2 seconds. A still picture has no length of its own, so the option supplies it.
  options.stillDuration = 12 * kSecond / 10;
  for (const char* name : {"still.bmp", "still.png", "still.jpg"}) {
    SCOPED_TRACE(name);
    const QString path = dir.filePath(name);
    ASSERT_TRUE(picture.save(path));
    auto graph = Open(path.toStdString(), false, true, options);
    ASSERT_NE(graph->Graph(), nullptr);
    EXPECT_EQ(graph->GetDuration(), 12 * kSecond / 10);
    const QImage frame = graph->CaptureFrameBitmap();
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.size(), QSize(64, 48));
    // Compared with a tolerance, because JPEG and colour conversion may shift the values slightly.
    EXPECT_TRUE(Near(At(frame, 0.5, 0.5), qRgb(0, 200, 0))) << std::hex << At(frame, 0.5, 0.5);
    // Starts at 1 second, so only the last 0.2 seconds have to be played in real time.
    graph->SetPosition(kSecond);
    stateChanges = 0;
    graph->Play(kStopAtEnd);
    ASSERT_TRUE(WaitFor([&] { return stateChanges > 0; }));
    EXPECT_EQ(graph->GetPosition(), 12 * kSecond / 10);
  }
}

}  // namespace
