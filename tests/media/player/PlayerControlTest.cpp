// The player's control offscreen on real GStreamer: its size from the media and the bar, the
// volume slider and the mute button as the graph's volume, and the Stop button's rewind.
#include <QTest>
#include <memory>

#include "media/lSlider.h"
#include "media/player/GraphObject.h"
#include "media/player/MediaPlayer.h"
#include "media/player/PlayButtons.h"
#include "tests/media/player/PlayerTestSupport.h"

using namespace playertest;
using namespace playerfixtures;

namespace {

// Opens fixture files in the whole player control and checks how its parts act together: the media
// and the bar decide the size, the slider and the mute button set the graph's volume, and clicks
// change the playing state. Tests get an opened control from Player, except the last, which builds
// one itself to see it without a graph. Heights are written with the bar's own constant, so they
// follow a change of its design.
constexpr int kBar = TPlayButtons::kDesignHeight;

// App has to run before the control, which is a widget. The file is passed both as the name to
// keep and as the path to open.
std::unique_ptr<tLogoMediaPlayer> Player(bool bar, const char* file) {
  App();
  auto player = std::make_unique<tLogoMediaPlayer>(nullptr, bar, 0, 0);
  player->OpenResolved(file, Fixture(file));
  return player;
}

// A video gives its own size plus the bar's height when the bar is shown. Sound has no picture, so
// the height is the bar alone and the width is 320.
TEST(PlayerControl, TheMediaAndTheBarGiveTheSize) {
  struct tCase {
    bool bar;
    const char* file;
    QSize size;
    bool barShown;
  };
  const tCase cases[] = {
      {true, kVideo320, QSize(320, 240 + kBar), true},
      {false, kVideo320, QSize(320, 240), false},
      {true, kWave, QSize(320, kBar), true},
      // Sound forces the bar on.
      {false, kWave, QSize(320, kBar), true},
  };
  for (const tCase& c : cases) {
    auto p = Player(c.bar, c.file);
    EXPECT_EQ(p->size(), c.size) << c.file << " bar " << c.bar;
    EXPECT_EQ(p->BarShown(), c.barShown) << c.file;
    // Making one side a std::string compares the text; two plain char pointers would compare
    // addresses.
    EXPECT_EQ(p->Frames(), c.file == std::string(kVideo320)) << c.file;
  }
}

// A size set by the user outlives the next file as long as it leaves room for a picture: 200 x 150
// stays although the new video is larger.
TEST(PlayerControl, AResizedControlKeepsItsSizeForTheNextVideo) {
  auto p = Player(true, kVideo320);
  p->SetBoundsByUser(QRect(0, 0, 200, 150));
  p->OpenResolved(kVideo640, Fixture(kVideo640));
  EXPECT_EQ(p->size(), QSize(200, 150));
  // Only the bar's height left: the next video sizes it again.
  p->SetBoundsByUser(QRect(0, 0, 200, kBar));
  p->OpenResolved(kVideo320, Fixture(kVideo320));
  EXPECT_EQ(p->size(), QSize(320, 240 + kBar));
}

// Showing a bar that is already shown must not add its height a second time.
TEST(PlayerControl, ShowingTheBarAgainLeavesTheHeight) {
  auto p = Player(true, kVideo320);
  p->ShowBar(true);
  EXPECT_EQ(p->height(), 240 + kBar);
  p->ShowBar(false);
  EXPECT_EQ(p->height(), 240);
}

TEST(PlayerControl, TheVolumeSliderAndMuteSetTheGraphVolume) {
  auto p = Player(true, kWave);
  tMediaGraph* graph = p->Graph()->Graph();
  ASSERT_NE(graph, nullptr);
  // Opened at the slider's middle.
  EXPECT_NEAR(graph->LinearVolume(), 0.5623, 1e-3);
  struct tCase {
    int32_t position, volume;
    double linear;
  };
  // The slider's scale is not even: its middle, 5000, is -500 hundredths of a decibel, a factor of
  // 0.5623, while its lower end is silence.
  const tCase cases[] = {{0, -10000, 0.0}, {5000, -500, 0.5623}, {10000, 0, 1.0}};
  for (const tCase& c : cases) {
    EXPECT_EQ(tLogoMediaPlayer::SliderVolume(c.position), c.volume);
    p->Bar()->VolumeSlider()->SetPosition(c.position);
    p->SetVolumeFromSlider();
    EXPECT_NEAR(graph->LinearVolume(), c.linear, 1e-3) << c.position;
  }
  // Muting leaves the slider alone, so the second click restores the volume of its last position,
  // 10000, which is a factor of 1.
  p->Bar()->MuteButtonClick();
  EXPECT_EQ(graph->LinearVolume(), 0.0);
  p->Bar()->MuteButtonClick();
  EXPECT_NEAR(graph->LinearVolume(), 1.0, 1e-3);
}

// A file without sound shows the same picture index, 1, as a pressed mute button, and the button
// is disabled as well.
TEST(PlayerControl, SoundWithoutAudioDisablesMute) {
  auto p = Player(true, kVideo320);
  // The Theora fixtures carry no sound.
  EXPECT_FALSE(p->Bar()->MuteButton()->isEnabled());
  EXPECT_EQ(p->Bar()->MuteImage(), 1);
  auto s = Player(true, kWave);
  EXPECT_TRUE(s->Bar()->MuteButton()->isEnabled());
  EXPECT_EQ(s->Bar()->MuteImage(), 0);
}

// The states are 0 for stopped, 1 for paused and 2 for playing. Stop called from code keeps the
// position, and only the button goes back to 0.
TEST(PlayerControl, StopKeepsThePositionAndTheStopButtonRewinds) {
  auto p = Player(true, kWave);
  p->SetPositionUnits(10'000'000);
  p->Pause();
  EXPECT_EQ(p->MediaPlayerState(), 1);
  p->Stop();
  EXPECT_EQ(p->MediaPlayerState(), 0);
  EXPECT_EQ(p->PositionUnits(), 10'000'000);
  // Playing again is needed before the click, because the bar ignores a Stop click in the stopped
  // look.
  p->Play();
  EXPECT_EQ(p->MediaPlayerState(), 2);
  p->Bar()->StopButtonClick();
  EXPECT_EQ(p->MediaPlayerState(), 0);
  EXPECT_EQ(p->PositionUnits(), 0);
}

// Clicks on the picture switch between playing and paused only while the bar is hidden; once it is
// shown, the state stays at 1.
TEST(PlayerControl, WithoutTheBarALeftClickOnThePicturePlaysAndPauses) {
  auto p = Player(false, kVideo320);
  p->show();
  QTest::mouseClick(p->Panel(), Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(p->MediaPlayerState(), 2);
  QTest::mouseClick(p->Panel(), Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(p->MediaPlayerState(), 1);
  // With the bar a click on the picture changes nothing.
  p->ShowBar(true);
  QTest::mouseClick(p->Panel(), Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(p->MediaPlayerState(), 1);
}

// The control keeps the name it was given even when there is nothing to play, and playing or
// seeking then leaves the state at 0.
TEST(PlayerControl, WithoutAGraphEverythingIsZero) {
  App();
  tLogoMediaPlayer p(nullptr, true, 0, 0);
  p.OpenResolved("gone.wav", "");
  EXPECT_EQ(p.FileName(), "gone.wav");
  EXPECT_EQ(p.PositionUnits(), 0);
  EXPECT_EQ(p.DurationUnits(), 0);
  EXPECT_EQ(p.MediaPlayerState(), 0);
  p.Play();
  p.SetPositionUnits(5);
  EXPECT_EQ(p.MediaPlayerState(), 0);
}

}  // namespace
