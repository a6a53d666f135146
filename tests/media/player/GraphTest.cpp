// The media graph and its player object on real GStreamer, sound into a null sink: durations,
// seeks and their bounds, frames, the end of the media, files that cannot be played, and where
// the picture stands in its owner.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <vector>

#include "media/player/GraphObject.h"
#include "tests/media/player/PlayerTestSupport.h"

using namespace playertest;
using namespace playerfixtures;

namespace {

// Checks the graph object against small fixture files whose length, picture size and grey levels
// are known beforehand. The fixture class owns a 400 x 300 panel the graphs draw into, and Open
// ties a graph's two callbacks to counters, so a test can tell an event that came from one that
// was held back. A graph gets the panel as a plain pointer and its callbacks point at the fixture,
// so it must end before the fixture does, as a local of the test body does. The two plain tests at
// the end check the layout and volume arithmetic without a graph.
class GraphTest : public ::testing::Test {
 protected:
  // App comes first, because Qt needs its application object before a widget is built.
  void SetUp() override {
    App();
    panel = std::make_unique<TVideoPanel>(nullptr);
    panel->resize(400, 300);
  }
  // The counters are hooked up after construction, so whatever the constructor does leaves them at
  // 0. An exception from the constructor goes straight on to the test.
  std::unique_ptr<TGraphObject> Open(const char* name) {
    auto graph = std::make_unique<TGraphObject>(Fixture(name), panel.get());
    graph->OnStateChange = [this](TPlayerObject&) { ++stateChanges; };
    graph->OnPositionChange = [this](TPlayerObject&) { ++positionChanges; };
    return graph;
  }
  // The grey of the panel's picture where the video stands.
  int PanelGrey() {
    // grab paints the widget into a pixmap, so no visible window is needed. The red part alone
    // gives the grey, as the three parts of a grey are equal.
    const QImage shot = panel->grab().toImage();
    // The centre is taken from the video's rectangle, not the panel's, so the sample lies in the
    // picture wherever the layout puts it.
    const QRect r = panel->VideoRect();
    return qRed(shot.pixel(r.center()));
  }
  std::unique_ptr<TVideoPanel> panel;
  int stateChanges = 0;
  int positionChanges = 0;
};

TEST_F(GraphTest, AWaveLastsItsTimeInMediaUnits) {
  auto graph = Open(kWave);
  ASSERT_NE(graph->Graph(), nullptr);
  EXPECT_EQ(graph->GetDuration(), 25000000);
  EXPECT_EQ(graph->GetState(), kGraphPaused);
  EXPECT_EQ(graph->GetPosition(), 0);
  EXPECT_TRUE(graph->HasAudio());
  EXPECT_FALSE(graph->HasVideo());
}

// The target is clamped before it is compared with the current position: -50000000 becomes 0,
// where the graph already is, and raises no event. 12500000 and 90000000, which becomes 25000000,
// both move it, hence two events.
TEST_F(GraphTest, SeeksAreClampedToTheMedia) {
  auto graph = Open(kWave);
  graph->SetPosition(-50000000);
  EXPECT_EQ(graph->GetPosition(), 0);
  graph->SetPosition(12500000);
  EXPECT_EQ(graph->GetPosition(), 12500000);
  graph->SetPosition(90000000);
  EXPECT_EQ(graph->GetPosition(), 25000000);
  // Seeks that moved told it; the first one found the position at 0 already.
  EXPECT_EQ(positionChanges, 2);
  EXPECT_EQ(graph->GetState(), kGraphPaused);
}

// Without force a seek to the current position is refused: the graph's own Seek returns false and
// SetPosition stays silent. With force the same target is sought again and the event is raised.
TEST_F(GraphTest, ASeekToThePositionWithoutForceDoesNothing) {
  auto graph = Open(kWave);
  graph->SetPosition(10000000);
  positionChanges = 0;
  ASSERT_TRUE(graph->Graph());
  EXPECT_FALSE(graph->Graph()->Seek(tTimeFormat::mediaTime, false, 10000000));
  graph->SetPosition(10000000);
  EXPECT_EQ(positionChanges, 0);
  graph->Seek(true, 10000000);
  EXPECT_EQ(positionChanges, 1);
}

TEST_F(GraphTest, AVideoCountsItsFrames) {
  auto graph = Open(kVideo320);
  ASSERT_NE(graph->Graph(), nullptr);
  EXPECT_TRUE(graph->HasVideo());
  EXPECT_FALSE(graph->HasAudio());
  int32_t w = 0, h = 0;
  graph->GetVideoSize(w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_TRUE(graph->HasFrameFormat());
  EXPECT_EQ(graph->GetFrameCount(), 30);
  EXPECT_EQ(graph->GetDuration(), 30000000);
}

// The fixture's grey rises by 20 a frame, so the panel shows which frame was really drawn: 10 x 20
// = 200 and 3 x 20 = 60. The step back to 3 also proves that seeking works in both directions.
TEST_F(GraphTest, AFrameStepShowsThatFrameWithoutAPositionEvent) {
  auto graph = Open(kGreyAvi);
  ASSERT_NE(graph->Graph(), nullptr);
  graph->SetVideoVisible(true);
  EXPECT_EQ(graph->GetFrameCount(), kGreyFrames);
  graph->SetFramePosition(10);
  EXPECT_EQ(graph->GetFramePosition(), 10);
  EXPECT_EQ(PanelGrey(), 200);
  graph->SetFramePosition(3);
  EXPECT_EQ(graph->GetFramePosition(), 3);
  EXPECT_EQ(PanelGrey(), 60);
  EXPECT_EQ(positionChanges, 0);
  // Beyond the last frame: the last one.
  graph->SetFramePosition(99);
  // The clamped position equals the frame count itself, not the count less one.
  EXPECT_EQ(graph->GetFramePosition(), kGreyFrames);
}

// Play itself must not count as a state change, since the total after the end is exactly 1. The
// second wait has a condition that stays false, so it uses up its whole time and would let a late
// second event show.
TEST_F(GraphTest, TheEndPausesTheGraphThereWithOneStateChange) {
  auto graph = Open(kShortWave);
  ASSERT_NE(graph->Graph(), nullptr);
  graph->Play(kStopAtEnd);
  EXPECT_EQ(graph->GetState(), kGraphRunning);
  ASSERT_TRUE(WaitFor([&] { return stateChanges > 0; }));
  EXPECT_EQ(graph->GetState(), kGraphPaused);
  EXPECT_EQ(graph->GetPosition(), graph->GetDuration());
  // Nothing more comes.
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(stateChanges, 1);
}

// The single state change is Stop's; it is checked before Pause is called. Pause then has to bring
// the graph back from stopped at the old position, not at 0.
TEST_F(GraphTest, AStoppedGraphKeepsItsPosition) {
  auto graph = Open(kWave);
  graph->SetPosition(5000000);
  graph->Stop();
  EXPECT_EQ(graph->GetState(), kGraphStopped);
  EXPECT_EQ(graph->GetPosition(), 5000000);
  EXPECT_EQ(stateChanges, 1);
  graph->Pause();
  EXPECT_EQ(graph->GetState(), kGraphPaused);
  EXPECT_EQ(graph->GetPosition(), 5000000);
}

// The index comes from the extension, whatever its case, and only from the last part of the path:
// the dot in dir.png/a belongs to a folder, so the result is -1. A file accepted by its name but
// not rendered leaves an object with a null Graph(), on which each call below must do nothing.
TEST_F(GraphTest, AStillImageNameIsPlayableButNothingRendersAFakeOne) {
  EXPECT_EQ(StillImageIndex("clip.Jpeg"), 4);
  EXPECT_EQ(StillImageIndex("a.ico"), 14);
  EXPECT_EQ(StillImageIndex("a.wav"), -1);
  EXPECT_EQ(StillImageIndex("dir.png/a"), -1);
  EXPECT_TRUE(IsPlayableFile(Fixture(kFakeJpeg)));
  auto graph = Open(kFakeJpeg);
  EXPECT_EQ(graph->Graph(), nullptr);
  // Without graph everything answers nothing.
  EXPECT_EQ(graph->GetDuration(), 0);
  EXPECT_EQ(graph->GetPosition(), 0);
  EXPECT_EQ(graph->GetFramePosition(), 0);
  EXPECT_EQ(graph->GetFrameCount(), 0);
  EXPECT_EQ(graph->GetState(), kGraphStopped);
  EXPECT_FALSE(graph->HasAudio());
  EXPECT_FALSE(graph->HasVideo());
  graph->Play(kStopAtEnd);
  graph->Pause();
  graph->Seek(true, 100);
  EXPECT_EQ(graph->GetState(), kGraphStopped);
  EXPECT_EQ(stateChanges + positionChanges, 0);
}

// Unlike the fake picture, this file makes the constructor throw. The message holds the full path
// as it was passed in, so the expected text is built from the same string.
TEST_F(GraphTest, AFileWithoutStreamsCannotBePlayed) {
  const std::string name = Fixture(kNoMedia);
  EXPECT_FALSE(IsPlayableFile(name));
  try {
    TGraphObject graph(name, panel.get());
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot play file " + name);
  }
  EXPECT_FALSE(IsPlayableFile(Fixture("missing.wav")));
}

// Broken media files: cut short at several points, or their header followed by noise. Each
// either builds a graph that can be sought and played or cannot be played; never a crash or
// a wait past the bounds.
TEST_F(GraphTest, BrokenFilesGiveAGraphOrAnErrorInBoundedTime) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int index = 0;
  // Each of the three sources gives six damaged copies, 18 files in all. The index runs on across
  // the sources, so no copy overwrites another.
  for (const char* source : {kWave, kVideo320, kGreyAvi}) {
    QFile in(QString::fromStdString(Fixture(source)));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();
    std::vector<QByteArray> broken;
    for (int cut : {12, 44, 200, 4096}) broken.push_back(whole.left(cut));
    broken.push_back(whole.left(whole.size() / 2));
    QByteArray noisy = whole.left(64);
    // The noise is computed, not random, so a failure can be repeated. The product stays below 65
    // million and fits an int; for i = 1 it is 7919 >> 3 = 989, whose low byte is 221.
    for (int i = 0; i < 8192; ++i) noisy.append(char((i * 7919) >> 3));
    broken.push_back(noisy);
    for (const QByteArray& bytes : broken) {
      const QString ext = QFileInfo(source).suffix();
      const std::string path =
          dir.filePath(QString("broken%1.%2").arg(index++).arg(ext)).toStdString();
      QFile out(QString::fromStdString(path));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(bytes);
      out.close();
      // The clock starts before the constructor and is read after the graph's scope has ended, so
      // building, playing and tearing down all count towards the bound.
      QElapsedTimer clock;
      clock.start();
      try {
        TGraphObject graph(path, panel.get());
        graph.SetPosition(graph.GetDuration() / 2);
        graph.Play(kStopAtEnd);
        WaitFor([] { return false; }, 50);
        graph.Pause();
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot play file " + path);
      }
      // The discoverer's 5 s and the build's 2 s at most, and a little for the rest.
      EXPECT_LT(clock.elapsed(), 9000) << path;
    }
  }
  // Constructors that threw must have released their graphs too, or the count would stay above 0
  // here.
  EXPECT_EQ(tMediaGraph::LiveCount(), 0);
}

TEST_F(GraphTest, AnMp4PlaysWhenTheEncodersAreThere) {
  if (!CanWriteMp4()) GTEST_SKIP() << "gstreamer1.0-libav is not installed: no MP4 to play";
  auto graph = Open(kMp4);
  ASSERT_NE(graph->Graph(), nullptr);
  EXPECT_TRUE(graph->HasVideo());
  EXPECT_EQ(graph->GetDuration(), 30000000);
  EXPECT_EQ(graph->GetFrameCount(), 30);
  graph->SetFramePosition(12);
  EXPECT_EQ(graph->GetFramePosition(), 12);
}

// The inner scope ends both objects before the second count is taken.
TEST_F(GraphTest, NoGraphIsLeftWhenTheObjectsEnd) {
  {
    auto a = Open(kWave);
    auto b = Open(kVideo320);
    EXPECT_EQ(tMediaGraph::LiveCount(), 2);
  }
  EXPECT_EQ(tMediaGraph::LiveCount(), 0);
}

TEST(GraphLayout, TheVideoKeepsItsProportionInTheOwner) {
  struct tCase {
    int32_t w, h;
    QRect expected;
  };
  // The picture is scaled to the tighter side and centred: 640 x 240 is scaled by 400 / 640 to 400
  // x 150, leaving (300 - 150) / 2 = 75 above it. 240 x 320 becomes 225 x 300, and the left margin
  // of 87.5 is cut to 87. A width or height of 0 has no proportion, so the whole owner is filled.
  const tCase cases[] = {
      {320, 240, QRect(0, 0, 400, 300)},
      {640, 240, QRect(0, 75, 400, 150)},
      {240, 320, QRect(87, 0, 225, 300)},
      {0, 240, QRect(0, 0, 400, 300)},
      {320, 0, QRect(0, 0, 400, 300)},
  };
  for (const tCase& c : cases)
    EXPECT_EQ(TPlayerObject::LayoutRect(400, 300, c.w, c.h, true, true), c.expected)
        << c.w << " x " << c.h;
  // The first flag keeps the proportion and the second centres the picture. Without centring it
  // stays at the top left; without the proportion it fills the owner.
  EXPECT_EQ(TPlayerObject::LayoutRect(400, 300, 640, 240, true, false), QRect(0, 0, 400, 150));
  EXPECT_EQ(TPlayerObject::LayoutRect(400, 300, 640, 240, false, true), QRect(0, 0, 400, 300));
}

// The factor is 10 to the power of volume / 2000: -500 is -5 dB, so 10^-0.25 = 0.5623. The bottom
// value -10000 must give exactly 0, where the formula alone would leave 0.00001.
TEST(GraphVolume, HundredthsOfADecibelBecomeTheLinearFactor) {
  EXPECT_EQ(tMediaGraph::VolumeFactor(-10000), 0.0);
  EXPECT_NEAR(tMediaGraph::VolumeFactor(-500), 0.5623, 1e-4);
  EXPECT_EQ(tMediaGraph::VolumeFactor(0), 1.0);
}

}  // namespace
