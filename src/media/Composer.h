// The melody composer "Compose a Melody" (TPlayChooser): a staff, a piano keyboard, the letter
// keys and a palette of lengths, rests and signs over a tComposerModel, which keeps the notes
// and the melody text; the scale dialog (TStupDlg); the pictures they draw themselves.
//
// Nothing here runs a message loop of its own: a press on the staff or the palette starts a
// drag that the move and release events carry on, a QTimer telling a click from a hold (250
// ms on the staff, 100 ms on the palette); a composer note sounds until its QTimer ends it,
// and Play is a sequence of such notes. The form refuses to close while a drag runs, and
// while a note sounds it closes when the note ends. Everything runs on the GUI thread, which is a music user meanwhile.
#pragma once
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "media/ComposerModel.h"
#include "platform/LangForm.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QToolButton;
class TlSlider;

// --- pictures ---
// The note of the length with its stem up or down, the rest of the length, and the signs
// "ZCROSS", "ZB", "ODR" and "POINT", each drawn with its reference point (a note's head) at
// the point given.
void DrawComposerNote(QPainter& p, QPointF head, int32_t length, bool stemDown);
void DrawComposerRest(QPainter& p, QPointF middle, int32_t length);
void DrawComposerSign(QPainter& p, QPointF at, tNoteSign sign);
void DrawComposerDot(QPainter& p, QPointF at);
// The clef ("HKLUC") and the key signature of the scale ("K0" ... "K7", "B1" ... "B7"): the
// key signature's top staff line is 9 pixels below its top.
QPixmap ClefPicture();
QPixmap KeySignaturePicture(int32_t scale);

// A box the form paints and handles the mouse of.
class TComposerBox : public QWidget {
 public:
  explicit TComposerBox(QWidget* parent, int32_t tag = 0) : QWidget(parent), tag(tag) {}
  int32_t tag;
  std::function<void(QPainter&)> onPaint;
  std::function<void(QMouseEvent*)> onPress, onMove, onRelease, onDoubleClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// "Choose a Scale": the 15 key signatures, OK (1) and Cancel (2).
class TStupDlg : public TLangForm {
 public:
  explicit TStupDlg(QWidget* parent);
  QListWidget* ListBox1 = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t index);

 protected:
  void reject() override { done(2); }
};

// Tags of the palette pictures.
inline constexpr int32_t kPaletteRest = 256;   // + length
inline constexpr int32_t kPaletteSharp = 512;
inline constexpr int32_t kPaletteFlat = 513;
inline constexpr int32_t kPaletteDot = 514;
inline constexpr int32_t kSlotWidth = 23;
inline constexpr int32_t kStaffHoldMs = 250;
inline constexpr int32_t kPaletteHoldMs = 100;

class TPlayChooser : public TLangForm {
 public:
  // The melody, what may end the form (neither: OK), and the music it starts from.
  TPlayChooser(QWidget* parent, const std::string& melody, bool writeIt, bool doIt,
               int32_t defaultLength, int32_t octave, int32_t tempo, int32_t program,
               int32_t octaves = 4, int32_t textLimit = kComposerTextLimit);
  // Gives the GUI thread's tempo and instrument back.
  ~TPlayChooser() override;

  tComposerModel& Model() { return model_; }
  std::string MelodyText() const { return model_.Text(); }

  // The virtual operations of the form: appending a token, choosing an instrument (and the
  // list), inserting a note (the scroll bar and the staff follow).
  virtual void AddNoteText(const tComposerNote& note) { model_.AddNoteText(note); }
  virtual bool SelectInstrument(int32_t program, bool updateList);
  virtual bool InsertNote(const tComposerNote& note, bool append, int32_t position);

  // Sounds the note (a rest is silence) for its duration at the tempo; a note still sounding
  // is ended first.
  void PlayComposerNote(const tComposerNote& note, int32_t program);
  bool Sounding() const { return sounding_; }
  bool Playing() const { return playing_; }
  bool Dragging() const { return drag_ != tDrag::none; }
  bool DefaultDotted() const { return defaultDotted_; }
  int32_t FirstVisible() const { return firstVisible_; }
  int32_t VisibleSlots() const;
  int32_t HighlightedItem() const { return highlighted_; }
  // The system's rectangle in the staff box; the y of a head of the octave and step in it.
  QRect SystemRect() const;
  int32_t HeadY(int32_t octave, int32_t step) const;
  // The midpoint of the slot (1-based from the first visible) in the staff box.
  int32_t SlotCentreX(int32_t slot) const;
  // The picture of the palette with the tag.
  TComposerBox* PalettePicture(int32_t tag) const;

  // What the timers do when they run out (tests run them without waiting).
  void DragTimerFired();
  void NoteTimerFired();
  QTimer& DragTimer() { return dragTimer_; }
  QTimer& NoteTimer() { return noteTimer_; }
  // MIDI notes the form sounded (note on) since it was made, in order (tests).
  const std::vector<int32_t>& SoundedNotes() const { return sounded_; }

  void Play();
  void Stop();
  void EraseAll();
  void DefineScale();
  void Copy();
  void Paste();

  QToolButton *buRecord = nullptr, *buPlay = nullptr, *buStop = nullptr, *buClear = nullptr,
              *buRepro = nullptr, *buHighLight = nullptr, *buScales = nullptr;
  std::array<QToolButton*, 10> instrumentButtons{};
  TComposerBox *idNotes = nullptr, *idKluc = nullptr, *idStup = nullptr, *idKeyboard = nullptr;
  QScrollBar* scrol = nullptr;
  QLabel *idPlayedit = nullptr, *tempoText = nullptr;
  QComboBox* idInstrList = nullptr;
  QPushButton *DoItbtn = nullptr, *WriteItbtn = nullptr, *Cancelbtn = nullptr, *idCopy = nullptr,
              *idPaste = nullptr;
  QGroupBox *NotesGroup = nullptr, *GroupBox2 = nullptr;
  TlSlider* tempoSlider = nullptr;

 protected:
  void done(int result) override;
  void reject() override { done(2); }
  void keyPressEvent(QKeyEvent* e) override;

 private:
  enum class tDrag : uint8_t { none, staffPress, staffHold, palettePress };

  void Build(bool doIt, bool writeIt);
  void PaintStaff(QPainter& p);
  void PaintKeyboard(QPainter& p);
  void PaintPalette(QPainter& p, const TComposerBox& box);
  void RefreshText();
  void FollowScroll();
  void ScrollTo(int32_t position);
  void EnableControls(bool on);
  void ShowTempo();
  void OnTempoSlider();
  bool CanEdit() const { return !playing_ && drag_ == tDrag::none; }

  // The slot of a staff point (1-based, counted from the first note), -1 outside the system;
  // the diatonic index at its height, -1 off the staff.
  int32_t SlotAt(QPoint at, int32_t offset) const;
  int32_t DiatonicAtPoint(QPoint at) const;
  // Places a note of the length at the point (the drop of a click or a palette note).
  bool PlaceAt(QPoint at, int32_t length, bool rest, bool dotted, Qt::KeyboardModifiers mods);
  tNoteModifier ModifierOf(Qt::KeyboardModifiers mods) const;
  void SoundIfRepro(const tComposerNote& note);
  void Record(const tComposerNote& note);

  void StaffPress(QMouseEvent* e);
  void StaffRelease(QMouseEvent* e);
  void PalettePress(TComposerBox* box, QMouseEvent* e);
  void PaletteRelease(TComposerBox* box, QMouseEvent* e);
  void PaletteDrop(int32_t tag, QPoint at, Qt::KeyboardModifiers mods);
  void KeyboardPress(QMouseEvent* e);
  void EndDrag();
  QCursor DragCursor(int32_t tag, Qt::KeyboardModifiers mods, bool dotted) const;
  void PlayNext();
  void FinishPlay();

  tComposerModel model_;
  bool writeItAllowed_, doItAllowed_;
  int32_t instrumentAtCreation_, tempoAtCreation_;
  bool defaultDotted_ = false;
  int32_t firstVisible_ = 0;
  bool ready_ = false;
  bool handlingKey_ = false;
  int pendingResult_ = 0;  // a close asked for while a note sounded

  tDrag drag_ = tDrag::none;
  QTimer dragTimer_;
  QPoint pressAt_;
  int32_t pressSlot_ = 0;     // the slot pressed (1-based)
  int32_t heldItem_ = -1;     // the item picked up and hidden
  int32_t dragTag_ = 0;       // the palette picture dragged
  bool dragShown_ = false;    // the drag cursor is up
  Qt::KeyboardModifiers pressMods_;

  QTimer noteTimer_;
  bool sounding_ = false;
  int32_t soundingNote_ = 128;
  std::vector<int32_t> sounded_;
  bool playing_ = false;
  bool stopRequested_ = false;
  int32_t playIndex_ = 0;
  int32_t highlighted_ = -1;
  std::vector<TComposerBox*> palette_;

};
