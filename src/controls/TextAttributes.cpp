/*
 * Carries text attributes between three forms: the character formats of a Qt document, the record
 * tmytextattributes, and the Logo font list. Reading a selection fills a record whose valid bits
 * say which values hold for all the selected text. A font list is then read over that record,
 * leaving valid only what the list gives, and applying the record merges just those attributes
 * into the box. The two list writers share one routine and differ in whether a part that is not
 * valid is still written. The valid bits thus link the steps, so a value means little without its
 * bit.
 */
#include "controls/TextAttributes.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <vector>

#include "controls/RichText.h"
#include "core/errors/Errors.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "platform/CodePage.h"

namespace {

// A node without a first adds nothing, so an empty list gives an empty vector and the indexes used
// later count filled places only.
std::vector<tlogoobject*> Items(tLogoList* list) {
  std::vector<tlogoobject*> items;
  for (tLogoList* c = list; c; c = c->rest)
    if (c->first) items.push_back(c->first);
  return items;
}

// Built from the last item to the first, since each new node takes the list that follows it. No
// items give a fresh empty list, not null.
tLogoList* ListOf(const std::vector<tlogoobject*>& items) {
  if (items.empty()) return new tLogoList();
  tLogoList* list = nullptr;
  for (auto it = items.rbegin(); it != items.rend(); ++it) list = new tLogoList(*it, list);
  return list;
}

// An empty list in a place of the font list stands for a part not given, which ParseFontList
// skips.
bool EmptyList(tlogoobject* v) { return v->IsList() && v->IsEmpty(); }

// The attributes of one format.
tmytextattributes OfFormat(const QTextCharFormat& f, const QFont& fallback) {
  tmytextattributes a;
  const QStringList families = f.fontFamilies().toStringList();
  a.name = FromUnicode(families.isEmpty() ? fallback.family() : families.first());
  // A format without a point size of its own reports 0 and takes the default font's. The record
  // holds whole points, so 10.5 is rounded to 11.
  const double points = f.fontPointSize() > 0 ? f.fontPointSize() : fallback.pointSizeF();
  a.size = int32_t(std::lround(points));
  a.style = (f.fontWeight() >= QFont::Bold ? kStyleBold : 0) | (f.fontItalic() ? kStyleItalic : 0) |
            (f.fontUnderline() ? kStyleUnderline : 0) | (f.fontStrikeOut() ? kStyleStrike : 0);
  // A format with no brush has no colour set and counts as black. Red 255, green 128 and blue 0
  // pack to 0xFF8000.
  const QColor c = f.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : f.foreground().color();
  a.colour = (uint32_t(c.red()) << 16) | (uint32_t(c.green()) << 8) | uint32_t(c.blue());
  // The record keeps the charset in one byte, so a property of 300 becomes 255 and does not wrap
  // to 44.
  a.charset = uint8_t(std::clamp(CharsetOf(f), 0, 255));
  // All nine valid bits are set; ReadTextAttributes takes away those whose values differ.
  a.valid = 0x1FF;
  return a;
}

}  // namespace

int32_t CharsetOf(const QTextCharFormat& format) {
  return format.hasProperty(kCharsetProperty) ? format.intProperty(kCharsetProperty) : 0;
}

// The first fragment touched is the reference for the rest. A bit once cleared stays cleared,
// while the value beside it remains the first fragment's: bold text followed by plain text leaves
// kStyleBold in the style with kValidBold cleared.
tmytextattributes ReadTextAttributes(const QTextCursor& selection) {
  const QTextDocument* doc = selection.document();
  const QFont fallback = doc ? doc->defaultFont() : QFont();
  if (!selection.hasSelection() || !doc) return OfFormat(selection.charFormat(), fallback);
  const int from = selection.selectionStart(), to = selection.selectionEnd();
  bool first = true;
  tmytextattributes all;
  for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      // The selection runs from its start up to, but not including, its end. A fragment at 5 with
      // length 3 ends at 8, so a selection from 8 does not touch it.
      if (!frag.isValid() || frag.position() + frag.length() <= from || frag.position() >= to)
        continue;
      const tmytextattributes a = OfFormat(frag.charFormat(), fallback);
      if (first) {
        all = a;
        first = false;
        continue;
      }
      // What differs within the selection is not valid.
      if (a.name != all.name) all.valid &= ~kValidFace;
      if (a.size != all.size) all.valid &= ~kValidSize;
      if (a.colour != all.colour) all.valid &= ~kValidColour;
      if (a.charset != all.charset) all.valid &= ~kValidCharset;
      // The exclusive or leaves just the style bits that differ: 3 against 1 gives 2, so italic
      // alone loses its validity and bold keeps it.
      const uint8_t differs = a.style ^ all.style;
      if (differs & kStyleBold) all.valid &= ~kValidBold;
      if (differs & kStyleItalic) all.valid &= ~kValidItalic;
      if (differs & kStyleUnderline) all.valid &= ~kValidUnderline;
      if (differs & kStyleStrike) all.valid &= ~kValidStrike;
    }
  // A selection may hold no fragment, for instance only the break between two empty paragraphs;
  // the cursor's own format answers then.
  return first ? OfFormat(selection.charFormat(), fallback) : all;
}

void ApplyTextAttributes(QTextEdit& edit, const tmytextattributes& r, bool wholeText) {
  QTextCursor cursor = edit.textCursor();
  // The document counts its closing paragraph separator as a character: a text of 5 characters
  // counts 6. In an empty box the length is 0, so the bare caret counts as the whole text.
  const int length = edit.document()->characterCount() - 1;
  const bool whole = wholeText || (cursor.selectionStart() == 0 && cursor.selectionEnd() >= length);
  // The whole text is selected on a copy of the cursor, so the user's own selection in the box
  // stays as it was.
  QTextCursor target = cursor;
  if (whole) target.select(QTextCursor::Document);
  // The format holds only the valid attributes. Merging it leaves each other property of the text
  // alone, where setting it would wipe them.
  QTextCharFormat f;
  if (r.valid & kValidCharset) f.setProperty(kCharsetProperty, int(r.charset));
  if (r.valid & kValidColour)
    f.setForeground(QColor(int((r.colour >> 16) & 0xFF), int((r.colour >> 8) & 0xFF), int(r.colour & 0xFF)));
  if (r.valid & kValidFace) f.setFontFamilies({ToUnicode(r.name)});
  // A size of 0 points is kept in the record; the text shows at least 1 point.
  if (r.valid & kValidSize) f.setFontPointSize(std::max(r.size, 1));
  if (r.valid & kValidBold) f.setFontWeight(r.style & kStyleBold ? QFont::Bold : QFont::Normal);
  if (r.valid & kValidItalic) f.setFontItalic(r.style & kStyleItalic);
  if (r.valid & kValidUnderline) f.setFontUnderline(r.style & kStyleUnderline);
  if (r.valid & kValidStrike) f.setFontStrikeOut(r.style & kStyleStrike);
  target.mergeCharFormat(f);
  // What is typed next takes the format too.
  edit.mergeCurrentCharFormat(f);
  // OfFormat falls back on the default font for a missing face or size, so both must follow when
  // the whole text changes.
  if (whole) {
    QFont font = edit.document()->defaultFont();
    if (r.valid & kValidFace) font.setFamilies({ToUnicode(r.name)});
    if (r.valid & kValidSize) font.setPointSize(std::max(r.size, 1));
    edit.document()->setDefaultFont(font);
  }
}

void ParseFontList(tlogoobject* value, tmytextattributes& record) {
  if (!value || !value->IsList()) RaiseValue(erExpectList, value);
  const std::vector<tlogoobject*> items = Items(tLogoList::Cast(value));
  // All reading goes into a copy that is stored at the very end, so a number that raises an error
  // halfway leaves the caller's record whole.
  tmytextattributes r = record;
  r.valid = 0;
  if (!items.empty()) {
    const std::string name = items[0]->DisplayText(false);
    if (!name.empty()) {
      r.name = name;
      r.valid |= kValidFace;
    }
  }
  if (items.size() > 1 && items[1]->IsList() && !items[1]->IsEmpty()) {
    const std::vector<tlogoobject*> n = Items(tLogoList::Cast(items[1]));
    if (n.size() > 0 && !EmptyList(n[0])) {
      r.size = n[0]->AsIntegerInRange(0, 16384);
      r.valid |= kValidSize;
    }
    if (n.size() > 1 && !EmptyList(n[1])) {
      // A weight of 0 says nothing.
      const int32_t weight = n[1]->AsIntegerInRange(0, 900);
      if (weight > 0) {
        // Weights from 700 up turn bold on and 1 to 699 turn it off; both make bold valid.
        r.style = weight >= 700 ? (r.style | kStyleBold) : (r.style & ~kStyleBold);
        r.valid |= kValidBold;
      }
    }
    if (n.size() > 2 && !EmptyList(n[2])) {
      // The low three bits switch a part on and the high three mark it mixed. With 17 (1 + 16)
      // italic goes on, underline is left alone and strike-out goes off.
      const int32_t style = n[2]->AsIntegerInRange(0, 63);
      struct {
        int bit, mixed;
        uint8_t styleBit;
        uint16_t validBit;
      } parts[] = {{1, 8, kStyleItalic, kValidItalic},
                   {2, 16, kStyleUnderline, kValidUnderline},
                   {4, 32, kStyleStrike, kValidStrike}};
      for (const auto& p : parts) {
        // A part marked mixed is left as it is.
        if (style & p.mixed) continue;
        r.style = style & p.bit ? (r.style | p.styleBit) : (r.style & ~p.styleBit);
        r.valid |= p.validBit;
      }
    }
    // The items at 3 and 4 are passed over unread; the charset is the sixth.
    if (n.size() > 5 && !EmptyList(n[5])) {
      r.charset = uint8_t(n[5]->AsIntegerInRange(0, 255));
      r.valid |= kValidCharset;
    }
  }
  record = r;
}

namespace {

// With all set, each part is written whatever its valid bit says.
tlogoobject* FontList(const tmytextattributes& r, bool all) {
  // The value is already built when it arrives here, so one that is not wanted has to be released;
  // the reference added first is the one Release drops.
  auto part = [&](uint16_t bit, tlogoobject* v) -> tlogoobject* {
    if (all || (r.valid & bit)) return v;
    tlogoobject::Release(tlogoobject::AddRef(v));
    return new tLogoList();
  };
  // The face's words as words: a name is never read as Logo text.
  std::vector<tlogoobject*> words;
  // Splits at spaces, and a run of spaces makes no empty word: "Courier New" gives two words.
  // Without a further space the end is the name's length.
  size_t at = 0;
  while (at < r.name.size()) {
    const size_t end = std::min(r.name.find(' ', at), r.name.size());
    if (end > at) words.push_back(tLogoString::Create(r.name.substr(at, end - at)));
    at = end + 1;
  }
  tlogoobject* name = part(kValidFace, ListOf(words));
  tlogoobject* size = part(kValidSize, NewLogoInt(r.size));
  tlogoobject* weight = part(kValidBold, NewLogoInt(r.style & kStyleBold ? 700 : 400));
  // Bold has its own place in the list, so the record's 2, 4 and 8 move down to 1, 2 and 4: a
  // style of 10 is written as 5.
  int32_t style = (r.style & kStyleItalic ? 1 : 0) | (r.style & kStyleUnderline ? 2 : 0) |
                  (r.style & kStyleStrike ? 4 : 0);
  tlogoobject* styleValue;
  if (all) {
    styleValue = NewLogoInt(style);
  } else if (!(r.valid & (kValidItalic | kValidUnderline | kValidStrike))) {
    styleValue = new tLogoList();
  } else {
    // A mixed part loses its own bit and gains the one 8 times as high. Italic on, underline mixed
    // and strike-out off give 17, which ParseFontList reads back the same way.
    if (!(r.valid & kValidItalic)) style = (style & ~1) | 8;
    if (!(r.valid & kValidUnderline)) style = (style & ~2) | 16;
    if (!(r.valid & kValidStrike)) style = (style & ~4) | 32;
    styleValue = NewLogoInt(style);
  }
  tlogoobject* charset = part(kValidCharset, NewLogoInt(r.charset));
  // The two zeros hold the places that keep the charset at index 5.
  tLogoList* numbers =
      ListOf({size, weight, styleValue, NewLogoInt(0), NewLogoInt(0), charset});
  return ListOf({name, numbers});
}

}  // namespace

tlogoobject* FontListFromAttributes(const tmytextattributes& record) { return FontList(record, true); }

tlogoobject* FontListFromRecord(const tmytextattributes& record) { return FontList(record, false); }
