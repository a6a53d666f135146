// openvideo's player window on the media control's engine: real graphs, the sound in a null
// sink, the widgets offscreen. Files come through the media cache from the fixtures' folder.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <memory>

#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "media/AudioOutput.h"
#include "media/MciEngine.h"
#include "media/player/GraphObject.h"
#include "media/player/MciVideo.h"
#include "media/player/WindowFrame.h"
#include "tests/media/player/PlayerTestSupport.h"
#include "world/media/MediaCache.h"

namespace {

using playertest::App;
using playertest::WaitFor;

// Gives each test a fresh engine, a maker of player windows and an 800 x 600 page to put child
// windows in. The tests open one window at a time, under the alias "v", and drive it either by its
// buttons or by command strings sent to the engine.
class PlayerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application has to exist before the first widget, so this comes ahead of the page.
    App();
    savedDir_ = gExeDir;
    gExeDir = std::string(LOGO_PLAYER_FIXTURES_DIR) + "/";
    // Without a maker the engine answers kMciUnsupported to a window, as the last test shows.
    engine.SetVideoMaker(&maker);
    page = std::make_unique<QWidget>();
    page->resize(800, 600);
    page->show();
  }
  void TearDown() override {
    // Devices go first, then the windows still standing. The loop ends because a deleted window
    // drops out of the maker's list.
    engine.Send("close all", reply_, false);
    while (!maker.Windows().empty()) delete maker.Windows().front();
    gExeDir = savedDir_;
  }
  // A width and height of 0 leave the size to the video and the bar. The page is the parent of a
  // child only.
  tMciWindowRequest Request(bool child, bool buttons, int32_t left = 0, int32_t top = 0,
                            int32_t width = 0, int32_t height = 0, uint32_t style = 0) {
    tMciWindowRequest r;
    r.style = style;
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
  // Returns the maker's first window, which is the one just opened as long as the test closed the
  // one before. It is null after a failure, so callers assert on it before using it.
  TPlayerWindow* Open(const tMciWindowRequest& r) {
    int32_t id = 0;
    const int32_t code = engine.OpenWindow(r, id);
    EXPECT_EQ(code, 0);
    EXPECT_GT(id, 0);
    return code == 0 && !maker.Windows().empty() ? maker.Windows().front() : nullptr;
  }
  // Expects the command to succeed and returns a copy of its reply, since the next Send writes
  // into the same string.
  std::string Reply(const std::string& command) {
    EXPECT_EQ(engine.Send(command, reply_, false), 0) << command;
    return reply_;
  }

  // Members are destroyed from the last to the first: the page goes before the maker and the
  // engine, and the output, which the engine is built on, goes last. Keep this order.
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
  // In the third case the corner given stays the far edge: 11 + 99 is 110 and 21 + 49 is 70. Each
  // round closes its window because the alias is used again, and an alias in use is refused.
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
  // The bar adds its 31 pixels below the 48 of the video, so the window is 64 x 79.
  EXPECT_EQ(w->geometry(), QRect(5, 6, 64, 48 + 31));
  EXPECT_EQ(w->Client()->geometry(), QRect(0, 0, 64, 48));
  EXPECT_EQ(w->Bar()->geometry(), QRect(0, 48, 64, 31));
  const char* const captions[] = {"P", "S", "B", "E", "<", ">"};
  for (int i = 0; i < TPlayerWindow::kButtonCount; ++i) {
    QAbstractButton* b = w->Button(TPlayerWindow::tButton(i));
    // Each button is 23 wide with one pixel to the next. From the third on (48 + 23 = 71) they
    // reach past the bar's 64 pixels; they are neither squeezed nor moved.
    EXPECT_EQ(b->geometry(), QRect(24 * i, 4, 23, 22)) << i;
    EXPECT_EQ(b->text().toStdString(), captions[i]);
    EXPECT_TRUE(b->isEnabled());
  }
  EXPECT_TRUE(w->Button(TPlayerWindow::kPause)->isChecked());
  EXPECT_EQ(w->Panel()->geometry(), QRect(0, 0, 64, 48));
  // The destination counts from the window's client area, not from the page, so the place 5, 6
  // does not show in it.
  EXPECT_EQ(Reply("where v destination"), "0 0 64 48");
  EXPECT_EQ(engine.Close("v"), 0);
  // Without the bar the video alone.
  w = Open(Request(true, false));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->size(), QSize(64, 48));
  // isVisibleTo asks whether the bar itself is hidden, whatever the state of the windows above it.
  EXPECT_FALSE(w->Bar()->isVisibleTo(w));
}

TEST_F(PlayerWindowTest, WithoutAPageItIsAToolWindowOnTop) {
  tMciWindowRequest r = Request(false, true, 30, 40);
  TPlayerWindow* w = Open(r);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isWindow());
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(w->windowTitle().toStdString(), "Film");
  // The size is that of the content, without the window manager's frame: 48 + 31 = 79 high.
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
  // The reply is the new device's number. That it is 1 on a fresh engine shows that the two failed
  // opens used none up.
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
  // Positions are in frames. The 20 frames are 0 to 19, so the end stands one past the last.
  EXPECT_EQ(Reply("status v position"), "20");
  w->Button(TPlayerWindow::kPlay)->click();
  EXPECT_TRUE(w->IsPlaying());
  EXPECT_TRUE(w->Button(TPlayerWindow::kPlay)->isChecked());
  // Play has rewound, but frames may have gone by already, so the test asks for less than 20 and
  // not for 0.
  EXPECT_LT(std::stoi(Reply("status v position")), 20);
  EXPECT_EQ(Reply("status v mode"), "playing");
  // The notice of the end comes through the GUI call queue, so the wait has to serve Qt's events;
  // the film lasts 2 s, well inside the bound of 10 s.
  ASSERT_TRUE(WaitFor([&] { return !w->IsPlaying(); }));
  EXPECT_TRUE(w->Button(TPlayerWindow::kPause)->isChecked());
  EXPECT_EQ(Reply("status v position"), "20");
  EXPECT_EQ(Reply("status v mode"), "stopped");
}

TEST_F(PlayerWindowTest, APlayTheMediaControlStartsShowsOnTheButtons) {
  TPlayerWindow* w = Open(Request(true, true));
  ASSERT_NE(w, nullptr);
  QAbstractButton* play = w->Button(TPlayerWindow::kPlay);
  QAbstractButton* pause = w->Button(TPlayerWindow::kPause);
  // Taken before the play, as the picture both later ones are compared with.
  const QImage idle = w->Bar()->grab().toImage();
  Reply("play v");
  // The window learns of a play it did not start by a notice, so the button follows a little later
  // and has to be waited for. After the window's own Play button the tests check at once.
  ASSERT_TRUE(WaitFor([&] { return play->isChecked(); }));
  EXPECT_TRUE(w->IsPlaying());
  EXPECT_FALSE(pause->isChecked());
  // Drawn so: Play pressed, Pause up.
  const QImage playing = w->Bar()->grab().toImage();
  // The buttons' geometry is in the bar's coordinates, so it cuts each button out of the bar's
  // picture; the change is looked for in each button by itself.
  EXPECT_NE(playing.copy(play->geometry()), idle.copy(play->geometry()));
  EXPECT_NE(playing.copy(pause->geometry()), idle.copy(pause->geometry()));
  // Its end puts Pause down again, as the end of the window's own play does.
  ASSERT_TRUE(WaitFor([&] { return pause->isChecked(); }));
  EXPECT_FALSE(w->IsPlaying());
  EXPECT_FALSE(play->isChecked());
  const QImage ended = w->Bar()->grab().toImage();
  EXPECT_EQ(ended.copy(play->geometry()), idle.copy(play->geometry()));
  EXPECT_EQ(ended.copy(pause->geometry()), idle.copy(pause->geometry()));
  // A pause or a seek sent while it plays lets Play up; the window's Play plays again.
  for (const char* command : {"pause v", "seek v to start"}) {
    // Each round starts a new play and waits until Play is down, so that Pause found down
    // afterwards comes from the command and is not left from before.
    Reply("play v");
    ASSERT_TRUE(WaitFor([&] { return play->isChecked(); })) << command;
    Reply(command);
    ASSERT_TRUE(WaitFor([&] { return pause->isChecked(); })) << command;
    EXPECT_FALSE(w->IsPlaying());
  }
  play->click();
  EXPECT_EQ(Reply("status v mode"), "playing");
  EXPECT_TRUE(play->isChecked());
}

// The window's pixel at a point, without alpha.
QRgb PixelOf(QWidget* w, int x, int y) { return w->grab().toImage().pixel(x, y) & 0xFFFFFFu; }

TEST_F(PlayerWindowTest, TheStyleBitsOfAChildAreDrawnInThePage) {
  constexpr uint32_t kShown = 0x54000000;  // a child, visible, clipping its siblings
  const QRgb black = 0x000000, caption = 0x000080, face = 0xC0C0C0, white = 0xFFFFFF,
             shadow = 0x404040;
  // Each size is 64 x 79 plus the decoration. A border adds 1 on every side and a frame 3, and a
  // caption adds 18 on top: with caption and size frame the height is 3 + 18 + 79 + 3 = 103, and
  // the client starts at 21.
  struct tCase {
    uint32_t style;
    QSize size;     // without a place: 64 x 48 of video, the bar, the decoration
    QRect client;   // where the video and the bar stand
    QPoint at;      // a pixel of the decoration
    QRgb colour;
  } cases[] = {
      {kShown, {64, 79}, {0, 0, 64, 79}, {0, 0}, 0xFFFFFFFF},
      {kShown | wstyle::kBorder, {66, 81}, {1, 1, 64, 79}, {0, 0}, black},
      {kShown | wstyle::kCaption, {66, 99}, {1, 19, 64, 79}, {5, 5}, caption},
      {kShown | wstyle::kDialogFrame, {70, 85}, {3, 3, 64, 79}, {1, 1}, face},
      {kShown | wstyle::kDialogFrame, {70, 85}, {3, 3, 64, 79}, {0, 0}, black},
      {kShown | wstyle::kSizeFrame, {70, 85}, {3, 3, 64, 79}, {0, 0}, white},
      {kShown | wstyle::kSizeFrame, {70, 85}, {3, 3, 64, 79}, {69, 84}, shadow},
      {kShown | wstyle::kCaption | wstyle::kSizeFrame, {70, 103}, {3, 21, 64, 79}, {5, 8}, caption},
  };
  for (const tCase& c : cases) {
    TPlayerWindow* w = Open(Request(true, true, 0, 0, 0, 0, c.style));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), c.size) << std::hex << c.style;
    EXPECT_EQ(w->Client()->geometry().united(w->Bar()->geometry()), c.client) << std::hex << c.style;
    EXPECT_EQ(w->Client()->size(), QSize(64, 48)) << std::hex << c.style;
    // The first case has no decoration to look at. Its colour cannot match a pixel, because
    // PixelOf clears the alpha byte, so it serves as the mark to skip the check.
    if (c.colour != 0xFFFFFFFF) {
      EXPECT_EQ(PixelOf(w, c.at.x(), c.at.y()), c.colour) << std::hex << c.style;
    }
    EXPECT_EQ(w->CaptionBar()->isVisibleTo(w), HasCaptionBar(c.style)) << std::hex << c.style;
    EXPECT_EQ(engine.Close("v"), 0);
  }
  // The caption bar shows the caption in white; without the system menu it has no boxes.
  TPlayerWindow* w = Open(Request(true, true, 0, 0, 200, 150, kShown | wstyle::kCaption));
  ASSERT_NE(w, nullptr);
  const QImage bar = w->CaptionBar()->grab().toImage();
  EXPECT_EQ(bar.size(), QSize(198, 18));
  int whites = 0;
  // Text drawn in any font leaves some bright pixels; the caption's own blue has a grey value of
  // about 20, far below 160. Counting keeps the test free of exact glyph shapes.
  for (int x = 0; x < 60; ++x)
    for (int y = 0; y < 18; ++y) whites += qGray(bar.pixel(x, y)) > 160;
  EXPECT_GT(whites, 5);
  // The right end, near where a close box would stand, is plain caption colour.
  EXPECT_EQ(bar.pixel(190, 9) & 0xFFFFFF, caption);
  EXPECT_TRUE(w->CaptionBar()->BoxRect(TCaptionBar::kCloseBox).isEmpty());
  // The video fits into what the border, the caption bar and the bar leave.
  EXPECT_EQ(Reply("where v destination"), "0 0 132 99");
}

TEST_F(PlayerWindowTest, AChildsBoxesCloseMaximiseAndMinimiseIt) {
  constexpr uint32_t kShown = 0x54000000;
  const uint32_t style = kShown | wstyle::kCaption | wstyle::kSystemMenu | wstyle::kMinimizeBox |
                         wstyle::kMaximizeBox;
  TPlayerWindow* w = Open(Request(true, true, 10, 20, 200, 150, style));
  ASSERT_NE(w, nullptr);
  TCaptionBar* bar = w->CaptionBar();
  auto box = [&](TCaptionBar::tBox b) { return bar->BoxRect(b); };
  const QRect close = box(TCaptionBar::kCloseBox), maximize = box(TCaptionBar::kMaximizeBox),
              minimize = box(TCaptionBar::kMinimizeBox);
  ASSERT_FALSE(close.isEmpty() || maximize.isEmpty() || minimize.isEmpty());
  // From left to right the boxes are minimise, maximise, close.
  EXPECT_LT(maximize.right(), close.left());
  EXPECT_LT(minimize.right(), maximize.left());
  // The boxes are drawn, grey on the caption's blue.
  const QImage shown = bar->grab().toImage();
  EXPECT_EQ(shown.pixel(close.center()) & 0xFFFFFF, 0x000000u);  // the cross
  EXPECT_EQ(shown.pixel(close.left() + 1, close.top() + 1) & 0xFFFFFF, 0xC0C0C0u);
  // The box is asked for anew at each click, because maximising makes the caption bar wider and
  // moves the boxes; the rectangles taken above would miss them.
  auto click = [&](TCaptionBar::tBox b) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, box(b).center());
  };
  click(TCaptionBar::kMaximizeBox);
  EXPECT_TRUE(w->Maximized());
  EXPECT_EQ(w->geometry(), page->rect());
  // A second click on the same box undoes the first, so the place given at the opening has to be
  // kept while the window is maximised or minimised.
  click(TCaptionBar::kMaximizeBox);
  EXPECT_EQ(w->geometry(), QRect(10, 20, 200, 150));
  click(TCaptionBar::kMinimizeBox);
  EXPECT_TRUE(w->Minimized());
  // What is left is the caption bar's 18 pixels and the border above and below; the place and the
  // width stay.
  EXPECT_EQ(w->geometry(), QRect(10, 20, 200, 20));
  click(TCaptionBar::kMinimizeBox);
  EXPECT_EQ(w->geometry(), QRect(10, 20, 200, 150));
  // The close box closes the window and its device.
  click(TCaptionBar::kCloseBox);
  // The closed window goes by a deferred delete, which waits for an event loop. None runs in the
  // test, so the event is sent by hand before the list is looked at.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(maker.Windows().empty());
  EXPECT_EQ(engine.Send("status v mode", reply_, false), kMciNoSuchDevice);
  // Without its bit a box is greyed and does nothing.
  w = Open(Request(true, true, 10, 20, 200, 150, style & ~wstyle::kMinimizeBox));
  ASSERT_NE(w, nullptr);
  // The box still has a rectangle to click; just its bit is missing from the style.
  QTest::mouseClick(w->CaptionBar(), Qt::LeftButton, {},
                    w->CaptionBar()->BoxRect(TCaptionBar::kMinimizeBox).center());
  EXPECT_FALSE(w->Minimized());
}

TEST_F(PlayerWindowTest, DisabledMaximisedAndMinimisedChildrenStartSo) {
  constexpr uint32_t kShown = 0x54000000;
  TPlayerWindow* w = Open(Request(true, true, 10, 20, 0, 0, kShown | wstyle::kDisabled));
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->isEnabled());
  EXPECT_EQ(engine.Close("v"), 0);
  w = Open(Request(true, true, 10, 20, 0, 0, kShown | wstyle::kMaximized));
  ASSERT_NE(w, nullptr);
  // Maximised wins over the place asked for: the window fills the page instead of standing at 10,
  // 20.
  EXPECT_EQ(w->geometry(), page->rect());
  EXPECT_EQ(engine.Close("v"), 0);
  w = Open(Request(true, true, 10, 20, 0, 0, kShown | wstyle::kCaption | wstyle::kMinimized));
  ASSERT_NE(w, nullptr);
  // Without a size the width comes from the video and the border, 64 + 2, and the height from the
  // caption bar and the border, 18 + 2.
  EXPECT_EQ(w->geometry(), QRect(10, 20, 66, 20));
}

TEST_F(PlayerWindowTest, AWindowOfItsOwnTakesTheBitsItsWindowManagerShows) {
  // All flags of "on" must be set and all of "off" clear; flags in neither are not checked. A
  // window is "fixed" when its smallest and largest sizes are equal, so that it cannot be resized.
  struct tCase {
    uint32_t style;
    Qt::WindowFlags on, off;
    bool fixed;
  } cases[] = {
      // OVERLAP, OVERSIZE, OVERALL as openvideo makes them.
      {0x14C80000, Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
       Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::FramelessWindowHint, true},
      {0x14CC0000, Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
       Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint, false},
      {0x14CF0000,
       Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
           Qt::WindowMaximizeButtonHint,
       Qt::FramelessWindowHint, false},
      // Without the popup bit the caption is always there, as on an overlapped window.
      {0x14000000, Qt::WindowTitleHint, Qt::WindowCloseButtonHint | Qt::FramelessWindowHint, true},
      // A popup with a border only: no caption, its border drawn.
      {0x94800000, Qt::FramelessWindowHint, Qt::WindowTitleHint, true},
  };
  for (const tCase& c : cases) {
    TPlayerWindow* w = Open(Request(false, true, 0, 0, 0, 0, c.style));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->windowFlags() & c.on, c.on) << std::hex << c.style;
    EXPECT_EQ(w->windowFlags() & c.off, Qt::WindowFlags()) << std::hex << c.style;
    EXPECT_EQ(w->minimumSize() == w->maximumSize(), c.fixed) << std::hex << c.style;
    // The window manager's frame is not drawn again inside.
    EXPECT_FALSE(w->CaptionBar()->isVisibleTo(w));
    // The popup draws its own border, one pixel on each side: 66 x 81 with a black corner. The
    // others leave the frame to the window manager and keep 64 x 79.
    if (c.style & wstyle::kPopup) {
      EXPECT_EQ(w->size(), QSize(66, 81));
      EXPECT_EQ(PixelOf(w, 0, 0), 0x000000u);
    } else {
      EXPECT_EQ(w->size(), QSize(64, 79));
    }
    EXPECT_EQ(engine.Close("v"), 0);
  }
}

TEST_F(PlayerWindowTest, AStepPastTheEndBeepsWithoutAnError) {
  TPlayerWindow* w = Open(Request(true, true));
  ASSERT_NE(w, nullptr);
  w->Button(TPlayerWindow::kStep)->click();
  EXPECT_EQ(Reply("status v position"), "1");
  w->Button(TPlayerWindow::kStepBack)->click();
  // The first step back goes from 1 to 0; the second has nowhere to go, so it beeps and the
  // position stays.
  w->Button(TPlayerWindow::kStepBack)->click();
  EXPECT_EQ(w->Beeps(), 1);
  EXPECT_EQ(Reply("status v position"), "0");
  w->Button(TPlayerWindow::kForward)->click();
  w->Button(TPlayerWindow::kStepBack)->click();
  EXPECT_EQ(Reply("status v position"), "19");
  // A step stops at the last frame: from 19 it beeps and stays, although Forward does reach 20.
  // The beep count runs on from the one at the start.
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
  // Twice the video's size plus the bar, which keeps its height of 31 whatever the window's size.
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
  // The spare width is shared: (200 - 128) / 2 = 36.
  EXPECT_EQ(w->Panel()->geometry(), QRect(36, 0, 128, 96));
  // Taller: full width, centred down.
  w->resize(64, 200 + 31);
  // At a width of 64 the video keeps its height of 48, so (200 - 48) / 2 = 76 is left above it.
  EXPECT_EQ(w->Panel()->geometry(), QRect(0, 76, 64, 48));
}

TEST_F(PlayerWindowTest, ClosedByTheUserItsDeviceGoesAndCloseFindsNothing) {
  TPlayerWindow* w = Open(Request(false, true));
  ASSERT_NE(w, nullptr);
  // The window takes its device along when it goes, so a later Close by the alias gets an error
  // code and does not reach a window that is gone.
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(maker.Windows().empty());
  EXPECT_EQ(engine.Send("status v mode", reply_, false), kMciNoSuchDevice);
  EXPECT_EQ(engine.Close("v"), kMciNoSuchDevice);
}

TEST_F(PlayerWindowTest, CloseFindsTheWindowByItsAliasAsNamesCompare) {
  ASSERT_NE(Open(Request(true, true)), nullptr);
  // The window was opened as "v": aliases compare without regard to case.
  EXPECT_EQ(engine.Close("V"), 0);
  EXPECT_TRUE(maker.Windows().empty());
  EXPECT_EQ(engine.Send("status v mode", reply_, false), kMciNoSuchDevice);
}

TEST_F(PlayerWindowTest, AWindowGoingLeavesAnotherDeviceOfItsAliasOpen) {
  TPlayerWindow* w = Open(Request(true, true));
  ASSERT_NE(w, nullptr);
  // This closes the device and leaves the window standing, so the alias is free for the mp3 while
  // w still carries it. The window must not close by name whatever holds its alias when it is
  // deleted.
  EXPECT_EQ(Reply("close v"), "");
  Reply("open tone.mp3 alias v");
  delete w;
  EXPECT_EQ(Reply("status v mode"), "stopped");
}

TEST_F(PlayerWindowTest, AnMp3PlaysAndPlayFileWaitsForItsEnd) {
  std::string id;
  EXPECT_EQ(engine.Send("open tone.mp3 alias t", id, false), 0);
  // The tone is 1 s long and the length is in milliseconds; the bound leaves some room below 1000.
  EXPECT_GT(std::stoi(Reply("status t length")), 900);
  // With "wait" the command returns after the end of the sound, so the mode can be checked at
  // once.
  EXPECT_EQ(Reply("play t wait"), "");
  EXPECT_EQ(Reply("status t mode"), "stopped");
  tFinishedEvent finished = NewFinishedEvent();
  // playfile hands the engine the media cache's answer for the name.
  EXPECT_EQ(engine.PlayFile(GetMediaFile(playerfixtures::kMp3), "mpegvideo", finished), 0);
  // This is the event's own wait, not the helper that serves Qt's events.
  EXPECT_TRUE(finished->WaitFor(10000));
  engine.EndFile(finished);
}

TEST_F(PlayerWindowTest, WithoutAMakerVideosAreUnsupported) {
  // An engine of its own, since the fixture's has been given a maker. Both ways to a video, the
  // open command and OpenWindow, have to refuse.
  tMciEngine bare{output, {}};
  std::string reply;
  EXPECT_EQ(bare.Send("open video64.avi alias v", reply, false), kMciUnsupported);
  int32_t id = 0;
  EXPECT_EQ(bare.OpenWindow(Request(true, true), id), kMciUnsupported);
}

}  // namespace
