// The Logo class "TextBox": formatted text on a page. A box is in one of two modes:
// - edit mode: a rich-text editor on the page, with a frame the user drags to resize it and
//   shortcuts for bold, italic and underline;
// - display mode: the editor is hidden and its document is rendered into a picture that the
//   page paints as one of its sprites (TextBoxGraphic), so the page keeps no window per box.
//   A transparent box shows only its letters.
// Only one box is in edit mode at a time, unless a box stays editing.
//
// Positions in the text count a hard line break as two characters (CR LF), both ways.
//
// The pattern of visible objects: the class object (tTextPrototype), the Logo object (ttext)
// with its parameter object (tLogoTextParams) in the variable "@TextBox", and the control
// (tlogotext, a QTextEdit). The control lives on the GUI thread; the property commands reach
// it through the GUI call queue with plain values.
#pragma once
#include <QColor>
#include <QImage>
#include <QTextEdit>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/ChangeNotices.h"
#include "controls/TextBoxGraphic.h"
#include "world/objects/Container.h"

class QTextDocument;
class tLogoTextParams;
class TFontSet;

// The code of "@TextBox", the variable of a text box's parameter object.
tNameCode TextBoxVarCode();

// ============================================================================================
// Positions and rendering, free of the control.

// A position counting a hard break as 2 and the document's position (a break is one character
// there); a position inside a break goes to the start of the next paragraph.
int32_t DocToLogoPosition(const QTextDocument& doc, int32_t docPosition);
int32_t LogoToDocPosition(const QTextDocument& doc, int32_t logoPosition);
// The text with CR LF between paragraphs; with layoutLines, every line of the layout followed
// by CR LF.
QString DocumentText(const QTextDocument& doc, bool layoutLines);
// CR LF, CR or LF: one break each, as the document writes them.
QString WithParagraphBreaks(const QString& text);
// The document rendered into a picture of the size: opaque on the colour, or, transparent,
// only the letters (alpha 0 elsewhere). The letters are drawn 1 pixel in from the left and top.
// The document itself is not changed: a clone is drawn.
QImage RenderDocument(const QTextDocument& doc, QSize size, const QColor& colour,
                      bool transparent);

// Where a point of the box's frame lies (the non-client zones of a box): answers which edges
// the point resizes. Outside the frame, or for a frozen box, none.
enum tFrameZone : uint8_t {
  kZoneNone = 0,
  kZoneLeft = 1,
  kZoneRight = 2,
  kZoneTop = 4,
  kZoneBottom = 8,
};
uint8_t TextBoxFrameZone(int32_t width, int32_t height, int32_t frame, int32_t x, int32_t y,
                         bool oneLine, bool frozen);

// ============================================================================================
// The control.

struct tTextCreation {
  void* parent = nullptr;
  int32_t x = 0, y = 0, width = 100, height = 100;  // the client area
  bool oneLine = false, growOnTyping = true, editing = false;
};

class tlogotext : public QTextEdit {
  Q_OBJECT
 public:
  static constexpr int32_t kFrame = 3;

  tlogotext(QWidget* parent, const tTextCreation& creation);
  ~tlogotext() override;
  // Nil before the parameter object is set, and never read while it is still being made.
  tLogoTextParams* Params() const;
  // The parameter object comes (the graphic is made) or goes (the graphic goes). It comes while
  // it is still being made, as its base: it is taken as that, and cast once it is whole.
  void SetParams(tLogoGrObject* bridge);
  tTextBoxGraphic* Graphic() const { return graphic_.get(); }

  bool Editing() const { return editing_; }
  void SetEditing(bool editing);
  bool Shown() const { return shown_; }
  void SetShown(bool shown);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  bool OneLine() const { return oneLine_; }
  void SetOneLine(bool on);
  QColor Colour() const { return colour_; }
  void SetColour(const QColor& colour);
  bool stayEditing = false;
  bool growOnTyping = true;
  // The font bar's visibility to restore when the box is shown again.
  bool fontBarWanted = false;
  // The font bar: shown or hidden while the box is visible (it then takes the focus), else
  // the wish kept; made when first shown.
  bool FontBarShown() const;
  void SetFontBarShown(bool shown);
  TFontSet* FontBar() const { return fontBar_.get(); }

  // The client area in the parent's pixels (the Logo position and size).
  QRect ClientRect() const;
  void SetClientRect(const QRect& client);

  QString ValueText(bool layoutLines) const;
  // The rich text (RTF of our subset), and replacing the text by a read model.
  std::string RichText() const;
  void SetRichText(const struct tRichDocument& rich);
  void SetValueText(const QString& text);
  // The selection in positions that count a break as 2.
  int32_t SelStart() const;
  int32_t SelLength() const;
  void SetSelStart(int32_t start);
  void SetSelLength(int32_t length);
  QString SelectedText() const;
  void SetSelectedText(const QString& text);
  // The selection's text colour, and setting it.
  QColor SelectionColour() const;
  void SetSelectionColour(const QColor& colour);

  // The picture of the client area, and giving it to the graphic.
  QImage RenderToPicture() const;
  void Render();
  int64_t RenderCount() const { return renders_; }
  // Stamps the picture into the page (rendered first in edit mode); false without a page.
  bool Stamp();

  // The editing box: the one box in edit mode (GUI thread).
  static tlogotext* EditingBox();
  static void MakeEditingTextBox(tlogotext* box);
  // Nil ends whichever box edits (a page switch).
  static void EndTextEditing(tlogotext* box);
  static void ForgetEditingTextBox(tlogotext* box);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  bool event(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void RefreshFontBar();
  void OnChange();
  void OnSelectionChange();
  // Edit mode grows the box to its text.
  void Grow();
  void FitOneLineHeight();
  void ApplyMode();
  void KeyPress(QKeyEvent* event);
  void ToggleStyle(int which);
  void FrameDragTo(QPoint global);
  bool Frozen() const;

  tLogoGrObject* bridge_ = nullptr;
  std::unique_ptr<tTextBoxGraphic> graphic_;
  std::unique_ptr<TFontSet> fontBar_;
  bool editing_ = false;
  bool shown_ = false;
  bool transparent_ = false;
  bool oneLine_ = false;
  bool settingText_ = false;
  bool creating_ = true;
  QColor colour_ = Qt::white;
  // Resizing by the frame.
  uint8_t dragZone_ = kZoneNone;
  QPoint dragStart_;
  QRect dragGeometry_;
  int64_t renders_ = 0;
};

// ============================================================================================
// The parameter object.

class tLogoTextParams : public tLogoGrObject, public tChangeNoticeOwner {
 public:
  tLogoTextParams(tmultiobject* object, bool visible, const tTextCreation& creation);
  ~tLogoTextParams() override;
  const char* ClassName() const override { return "tLogoTextParams"; }
  tlogotext* Box() const;
  tChangeNotices& ChangeNotices() override { return notices_; }
  void Placed(bool loading) override;

 private:
  static tWindowControl* MakeControl(const tTextCreation& creation);
  tChangeNotices notices_;
};

// ============================================================================================
// The Logo object and the class.

class ttext : public tControlObject {
 public:
  void InitTable() override;
  void ReadCreationParams() override;
  const char* ClassName() const override { return "ttext"; }
};

class tTextPrototype : public tLogoFinalControlPrototype {
 public:
  void InitTable() override;
  const char* ClassName() const override { return "tTextPrototype"; }
};

// The text box named by the value (printtotextbox), nil when it names none.
tLogoTextParams* TextBoxOf(tlogoobject* value);
// Appends the bytes to the box's text as printing into it does (onChange runs for each).
void AppendToTextBox(tLogoTextParams* box, const std::string& bytes);

class TStream;
// The stream printing into the text box the object is writes to; nil for another object.
std::unique_ptr<TStream> TextBoxStreamOf(tmultiobject* object);

// Makes the class "TextBox" and names it in the main world object. Once, at start-up.
void RegisterTextBoxClass();
