// The position picker "Coordinates": a small stay-on-top tool window that follows the mouse over
// a drawing screen, shows the Logo point under it and takes it with a click or Enter. Modeless:
// the chooser's call runs a local event loop until the window is gone. GUI thread only.
#pragma once
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>

#include "platform/LangForm.h"

class tLogoGrObject;

class TchCommon : public TLangForm {
  Q_OBJECT
 public:
  TchCommon(std::vector<std::string> classChain, QWidget* target, int height, int width);
  ~TchCommon() override;

  bool Closed() const { return closed_; }
  bool Cancelled() const { return cancelled_; }
  bool Tracking() const { return tracking_; }
  int X() const { return x_; }
  int Y() const { return y_; }
  QWidget* Target() const { return target_; }
  // The chosen point as "x y".
  std::string ValueText() const;

  // Whether the target's client point may be chosen; true in the base.
  virtual bool AcceptsPoint(const QPoint&) { return true; }
  // The target's client point as the value; nothing in the base.
  virtual void PointToValue(const QPoint&, int&, int&) {}
  bool CentreOnMainWindow() const override { return false; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 public:
  // The tracking step of the 100 ms timer: grabs the mouse and keys, raises the window; the
  // first one turns tracking on and lets the dialog driver in.
  void Tick();

 private:
  bool OverTarget(const QPoint& global, QPoint& client) const;
  void Finish(bool cancelled);

  QPointer<QWidget> target_;
  QTimer timer_;
  bool tracking_ = false;
  bool closed_ = false;
  bool cancelled_ = false;
  bool cursorSet_ = false;
  bool grabbed_ = false;
  int x_ = 0, y_ = 0;
};

class TchSetPos : public TchCommon {
  Q_OBJECT
 public:
  TchSetPos(QWidget* target, tLogoGrObject* params);
  void PointToValue(const QPoint& client, int& x, int& y) override;

 private:
  tLogoGrObject* params_;
};

// The picker over the page's screen (the params' control); 2 cancelled, else 1 with Write it
// allowed, else 107; the point in text, in brackets with the flag. The picker is open in open
// while it runs; a picker already open there, or no screen, answers 2.
int ChoosePosition(QPointer<TchCommon>& open, tLogoGrObject* page, bool brackets, bool doIt,
                   bool writeIt, std::string& text);
