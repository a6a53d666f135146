// openvideo's player window on the media control's engine: real graphs, the sound in a null
// sink, the widgets offscreen. Files come through the media cache from the fixtures' folder.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <memory>

#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "media/AudioOutput.h"
#include "media/MciEngine.h"
#include "media/player/GraphObject.h"
#include "media/player/MciVideo.h"
#include "tests/media/player/PlayerTestSupport.h"
#include "world/media/MediaCache.h"

namespace {

using playertest::App;
using playertest::WaitFor;

class PlayerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    savedDir_ = gExeDir;
    gExeDir = std::string(LOGO_PLAYER_FIXTURES_DIR) + "/";
    engine.SetVideoMaker(&maker);
    page = std::make_unique<QWidget>();
    page->resize(800, 600);
    page->show();
  }
  void TearDown() override {
    engine.Send("close all", reply_, false);
    while (!maker.Windows().empty()) delete maker.Windows().front();
    gExeDir = savedDir_;
  }
  tMciWindowRequest Request(bool child, bool buttons, int32_t left = 0, int32_t top = 0,
                            int32_t width = 0, int32_t height = 0) {
    tMciWindowRequest r;
    r.file = playerfixtures::kVideo64;
    r.alias = "v";
    r.caption = "Film";
    r.child = child;
    r.parent = child ? page.get() : nullptr;
    r.buttons = buttons;
    r.left = left;
    r.top = top;
    r.width = width;
    r.height = height;
    return r;
  }
  TPlayerWindow* Open(const tMciWindowRequest& r) {
    int32_t id = 0;
    const int32_t code = engine.OpenWindow(r, id);
    EXPECT_EQ(code, 0);
    EXPECT_GT(id, 0);
    return code == 0 && !maker.Windows().empty() ? maker.Windows().front() : nullptr;
  }
  std::string Reply(const std::string& command) {
    EXPECT_EQ(engine.Send(command, reply_, false), 0) << command;
    return reply_;
  }

  tMemoryAudioOutput output;
  tMciEngine engine{output, {}};
  tPlayerVideoMaker maker;
  std::unique_ptr<QWidget> page;  // made once the application is
  std::string savedDir_, reply_;
};

TEST_F(PlayerWindowTest, ChildPlacesAsOpenvideoReadsThem) {
  // What openvideo's place rule makes of [10 20 100 50], [[10 20] [110 70]],
  // [110 70 -100 -50] and [] for a child.
  const QRect cases[] = {{10, 20, 99, 49}, {10, 20, 100, 50}, {11, 21, 99, 49},
                         {-1000, -1000, 2000, 2000}};
  for (const QRect& place : cases) {
    TPlayerWindow* w =
        Open(Request(true, true, place.x(), place.y(), place.width(), place.height()));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), page.get());
    EXPECT_FALSE(w->isWindow());
    EXPECT_EQ(w->geometry(), place);
    EXPECT_EQ(engine.Close("v"), 0);
    EXPECT_TRUE(maker.Windows().empty());
  }
}

TEST_F(PlayerWindowTest, WithoutASizeTheVideoAndTheBarDecide) {
  TPlayerWindow* w = Open(Request(true, true, 5, 6));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->geometry(), QRect(5, 6, 64, 48 + 31));
  EXPECT_EQ(w->Client()->geometry(), QRect(0, 0, 64, 48));
  EXPECT_EQ(w->Bar()->geometry(), QRect(0, 48, 64, 31));
  const char* const captions[] = {"P", "S", "B", "E", "<", ">"};
  for (int i = 0; i < TPlayerWindow::kButtonCount; ++i) {
    QAbstractButton* b = w->Button(TPlayerWindow::tButton(i));
    EXPECT_EQ(b->geometry(), QRect(24 * i, 4, 23, 22)) << i;
    EXPECT_EQ(b->text().toStdString(), captions[i]);
    EXPECT_TRUE(b->isEnabled());
  }
  EXPECT_TRUE(w->Button(TPlayerWindow::kPause)->isChecked());
  EXPECT_EQ(w->Panel()->geometry(), QRect(0, 0, 64, 48));
  EXPECT_EQ(Reply("where v destination"), "0 0 64 48");
  EXPECT_EQ(engine.Close("v"), 0);
  // Without the bar the video alone.
  w = Open(Request(true, false));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->size(), QSize(64, 48));
  EXPECT_FALSE(w->Bar()->isVisibleTo(w));
}

TEST_F(PlayerWindowTest, WithoutAPageItIsAToolWindowOnTop) {
  tMciWindowRequest r = Request(false, true, 30, 40);
  TPlayerWindow* w = Open(r);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isWindow());
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(w->windowTitle().toStdString(), "Film");
  EXPECT_EQ(w->size(), QSize(64, 79));
  // A child style with no page to go into is a window of its own too.
  EXPECT_EQ(engine.Close("v"), 0);
  r.child = true;
  r.parent = nullptr;
  w = Open(r);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isWindow());
}

TEST_F(PlayerWindowTest, FilesThatCannotOpenAndAliasesInUse) {
  tMciWindowRequest r = Request(true, true);
  int32_t id = 0;
  r.file = "nosuch.avi";
  EXPECT_EQ(engine.OpenWindow(r, id), kMciFileNotFound);
  r.file = playerfixtures::kNoMedia;
  EXPECT_EQ(engine.OpenWindow(r, id), kMciFileNotFound);
  EXPECT_TRUE(maker.Windows().empty());
  EXPECT_EQ(Reply("open tone.mp3 alias v"), "1");
  r.file = playerfixtures::kVideo64;
  EXPECT_EQ(engine.OpenWindow(r, id), kMciAliasInUse);
  EXPECT_TRUE(maker.Windows().empty());
  // The device of the alias is still the mp3.
  EXPECT_EQ(engine.Send("set v time format frames", reply_, false), kMciUnsupported);
}

TEST_F(PlayerWindowTest, PlayAtTheEndRewindsAndTheEndPutsPauseDown) {
  TPlayerWindow* w = Open(Request(true, true));
  ASSERT_NE(w, nullptr);
  w->Button(TPlayerWindow::kForward)->click();
  EXPECT_EQ(Reply("status v position"), "20");
  w->Button(TPlayerWindow::kPlay)->click();
  EXPECT_TRUE(w->IsPlaying());
  EXPECT_TRUE(w->Button(TPlayerWindow::kPlay)->isChecked());
  EXPECT_LT(std::stoi(Reply("status v position")), 20);
  EXPECT_EQ(Reply("status v mode"), "playing");
  ASSERT_TRUE(WaitFor([&] { return !w->IsPlaying(); }));
  EXPECT_TRUE(w->Button(TPlayerWindow::kPause)->isChecked());
  EXPECT_EQ(Reply("status v position"), "20");
  EXPECT_EQ(Reply("status v mode"), "stopped");
}

TEST_F(PlayerWindowTest, AStepPastTheEndBeepsWithoutAnError) {
  TPlayerWindow* w = Open(Request(true, true));
  ASSERT_NE(w, nullptr);
  w->Button(TPlayerWindow::kStep)->click();
  EXPECT_EQ(Reply("status v position"), "1");
  w->Button(TPlayerWindow::kStepBack)->click();
  w->Button(TPlayerWindow::kStepBack)->click();
  EXPECT_EQ(w->Beeps(), 1);
  EXPECT_EQ(Reply("status v position"), "0");
  w->Button(TPlayerWindow::kForward)->click();
  w->Button(TPlayerWindow::kStepBack)->click();
  EXPECT_EQ(Reply("status v position"), "19");
  w->Button(TPlayerWindow::kStep)->click();
  EXPECT_EQ(w->Beeps(), 2);
  EXPECT_EQ(Reply("status v position"), "19");
  EXPECT_TRUE(w->Button(TPlayerWindow::kPause)->isChecked());
  w->Button(TPlayerWindow::kRewind)->click();
  EXPECT_EQ(Reply("status v position"), "0");
}

TEST_F(PlayerWindowTest, ResizingFitsTheVideoKeepingItsAspectAndCentred) {
  TPlayerWindow* w = Open(Request(true, true));
  ASSERT_NE(w, nullptr);
  w->resize(128, 96 + 31);
  EXPECT_EQ(w->Client()->geometry(), QRect(0, 0, 128, 96));
  EXPECT_EQ(w->Panel()->geometry(), QRect(0, 0, 128, 96));
  EXPECT_EQ(Reply("where v destination"), "0 0 128 96");
  // The picture fills the panel: videotestsrc's bars are nowhere black at the top.
  ASSERT_TRUE(WaitFor([&] { return !w->Panel()->Picture().isNull(); }));
  const QImage shown = w->Panel()->grab().toImage();
  EXPECT_EQ(shown.size(), QSize(128, 96));
  EXPECT_NE(shown.pixel(8, 8) & 0xFFFFFF, 0u);
  EXPECT_NE(shown.pixel(120, 8) & 0xFFFFFF, 0u);
  // Wider than the video: centred across, full height.
  w->resize(200, 96 + 31);
  EXPECT_EQ(w->Panel()->geometry(), QRect(36, 0, 128, 96));
  // Taller: full width, centred down.
  w->resize(64, 200 + 31);
  EXPECT_EQ(w->Panel()->geometry(), QRect(0, 76, 64, 48));
}

TEST_F(PlayerWindowTest, ClosedByTheUserItsDeviceGoesAndCloseFindsNothing) {
  TPlayerWindow* w = Open(Request(false, true));
  ASSERT_NE(w, nullptr);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(maker.Windows().empty());
  EXPECT_EQ(engine.Send("status v mode", reply_, false), kMciNoSuchDevice);
  EXPECT_EQ(engine.Close("v"), kMciNoSuchDevice);
}

TEST_F(PlayerWindowTest, CloseFindsTheWindowByItsAliasAsNamesCompare) {
  ASSERT_NE(Open(Request(true, true)), nullptr);
  EXPECT_EQ(engine.Close("V"), 0);
  EXPECT_TRUE(maker.Windows().empty());
  EXPECT_EQ(engine.Send("status v mode", reply_, false), kMciNoSuchDevice);
}

TEST_F(PlayerWindowTest, AWindowGoingLeavesAnotherDeviceOfItsAliasOpen) {
  TPlayerWindow* w = Open(Request(true, true));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Reply("close v"), "");
  Reply("open tone.mp3 alias v");
  delete w;
  EXPECT_EQ(Reply("status v mode"), "stopped");
}

TEST_F(PlayerWindowTest, AnMp3PlaysAndPlayFileWaitsForItsEnd) {
  std::string id;
  EXPECT_EQ(engine.Send("open tone.mp3 alias t", id, false), 0);
  EXPECT_GT(std::stoi(Reply("status t length")), 900);
  EXPECT_EQ(Reply("play t wait"), "");
  EXPECT_EQ(Reply("status t mode"), "stopped");
  tFinishedEvent finished = NewFinishedEvent();
  // playfile hands the engine the media cache's answer for the name.
  EXPECT_EQ(engine.PlayFile(GetMediaFile(playerfixtures::kMp3), "mpegvideo", finished), 0);
  EXPECT_TRUE(finished->WaitFor(10000));
  engine.EndFile(finished);
}

TEST_F(PlayerWindowTest, WithoutAMakerVideosAreUnsupported) {
  tMciEngine bare{output, {}};
  std::string reply;
  EXPECT_EQ(bare.Send("open video64.avi alias v", reply, false), kMciUnsupported);
  int32_t id = 0;
  EXPECT_EQ(bare.OpenWindow(Request(true, true), id), kMciUnsupported);
}

}  // namespace
