// The windowless push button of the whole system: the Logo classes "Button" and "ToolButton" are
// made of it, and the dialogs use it as an ordinary component. It is an alien widget (it paints
// on its parent's surface) with a caption, a face drawn by a face object (a bitmap strip here,
// a Logo image for the Logo buttons), three painting styles (framed, flat, full picture), push,
// toggle and grouped behaviour, and hover tracking that survives a lost leave notice thanks to
// one shared 200 ms timer.
//
// The button keeps a state machine of its own rather than QAbstractButton's: a release counts
// as a click inside 0 <= x < width, 0 <= y <= height (the bottom edge counts), a grouped button
// may be kept from coming up (AllowAllUp), and the group notice goes to the buttons of the same
// parent.
//
// Everything here runs in the GUI thread.
#pragma once
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class TLogoSpeedButton;

// Where the face stands relative to the caption.
enum TButtonLayout : uint8_t { blGlyphLeft = 0, blGlyphRight, blGlyphTop, blGlyphBottom };

// The button's state; hot is used only to choose a face while drawing.
enum TButtonState : uint8_t { bsUp = 0, bsDisabled = 1, bsHot = 2, bsPressed = 3 };

// Where the face and the caption go inside the paint rectangle.
struct TButtonLayoutInput {
  QRect client;          // the paint rectangle (the frame's interior)
  QPoint offset;         // (1, 1) while pressed
  QSize face;            // the face's size
  QSize caption;         // the caption's measured size; 0 x 0 for none
  TButtonLayout layout = blGlyphLeft;
  int32_t margin = -1;   // -1 centres face and caption together
  int32_t spacing = 4;   // -1 spreads the free space evenly
  bool rightToLeft = false;
};
struct TButtonLayoutResult {
  QPoint facePos;
  QRect captionRect;
};
TButtonLayoutResult CalcButtonLayout(const TButtonLayoutInput& in);

// The face of a button: the picture drawn for each state. The button owns it.
class TButtonGlyph {
 public:
  explicit TButtonGlyph(TLogoSpeedButton* owner) : owner_(owner) {}
  virtual ~TButtonGlyph() = default;
  TButtonGlyph(const TButtonGlyph&) = delete;
  TButtonGlyph& operator=(const TButtonGlyph&) = delete;

  // --- in their slot order ---
  virtual void ChangeFaceCount(int32_t) {}
  virtual int32_t FaceWidth() const = 0;
  virtual int32_t FaceHeight() const = 0;
  // Forgets every face prepared for drawing.
  virtual void ForgetFaces() {}
  // Prepares the face of the state; the index of the prepared face, -1 for none.
  virtual int32_t PrepareFace(TButtonState, bool) { return 0; }
  virtual void DrawFace(QPainter& painter, QPoint at, TButtonState state, bool transparent,
                        bool mouseIn) = 0;

  uint8_t faceCount = 1;
  bool fullPictures = false;

 protected:
  // The face changed: the button fits itself to it (full pictures) and repaints.
  void Changed();
  TLogoSpeedButton* owner_;
};

// The glyph lists: masked faces of one size in slots, shared by all buttons of that size.
class TGlyphList {
 public:
  TGlyphList(int32_t width, int32_t height) : width_(width), height_(height) {}
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // The image masked by the colour (its pixels of that colour become transparent) in the first
  // free slot; answers the slot.
  int32_t AddMasked(const QImage& image, QRgb maskColour);
  void Delete(int32_t index);
  const QImage& Image(int32_t index) const { return images_[size_t(index)]; }
  int32_t Count() const { return count_; }

 private:
  int32_t width_, height_;
  std::vector<QImage> images_;
  std::vector<bool> used_;
  int32_t count_ = 0;
};

// One list per face size, for the whole program.
class TGlyphCache {
 public:
  ~TGlyphCache();
  // The list of that size, scanning from the last made to the first; a new one when none.
  TGlyphList* GetList(int32_t width, int32_t height);
  // A list nobody draws from any more is freed.
  void ReturnList(TGlyphList* list);
  bool Empty() const { return lists_.empty(); }
  int32_t ListCount() const { return int32_t(lists_.size()); }

 private:
  std::vector<TGlyphList*> lists_;
};
// The shared cache while bitmap faces exist (nil otherwise).
TGlyphCache* GlyphCache();

// A face cut from a bitmap strip of 1 to 4 faces, in the order of the states (0 up, 1 disabled,
// 2 hot, 3 pressed); a strip whose width is a multiple of its height gives that many faces (1
// when that would be more than 4). A state without a face of its own draws face 0; a disabled
// button with one face draws its silhouette.
class TButtonGlyphBitmap : public TButtonGlyph {
 public:
  explicit TButtonGlyphBitmap(TLogoSpeedButton* owner);
  ~TButtonGlyphBitmap() override;

  // The strip; the transparent colour is the strip's own (its bottom-left pixel) unless a
  // fixed one is given.
  void SetGlyph(const QImage& strip, std::optional<QRgb> fixedTransparent = std::nullopt);
  const QImage& Glyph() const { return original_; }
  QRgb TransparentColour() const { return transparentColour_; }

  void ChangeFaceCount(int32_t n) override;
  int32_t FaceWidth() const override;
  int32_t FaceHeight() const override;
  void ForgetFaces() override;
  int32_t PrepareFace(TButtonState state, bool mouseIn) override;
  void DrawFace(QPainter& painter, QPoint at, TButtonState state, bool transparent,
                bool mouseIn) override;
  // The face a state draws (0..3).
  int32_t FaceOf(TButtonState state, bool mouseIn) const;

 private:
  QImage original_;
  std::optional<QRgb> fixedTransparent_;
  QRgb transparentColour_ = 0xFF808000u;  // olive until a strip comes
  TGlyphList* list_ = nullptr;
  int32_t indexes_[4] = {-1, -1, -1, -1};
};

class TLogoSpeedButton : public QWidget {
  Q_OBJECT
 public:
  explicit TLogoSpeedButton(QWidget* parent = nullptr);
  ~TLogoSpeedButton() override;

  // --- properties; every setter repaints only on change ---
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value);
  int32_t GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int32_t value);
  bool Down() const { return down_; }
  void SetDown(bool value);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& text);
  bool Flat() const { return flat_; }
  void SetFlat(bool value);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout value);
  int32_t Margin() const { return margin_; }
  void SetMargin(int32_t value);
  int32_t Spacing() const { return spacing_; }
  void SetSpacing(int32_t value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  int32_t NumGlyphs() const { return glyph_ ? glyph_->faceCount : 1; }
  void SetNumGlyphs(int32_t value);
  bool FullPictures() const { return glyph_ && glyph_->fullPictures; }
  void SetFullPictures(bool value);
  // The face strip of a bitmap face (nothing for other faces).
  QImage Glyph() const;
  void SetGlyph(const QImage& strip, std::optional<QRgb> fixedTransparent = std::nullopt);

  TButtonGlyph* Face() const { return glyph_.get(); }
  TButtonState State() const { return state_; }
  bool MouseIn() const { return mouseIn_; }
  bool Dragging() const { return dragging_; }

  // Left, top, width and height; the width and height are ignored in the full-picture style.
  void SetBoundsRect(const QRect& bounds);
  // The face changed: in the full-picture style the button takes the face's size.
  void FitToFace();

  // --- the state machine, left button only (what the mouse events run) ---
  void Press(QPoint at);
  void MoveTo(QPoint at);
  void Release(QPoint at);
  // Whether the point counts as inside for a click: 0 <= x < width, 0 <= y <= height.
  bool Inside(QPoint at) const;

  // The group notice from another button of the parent.
  void ButtonPressed(int32_t group, TLogoSpeedButton* sender);

  // The mouse entered or left (the notices); derived buttons add their own.
  virtual void MouseEnterNotice();
  virtual void MouseLeaveNotice();

  // The watched button of the shared hover timer (nil: none) and its tick.
  static TLogoSpeedButton* HoverTimerButton();
  static bool HoverTimerActive();
  static void HoverTimerTick();

 Q_SIGNALS:
  void clicked();
  void doubleClicked();

 protected:
  // --- the virtual operations this class introduces ---
  virtual std::unique_ptr<TButtonGlyph> CreateGlyph();
  // Whether a left press is accepted now.
  virtual bool CanPress() { return true; }
  // The click (base: the clicked signal).
  virtual void Click();
  // The group notice released this button (base: nothing).
  virtual void GroupReleased() {}

  // Makes the face; derived classes call it from their constructor when they change the face.
  void RecreateGlyph();

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend class TButtonGlyph;
  // The leave handling of this class alone (the hover timer calls it).
  void OwnMouseLeave();
  // The buttons of the parent with this group hear that this one went down.
  void UpdateExclusive();
  // After a release or an enabled change: the widget under the cursor gets the enter notice,
  // or this one the leave notice (flat, enabled buttons only).
  void UpdateTracking();
  void RegrabShortcut();
  void PaintButton(QPainter& painter);
  void DrawFaceAndCaption(QPainter& painter, const QRect& client, QPoint offset);
  QSize CaptionSize(const QRect& client) const;

  std::unique_ptr<TButtonGlyph> glyph_;
  QString caption_;
  int32_t groupIndex_ = 0;
  int32_t margin_ = -1;
  int32_t spacing_ = 4;
  TButtonLayout layout_ = blGlyphLeft;
  TButtonState state_ = bsUp;
  bool allowAllUp_ = false;
  bool down_ = false;
  bool flat_ = false;
  bool transparent_ = true;
  bool mouseIn_ = false;
  bool dragging_ = false;
  int shortcutId_ = 0;
};
