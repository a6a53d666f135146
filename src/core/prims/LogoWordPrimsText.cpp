// The text primitives shared by every word class: they work on the word's text.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/errors/Errors.h"
#include "core/names/NameCompare.h"
#include "core/prims/LogoWordPrims.h"
#include "core/support/LogoRandom.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "core/values/ValueBounds.h"

namespace {

// The results below are made as text words, whatever class the receiver has: butfirst of the
// number 123 gives the text "23".
tlogoobject* TextResult(const std::string& t) { return NewLogoString(t); }

// The part of a text from a 1-based start for count characters; a start below 1 counts from
// 1 and shortens the count by as much; parts are cut at the end.
std::string TextPart(const std::string& t, int64_t start, int64_t count) {
  // With "abcdef", start -1 and count 4, the count drops by 2 to 2 and the start becomes 1, giving
  // "ab". The 64-bit parameters keep this arithmetic from overflowing for extreme 32-bit inputs.
  if (start < 1) {
    count -= 1 - start;
    start = 1;
  }
  const int64_t len = static_cast<int64_t>(t.size());
  if (count <= 0 || start > len) return std::string();
  // The smaller of the count and what is left: start 5 and count 10 in a text of 6 give 2
  // characters.
  return t.substr(static_cast<size_t>(start - 1),
                  static_cast<size_t>(std::min(count, len - start + 1)));
}

// Start and count of a [start count] list; another length raises erExpectList2.
void PairOf(tlogoobject* v, int32_t& start, int32_t& count) {
  // The error carries the whole value v, not the offending element.
  tLogoList* list = tLogoList::Cast(v);
  if (ListCount(list) != 2) RaiseValue(erExpectList2, v);
  start = list->first->AsInteger();
  count = list->rest->first->AsInteger();
}

std::string Upper(const std::string& t) { return FoldNameUpper(t); }

// The 0-based place of the thing's text in the word's, without regard to case; npos when
// absent or when the thing's text is empty.
size_t FindThing(const std::string& text, tlogoobject* thing) {
  // Both texts are folded before the search, but callers use the place in the unfolded text. That
  // relies on folding leaving the length and the positions unchanged.
  const std::string p = Upper(thing->AsText());
  if (p.empty()) return std::string::npos;
  return Upper(text).find(p);
}

// The argument is the first strictness level at which an empty word becomes an error: 2 for the
// four selections below, 1 for ascii and pick.
bool EmptyAllowed(uint8_t fromStrictness) { return ValueOptions().strictness < fromStrictness; }

// first, last, butfirst and butlast of the empty word: the word itself, erEmptyWord at
// strictness 2.
tlogoobject* EmptySelection(tLogoWord* word) {
  if (!EmptyAllowed(2)) RaiseValue(erEmptyWord, word);
  return word;
}

}  // namespace

int32_t tLogoWord::Count() {
  // A text word counts its text where it lies; the other classes count their printed form.
  const size_t n = valueKind == vkString ? static_cast<tLogoString*>(this)->text.view().size()
                                         : AsText().size();
  // Lengths beyond the 32-bit result are capped, not wrapped to a negative count.
  return n > size_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n);
}

tlogoobject* tLogoWord::First() {
  const std::string t = AsText();
  if (t.empty()) return EmptySelection(this);
  return NewLogoChar(t.front());
}

tlogoobject* tLogoWord::Last() {
  const std::string t = AsText();
  if (t.empty()) return EmptySelection(this);
  return NewLogoChar(t.back());
}

tlogoobject* tLogoWord::ButFirst() {
  const std::string t = AsText();
  if (t.empty()) return EmptySelection(this);
  // The text has at least one character here, so substr(1) is valid; a word of one character gives
  // the empty word.
  return TextResult(t.substr(1));
}

tlogoobject* tLogoWord::ButLast() {
  const std::string t = AsText();
  if (t.empty()) return EmptySelection(this);
  return TextResult(t.substr(0, t.size() - 1));
}

tlogoobject* tLogoWord::Fput(tlogoobject* thing) {
  // Lists are refused before their text is taken, so a list is never joined to a word in its
  // printed form.
  if (thing->IsList()) RaiseValue(erExpectWord, thing);
  const std::string front = thing->AsText(), word = AsText();
  // The length is checked before the joined text is built.
  CheckWordBytes(front.size() + word.size());
  return TextResult(front + word);
}

tlogoobject* tLogoWord::Lput(tlogoobject* thing) {
  if (thing->IsList()) RaiseValue(erExpectWord, thing);
  const std::string word = AsText(), back = thing->AsText();
  CheckWordBytes(word.size() + back.size());
  return TextResult(word + back);
}

tlogoobject* tLogoWord::Char() {
  // A boolean is refused with the range error before any conversion to a number is tried.
  if (IsBool()) RaiseMinMax(this, 0, 255);
  return NewLogoChar(static_cast<char>(AsIntegerInRange(0, 255)));
}

int32_t tLogoWord::Ascii() {
  const std::string t = AsText();
  if (t.empty()) {
    if (EmptyAllowed(1)) return 0;
    RaiseValue(erEmptyWord, this);
  }
  // Without the cast, bytes above 127 could come out negative where char is signed; byte 0xE9
  // gives 233.
  return static_cast<unsigned char>(t.front());
}

tlogoobject* tLogoWord::Shuffle() {
  std::string work = AsText();
  // With fewer than two characters there is nothing to reorder, so the word itself is returned.
  // Otherwise the copy is shuffled and the receiver stays unchanged.
  if (work.size() <= 1) return this;
  LogoShuffle(work.data(), work.size());
  return TextResult(work);
}

tlogoobject* tLogoWord::Pick() {
  const std::string t = AsText();
  // The empty word must be dealt with first, because there is no valid index to draw from a length
  // of 0.
  if (t.empty()) {
    if (EmptyAllowed(1)) return this;
    RaiseValue(erEmptyWord, this);
  }
  return NewLogoChar(t[LogoRandomBelow(static_cast<uint32_t>(t.size()))]);
}

tlogoobject* tLogoWord::Reverse() {
  std::string t = AsText();
  std::reverse(t.begin(), t.end());
  return TextResult(t);
}

bool tLogoWord::IsMember(tlogoobject* thing) {
  return FindThing(AsText(), thing) != std::string::npos;
}

int32_t tLogoWord::MemberPos(tlogoobject* thing) {
  const size_t p = FindThing(AsText(), thing);
  // Turns the 0-based place into the 1-based one and keeps 0 for "not found": "c" in "abc" gives
  // 3.
  return p == std::string::npos ? 0 : static_cast<int32_t>(p + 1);
}

tlogoobject* tLogoWord::FromMember(tlogoobject* thing) {
  const std::string t = AsText();
  const size_t p = FindThing(t, thing);
  // Absent things and things with an empty text both give the empty word, since FindThing answers
  // npos for both.
  return TextResult(p == std::string::npos ? std::string() : t.substr(p));
}

tlogoobject* tLogoWord::ButMember(tlogoobject* thing) {
  std::string t = AsText();
  const std::string p = Upper(thing->AsText());
  // An empty text occurs everywhere and would never stop the removal.
  if (p.empty()) return TextResult(t);
  size_t s = 1;
  while (s - 1 <= t.size()) {
    const size_t found = Upper(t).find(p, s - 1);
    if (found == std::string::npos) break;
    const size_t within = found - (s - 1) + 1;  // 1-based within the rest
    t.erase(found, p.size());
    // The next search starts at the place within the rest, so occurrences formed by a
    // removal are found too.
    s = within;
  }
  return TextResult(t);
}

tlogoobject* tLogoWord::Item(tlogoobject* index) {
  const std::string t = AsText();
  const int32_t len = static_cast<int32_t>(std::min<size_t>(t.size(), INT32_MAX));
  if (index->IsNumber()) {
    // At strictness 0 an index outside the word gives the empty word; at higher levels the checks
    // below raise an error.
    if (ValueOptions().strictness == 0) {
      const int32_t i = index->AsInteger();
      if (i < 1 || i > len) return TextResult(std::string());
      return NewLogoChar(t[size_t(i - 1)]);
    }
    // Tested before the range, because an empty word would leave the range 1 to 0, which no index
    // can meet.
    if (t.empty()) RaiseValue(erEmptyWord, this);
    return NewLogoChar(t[size_t(index->AsIntegerInRange(1, len) - 1)]);
  }
  tLogoList* list = tLogoList::Cast(index);
  if (!list) RaiseMinMax(index, 1, len);
  if (list->IsEmpty()) return TextResult(std::string());
  // A list that starts with a word is read as one [start count] pair, so [2 3] means three
  // characters from the second, not the characters 2 and 3.
  if (list->first->IsWord()) {
    int32_t start, count;
    PairOf(list, start, count);
    return TextResult(TextPart(t, start, count));
  }
  if (!list->first->IsList()) RaiseValue(erBadStructure, index);
  std::string result;
  // Here the list starts with a sublist, and its parts are joined in list order. Pairs and single
  // numbers may be mixed: [[1 2] 5] on "abcdef" gives "ab" and then "e".
  for (tLogoList* cell = list; cell && cell->first; cell = cell->rest) {
    tlogoobject* item = cell->first;
    if (item->IsNumber()) {
      const int32_t i = item->AsInteger();
      // A number outside the word is skipped at strictness 0 and raises erBadValue above that. The
      // pairs below are cut by TextPart at any strictness.
      if (i >= 1 && i <= len)
        result += t[size_t(i - 1)];
      else if (ValueOptions().strictness > 0)
        RaiseValue(erBadValue, item);
    } else if (item->IsList()) {
      int32_t start, count;
      PairOf(item, start, count);
      result += TextPart(t, start, count);
    } else {
      RaiseValue(erExpectList, item);
    }
  }
  return TextResult(result);
}

tlogoobject* tLogoWord::ButItem(tlogoobject* index) {
  int64_t s, count;
  if (index->IsWord()) {
    // A single index below 1 is an error, while a pair may start below 1 and is shortened further
    // down.
    s = index->AsIntegerInRange(1, INT32_MAX);
    count = 1;
  } else if (index->IsList()) {
    int32_t a, b;
    PairOf(index, a, b);
    s = a;
    count = b;
  } else {
    RaiseValue(erExpectNumber, index);
  }
  // The part before the word uses up some of the count: start -1 and count 3 become start 1 and
  // count 1.
  if (s < 1) {
    count += s - 1;
    s = 1;
  }
  std::string t = AsText();
  const int64_t len = static_cast<int64_t>(t.size());
  // A start beyond the end or a count of 0 or less removes nothing, and the text comes back
  // unchanged.
  if (count > 0 && s <= len) t.erase(size_t(s - 1), size_t(std::min(count, len - s + 1)));
  return TextResult(t);
}

tlogoobject* tLogoWord::Replace(tlogoobject* index, tlogoobject* newText) {
  int64_t s, count;
  if (index->IsWord()) {
    s = index->AsInteger();
    count = 1;
  } else if (index->IsList()) {
    int32_t a, b;
    PairOf(index, a, b);
    s = a;
    count = b;
  } else {
    RaiseValue(erExpectNumber, index);
  }
  if (newText->IsList()) RaiseValue(erExpectWord, newText);
  // Unlike in ButItem, a start below 1 removes nothing here: the new text goes in front of the
  // whole word.
  if (s < 1) {
    s = 1;
    count = 0;
  }
  std::string t = AsText();
  const int64_t len = static_cast<int64_t>(t.size());
  // A start past the end is moved to just behind the last character, so the new text is appended:
  // start 9 on "abcd" becomes 5. This also keeps the insert position valid.
  if (s > len + 1) s = len + 1;
  // The old part goes first and the new text takes its place: "abcd" with [2 2] and "X" becomes
  // "ad" and then "aXd". A count of 0 makes it a plain insertion.
  if (count > 0 && s <= len) t.erase(size_t(s - 1), size_t(std::min(count, len - s + 1)));
  const std::string inserted = newText->AsText();
  // Checked after the removal, so only the length of the final text counts.
  CheckWordBytes(t.size() + inserted.size());
  t.insert(size_t(s - 1), inserted);
  return TextResult(t);
}
