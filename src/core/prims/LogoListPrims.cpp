// List primitives: selectors, builders, searches, sorting, templates, and the list table.
#include "core/prims/LogoListPrims.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/eval/Evaluator.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/services/ImageServices.h"
#include "core/support/LogoRandom.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoListPrimsBuild.h"
#include "core/values/LogoWord.h"


namespace {

// The strictness rule of selectors: a new empty list at 0, erEmptyList above.
tLogoList* EmptyAnswer(tLogoList* list) {
  if (ValueOptions().strictness > 0) RaiseValue(erEmptyList, list);
  return new tLogoList();
}

bool IsWordText(tlogoobject* v, const char* text) {
  return v && v->IsWord() && !v->IsList() && v->AsText() == text;
}

}  // namespace

// ---------------------------------------------------------------- selectors and builders

tlogoobject* ListLast(tLogoList* list) {
  if (list->IsEmpty()) return EmptyAnswer(list);
  tLogoList* c = list;
  while (c->rest) c = c->rest;
  return c->first;
}

// The loop ends at the cell with no rest, so the last item is the one left out: [a b c] gives [a
// b]. New cells are made because the last one cannot be cut off a list that others may share.
tLogoList* ListButLast(tLogoList* list) {
  if (list->IsEmpty()) return EmptyAnswer(list);
  tListBuilder b;
  for (tLogoList* c = list; c->rest; c = c->rest) b.Add(c->first);
  return b.Take();
}

tlogoobject* ListPick(tLogoList* list) {
  if (list->IsEmpty()) return EmptyAnswer(list);
  const int32_t n = ListCount(list);
  return ListItemCell(list, int32_t(LogoRandomBelow(uint32_t(n))) + 1)->first;
}

tLogoList* ListShuffle(tLogoList* list) {
  if (list->IsEmpty() || !list->rest) return list;
  std::vector<tlogoobject*> order;
  for (tLogoList* c = list; c && c->first; c = c->rest) order.push_back(c->first);
  LogoShuffle(order.data(), order.size());
  tListBuilder b;
  for (tlogoobject* v : order) b.Add(v);
  return b.Take();
}

tLogoList* ListReverse(tLogoList* list) {
  if (list->IsEmpty()) return list;
  tLogoList* chain = nullptr;
  try {
    for (tLogoList* c = list; c; c = c->rest) chain = new tLogoList(c->first, chain);
  } catch (...) {
    // Nothing owns the unfinished chain yet, so a reference is taken and given up again, which
    // frees it.
    if (chain) tlogoobject::Release(tlogoobject::AddRef(chain));
    throw;
  }
  return chain;
}

namespace {

// The sort key of one item. numbers holds the numbers that lead it and allNumbers says whether
// there is nothing else in it: 7 gives {7} and true, [3 4 x 5] gives {3, 4} and false, an empty
// list gives {} and true. item is borrowed from the list being sorted.
struct ta {
  tlogoobject* item = nullptr;
  std::string text;
  std::vector<treal> numbers;
  bool allNumbers = false;
};

inline unsigned char UpperAscii(unsigned char ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<unsigned char>(ch - 'a' + 'A') : ch;
}

ta MakeSortRecord(tlogoobject* v) {
  ta r;
  r.item = v;
  r.text = v->DisplayText(true);
  for (char& ch : r.text) ch = char(UpperAscii(static_cast<unsigned char>(ch)));
  if (tLogoList* l = tLogoList::Cast(v)) {
    r.allNumbers = true;
    bool leading = true;
    for (tLogoList* c = l; c && c->first; c = c->rest) {
      if (c->first->IsNumber()) {
        if (leading) r.numbers.push_back(c->first->AsReal());
      } else {
        leading = false;
        r.allNumbers = false;
      }
    }
  } else if (v->IsNumber()) {
    r.numbers.push_back(v->AsReal());
    r.allNumbers = true;
  }
  return r;
}

// -1, 0, 1.
int CompareRecords(const ta& a, const ta& b) {
  // Leading numbers decide first, so 9 comes before 10 although the text would say otherwise. When
  // they tie and both items are all numbers, the shorter comes first, [1 2] before [1 2 3]; in the
  // remaining cases the upper-cased texts decide, as for 5 against x.
  const size_t n = std::min(a.numbers.size(), b.numbers.size());
  for (size_t i = 0; i < n; ++i)
    if (a.numbers[i] != b.numbers[i]) return a.numbers[i] < b.numbers[i] ? -1 : 1;
  if (a.allNumbers && b.allNumbers) {
    if (a.numbers.size() == b.numbers.size()) return 0;
    return a.numbers.size() < b.numbers.size() ? -1 : 1;
  }
  const int c = a.text.compare(b.text);  // std::string compares as unsigned char
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A bottom-up merge sort: n log n on any input (sorted and reversed lists included), no
// recursion, stable (equal items keep their input order), and safe when mixed lists make the
// comparison inconsistent. `less(a, b)` answers whether a comes strictly before b; the items
// end in `items`, `scratch` is as long.
template <class T, class Less>
void MergeSort(T* items, T* scratch, size_t n, Less&& less) {
  // An inconsistent order can really arise: 10 comes before 5x and 5x before 9 by text, but 9
  // before 10 by number. std::sort requires a consistent order, while these loops are bounded by
  // their indexes whatever less answers.
  T* from = items;
  T* to = scratch;
  // Runs of sorted items double in length with each pass and the two buffers change roles. With n
  // = 5 the widths are 1, 2 and 4, and after three passes the result lies in scratch, hence the
  // copy at the end.
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      // The right item is taken first only when it is strictly less; on a tie the left one goes
      // first, which is what makes the sort stable.
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) to[k++] = less(from[j], from[i]) ? from[j++] : from[i++];
      while (i < mid) to[k++] = from[i++];
      while (j < hi) to[k++] = from[j++];
    }
    std::swap(from, to);
  }
  if (from != items) std::copy(from, from + n, items);
}

std::vector<uint32_t> SortedOrder(const std::vector<ta>& r) {
  const size_t n = r.size();
  std::vector<uint32_t> order(n), scratch(n);
  for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
  MergeSort(order.data(), scratch.data(), n,
            [&](uint32_t a, uint32_t b) { return CompareRecords(r[a], r[b]) < 0; });
  return order;
}

// Words and numbers are compared where they lie, with no record made for them: the record's
// number key of a word is its one value when it reads as a number, its text key the text with
// a to z upper-cased (a text word's own bytes; a number's printed form, short enough to need no
// block of its own). Lists, whose keys take their items, and texts with a carriage return,
// whose display form differs from their text, keep the records.
// Integers only, texts that read as no number only, any words, or records.
enum class tSortKeys { ints, texts, words, records };

tSortKeys SortKeysOf(tLogoList* list) {
  bool ints = true, texts = true;
  for (tLogoList* c = list; c; c = c->rest) {
    tlogoobject* v = c->first;
    switch (v->valueKind) {
      case vkInt:
        texts = false;
        // continue goes on with the next item and leaves ints as it is; a case that breaks out of
        // the switch reaches the line below that clears it.
        continue;
      case vkReal:
        texts = false;
        break;
      case vkBool:
        // SortNumber has no case for booleans, so one that reads as a number must go through the
        // records to be ordered by its value.
        if (v->IsNumber()) return tSortKeys::records;
        texts = false;
        break;
      case vkString: {
        auto* s = static_cast<tLogoString*>(v);
        if (s->text.view().find('\r') != std::string_view::npos) return tSortKeys::records;
        if (s->IsNumber()) texts = false;
        break;
      }
      default:
        return tSortKeys::records;
    }
    ints = false;
  }
  return ints ? tSortKeys::ints : texts ? tSortKeys::texts : tSortKeys::words;
}

// The number key of a word: its one value, or none.
inline bool SortNumber(tlogoobject* v, treal& out) {
  switch (v->valueKind) {
    case vkInt:
      out = static_cast<tLogoInt*>(v)->value;
      return true;
    case vkReal:
      out = static_cast<tLogoReal*>(v)->value;
      return true;
    case vkString: {
      auto* s = static_cast<tLogoString*>(v);
      if (!s->IsNumber()) return false;
      out = s->AsReal();
      return true;
    }
    default:
      return false;
  }
}

// Two texts compared byte by byte as unsigned codes, a to z upper-cased.
inline int CompareFolded(std::string_view x, std::string_view y) {
  // Folding to capitals also fixes where the signs between Z and a go: _ is 95 and B is 66, so ab
  // comes before a_. MakeSortRecord folds the same way, which keeps the two paths in one order.
  // When one text is the start of the other, the shorter comes first.
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    const auto p = static_cast<unsigned char>(x[i]), q = static_cast<unsigned char>(y[i]);
    if (p == q) continue;
    const unsigned char P = UpperAscii(p), Q = UpperAscii(q);
    if (P != Q) return P < Q ? -1 : 1;
  }
  return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// The text keys of two words.
int CompareTextKeys(tlogoobject* a, tlogoobject* b) {
  // The two strings own the text of a number or boolean while the views look at it, so they must
  // live until CompareFolded returns; text words are viewed where they lie.
  std::string keepA, keepB;
  const std::string_view x = a->valueKind == vkString ? static_cast<tLogoString*>(a)->text.view()
                                                      : std::string_view(keepA = a->AsText());
  const std::string_view y = b->valueKind == vkString ? static_cast<tLogoString*>(b)->text.view()
                                                      : std::string_view(keepB = b->AsText());
  return CompareFolded(x, y);
}

// As CompareRecords on the records of two words.
inline bool WordLess(tlogoobject* a, tlogoobject* b) {
  treal x = 0, y = 0;
  const bool na = SortNumber(a, x);
  const bool nb = SortNumber(b, y);
  // Numbers are compared by value only when both words have one; a mixed pair goes by text. Equal
  // numbers such as 3 and 3.0 are neither less than the other and keep their input order.
  if (na && nb) return x < y;
  return CompareTextKeys(a, b) < 0;
}

}  // namespace

tLogoList* ListSort(tLogoList* list) {
  // Past this test each cell holds an item, which is why the loops here and in SortKeysOf use
  // c->first unchecked.
  if (list->IsEmpty() || !list->rest) return list;
  const tSortKeys keys = SortKeysOf(list);
  tListBuilder b;
  if (keys == tSortKeys::records) {
    std::vector<ta> records;
    for (tLogoList* c = list; c; c = c->rest) records.push_back(MakeSortRecord(c->first));
    for (uint32_t i : SortedOrder(records)) b.Add(records[i].item);
    return b.Take();
  }
  // The items themselves are sorted; the scratch goes before the answer is built.
  size_t n = 0;
  for (tLogoList* c = list; c; c = c->rest) ++n;
  std::unique_ptr<tlogoobject*[]> items(new tlogoobject*[n]);
  {
    std::unique_ptr<tlogoobject*[]> scratch(new tlogoobject*[n]);
    size_t i = 0;
    for (tLogoList* c = list; c; c = c->rest) items[i++] = c->first;
    if (keys == tSortKeys::ints)
      MergeSort(items.get(), scratch.get(), n, [](tlogoobject* x, tlogoobject* y) {
        return static_cast<tLogoInt*>(x)->value < static_cast<tLogoInt*>(y)->value;
      });
    else if (keys == tSortKeys::texts)
      MergeSort(items.get(), scratch.get(), n, [](tlogoobject* x, tlogoobject* y) {
        return CompareFolded(static_cast<tLogoString*>(x)->text.view(),
                             static_cast<tLogoString*>(y)->text.view()) < 0;
      });
    else
      MergeSort(items.get(), scratch.get(), n, &WordLess);
  }
  for (size_t i = 0; i < n; ++i) b.Add(items[i]);
  return b.Take();
}

tLogoList* ListFput(tLogoList* list, tlogoobject* value) { return tLogoList::Prepend(value, list); }

tLogoList* ListLput(tLogoList* list, tlogoobject* value) {
  // The whole list is copied, since hanging a cell on its end would lengthen every list that
  // shares that tail. ListFput needs no such copy, because its new cell goes in front of the old
  // ones.
  tListBuilder b;
  for (tLogoList* c = list; c && c->first; c = c->rest) b.Add(c->first);
  b.Add(value);
  return b.Take();
}

tLogoList* ListItemCell(tLogoList* list, int32_t position) {
  // Raises for an empty list or a position outside it, whatever the strictness, and so does not
  // answer null; ListPick and ListButItem rely on that.
  if (list->IsEmpty()) RaiseValue(erEmptyList, list);
  tLogoList* c = list;
  int32_t n = 1;
  if (position >= 1)
    while (c && n < position) c = c->rest, ++n;
  if (position < 1 || !c) {
    tRefHolder hold(NewLogoInt(position));
    RaiseMinMax(hold.get(), 1, ListCount(list));
  }
  return c;
}

namespace {

// The items at start .. start + count - 1 that exist.
void SelectRange(tLogoList* list, tlogoobject* range, tListBuilder& out) {
  if (CheckTwoItemList(range) != 2) RaiseValue(erExpectList2, range);
  tLogoList* r = static_cast<tLogoList*>(range);
  int64_t start = r->first->AsInteger();
  int64_t count = r->rest->first->AsInteger();
  if (start < 1) {
    // Positions before 1 use up part of the count: start -1 and count 4 cover -1, 0, 1 and 2, so
    // count falls by 2 and the first two items are chosen.
    count -= 1 - start;
    start = 1;
  }
  int64_t n = 1;
  for (tLogoList* c = list; c && c->first && count > 0; c = c->rest, ++n)
    if (n >= start) out.Add(c->first), --count;
}

void SelectOne(tLogoList* list, tlogoobject* selector, tListBuilder& out) {
  if (selector->IsList()) {
    SelectRange(list, selector, out);
  } else if (selector->IsNumber()) {
    const int32_t p = selector->AsInteger();
    if (ValueOptions().strictness > 0) {
      out.Add(ListItemCell(list, p)->first);
    } else if (p >= 1) {
      int32_t n = 1;
      tLogoList* c = list;
      while (c && c->first && n < p) c = c->rest, ++n;
      if (c && c->first) out.Add(c->first);
    }
  } else {
    RaiseValue(erExpectList, selector);
  }
}

}  // namespace

tlogoobject* ListItem(tLogoList* list, tlogoobject* index) {
  if (tLogoList* il = tLogoList::Cast(index)) {
    tListBuilder b;
    if (il->IsEmpty()) return b.Take();
    // The first item decides how the index is read. With a list in front each item is a selector
    // of its own, so [[1 1] 4] of [a b c d] gives [a d]; with a word in front the whole index is
    // one range, so [2 2] gives [b c], two items from position 2.
    if (il->first->IsList()) {
      for (tLogoList* c = il; c; c = c->rest) SelectOne(list, c->first, b);
    } else if (il->first->IsWord()) {
      SelectOne(list, il, b);
    } else {
      RaiseValue(erBadStructure, index);
    }
    return b.Take();
  }
  if (!index->IsNumber()) RaiseValue(erExpectNumber, index);
  const int32_t p = index->AsInteger();
  if (ValueOptions().strictness > 0) return ListItemCell(list, p)->first;
  if (p >= 1) {
    int32_t n = 1;
    tLogoList* c = list;
    while (c && c->first && n < p) c = c->rest, ++n;
    if (c && c->first) return c->first;
  }
  return new tLogoList();
}

namespace {

// The positions of a path: a number is a path of one; erExpectList otherwise, a non-number
// position erBadStructure.
std::vector<int32_t> ReadPath(tlogoobject* path) {
  // An empty list gives no positions: ListDeepItem then answers the whole list and ListDeepReplace
  // the new value.
  std::vector<int32_t> positions;
  if (tLogoList* pl = tLogoList::Cast(path)) {
    for (tLogoList* c = pl; c && c->first; c = c->rest) {
      if (!c->first->IsNumber()) RaiseValue(erBadStructure, path);
      positions.push_back(c->first->AsInteger());
    }
  } else if (path->IsNumber()) {
    positions.push_back(path->AsInteger());
  } else {
    RaiseValue(erExpectList, path);
  }
  return positions;
}

// The cell at a 1-based position, nil outside the list.
tLogoList* CellAt(tLogoList* list, int32_t p) {
  if (p < 1 || list->IsEmpty()) return nullptr;
  tLogoList* c = list;
  for (int32_t n = 1; c && n < p; ++n) c = c->rest;
  return c;
}

// A copy of the cells before position p, the new item, then the cells after p shared.
tLogoList* WithItemAt(tLogoList* list, int32_t p, tlogoobject* item) {
  // p must be a position CellAt has found, as the loop does not watch for the end. With p = 2 in
  // [a b c d], a is copied, the item is added and the cells of c and d are shared, so the cost
  // grows with p and not with the length of the list.
  tListBuilder b;
  tLogoList* c = list;
  for (int32_t n = 1; n < p; ++n, c = c->rest) b.Add(c->first);
  b.Add(item);
  b.ShareTail(c->rest);
  return b.Take();
}

tLogoList* ShallowCopy(tLogoList* list) {
  tListBuilder b;
  for (tLogoList* c = list; c && c->first; c = c->rest) b.Add(c->first);
  return b.Take();
}

}  // namespace

tlogoobject* ListDeepItem(tLogoList* list, tlogoobject* path) {
  const std::vector<int32_t> positions = ReadPath(path);
  tLogoList* current = list;
  for (size_t i = 0; i < positions.size(); ++i) {
    tLogoList* cell = CellAt(current, positions[i]);
    if (!cell) return new tLogoList();
    tlogoobject* item = cell->first;
    if (tLogoList* sub = tLogoList::Cast(item)) {
      current = sub;
    } else {
      return i + 1 == positions.size() ? item : new tLogoList();
    }
  }
  return current;
}

tlogoobject* ListDeepReplace(tLogoList* list, tlogoobject* path, tlogoobject* value) {
  const std::vector<int32_t> positions = ReadPath(path);
  if (positions.empty()) return value;
  // Down the path, then the copies are made from the inside out.
  std::vector<std::pair<tLogoList*, int32_t>> frames;
  tLogoList* current = list;
  tlogoobject* replacement = nullptr;
  // Each pass either leaves the loop or goes down one level with positions still left, so
  // positions[i] stays in range. frames keeps the lists passed, with the place of the next one in
  // each.
  for (size_t i = 0;; ++i) {
    if (current->IsEmpty()) {
      replacement = new tLogoList();
      break;
    }
    tLogoList* cell = CellAt(current, positions[i]);
    if (!cell) {
      // The position does not exist, so nothing is replaced. At the top a copy is answered;
      // further down the list found goes back unchanged into copies of the lists around it.
      replacement = frames.empty() ? ShallowCopy(current) : current;
      break;
    }
    if (i + 1 == positions.size()) {
      frames.emplace_back(current, positions[i]);
      // With path [2 1], value x and [a [b c] d], frames holds the outer list at 2 and the inner
      // at 1. The loop below makes [x c] first and then [a [x c] d], whose last cell is shared
      // with the input.
      replacement = value;
      break;
    }
    tLogoList* sub = tLogoList::Cast(cell->first);
    if (!sub) {
      replacement = frames.empty() ? ShallowCopy(current) : current;
      break;
    }
    frames.emplace_back(current, positions[i]);
    current = sub;
  }
  // One reference is held on the copy made last; each outer copy takes it over.
  tlogoobject* result = tlogoobject::AddRef(replacement);
  try {
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
      tLogoList* next = tlogoobject::AddRef(WithItemAt(it->first, it->second, result));
      tlogoobject::Release(result);
      result = next;
    }
  } catch (...) {
    tlogoobject::Release(result);
    throw;
  }
  return Unowned(result);
}

tLogoList* ListButItem(tLogoList* list, tlogoobject* index) {
  tListBuilder b;
  if (tLogoList* il = tLogoList::Cast(index)) {
    if (CheckTwoItemList(il) != 2) RaiseValue(erExpectList2, index);
    const int64_t start = il->first->AsInteger();
    const int64_t count = il->rest->first->AsInteger();
    // A start or count below 1 drops nothing, unlike SelectRange, which counts on from a start
    // below 1. [2 2] on [a b c d] gives [a d].
    const bool drops = start >= 1 && count >= 1;
    int64_t n = 1;
    for (tLogoList* c = list; c && c->first; c = c->rest, ++n)
      if (!drops || n < start || n > start + count - 1) b.Add(c->first);
    return b.Take();
  }
  if (!index->IsWord()) RaiseValue(erExpectNumber, index);
  // The cell is found first and left out by address, so equal items elsewhere stay. A bad position
  // raises in ListItemCell whatever the strictness.
  tLogoList* drop = ListItemCell(list, index->AsInteger());
  for (tLogoList* c = list; c; c = c->rest)
    if (c != drop) b.Add(c->first);
  return b.Take();
}

tLogoList* ListReplace(tLogoList* list, tlogoobject* index, tlogoobject* value) {
  const bool range = index->IsList();
  if (!range && !index->IsWord()) RaiseValue(erExpectNumber, index);
  int64_t n = 0, remove = 1;
  tLogoList* items = nullptr;
  if (range) {
    items = tLogoList::Cast(value);
    if (!items) RaiseValue(erExpectList, value);
    tLogoList* il = static_cast<tLogoList*>(index);
    if (CheckTwoItemList(il) != 2) RaiseValue(erExpectList2, index);
    n = il->first->AsInteger();
    remove = il->rest->first->AsInteger();
  } else {
    n = index->AsInteger();
  }
  // A position below 1 inserts at the front and removes nothing.
  if (n < 1) n = 1, remove = 0;
  tListBuilder b;
  bool inserted = false;
  auto insert = [&] {
    if (range) {
      for (tLogoList* c = items; c && c->first; c = c->rest) b.Add(c->first);
    } else {
      b.Add(value);
    }
    inserted = true;
  };
  // n counts down the items still to pass, and remove the ones to drop after the insertion. Index
  // [2 2] with value [x] on [a b c d] copies a, inserts x at b, drops b and c and copies d, giving
  // [a x d]. A count of 0 inserts without dropping anything.
  for (tLogoList* c = list; c && c->first; c = c->rest) {
    if (!inserted && n == 1) insert();
    if (inserted) {
      if (remove > 0) {
        --remove;
        continue;
      }
    } else {
      --n;
    }
    b.Add(c->first);
  }
  // The position lies past the end, or the list is empty, so the new items go last: x at position
  // 9 in [a b] gives [a b x].
  if (!inserted) insert();
  return b.Take();
}

// ---------------------------------------------------------------- searches

bool ListIsMember(tLogoList* list, tlogoobject* value) { return ListMemberPos(list, value) > 0; }

int32_t ListMemberPos(tLogoList* list, tlogoobject* value) {
  int32_t n = 1;
  for (tLogoList* c = list; c && c->first; c = c->rest, ++n)
    if (c->first->Equals(value)) return n;
  return 0;
}

tLogoList* ListFromMember(tLogoList* list, tlogoobject* value) {
  if (list->IsEmpty()) return list;
  for (tLogoList* c = list; c; c = c->rest)
    if (c->first->Equals(value)) return c;
  return new tLogoList();
}

tLogoList* ListButMember(tLogoList* list, tlogoobject* value) {
  if (list->IsEmpty()) return list;
  tListBuilder b;
  for (tLogoList* c = list; c; c = c->rest)
    if (!c->first->Equals(value)) b.Add(c->first);
  return b.Take();
}

// ---------------------------------------------------------------- templates

namespace {

// The value of a word or list run as one expression. The result is held across the release
// of its source, whose code block may be the only owner of a constant result.
tlogoobject* EvaluateValue(tlogoobject* v) {
  // v may be a group fresh from GatherGroup that nothing owns, so it is held while its code is
  // compiled and run.
  tlogoobject::AddRef(v);
  tlogoobject* result = nullptr;
  try {
    result = tlogoobject::AddRef(EvalCode(v->Compile(kCompileLine)));
    if (!result) RaiseValue(erDidNotReport, v);
  } catch (...) {
    tlogoobject::Release(v);
    throw;
  }
  tlogoobject::Release(v);
  return Unowned(result);
}

// Gathers the items from a "(" to its matching ")"; nil when the list ends first. On success
// *after is the cell after the ")".
tLogoList* GatherGroup(tLogoList* open, tLogoList** after) {
  tListBuilder b;
  // The opening parenthesis itself counts as depth 1. In ( 1 + ( 2 * 3 ) ) x the inner pair takes
  // depth to 2 and back and is kept, the last parenthesis brings it to 0, and the group is 1 + ( 2
  // * 3 ) with after at x.
  int32_t depth = 1;
  for (tLogoList* c = open->rest; c; c = c->rest) {
    if (IsWordText(c->first, "(")) {
      ++depth;
    } else if (IsWordText(c->first, ")") && --depth == 0) {
      *after = c->rest;
      return b.Take();
    }
    b.Add(c->first);
  }
  return nullptr;
}

struct tTemplateFrame {
  tLogoList* cell;
  tListBuilder* out;
};

// Both template forms; values only: every second item, lists kept as they are.
tLogoList* TemplateWalk(tLogoList* list, bool valuesOnly) {
  if (list->IsEmpty()) return list;
  // An explicit stack takes the place of recursion, so deep nesting costs heap and not call stack.
  // builders owns the builders to the end of the walk, so cleanup deletes them also when an
  // evaluation throws.
  std::vector<tListBuilder*> builders;
  std::vector<tTemplateFrame> frames;
  struct tCleanup {
    std::vector<tListBuilder*>& b;
    ~tCleanup() {
      for (tListBuilder* x : b) delete x;
    }
  } cleanup{builders};
  builders.push_back(new tListBuilder());
  frames.push_back({list, builders.back()});
  // This matters for values only, where no sublist is entered, so it counts items of the one list:
  // even ones are values. A group in parentheses is one item however many cells it takes, which
  // keeps names and values in step.
  int64_t position = 0;
  tLogoList* answer = nullptr;
  while (!frames.empty()) {
    tTemplateFrame& f = frames.back();
    if (!f.cell) {
      tLogoList* done = f.out->Take();
      frames.pop_back();
      if (frames.empty()) {
        answer = tlogoobject::AddRef(done);
        break;
      }
      frames.back().out->Add(done);
      continue;
    }
    tLogoList* c = f.cell;
    tlogoobject* item = c->first;
    // The cursor moves on before a sublist is pushed, because push_back may move the frames and
    // leave f dangling.
    f.cell = c->rest;
    ++position;
    const bool active = !valuesOnly || position % 2 == 0;
    if (!active) {
      f.out->Add(item);
      continue;
    }
    if (tLogoList* sub = tLogoList::Cast(item)) {
      if (valuesOnly || sub->IsEmpty()) {
        f.out->Add(item);
      } else {
        builders.push_back(new tListBuilder());
        frames.push_back({sub, builders.back()});
      }
      continue;
    }
    if (IsWordText(item, "(")) {
      tLogoList* after = nullptr;
      tLogoList* group = GatherGroup(c, &after);
      if (group) {
        tlogoobject* v = EvaluateValue(group);
        // The value takes the place of the whole group and reading goes on after the closing
        // parenthesis. The value is not searched for more expressions, even when it is a list.
        frames.back().out->Add(v);
        frames.back().cell = after;
        continue;
      }
      f.out->Add(item);
      continue;
    }
    if (item->IsWord() && !item->IsNumber() && !item->AsText().empty() &&
        item->AsText()[0] == ':') {
      // A word such as :x is run as an expression, so with x at 5 [a :x] becomes [a 5].
      f.out->Add(EvaluateValue(item));
      continue;
    }
    f.out->Add(item);
  }
  return static_cast<tLogoList*>(Unowned(answer));
}

}  // namespace

tLogoList* EvaluateTemplate(tLogoList* list) { return TemplateWalk(list, false); }
tLogoList* EvaluateTemplateValues(tLogoList* list) { return TemplateWalk(list, true); }

bool EvalListAsBool(tlogoobject* value) {
  tRefHolder hold(value);
  tRefHolder result(EvalCode(value->Compile(kCompileLine)));
  if (!result.get()) RaiseValue(erNotBool, value);
  return result.get()->AsBool();
}

// ---------------------------------------------------------------- shared routines

void ForEachItem(tLogoList* list, void (*routine)(void* object, tlogoobject* item), void* object) {
  for (tLogoList* c = list; c && c->first; c = c->rest) routine(object, c->first);
}

int32_t PropertyNamePos(tLogoList* list, tlogoobject* name) {
  int32_t n = 1;
  // Names stand at positions 1, 3, 5 and so on, and a value equal to the name is passed over: b in
  // [a b b 2] is at 3. A last name without a value ends the walk through the null step.
  for (tLogoList* c = list; c && c->first; c = c->rest ? c->rest->rest : nullptr, n += 2)
    if (c->first->Equals(name)) return n;
  return 0;
}

tLogoList* RemoveDuplicateProperties(tLogoList* list) {
  tListBuilder b;
  // Plain text words are the same name exactly when their keys are; numbers, booleans and the
  // rest compare as Equals does, against everything seen.
  std::unordered_set<std::string> plainKeys;
  std::vector<tlogoobject*> others, seen;
  for (tLogoList* c = list; c && c->first; c = c->rest ? c->rest->rest : nullptr) {
    tlogoobject* name = c->first;
    const bool plain = name->valueKind == vkString && !name->IsNumber();
    bool again = false;
    if (plain) {
      std::string key = LogoNameKey(name->AsText());
      again = plainKeys.count(key) != 0;
      // A plain name still has to be compared with the earlier names that have no key; earlier
      // plain ones were settled by the lookup.
      for (size_t i = 0; i < others.size() && !again; ++i) again = others[i]->Equals(name);
      if (!again) plainKeys.insert(std::move(key));
    } else {
      for (size_t i = 0; i < seen.size() && !again; ++i) again = seen[i]->Equals(name);
      if (!again) others.push_back(name);
    }
    // The first pair of a name wins and a later one goes with its value: [a 1 b 2 A 3] gives [a 1
    // b 2], as keys ignore case.
    if (again) continue;
    seen.push_back(name);
    b.Add(name);
    if (c->rest) b.Add(c->rest->first);
  }
  return b.Take();
}

bool ListContainsImage(tLogoList* list) {
  std::vector<tLogoList*> work{list};
  while (!work.empty()) {
    tLogoList* l = work.back();
    work.pop_back();
    for (tLogoList* c = l; c && c->first; c = c->rest) {
      if (c->first->IsImage()) return true;
      if (tLogoList* sub = tLogoList::Cast(c->first)) work.push_back(sub);
    }
  }
  return false;
}

tLogoList* ListFindFirstImage(tLogoList* list, tlogoobject*& image, tLogoList*& path) {
  image = nullptr;
  // Depth first with a stack of cursors; positions run alongside.
  std::vector<tLogoList*> cursors{list};
  // One position per cursor, naming the item that cursor reads next. In [a [b i] c] with image i
  // they go 1, 2, then 2 1 and 2 2, which is the path.
  std::vector<int32_t> positions{1};
  while (!cursors.empty() && !image) {
    tLogoList* c = cursors.back();
    if (!c || !c->first) {
      cursors.pop_back();
      positions.pop_back();
      if (!positions.empty()) ++positions.back();
      continue;
    }
    cursors.back() = c->rest;
    if (c->first->IsImage()) {
      image = c->first;
    } else if (tLogoList* sub = tLogoList::Cast(c->first); sub && !sub->IsEmpty()) {
      cursors.push_back(sub);
      positions.push_back(1);
    } else {
      ++positions.back();
    }
  }
  tListBuilder p;
  if (!image) {
    path = p.Take();
    return ShallowCopy(list);
  }
  for (int32_t n : positions) p.Add(NewLogoInt(n));
  path = tlogoobject::AddRef(p.Take());
  tlogoobject* copy = nullptr;
  try {
    // An empty list takes the image's place in the copy, so the list passed in is unchanged and
    // the items after the image keep their positions.
    copy = tlogoobject::AddRef(ListDeepReplace(list, path, new tLogoList()));
  } catch (...) {
    tlogoobject::Release(path);
    path = nullptr;
    throw;
  }
  tlogoobject::Detach(path);
  return static_cast<tLogoList*>(Unowned(copy));
}


namespace {

// A property number 0 to 194 as its property's word; any other name as it is.
tlogoobject* PropertyName(tlogoobject* item) {
  const int32_t id = PropertyNumberRow(item);
  return id >= 0 ? NewLogoString(GetPropertyRowName(id)) : item;
}

// One entry of the image table: the number of a project image, the pair it belongs to counted from
// 0, and where in that pair's value it goes. The path borrows cells from the table, so the
// property list must outlive the entry.
struct tImageEntry {
  int32_t image;
  int32_t pair;
  tLogoList* path;  // the cells after the two numbers; nil for the empty path
};

}  // namespace

int32_t PropertyNumberRow(tlogoobject* item) {
  if (!item || !item->IsNumber() || !item->IsInteger()) return -1;
  const int32_t id = item->AsInteger();
  if (id < 0 || id >= kPropertyRowCount || GetPropertyRowName(id).empty()) return -1;
  return id;
}

tLogoList* RestorePropertyListImages(tlogoobject* value) {
  tLogoList* list = tLogoList::Cast(value);
  if (!list || list->IsEmpty()) return new tLogoList();
  const int32_t n = ListCount(list);
  int32_t pairItems = n;
  std::vector<tImageEntry> entries;
  // An odd count means the last item is the image table and not a name. In [shape x [[7 0]]] the
  // entry puts image 7 in place of x; an entry [7 0 2 1] would put it at path [2 1] inside the
  // value.
  if (n % 2 == 1) {
    pairItems = n - 1;
    tLogoList* table = tLogoList::Cast(ListItemCell(list, n)->first);
    for (tLogoList* c = table; c && c->first; c = c->rest) {
      tLogoList* e = tLogoList::Cast(c->first);
      if (!e || !e->first || !e->rest) continue;
      entries.push_back({e->first->AsInteger(), e->rest->first->AsInteger(), e->rest->rest});
    }
  }
  tListBuilder out;
  size_t next = 0;
  tLogoList* c = list;
  // The bound makes sure that a pair has both cells before c->rest is read: with 4 pair items j
  // takes 0 and 1.
  for (int32_t j = 0; 2 * j + 1 < pairItems; ++j, c = c->rest->rest) {
    out.Add(PropertyName(c->first));
    tlogoobject* v = tlogoobject::AddRef(c->rest->first);
    try {
      // The entries must come in the order of their pairs, as next passes an entry only while its
      // pair is the current one. Several entries for one pair work on the value in turn.
      for (; next < entries.size() && entries[next].pair == j; ++next) {
        tlogoobject* image = ImageServices().ProjectImage(entries[next].image);
        if (!image) continue;
        tlogoobject* replaced = v;
        if (!entries[next].path) {
          replaced = image;
        } else if (tLogoList* vl = tLogoList::Cast(v)) {
          replaced = ListDeepReplace(vl, entries[next].path, image);
        }
        // The reference is taken before the old one is released, because replaced can be v itself,
        // or a copy that shares its cells.
        tlogoobject::AddRef(replaced);
        tlogoobject::Release(v);
        v = replaced;
      }
      out.Add(v);
    } catch (...) {
      tlogoobject::Release(v);
      throw;
    }
    tlogoobject::Release(v);
  }
  return out.Take();
}

tLogoList* PropertyListToNames(tlogoobject* value) {
  tLogoList* list = tLogoList::Cast(value);
  if (!list || list->IsEmpty()) return new tLogoList();
  tRefHolder evaluated(EvaluateTemplateValues(list));
  tListBuilder b;
  // Names and values can be told apart by turns because EvaluateTemplateValues puts one item for
  // each group it runs.
  bool isName = true;
  for (tLogoList* c = static_cast<tLogoList*>(evaluated.get()); c && c->first; c = c->rest) {
    b.Add(isName ? PropertyName(c->first) : c->first);
    isName = !isName;
  }
  return b.Take();
}

// ---------------------------------------------------------------- the list table

namespace {

inline tLogoList* L(tlogoobject* r) { return static_cast<tLogoList*>(r); }

// These adapters give the list routines the tlogoobject signatures the descriptors take. F is
// fixed at compile time, so each instance is a plain function with a plain address; the b and i
// forms differ in their result type.
template <auto F>
tlogoobject* V0(tlogoobject* r) {
  return F(L(r));
}
template <auto F>
tlogoobject* V1(tlogoobject* r, tlogoobject* a) {
  return F(L(r), a);
}
template <auto F>
bool V1b(tlogoobject* r, tlogoobject* a) {
  return F(L(r), a);
}
template <auto F>
int32_t V1i(tlogoobject* r, tlogoobject* a) {
  return F(L(r), a);
}
template <auto F>
tlogoobject* V2(tlogoobject* r, tlogoobject* a, tlogoobject* b) {
  return F(L(r), a, b);
}

tlogoobject* ForEachRoutine(tlogoobject* r, tlogoobject* name, tlogoobject* instructions) {
  r->ForEach(name, instructions);
  return nullptr;
}

}  // namespace

void RegisterListPrimitives() {
  if (!ListPrimTable()) {
    ListPrimTable() = new tLogoTab(nullptr);
    ListPrimTable()->shared = 1;
    EndValueClassTablesWithTheWorld();
  }
  tLogoTab* t = ListPrimTable();
  RegisterValueProc<tPasProcDesc0p>(t, "first", etFun,
                                    [](tlogoobject* r) { return ListFirst(L(r)); });
  RegisterValueProc<tPasProcDesc1p>(t, "fput", etFun, &V1<ListFput>);
  RegisterValueProc<tPasProcDesc1p>(t, "lput", etFun, &V1<ListLput>);
  RegisterValueProc<tPasProcDesc0i>(t, "count", etFun,
                                    [](tlogoobject* r) { return ListCount(L(r)); });
  RegisterValueProc<tPasProcDesc0p>(
      t, "butfirst", etFun, [](tlogoobject* r) -> tlogoobject* { return ListButFirst(L(r)); });
  RegisterValueProc<tPasProcDesc0p>(t, "last", etFun, &V0<ListLast>);
  RegisterValueProc<tPasProcDesc0p>(t, "butlast", etFun, &V0<ListButLast>);
  RegisterValueProc<tPasProcDesc0p>(t, "shuffle", etFun, &V0<ListShuffle>);
  RegisterValueProc<tPasProcDesc0p>(t, "sort", etFun, &V0<ListSort>);
  RegisterValueProc<tPasProcDesc0p>(t, "pick", etFun, &V0<ListPick>);
  RegisterValueProc<tPasProcDesc0p>(t, "reverse", etFun, &V0<ListReverse>);
  RegisterValueProcName<tPasProcDesc1p>(t, "+", etAddOp, &V1<ListPlus>);
  RegisterValueProcName<tPasProcDesc1p>(t, "-", etAddOp, &V1<ListMinus>);
  // The unary signs are filed under names of their own, since - and + already stand for the
  // two-operand routines in this table.
  t->Replace(new tPasProcDesc0p(InternName("<unary ->"), etUnOp, &V0<ListNegate>));
  t->Replace(new tPasProcDesc0p(InternName("<unary +>"), etUnOp, &V0<ListUnaryPlus>));
  RegisterValueProcName<tPasProcDesc1p>(t, "*", etMulOp, &V1<ListTimes>);
  RegisterValueProcName<tPasProcDesc1p>(t, "/", etMulOp, &V1<ListDivide>);
  RegisterValueProc<tPasProcDesc0p>(t, "random", etFun, &V0<ListRandom>);
  RegisterValueProc<tPasProcDesc0p>(t, "randompos", etFun, &V0<ListRandomPos>);
  RegisterValueProc<tPasProcDesc0p>(t, "abs", etFun, &V0<ListLength>);
  RegisterValueProc<tPasProcDesc0p>(t, "int", etFun, &V0<ListInt>);
  RegisterValueProc<tPasProcDesc0p>(t, "round", etFun, &V0<ListRound>);
  RegisterValueProc<tPasProcDesc1p>(t, "vectorangle", etFun, &V1<ListVectorAngle>);
  RegisterValueProc<tPasProcDesc1p>(t, "div", etFun, &V1<ListDiv>);
  RegisterValueProc<tPasProcDesc1p>(t, "mod", etFun, &V1<ListMod>);
  RegisterValueProc<tPasProcDesc1p>(t, "difference", etFun, &V1<ListMinus>);
  RegisterValueProc<tPasProcDesc1p>(t, "item", etFun, &V1<ListItem>);
  RegisterValueProc<tPasProcDesc1p>(t, "deepitem", etFun, &V1<ListDeepItem>);
  RegisterValueProc<tPasProcDesc1p>(t, "butmember", etFun, &V1<ListButMember>);
  RegisterValueProc<tPasProcDesc0p>(t, "!", etFun, &V0<EvaluateTemplate>);
  RegisterValueProc<tPasProcDesc0p>(t, "!2", etFun, &V0<EvaluateTemplateValues>);
  RegisterValueProc<tPasProcDesc1p>(t, "frommember", etFun, &V1<ListFromMember>);
  RegisterValueProc<tPasProcDesc1b>(t, "member?", etFun, &V1b<ListIsMember>);
  RegisterValueProc<tPasProcDesc1i>(t, "member", etFun, &V1i<ListMemberPos>);
  RegisterValueProcName<tPasProcDesc1b>(
      t, "=", etRelOp, [](tlogoobject* r, tlogoobject* a) { return r->Equals(a); });
  RegisterValueProcName<tPasProcDesc1b>(
      t, "<>", etRelOp, [](tlogoobject* r, tlogoobject* a) { return r->NotEquals(a); });
  RegisterValueProc<tPasProcDesc0b>(t, "not", etFun,
                                    [](tlogoobject* r) { return !EvalListAsBool(r); });
  RegisterValueProc<tPasProcDesc2p>(t, "replace", etFun, &V2<ListReplace>);
  RegisterValueProc<tPasProcDesc2p>(t, "deepreplace", etFun, &V2<ListDeepReplace>);
  RegisterValueProc<tPasProcDesc1p>(t, "butitem", etFun, &V1<ListButItem>);
  RegisterValueProc<tPasProcDesc2p>(t, "foreach", etFun, &ForEachRoutine);
  RegisterValueProc<tPasProcDesc0p>(t, "spline", etFun, &V0<ListSpline>);
  RegisterValueProc<tPasProcDesc0p>(t, "topoints", etFun, &V0<DrawingToPoints>);
  RegisterValueProc<tPasProcDesc0p>(t, "tovectors", etFun, &V0<DrawingToVectors>);
  RegisterValueProc<tPasProcDesc1p>(t, "rotate", etFun, &V1<ListRotate>);
}
