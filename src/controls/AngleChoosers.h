// The angle dial "Turn" for left, right and setheading, and the label text box "Type Your
// Text" with a preview in the turtle's font (GUI thread only).
#pragma once
#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include "controls/ChooserForms.h"
#include "world/prims/LogoFont.h"

class TAngleForm;

class TAnglePaintBox : public QWidget {
  Q_OBJECT
 public:
  explicit TAnglePaintBox(TAngleForm* form);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  TAngleForm* form_;
};

class TAngleForm : public TPrimCHform {
  Q_OBJECT
 public:
  // direction +1: values grow clockwise on the dial, -1 counterclockwise; the value 0 stands
  // at the dial direction base.
  TAngleForm(QWidget* parent, int helpContext, bool writeIt, bool doIt, int direction,
             long double angle, long double base);

  long double Angle() const { return angle_; }
  // The dial's answer to the mouse at (x, y) of the paint box.
  void MoveTo(int x, int y);
  void SetDragging(bool on) { dragging_ = on; }
  bool Dragging() const { return dragging_; }
  void PaintDial(QPainter& p);
  // A dial direction in degrees at a distance from the centre (y down, 0 up, clockwise).
  QPointF DialPoint(long double direction, double distance) const;
  std::string ResultText() const { return Edit1->text().toStdString(); }

  QLineEdit* Edit1;
  TAnglePaintBox* PaintBox1;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void ShowAngle();
  void Edit1Change();
  void DrawBackground();

  QImage background_;
  long double angle_;
  long double base_;
  bool dragging_ = false;
  int direction_;
  QString lastText_;
  int lastStart_ = 0, lastLength_ = 0;
  bool reentered_ = false;
  int cx_, cy_, w_, h_, radius_, labelHeight_;
};

// A number text the angle box takes: empty, "-", or a number of -360..360.
bool ValidAngleText(const QString& text, long double& value);

class TLabelForm : public TPrimCHform {
  Q_OBJECT
 public:
  TLabelForm(QWidget* parent, int helpContext, bool writeIt, bool doIt, QRgb textColour,
             const LogoFontRec& font);
  // The typed text as one Logo word in bars; a bar typed escapes its own way out of them.
  std::string ResultText() const;
  QLineEdit* Edit1;
  QWidget* PaintBox1;
  QFont PreviewFont() const { return font_; }

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QFont font_;
  QRgb colour_;
};

// The text as a quoted Logo word in bars that reads back as the text.
std::string BarredWord(const std::string& text);
