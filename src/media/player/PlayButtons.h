// TPlayButtons: the transport bar at the bottom of a media player. Play, Pause and Stop, a
// mute button, the position slider across the top of the bar and a small volume slider at the
// bottom right, and a 200 ms timer that keeps the position slider in step with the media. The
// bar only shows and reports: its buttons and sliders call back into the player, which tells
// the bar which look to take.
//
// The timer ticks while Play is down, and once more for every stop, pause or seek the player
// counts (AddRunOn), so the slider shows where the media came to rest.
//
// Everything on the GUI thread; the run-on counter has a lock of its own all the same, as the
// tick and AddRunOn both change it.
#pragma once
#include <QFrame>
#include <QTimer>
#include <QToolButton>
#include <cstdint>
#include <functional>
#include <mutex>

class TlSlider;

// A check-style tool button whose click leaves its state alone: the bar sets it.
class TPlayToolButton : public QToolButton {
 public:
  using QToolButton::QToolButton;
  bool Down() const { return isChecked(); }
  void SetDown(bool down) { setChecked(down); }

 protected:
  void nextCheckState() override {}
};

class TPlayButtons : public QFrame {
 public:
  // The size the bar is laid out for; the player keeps its height.
  static constexpr int kDesignWidth = 443, kDesignHeight = 46;

  explicit TPlayButtons(QWidget* parent);

  TPlayToolButton* PlayButton() const { return play_; }
  TPlayToolButton* PauseButton() const { return pause_; }
  TPlayToolButton* StopButton() const { return stop_; }
  TPlayToolButton* MuteButton() const { return mute_; }
  TlSlider* PositionSlider() const { return position_; }
  TlSlider* VolumeSlider() const { return volume_; }
  QTimer& Timer() { return timer_; }

  // The callbacks: play and stop with the button that was down, pause with Play, mute, and
  // the position at every tick.
  std::function<void(TPlayButtons&, TPlayToolButton* wasDown)> OnPlay, OnStop, OnPause;
  std::function<void(TPlayButtons&)> OnMute, OnPosition;

  void SetPositionChangeHandler(std::function<void(TlSlider&)> handler);
  void SetVolumeChangeHandler(std::function<void(TlSlider&)> handler);

  // Pause enabled and up, Stop up, Play down, the timer on.
  void ShowPlaying();
  // Play up, Stop up, Pause down, the timer off.
  void ShowPaused();
  // Pause disabled and up, Play up, Stop down, the timer off.
  void ShowStopped();
  // The counter becomes the smaller of counter + n and 2,147,483,647; above 0 the timer runs.
  void AddRunOn(int32_t n);
  int64_t RunOn();
  // The mute button's picture: 0 sound on, 1 muted.
  void SetMuteImage(int32_t image);
  int32_t MuteImage() const { return muteImage_; }

  // The clicks, as the buttons run them.
  void PlayButtonClick();
  void PauseButtonClick();
  void StopButtonClick();
  void MuteButtonClick();
  void Timer1Timer();

 protected:
  // Right-button presses, releases and moves with the right button held go on to the player
  // (they reach the bar from its buttons and sliders); the rest stop here.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();

  QWidget* toolBar1_;
  QWidget* toolBar2_;
  TPlayToolButton* play_;
  TPlayToolButton* pause_;
  TPlayToolButton* stop_;
  TPlayToolButton* mute_;
  TlSlider* position_;
  TlSlider* volume_;
  QTimer timer_;
  int32_t muteImage_ = 0;
  std::mutex runOnLock_;
  int64_t runOn_ = 0;
};
