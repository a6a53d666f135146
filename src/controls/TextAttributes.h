// Text attributes and the font lists of text boxes: one record that says which attributes are
// valid (known, or to be applied), the Logo font list [name [size weight style 0 0 charset]],
// its reading (on the calling process, from Logo values), its writing, and the application of
// a record to a box's selection (on the GUI thread).
#pragma once
#include <QTextCharFormat>
#include <cstdint>
#include <string>

class QTextEdit;
class QTextCursor;
class tlogoobject;

// Which attributes are valid.
enum : uint16_t {
  kValidBold = 0x1,
  kValidColour = 0x2,
  kValidFace = 0x4,
  kValidItalic = 0x8,
  kValidSize = 0x10,
  kValidStrike = 0x20,
  kValidUnderline = 0x40,
  kValidProtected = 0x80,
  kValidCharset = 0x100,
};
// The style set.
enum : uint8_t { kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4, kStyleStrike = 8 };

struct tmytextattributes {
  uint8_t charset = 0;
  uint32_t colour = 0;  // 0xRRGGBB
  uint16_t valid = 0;
  std::string name;  // Logo text, in the project's code page
  uint8_t pitch = 0;
  uint8_t protectedText = 0;
  int32_t size = 10;
  uint8_t style = 0;
  bool operator==(const tmytextattributes&) const = default;
};

// --- GUI thread ---
// The attributes of the selection (of the caret's format when nothing is selected); an
// attribute that differs within the selection is not valid.
tmytextattributes ReadTextAttributes(const QTextCursor& selection);
// Applies the valid attributes to the selection, or to the whole text (also when the selection
// is the whole text), whose format then becomes the default.
void ApplyTextAttributes(QTextEdit& edit, const tmytextattributes& record, bool wholeText);
// The charset of a format (kept as a property of its own), 0 when none.
int32_t CharsetOf(const QTextCharFormat& format);

// --- under the interpreter lock ---
// Reads a font list over the record, which holds the selection's attributes: the valid set is
// cleared first, then every attribute the list gives is set and made valid. erExpectList (6)
// for a value that is no list; erMinMax (26) for a number out of range, the record unchanged.
void ParseFontList(tlogoobject* value, tmytextattributes& record);
// [name-words [size weight style 0 0 charset]] with every part written (style bits 0 to 2).
tlogoobject* FontListFromAttributes(const tmytextattributes& record);
// The same with what is not valid written as the empty list, and the style's bits 3 to 5 set
// for italic, underline and strike-out that are not valid.
tlogoobject* FontListFromRecord(const tmytextattributes& record);
