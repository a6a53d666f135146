/*
 * Shows a text box as a picture among a page's sprites. The control side pushes in picture,
 * position and visibility, and such a change repaints the area it touches. The page calls back to
 * paint, to hit-test and to deliver mouse events, which go on to the bridge. The sprite joins the
 * page's list when built and leaves it when destroyed, unless it was detached first.
 */
#include "screens/TextBoxSprite.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>

#include "controls/TextBoxGraphic.h"
#include "platform/QtWindowControl.h"
#include "screens/Screen.h"


namespace {

class tTextBoxSprite final : public tScreenSprite, public tTextBoxGraphic {
 public:
  tTextBoxSprite(tgrScreen* screen, tLogoGrObject* bridge) : screen_(screen), bridge_(bridge) {
    kind = kTextBox;
    shown = false;
    owner = bridge ? bridge->object : nullptr;
    screen->AddSprite(this);
  }
  ~tTextBoxSprite() override {
    // Off the list first, so the repaint of its area no longer finds it.
    if (tgrScreen* s = screen_) {
      s->RemoveSprite(this);
      s->update(bounds);
    }
  }

  void SetPicture(const QImage& picture) override {
    QRect before;
    {
      // Picture and bounds change under one hold of the list's lock, so another holder never sees
      // the new picture with the old size.
      tSpriteListLock lock(Sprites());
      picture_ = picture;
      before = bounds;
      bounds = QRect(bounds.topLeft(), picture.size());
    }
    Changed(before);
  }
  void MoveTo(QPoint topLeft) override {
    QRect before;
    {
      tSpriteListLock lock(Sprites());
      before = bounds;
      bounds.moveTopLeft(topLeft);
    }
    Changed(before);
  }
  void SetShown(bool on) override {
    if (shown == on) return;
    shown = on;
    Changed(bounds);
  }
  void SetEnabled(bool on) override { enabled = on; }
  void SetHint(const std::string& text) override { hint = text; }
  void ToFront() override {
    if (tgrScreen* s = screen_) s->SpriteToFront(this);
  }
  void ToBack() override {
    if (tgrScreen* s = screen_) s->SpriteToBack(this);
  }
  bool Stamp() override {
    tgrScreen* s = screen_;
    // Without a page or a picture nothing is stamped; a hidden sprite still stamps.
    if (!s || picture_.isNull()) return false;
    s->LockBitmap();
    {
      QPainter p(&s->Background());
      p.drawImage(bounds.topLeft(), picture_);
    }
    s->UnlockBitmap();
    s->update(bounds);
    return true;
  }

  // --- the page ---
  void PaintOn(QPainter& painter) override { painter.drawImage(bounds.topLeft(), picture_); }
  bool HitShape(const QPoint& p) override {
    // The page shows through, and clicks go through, where no letter is.
    return picture_.valid(p) && qAlpha(picture_.pixel(p)) != 0;
  }
  void Detach() override { screen_ = nullptr; }
  void MouseDown(tgrScreen* sender, Qt::MouseButton button, QPoint p,
                 Qt::KeyboardModifiers keys) override {
    if (bridge_) bridge_->MouseDownEvent(Input(sender, button, p, keys));
  }
  void MouseUp(tgrScreen* sender, Qt::MouseButton button, QPoint p,
               Qt::KeyboardModifiers keys) override {
    if (bridge_) bridge_->MouseUpEvent(Input(sender, button, p, keys));
  }
  void MouseMove(tgrScreen* sender, QPoint p, Qt::KeyboardModifiers keys) override {
    if (bridge_) bridge_->MouseMoveEvent(Input(sender, Qt::NoButton, p, keys));
  }
  void Click(tgrScreen*) override {
    if (bridge_) bridge_->ClickEvent();
  }
  void MouseEnter(tgrScreen*) override {
    if (bridge_) bridge_->MouseEnterEvent();
  }
  void MouseLeave(tgrScreen*) override {
    if (bridge_) bridge_->MouseLeaveEvent();
  }

 private:
  // After Detach the setters still need a list to lock, so the sprite's own stands in.
  TWeakThreadList& Sprites() { return screen_ ? screen_->Sprites() : spare_; }
  void Changed(const QRect& before) {
    // Covers old and new place: a 10 by 10 picture moved from x 0 to x 20 repaints 30 by 10.
    if (tgrScreen* s = screen_) s->update(before.united(bounds));
  }
  tMouseInput Input(tgrScreen* sender, Qt::MouseButton button, QPoint p,
                    Qt::KeyboardModifiers keys) const {
    // p is relative to the sprite: with the sprite at (40, 30), p (5, 2) is (45, 32) on the
    // sender.
    return tQtWindowControl::MouseInput(button, QGuiApplication::mouseButtons(), keys, p,
                                        sender->mapToGlobal(p + bounds.topLeft()));
  }

  tgrScreen* screen_;
  tLogoGrObject* bridge_;
  QImage picture_;
  TWeakThreadList spare_;
};

class tScreenTextBoxGraphics final : public tTextBoxGraphics {
 public:
  std::unique_ptr<tTextBoxGraphic> Create(QWidget* parent, tLogoGrObject* bridge) override {
    auto* screen = qobject_cast<tgrScreen*>(parent);
    if (!screen) return nullptr;
    return std::make_unique<tTextBoxSprite>(screen, bridge);
  }
};

}  // namespace

tTextBoxGraphics& ScreenTextBoxGraphics() {
  // Never deleted, so it outlives static destruction at exit.
  static auto* graphics = new tScreenTextBoxGraphics;
  return *graphics;
}
