// The line pattern, line width and fill pattern forms (GUI thread only).
#pragma once
#include <QFrame>

#include "controls/ChooserForms.h"
#include "world/services/ControlServices.h"

// The width preview: a vertical line of its width.
class TStaticLine : public QFrame {
  Q_OBJECT
 public:
  explicit TStaticLine(QWidget* parent);
  // Kept within 0..255, so a typed number never overflows the drawing.
  void SetLineWidth(int width);
  int LineWidth() const { return width_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int width_ = 0;
};

class TPenListForm : public Tchsimple {
  Q_OBJECT
 public:
  TPenListForm(tPenChooser kind, int nameCode, int value, bool doIt, bool writeIt);
  TStaticLine* Preview = nullptr;

 private:
  tPenChooser kind_;
};
