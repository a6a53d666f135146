/*
 * Implements a button that takes no keyboard focus, shows a picture strip and a caption, and can
 * stay down alone or as one of a group of siblings. Mouse events run through Press, MoveTo and
 * Release, which keep state_, down_ and dragging_; painting then places picture and caption with
 * CalcButtonLayout and asks the glyph for the face that fits the state. Faces are cut from the
 * strip when first needed and kept in lists shared by buttons with the same face size. The cache
 * of those lists and the single hover timer both hang on ControlsLayer. Whatever changes the
 * strip, the face count or the palette must forget the prepared faces first.
 */
#include "controls/LogoSpeedButton.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <algorithm>

#include "controls/ControlsLayer.h"

namespace {

// The one timer that watches the hovered button: a leave notice lost on the way (the cursor
// left faster than the notices came) is made up for at the next tick.
class tbuttonstimer : public QTimer {
 public:
  // The application is the parent, so the timer goes when it goes; an application object must
  // exist before one is made.
  tbuttonstimer() : QTimer(qApp) {
    setInterval(200);
    connect(this, &QTimer::timeout, this, [] { TLogoSpeedButton::HoverTimerTick(); });
  }
  // Becomes null by itself when the button is destroyed, which HoverTimerTick checks for.
  QPointer<TLogoSpeedButton> button;
};

// Makes the timer on first use, and again if the earlier one was destroyed, since the QPointer is
// null then. The cast relies on hoverTimer holding nothing but a tbuttonstimer.
tbuttonstimer& HoverTimer() {
  // Owned by the application, as the program's other timers are.
  QPointer<QTimer>& timer = ControlsLayer().hoverTimer;
  if (!timer) timer = new tbuttonstimer;
  return static_cast<tbuttonstimer&>(*timer);
}

// Asks for the application, not the timer: HoverTimer can make the timer at need, but only while
// there is an application to own it.
bool HoverTimerExists() { return QCoreApplication::instance() != nullptr; }

TGlyphCache& MakeGlyphCache() {
  TGlyphCache*& cache = ControlsLayer().glyphCache;
  if (!cache) cache = new TGlyphCache;
  return *cache;
}

QRgb Colour(const QWidget* w, QPalette::ColorRole role) { return w->palette().color(role).rgb(); }

// Alpha is left out of the comparison, so 0xFF123456 and 0x00123456 count as the same colour.
bool SameColour(QRgb a, QRgb b) { return ((a ^ b) & 0xFFFFFFu) == 0; }

// Pixels of a 1-pixel line along a rectangle's edges.
void Edge(QPainter& p, const QRect& r, QRgb topLeft, QRgb bottomRight) {
  if (r.width() <= 0 || r.height() <= 0) return;
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), QColor::fromRgb(topLeft));
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), QColor::fromRgb(topLeft));
  // Bottom and right come last and so take the two shared corners: in a 10 by 10 rectangle at the
  // origin, pixels (0, 9) and (9, 0) get the bottomRight colour.
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor::fromRgb(bottomRight));
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), QColor::fromRgb(bottomRight));
}

// Where the mask colour's pixels are in a picture: a masked fill paints the brush there and
// leaves the rest (the raster operation 0xE20746 on a monochrome copy).
void MaskedFill(QImage& target, const QImage& source, QPoint at, QRgb brush,
                bool (*selected)(QRgb pixel, QRgb key), QRgb key) {
  for (int y = 0; y < source.height(); ++y) {
    const int ty = y + at.y();
    // Rows that fall outside the target are skipped. Drawn at (1, 1) into a target of equal size,
    // the last row and column of the source have no place.
    if (ty < 0 || ty >= target.height()) continue;
    // Both images must have 32 bits a pixel, or these casts would read and write the wrong bytes.
    const QRgb* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    QRgb* to = reinterpret_cast<QRgb*>(target.scanLine(ty));
    for (int x = 0; x < source.width(); ++x) {
      const int tx = x + at.x();
      if (tx >= 0 && tx < target.width() && selected(from[x], key)) to[tx] = brush | 0xFF000000u;
    }
  }
}

bool IsColour(QRgb pixel, QRgb key) { return SameColour(pixel, key); }

}  // namespace

// ============================================================================================
// Layout.

TButtonLayoutResult CalcButtonLayout(const TButtonLayoutInput& in) {
  // The mirrored reading direction swaps left and right only; top and bottom stay as they are.
  TButtonLayout layout = in.layout;
  if (in.rightToLeft) {
    if (layout == blGlyphLeft)
      layout = blGlyphRight;
    else if (layout == blGlyphRight)
      layout = blGlyphLeft;
  }
  const QSize client = in.client.size();
  const QSize face = in.face;
  const QSize text = in.caption;
  QPoint facePos, textPos;
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  if (horizontal) {
    // The added 1 rounds an odd remainder up: a face 17 high in a client 22 high starts at (5 + 1)
    // / 2 = 3.
    facePos.setY((client.height() - face.height() + 1) / 2);
    textPos.setY((client.height() - text.height() + 1) / 2);
  } else {
    facePos.setX((client.width() - face.width() + 1) / 2);
    textPos.setX((client.width() - text.width() + 1) / 2);
  }
  int32_t margin = in.margin, spacing = in.spacing;
  // With only one part present there is no gap to keep. This also replaces a spacing of -1, so a
  // lone part with margin -1 is centred, not put at a third.
  if (text.width() == 0 || face.width() == 0) spacing = 0;
  // Extents along the layout's axis.
  const int32_t clientExtent = horizontal ? client.width() : client.height();
  const int32_t faceExtent = horizontal ? face.width() : face.height();
  const int32_t textExtent = horizontal ? text.width() : text.height();
  // A value of -1 means "work it out". For client 100, face 16 and text 40, both at -1 give 44 / 3
  // = 14 each; spacing 4 gives a margin of (100 - 60 + 1) / 2 = 20; margin 10 gives a spacing of
  // (100 - 26 - 40) / 2 = 17.
  if (margin == -1) {
    if (spacing == -1) {
      margin = spacing = (clientExtent - (faceExtent + textExtent)) / 3;
    } else {
      margin = (clientExtent - (faceExtent + spacing + textExtent) + 1) / 2;
    }
  } else if (spacing == -1) {
    spacing = (clientExtent - (margin + faceExtent) - textExtent) / 2;
  }
  switch (layout) {
    case blGlyphLeft:
      facePos.setX(margin);
      textPos.setX(facePos.x() + face.width() + spacing);
      break;
    case blGlyphRight:
      // The margin is measured from the far edge here, and the caption goes on the near side of
      // the face.
      facePos.setX(client.width() - margin - face.width());
      textPos.setX(facePos.x() - spacing - text.width());
      break;
    case blGlyphTop:
      facePos.setY(margin);
      textPos.setY(facePos.y() + face.height() + spacing);
      break;
    case blGlyphBottom:
      facePos.setY(client.height() - margin - face.height());
      textPos.setY(facePos.y() - spacing - text.height());
      break;
  }
  // Up to here positions are relative to the client's corner; the offset moves face and caption
  // together, as a pressed button needs.
  const QPoint shift = in.client.topLeft() + in.offset;
  return {facePos + shift, QRect(textPos + shift, text)};
}

// ============================================================================================
// Faces.

void TButtonGlyph::Changed() {
  // The size is fitted before the repaint, since a full-picture button takes its size from the
  // face.
  if (!owner_) return;
  owner_->FitToFace();
  owner_->update();
}

// Pixels of the mask colour become fully transparent and the others fully opaque, whatever alpha
// the image brought, so the face can later be drawn over any background.
int32_t TGlyphList::AddMasked(const QImage& image, QRgb maskColour) {
  QImage masked = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < masked.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(masked.scanLine(y));
    for (int x = 0; x < masked.width(); ++x)
      row[x] = SameColour(row[x], maskColour) ? 0u : (row[x] | 0xFF000000u);
  }
  // The first freed slot is used again and slots never move, because glyphs hold on to their
  // indexes.
  size_t slot = 0;
  while (slot < used_.size() && used_[slot]) ++slot;
  if (slot == used_.size()) {
    used_.push_back(false);
    images_.emplace_back();
  }
  used_[slot] = true;
  images_[slot] = std::move(masked);
  ++count_;
  return int32_t(slot);
}

void TGlyphList::Delete(int32_t index) {
  // An index already freed is ignored too, otherwise count_ would fall twice and the list could
  // look empty while faces remain.
  if (index < 0 || size_t(index) >= used_.size() || !used_[size_t(index)]) return;
  used_[size_t(index)] = false;
  // The pixels are released but the slot stays, so the indexes after it remain valid.
  images_[size_t(index)] = QImage();
  --count_;
}

TGlyphCache::~TGlyphCache() {
  for (TGlyphList* list : lists_) delete list;
}

// Buttons with equal face sizes get the same list; a new one is made only when no list has this
// size.
TGlyphList* TGlyphCache::GetList(int32_t width, int32_t height) {
  for (size_t i = lists_.size(); i-- > 0;)
    if (lists_[i]->Width() == width && lists_[i]->Height() == height) return lists_[i];
  lists_.push_back(new TGlyphList(width, height));
  return lists_.back();
}

void TGlyphCache::ReturnList(TGlyphList* list) {
  // A list that still holds faces is kept, as another button may be using it.
  if (!list || list->Count() != 0) return;
  auto at = std::find(lists_.begin(), lists_.end(), list);
  if (at == lists_.end()) return;
  lists_.erase(at);
  delete list;
}

// Null while no cache exists; unlike MakeGlyphCache, this does not create one.
TGlyphCache* GlyphCache() { return ControlsLayer().glyphCache; }

TButtonGlyphBitmap::TButtonGlyphBitmap(TLogoSpeedButton* owner) : TButtonGlyph(owner) {
  MakeGlyphCache();
}

TButtonGlyphBitmap::~TButtonGlyphBitmap() {
  // Faces go back first, since that is what can leave the cache empty. A glyph without prepared
  // faces may outlive the cache: PrepareFace makes it again.
  ForgetFaces();
  TGlyphCache*& cache = ControlsLayer().glyphCache;
  if (cache && cache->Empty()) {
    delete cache;
    cache = nullptr;
  }
}

void TButtonGlyphBitmap::SetGlyph(const QImage& strip, std::optional<QRgb> fixedTransparent) {
  // The old faces must go before original_ changes, as their list was chosen by the old face size.
  ForgetFaces();
  // RGB32 gives the 32-bit rows that MaskedFill depends on.
  original_ = strip.isNull() ? QImage() : strip.convertToFormat(QImage::Format_RGB32);
  fixedTransparent_ = fixedTransparent;
  if (original_.height() >= 1) {
    // Without a fixed colour, the strip's bottom left pixel is taken as the transparent one.
    transparentColour_ = fixedTransparent ? *fixedTransparent
                                          : original_.pixel(0, original_.height() - 1);
    // Faces are taken to be square: 64 by 16 gives 4 faces, while 80 by 16 gives 5, which is over
    // the limit and counts as 1. A width that is no multiple of the height leaves faceCount as it
    // was.
    if (original_.width() > 0 && original_.width() % original_.height() == 0) {
      const int32_t n = original_.width() / original_.height();
      faceCount = uint8_t(n > 4 ? 1 : n);
    }
  }
  Changed();
}

// Only drops the prepared faces; the caller stores the new count afterwards, so the comparison
// here still sees the old one.
void TButtonGlyphBitmap::ChangeFaceCount(int32_t n) {
  if (n == faceCount || n == 0) return;
  ForgetFaces();
}

int32_t TButtonGlyphBitmap::FaceWidth() const {
  return faceCount > 0 ? original_.width() / faceCount : 0;
}

int32_t TButtonGlyphBitmap::FaceHeight() const { return original_.height(); }

void TButtonGlyphBitmap::ForgetFaces() {
  for (int32_t& index : indexes_) {
    // Each face is deleted before the list is returned, because ReturnList frees only an empty
    // list. The pointer is then cleared, as the list may be gone.
    if (index != -1 && list_) list_->Delete(index);
    index = -1;
  }
  if (TGlyphCache* cache = ControlsLayer().glyphCache; list_ && cache) cache->ReturnList(list_);
  list_ = nullptr;
}

// The state's value doubles as the face's number. Hovering picks the hot face except when disabled
// or pressed, and a strip with fewer than 3 faces has none, so the up face stands in.
int32_t TButtonGlyphBitmap::FaceOf(TButtonState state, bool mouseIn) const {
  int32_t face = state;
  if (mouseIn && state != bsDisabled && state != bsPressed) face = bsHot;
  if (face == bsHot && faceCount < 3) face = bsUp;
  return face;
}

int32_t TButtonGlyphBitmap::PrepareFace(TButtonState state, bool mouseIn) {
  const int32_t width = FaceWidth(), height = FaceHeight();
  // An empty strip or a face count of 0 ends here, and DrawFace draws nothing for -1.
  if (width <= 0 || height <= 0) return -1;
  const int32_t face = FaceOf(state, mouseIn);
  // A face is made once and then reused, so one drawn in palette colours stays as it is until
  // ForgetFaces.
  if (indexes_[face] != -1) return indexes_[face];
  if (!list_) list_ = MakeGlyphCache().GetList(width, height);
  const QRgb buttonFace = owner_ ? Colour(owner_, QPalette::Button) : 0xFFF0F0F0u;
  const QRgb highlight = owner_ ? Colour(owner_, QPalette::Light) : 0xFFFFFFFFu;
  const QRgb shadow = owner_ ? Colour(owner_, QPalette::Dark) : 0xFF808080u;
  // A state beyond the strip's faces uses face 0: with 2 faces, a face number of 2 reads from x =
  // 0.
  const int32_t source = face < faceCount ? face : 0;
  const QImage from = original_.copy(source * width, 0, width, height);
  QImage work(width, height, QImage::Format_RGB32);
  work.fill(buttonFace);
  if (face != bsDisabled) {
    work = from;
    // A fixed transparent colour is the mask; otherwise the face's own first pixel.
    const QRgb mask = fixedTransparent_ ? *fixedTransparent_ : work.pixel(0, 0);
    return indexes_[face] = list_->AddMasked(work, mask);
  }
  if (faceCount == 1) {
    // The embossed silhouette of the face's black pixels: highlight moved by (1, 1), then
    // shadow in place, on the button face.
    MaskedFill(work, from, {1, 1}, highlight, &IsColour, 0xFF000000u);
    // Painted second so that the shadow wins where it overlaps the shifted highlight.
    MaskedFill(work, from, {0, 0}, shadow, &IsColour, 0xFF000000u);
  } else {
    // Face 1 with its white as highlight, its grey as shadow, its transparent colour as face.
    const QImage second = original_.copy(width, 0, width, height);
    // The fills change work but test the untouched second, so a pixel painted by one fill is not
    // taken for a match by the next.
    work = second;
    MaskedFill(work, second, {0, 0}, highlight, &IsColour, 0xFFFFFFFFu);
    MaskedFill(work, second, {0, 0}, shadow, &IsColour, 0xFF808080u);
    MaskedFill(work, second, {0, 0}, buttonFace, &IsColour, transparentColour_);
  }
  // What is still in the button face colour becomes transparent, which leaves only the disabled
  // drawing itself.
  return indexes_[face] = list_->AddMasked(work, buttonFace);
}

void TButtonGlyphBitmap::DrawFace(QPainter& painter, QPoint at, TButtonState state,
                                  bool transparent, bool mouseIn) {
  const int32_t index = PrepareFace(state, mouseIn);
  if (index < 0 || !list_) return;
  // An opaque button gets its face colour behind the picture's transparent pixels; a transparent
  // one leaves what was painted there.
  if (!transparent && owner_)
    painter.fillRect(QRect(at, QSize(FaceWidth(), FaceHeight())),
                     QColor::fromRgb(Colour(owner_, QPalette::Button)));
  painter.drawImage(at, list_->Image(index));
}

// ============================================================================================
// The button.

TLogoSpeedButton::TLogoSpeedButton(QWidget* parent) : QWidget(parent) {
  // An override in a derived class cannot be reached during construction, so this class's own
  // version is named.
  glyph_ = TLogoSpeedButton::CreateGlyph();
  setFocusPolicy(Qt::NoFocus);
  setBackgroundRole(QPalette::Button);
  resize(23, 22);
}

TLogoSpeedButton::~TLogoSpeedButton() {
  // A button can be destroyed after the application, when asking for the timer would try to make
  // one without an owner.
  if (HoverTimerExists()) {
    tbuttonstimer& timer = HoverTimer();
    if (timer.button == this) {
      timer.stop();
      timer.button = nullptr;
    }
  }
}

std::unique_ptr<TButtonGlyph> TLogoSpeedButton::CreateGlyph() {
  return std::make_unique<TButtonGlyphBitmap>(this);
}

void TLogoSpeedButton::RecreateGlyph() {
  // The face count and the full-picture flag outlive the old glyph; they are read before it is
  // destroyed and put into the new one.
  const uint8_t count = glyph_ ? glyph_->faceCount : 1;
  const bool full = glyph_ && glyph_->fullPictures;
  glyph_.reset();
  glyph_ = CreateGlyph();
  glyph_->faceCount = count;
  glyph_->fullPictures = full;
  FitToFace();
  update();
}

void TLogoSpeedButton::Click() { Q_EMIT clicked(); }

// --- properties ---

void TLogoSpeedButton::SetAllowAllUp(bool value) {
  if (value == allowAllUp_) return;
  allowAllUp_ = value;
  // Passes the new setting on to the rest of the group, which copies it in ButtonPressed.
  UpdateExclusive();
}

void TLogoSpeedButton::SetGroupIndex(int32_t value) {
  if (value == groupIndex_) return;
  groupIndex_ = value;
  UpdateExclusive();
}

void TLogoSpeedButton::SetDown(bool value) {
  if (value == down_) return;
  // A grouped button comes up only through another of its group, unless all may be up.
  if (down_ && !allowAllUp_ && groupIndex_ > 0) return;
  down_ = value;
  if (value) {
    // A button already shown pressed, as after Press, needs no repaint here.
    if (state_ == bsUp) update();
    state_ = bsPressed;
    // Has to follow the change of down_, because the siblings read it from the sender.
    UpdateExclusive();
  } else {
    state_ = bsUp;
    update();
  }
}

void TLogoSpeedButton::SetCaption(const QString& text) {
  if (text == caption_) return;
  caption_ = text;
  RegrabShortcut();
  update();
}

void TLogoSpeedButton::SetFlat(bool value) {
  // Full pictures are always flat, so a request for a frame is turned into flat.
  if (FullPictures()) value = true;
  if (value == flat_) return;
  flat_ = value;
  update();
}

void TLogoSpeedButton::SetLayout(TButtonLayout value) {
  if (value == layout_) return;
  layout_ = value;
  update();
}

void TLogoSpeedButton::SetMargin(int32_t value) {
  if (value == margin_ || value < -1) return;
  margin_ = value;
  update();
}

void TLogoSpeedButton::SetSpacing(int32_t value) {
  if (value == spacing_) return;
  spacing_ = value;
  update();
}

void TLogoSpeedButton::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  // Tells Qt whether the widget paints all of its area; a transparent one does not, so the
  // background must be drawn beneath it.
  setAttribute(Qt::WA_OpaquePaintEvent, !value);
  update();
}

void TLogoSpeedButton::SetNumGlyphs(int32_t value) {
  value = std::clamp(value, 1, 4);
  if (!glyph_ || value == glyph_->faceCount) return;
  // Runs while faceCount is still the old value; with the new one stored first, it would see no
  // change and keep the old faces.
  glyph_->ChangeFaceCount(value);
  glyph_->faceCount = uint8_t(value);
  FitToFace();
  update();
}

void TLogoSpeedButton::SetFullPictures(bool value) {
  if (!glyph_ || value == glyph_->fullPictures) return;
  glyph_->fullPictures = value;
  // Turning full pictures off again does not bring back an earlier frame: flat_ stays true.
  if (value) flat_ = true;
  FitToFace();
  update();
}

QImage TLogoSpeedButton::Glyph() const {
  auto* bitmap = dynamic_cast<TButtonGlyphBitmap*>(glyph_.get());
  return bitmap ? bitmap->Glyph() : QImage();
}

void TLogoSpeedButton::SetGlyph(const QImage& strip, std::optional<QRgb> fixedTransparent) {
  if (auto* bitmap = dynamic_cast<TButtonGlyphBitmap*>(glyph_.get()))
    bitmap->SetGlyph(strip, fixedTransparent);
}

void TLogoSpeedButton::SetBoundsRect(const QRect& bounds) {
  // Only the position is taken, as the size of a full-picture button belongs to its face.
  if (FullPictures())
    move(bounds.topLeft());
  else
    setGeometry(bounds);
}

void TLogoSpeedButton::FitToFace() {
  if (!FullPictures() || !glyph_) return;
  resize(std::max(glyph_->FaceWidth(), 0), std::max(glyph_->FaceHeight(), 0));
}

// --- the state machine ---

bool TLogoSpeedButton::Inside(QPoint at) const {
  return at.x() >= 0 && at.x() < width() && at.y() >= 0 && at.y() <= height();
}

void TLogoSpeedButton::Press(QPoint) {
  if (!isEnabled() || !CanPress()) return;
  // A button that is down looks pressed already, but the drag still starts, so that a release
  // inside can bring it up.
  if (!down_) {
    state_ = bsPressed;
    update();
  }
  dragging_ = true;
}

void TLogoSpeedButton::MoveTo(QPoint at) {
  if (!dragging_) return;
  // Dragging off the button shows it up again, unless it is down, in which case it keeps its
  // pressed look.
  const TButtonState now = Inside(at) || down_ ? bsPressed : bsUp;
  if (now == state_) return;
  state_ = now;
  update();
}

void TLogoSpeedButton::Release(QPoint at) {
  // A release counts only after a Press that was accepted; painting the button disabled also ends
  // the drag.
  if (!dragging_) return;
  dragging_ = false;
  const bool click = Inside(at);
  // Group -1 is a plain push button that springs back. Group 0 toggles by itself, and a group
  // above 0 lets a press bring up the button that was down.
  if (groupIndex_ == -1) {
    state_ = bsUp;
    mouseIn_ = false;
    update();
  } else if (click) {
    SetDown(!down_);
    // Covers the case where SetDown changes nothing: the one down button of a group that may not
    // be all up stays down.
    if (down_) update();
  } else {
    // Released outside: the button shows what it is, not what it was while pressed.
    state_ = down_ ? bsPressed : bsUp;
    update();
  }
  // The signal comes after the state has settled, so a handler finds the new down state.
  if (click) Click();
  UpdateTracking();
}

void TLogoSpeedButton::UpdateExclusive() {
  if (groupIndex_ == 0) return;
  QWidget* parent = parentWidget();
  if (!parent) return;
  // ButtonPressed can call GroupReleased on a sibling. If this button is destroyed in the course
  // of that, the loop ends before its members are used again.
  const QPointer<TLogoSpeedButton> self(this);
  for (QObject* child : parent->children()) {
    auto* button = qobject_cast<TLogoSpeedButton*>(child);
    if (button && button != this) button->ButtonPressed(groupIndex_, this);
    if (!self) return;
  }
}

void TLogoSpeedButton::ButtonPressed(int32_t group, TLogoSpeedButton* sender) {
  if (group != groupIndex_ || !sender || sender == this) return;
  // The sender's setting spreads to the group, so its members agree on whether all may be up.
  allowAllUp_ = sender->allowAllUp_;
  if (sender->down_ && down_) {
    // The fields are set directly because SetDown would refuse to release a grouped button; it
    // also keeps the siblings from notifying each other in turn.
    down_ = false;
    state_ = bsUp;
    update();
    GroupReleased();
  }
}

// --- hover ---

TLogoSpeedButton* TLogoSpeedButton::HoverTimerButton() {
  return HoverTimerExists() ? HoverTimer().button.data() : nullptr;
}

bool TLogoSpeedButton::HoverTimerActive() { return HoverTimerExists() && HoverTimer().isActive(); }

void TLogoSpeedButton::HoverTimerTick() {
  tbuttonstimer& timer = HoverTimer();
  TLogoSpeedButton* button = timer.button.data();
  if (!button) {
    timer.stop();
    return;
  }
  const QPoint at = button->mapFromGlobal(QCursor::pos());
  // While the cursor is still over the button, the timer simply goes on ticking.
  if (button->rect().contains(at)) return;
  button->OwnMouseLeave();
  // Stopped here as well, since OwnMouseLeave returns early for a disabled or dragged button and
  // leaves the timer running.
  timer.stop();
  timer.button = nullptr;
}

void TLogoSpeedButton::MouseEnterNotice() {
  // No hover starts while some widget has grabbed the mouse, for example during a drag.
  if (mouseIn_ || !isEnabled() || QWidget::mouseGrabber()) return;
  mouseIn_ = true;
  tbuttonstimer& timer = HoverTimer();
  // The button watched before may have missed its leave notice: it is looked at now.
  if (timer.isActive() && timer.button && timer.button != this) HoverTimerTick();
  // Set only after the tick above, which clears the watched button when the cursor has left it.
  timer.button = this;
  timer.start();
  update();
}

void TLogoSpeedButton::MouseLeaveNotice() { OwnMouseLeave(); }

void TLogoSpeedButton::OwnMouseLeave() {
  // During a drag the hover look is kept; Release calls UpdateTracking, which settles it
  // afterwards.
  if (!mouseIn_ || !isEnabled() || dragging_) return;
  mouseIn_ = false;
  tbuttonstimer& timer = HoverTimer();
  // The timer may be watching another button by now, and that watch must go on.
  if (timer.button == this) {
    timer.stop();
    timer.button = nullptr;
  }
  update();
}

void TLogoSpeedButton::UpdateTracking() {
  // Framed buttons are left out: their painting does not depend on the hover flag for the edge.
  if (!flat_ || !isEnabled()) return;
  const bool here = QApplication::widgetAt(QCursor::pos()) == this;
  // The flag is set against the answer, so the notice of this class acts.
  mouseIn_ = !here;
  if (here) {
    TLogoSpeedButton::MouseEnterNotice();
  } else {
    OwnMouseLeave();
  }
}

// --- events ---

void TLogoSpeedButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Press(e->position().toPoint());
}

void TLogoSpeedButton::mouseMoveEvent(QMouseEvent* e) { MoveTo(e->position().toPoint()); }

void TLogoSpeedButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Release(e->position().toPoint());
}

void TLogoSpeedButton::mouseDoubleClickEvent(QMouseEvent* e) {
  // Qt sends a double click in place of the second press, so it is handled as a press too;
  // otherwise the release after it would be ignored.
  mousePressEvent(e);
  if (e->button() == Qt::LeftButton && down_) Q_EMIT doubleClicked();
}

void TLogoSpeedButton::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  MouseEnterNotice();
}

void TLogoSpeedButton::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  MouseLeaveNotice();
}

void TLogoSpeedButton::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  switch (e->type()) {
    case QEvent::EnabledChange:
      UpdateTracking();
      // Prepares the face for the new state ahead of the repaint.
      if (glyph_) glyph_->PrepareFace(isEnabled() ? bsUp : bsDisabled, mouseIn_);
      update();
      break;
    case QEvent::PaletteChange:
      // The system colours changed: faces drawn in them are made again.
      if (glyph_) {
        glyph_->ForgetFaces();
        glyph_->PrepareFace(state_, mouseIn_);
      }
      update();
      break;
    case QEvent::FontChange:
      update();
      break;
    default:
      break;
  }
}

void TLogoSpeedButton::RegrabShortcut() {
  if (shortcutId_) releaseShortcut(shortcutId_);
  // Zero stands for no shortcut, which event() checks before it accepts an id.
  shortcutId_ = 0;
  // The key comes from the caption's ampersand: "&Open" gives Alt+O, and a caption without one
  // grabs nothing.
  const QKeySequence key = QKeySequence::mnemonic(caption_);
  if (!key.isEmpty()) shortcutId_ = grabShortcut(key);
}

bool TLogoSpeedButton::event(QEvent* e) {
  if (e->type() == QEvent::Shortcut &&
      static_cast<QShortcutEvent*>(e)->shortcutId() == shortcutId_ && shortcutId_ != 0) {
    QWidget* parent = parentWidget();
    // Only the click is sent; down_ is not toggled as it is by a mouse release. A hidden or
    // disabled button still consumes the shortcut.
    if (isEnabled() && isVisible() && parent && parent->isVisible()) Click();
    return true;
  }
  return QWidget::event(e);
}

// --- painting ---

QSize TLogoSpeedButton::CaptionSize(const QRect& client) const {
  if (caption_.isEmpty() || FullPictures()) return {0, 0};
  QFont f = font();
  // The same font strategy as in PaintButton, so that the measured size fits the drawn text.
  f.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics metrics(f);
  return metrics.boundingRect(QRect(0, 0, client.width(), 0), Qt::TextShowMnemonic, caption_)
      .size();
}

void TLogoSpeedButton::DrawFaceAndCaption(QPainter& painter, const QRect& client, QPoint offset) {
  TButtonLayoutInput in;
  in.client = client;
  in.offset = offset;
  in.face = glyph_ ? QSize(glyph_->FaceWidth(), glyph_->FaceHeight()) : QSize();
  in.caption = CaptionSize(client);
  in.layout = layout_;
  in.margin = margin_;
  in.spacing = spacing_;
  in.rightToLeft = layoutDirection() == Qt::RightToLeft;
  const TButtonLayoutResult at = CalcButtonLayout(in);
  if (glyph_ && in.face.width() > 0 && in.face.height() > 0)
    glyph_->DrawFace(painter, at.facePos, state_, transparent_, mouseIn_);
  if (in.caption.isEmpty()) return;
  const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
  // A disabled caption is embossed: light text one pixel down and right, then dark text over it in
  // place.
  if (state_ == bsDisabled) {
    painter.setPen(QColor::fromRgb(Colour(this, QPalette::Light)));
    painter.drawText(at.captionRect.translated(1, 1), flags, caption_);
    painter.setPen(QColor::fromRgb(Colour(this, QPalette::Dark)));
  } else {
    painter.setPen(QColor::fromRgb(Colour(this, QPalette::ButtonText)));
  }
  painter.drawText(at.captionRect, flags, caption_);
}

void TLogoSpeedButton::PaintButton(QPainter& painter) {
  // The disabled state is settled at paint time: disabling drops a running drag, and enabling
  // again goes back to what down_ says.
  if (!isEnabled()) {
    state_ = bsDisabled;
    dragging_ = false;
  } else if (state_ == bsDisabled) {
    state_ = down_ ? bsPressed : bsUp;
  }
  QFont f = font();
  f.setStyleStrategy(QFont::NoAntialias);
  painter.setFont(f);
  QRect paint = rect();
  const bool pressed = state_ == bsPressed;
  // Face and caption move by one pixel while pressed, except for full pictures, which fill the
  // whole button and stay in place.
  const QPoint offset = pressed && !FullPictures() ? QPoint(1, 1) : QPoint(0, 0);
  if (FullPictures()) {
    DrawFaceAndCaption(painter, paint, offset);
    return;
  }
  const QRgb face = Colour(this, QPalette::Button);
  const QRgb light = Colour(this, QPalette::Light), midlight = Colour(this, QPalette::Midlight);
  const QRgb dark = Colour(this, QPalette::Dark), shadow = Colour(this, QPalette::Shadow);
  if (!flat_) {
    // A push button's frame, sunken while pressed; the face and caption go inside it.
    painter.fillRect(paint, QColor::fromRgb(face));
    if (pressed) {
      Edge(painter, paint, dark, light);
      Edge(painter, paint.adjusted(1, 1, -1, -1), shadow, midlight);
    } else {
      Edge(painter, paint, light, shadow);
      Edge(painter, paint.adjusted(1, 1, -1, -1), midlight, dark);
    }
    // The two edges take 2 pixels on each side, so a button of 23 by 22 leaves 19 by 18 for face
    // and caption.
    paint.adjust(2, 2, -2, -2);
    DrawFaceAndCaption(painter, paint, offset);
    return;
  }
  // A flat button shows an edge only while hot, pressed or hovered; otherwise it has at most a
  // plain fill.
  const bool raised = state_ == bsHot || pressed || (mouseIn_ && state_ != bsDisabled);
  // The edge (and an opaque button's fill) first, so the face and caption stay on top.
  if (raised) {
    if (!transparent_) painter.fillRect(paint.adjusted(1, 1, -1, -1), QColor::fromRgb(face));
    if (pressed)
      Edge(painter, paint, dark, light);
    else
      Edge(painter, paint, light, dark);
  } else if (!transparent_) {
    painter.fillRect(paint, QColor::fromRgb(face));
  }
  DrawFaceAndCaption(painter, paint, offset);
}

void TLogoSpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintButton(painter);
}
