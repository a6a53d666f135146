// The primitives of images: the list primitives over frame sets, and hot spots, delays, the
// image's info, rotation and tinting. Inputs are checked before a new image is made; an image
// visible to Logo never changes.
#include <cmath>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/prims/LogoListPrims.h"
#include "core/support/LogoRandom.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoListPrimsBuild.h"
#include "core/values/LogoWord.h"
#include "turtles/LogoImage.h"
#include "turtles/TurtlesLayer.h"

namespace {

// An unchecked cast, for receivers, which arrive through the image type's table, and for values
// already tested with IsImage.
tLogoImage* I(tlogoobject* r) { return static_cast<tLogoImage*>(r); }

// An input that must be an image.
tLogoImage* ImageInput(tlogoobject* v, errorConst error) {
  if (!v || !v->IsImage()) RaiseValue(error, v);
  return I(v);
}

// A new image of the frame sets given, with the info.
tLogoImage* MakeImage(const std::vector<tLogoFrame*>& frames, const tImageInfo& info) {
  tNewValue<tLogoImage> image(new tLogoImage());
  image->info = info;
  // The vector holds bare pointers, so the images they came from must stay alive until here, where
  // the new image takes a reference to each. The same frame set may appear more than once.
  for (tLogoFrame* f : frames) image->AddFrameSet(f);
  return image.Take();
}

// New frame sets of copied pictures, each picture changed by f.
template <class F>
tLogoImage* WithPictureCopies(tLogoImage* r, F&& f) {
  // Pictures can be shared between images, so a change has to be made on copies. f must answer a
  // new picture, which the new frame set then owns; if f throws, the frame set and image built so
  // far are freed.
  tNewValue<tLogoImage> image(r->EmptyLike());
  for (tLogoFrame* source : r->frameSets) {
    tNewValue<tLogoFrame> frame(new tLogoFrame());
    for (tLogoPicture* p : source->pictures) frame->Add(f(*p));
    image->AddFrameSet(frame.Take());
  }
  return image.Take();
}

tLogoList* IntPair(int32_t a, int32_t b) {
  tListBuilder list;
  list.Add(tLogoInt::Create(a));
  list.Add(tLogoInt::Create(b));
  return list.Take();
}

// --- positions and ranges ---

struct tRange {
  // 64 bits wide, so that first + count cannot overflow when both come from 32-bit inputs. The
  // count may be zero or negative, which selects nothing.
  int64_t first = 1;
  int64_t count = 1;
};

int64_t NumberInput(tlogoobject* v) {
  if (!v || !v->IsNumber()) RaiseValue(erExpectNumber, v);
  return v->AsInteger();
}

// A number p is (p, 1); a two-item list [p n] is n from p.
tRange RangeInput(tlogoobject* v) {
  if (v && v->IsList()) {
    tLogoList* l = tLogoList::Cast(v);
    if (ListCount(l) != 2) RaiseValue(erExpectList2, v);
    return tRange{NumberInput(l->first), NumberInput(l->rest->first)};
  }
  if (!v || !v->IsNumber()) RaiseValue(erExpectNumber, v);
  return tRange{v->AsInteger(), 1};
}

// The start rule without strictness: a start below 1 becomes 1 and the count shrinks with it.
tRange FromOne(tRange r) {
  // For example [-1 4] covers positions -1 to 2; two of them lie before the start, so it becomes 2
  // from 1. A lone 0 becomes 0 from 1, an empty range.
  if (r.first < 1) {
    r.count -= 1 - r.first;
    r.first = 1;
  }
  return r;
}

// Appends the frame sets of one range of item.
void AppendRange(tLogoImage* r, tRange range, tlogoobject* input, std::vector<tLogoFrame*>& out) {
  // With strictness above 0, a start or count outside 1 to Count() is an error, and so is a range
  // that runs past the end. Otherwise the range is cut to the part that exists. The input is
  // passed along only to be named in the errors.
  const int64_t count = r->Count();
  if (ValueOptions().strictness > 0) {
    if (range.first < 1 || range.first > count) RaiseMinMax(input, 1, int32_t(count));
    if (range.count < 1 || range.count > count) RaiseMinMax(input, 1, int32_t(count));
  } else {
    range = FromOne(range);
  }
  if (range.count <= 0) return;
  // With 5 frame sets, [4 3] would end at 6: an error when strict, else frame sets 4 and 5.
  if (range.first + range.count - 1 > count && ValueOptions().strictness > 0)
    RaiseValue(erShortList, input);
  // A start past the end leaves last below first, so the loop adds nothing.
  const int64_t last = std::min(range.first + range.count - 1, count);
  for (int64_t k = range.first; k <= last; ++k) out.push_back(r->frameSets[size_t(k - 1)]);
}

tlogoobject* Item(tlogoobject* receiver, tlogoobject* index) {
  tLogoImage* r = I(receiver);
  if (index && index->IsNumber()) {
    if (ValueOptions().strictness > 0) {
      // Tested before the range, so that an empty image gets its own error and not a range of 1 to
      // 0.
      if (r->IsEmpty()) RaiseValue(erEmptyImage, r);
      const int32_t p = index->AsInteger();
      if (p < 1 || p > r->Count()) RaiseMinMax(index, 1, r->Count());
      return r->SubImage(p, 1);
    }
    const int32_t p = index->AsInteger();
    if (p < 1) return r->EmptyLike();
    // A position past the end falls to SubImage's rule and gives the first frame set, whereas a
    // range in a list gives nothing there.
    return r->SubImage(p, 1);
  }
  tLogoList* list = tLogoList::Cast(index);
  if (!list) RaiseValue(erExpectNumber, index);
  std::vector<tLogoFrame*> frames;
  // A list that begins with a word is one range, so [2 3] means three frame sets from 2, not frame
  // sets 2 and 3. An empty list passes both branches and gives an empty image with the receiver's
  // info.
  if (list->first && list->first->IsWord()) {
    AppendRange(r, RangeInput(list), list, frames);
  } else if (list->first) {
    if (!list->first->IsList()) RaiseValue(erBadStructure, list);
    // Each item is a position or a [p n] range, and the results follow the order of the list: [[2
    // 3] 5] gives frame sets 2, 3, 4 and 5. Repeated positions give repeated frame sets.
    for (tLogoList* c = list; c && c->first; c = c->rest) {
      tlogoobject* v = c->first;
      if (v->IsNumber()) {
        AppendRange(r, tRange{v->AsInteger(), 1}, v, frames);
      } else if (v->IsList() && ListCount(tLogoList::Cast(v)) == 2) {
        AppendRange(r, RangeInput(v), v, frames);
      } else {
        RaiseValue(erExpectList, v);
      }
    }
  }
  return MakeImage(frames, r->info);
}

tlogoobject* ButItem(tlogoobject* receiver, tlogoobject* index) {
  tLogoImage* r = I(receiver);
  // Strictness plays no part here: a range partly or wholly outside the image removes only what it
  // covers. From 5 frame sets [2 2] leaves 1, 4 and 5, and position 0 removes nothing.
  const tRange range = FromOne(RangeInput(index));
  std::vector<tLogoFrame*> frames;
  for (int64_t k = 1; k <= r->Count(); ++k)
    if (k < range.first || k >= range.first + range.count) frames.push_back(r->frameSets[size_t(k - 1)]);
  return MakeImage(frames, r->info);
}

tlogoobject* Replace(tlogoobject* receiver, tlogoobject* index, tlogoobject* value) {
  tLogoImage* r = I(receiver);
  tRange range = RangeInput(index);
  tLogoImage* x = ImageInput(value, erExpectImage);
  // Unlike in ButItem, a start below 1 drops the whole range: the new frame sets go in front and
  // nothing is removed.
  if (range.first < 1) {
    range.first = 1;
    range.count = 0;
  }
  std::vector<tLogoFrame*> frames;
  bool inserted = false;
  for (int64_t k = 1; k <= r->Count(); ++k) {
    // Inserting comes before the test that keeps frame set k, so with a count of 0 the new ones
    // land before it and it stays. Replacing [2 2] of A B C D by X gives A X D.
    if (k == range.first) {
      frames.insert(frames.end(), x->frameSets.begin(), x->frameSets.end());
      inserted = true;
    }
    if (k < range.first || k >= range.first + range.count) frames.push_back(r->frameSets[size_t(k - 1)]);
  }
  // The start was past the end, or the receiver is empty, so the new frame sets go last.
  if (!inserted) frames.insert(frames.end(), x->frameSets.begin(), x->frameSets.end());
  return MakeImage(frames, r->info);
}

// --- selectors and builders ---

tlogoobject* First(tlogoobject* r) { return I(r)->SubImage(1, 1); }
// With one frame set the count is 0, which gives an empty image. For an empty receiver the odd
// numbers passed here do not matter, as SubImage settles that case by its own rule; the same holds
// for Last and ButLast.
tlogoobject* ButFirst(tlogoobject* r) { return I(r)->SubImage(2, I(r)->Count() - 1); }
tlogoobject* Last(tlogoobject* r) { return I(r)->SubImage(I(r)->Count(), 1); }
tlogoobject* ButLast(tlogoobject* r) { return I(r)->SubImage(1, I(r)->Count() - 1); }
int32_t Count(tlogoobject* r) { return I(r)->Count(); }

tlogoobject* Pick(tlogoobject* r) {
  // An empty image must not ask for a random number below 0; it goes to SubImage as position 1 and
  // gets the rule for empty receivers. With 3 frame sets the draw is 0 to 2, hence the + 1.
  const int32_t n = I(r)->Count();
  return I(r)->SubImage(n > 0 ? int32_t(LogoRandomBelow(uint32_t(n))) + 1 : 1, 1);
}

tlogoobject* Join(tLogoImage* front, tLogoImage* back, const tImageInfo& info) {
  // Works on a copy of the front image's list, so neither input changes.
  std::vector<tLogoFrame*> frames(front->frameSets);
  frames.insert(frames.end(), back->frameSets.begin(), back->frameSets.end());
  return MakeImage(frames, info);
}

tlogoobject* Fput(tlogoobject* r, tlogoobject* x) {
  tLogoImage* image = ImageInput(x, erBadStructure);
  // The receiver's info goes first although its frame sets come second, because JoinInfo keeps the
  // zero angle of its first argument. Fput and Lput thus differ only in the order of the frame
  // sets.
  return Join(image, I(r), JoinInfo(I(r)->info, image->info));
}

tlogoobject* Lput(tlogoobject* r, tlogoobject* x) {
  tLogoImage* image = ImageInput(x, erBadStructure);
  return Join(I(r), image, JoinInfo(I(r)->info, image->info));
}

tlogoobject* Shuffle(tlogoobject* receiver) {
  tLogoImage* r = I(receiver);
  std::vector<tLogoFrame*> left(r->frameSets), order;
  while (!left.empty()) {
    // Draws one of the frame sets left, fills its gap with the last one and shortens the list, so
    // each is drawn exactly once and nothing has to be shifted.
    const size_t k = LogoRandomBelow(uint32_t(left.size()));
    order.push_back(left[k]);
    left[k] = left.back();
    left.pop_back();
  }
  return MakeImage(order, r->info);
}

tlogoobject* Reverse(tlogoobject* receiver) {
  tLogoImage* r = I(receiver);
  return MakeImage(std::vector<tLogoFrame*>(r->frameSets.rbegin(), r->frameSets.rend()), r->info);
}

// --- searches: frame sets are compared by identity ---

// The frame set compared with: the only one of a one-frame-set image, else its first.
tLogoFrame* Compared(tLogoImage* x) { return x->frameSets.front(); }

tlogoobject* ButMember(tlogoobject* receiver, tlogoobject* value) {
  tLogoImage* r = I(receiver);
  tLogoImage* x = ImageInput(value, erExpectImage);
  // Has to come before Compared, which takes front() and so needs at least one frame set.
  if (x->IsEmpty()) return r;
  // Drops every occurrence of the frame set, not just the first. A copy with the same pixels is a
  // different object and stays.
  std::vector<tLogoFrame*> frames;
  for (tLogoFrame* f : r->frameSets)
    if (f != Compared(x)) frames.push_back(f);
  return MakeImage(frames, r->info);
}

tlogoobject* FromMember(tlogoobject* receiver, tlogoobject* value) {
  tLogoImage* r = I(receiver);
  tLogoImage* x = ImageInput(value, erExpectImage);
  if (x->IsEmpty()) return MakeImage(r->frameSets, r->info);
  std::vector<tLogoFrame*> frames;
  bool found = false;
  for (tLogoFrame* f : r->frameSets) {
    // This test comes before the one that sets found, so the matching frame set itself is left
    // out: A B C with B gives C. Later occurrences are kept, and without a match the result is
    // empty.
    if (found) frames.push_back(f);
    if (!found && f == Compared(x)) found = true;
  }
  return MakeImage(frames, r->info);
}

// The 1-based start of the first run of x's frame sets in r, 0 when none; 1 for an empty x.
int32_t RunPosition(tLogoImage* r, tLogoImage* x) {
  if (x->IsEmpty()) return 1;
  const size_t n = x->frameSets.size();
  // Written as i + n because the sizes are unsigned: size - n would wrap to a huge number when x
  // is the longer one. Looking for C B in A B C B matches at i = 2 and answers 3.
  for (size_t i = 0; i + n <= r->frameSets.size(); ++i)
    if (std::equal(x->frameSets.begin(), x->frameSets.end(), r->frameSets.begin() + ptrdiff_t(i)))
      return int32_t(i + 1);
  return 0;
}

bool IsMember(tlogoobject* r, tlogoobject* x) {
  // A value that is not an image is an error here, not a plain false.
  return RunPosition(I(r), ImageInput(x, erBadStructure)) > 0;
}

int32_t Member(tlogoobject* r, tlogoobject* x) {
  return RunPosition(I(r), ImageInput(x, erBadStructure));
}

// --- sizes, hot spots, delays ---

tlogoobject* ImageSize(tlogoobject* r) {
  // The default index means the first picture of the first frame set, which stands for the whole
  // image; Hotspot and Delay read the same one.
  const QSize s = I(r)->PictureSize(ImageFrameIndex{});
  return IntPair(s.width(), s.height());
}

tlogoobject* Hotspot(tlogoobject* r) {
  const QPoint p = I(r)->PictureHotspot(ImageFrameIndex{});
  return IntPair(p.x(), p.y());
}

int32_t Delay(tlogoobject* r) {
  // Reads the delay straight from the picture, because PictureDelay would answer -1 for a frame
  // set with a single picture.
  tLogoPicture* p = I(r)->PictureAtIndex(ImageFrameIndex{});
  return p ? p->delay : 0;
}

tlogoobject* SetDelay(tlogoobject* r, tlogoobject* value) {
  if (!value || !value->IsNumber()) RaiseValue(erExpectNumber, value);
  const int32_t d = value->AsInteger();
  if (d < 0) RaiseMinMax(value, 0, INT32_MAX);
  // Sets the delay on every picture of every frame set. The copy is changed before it joins the
  // new image, so the receiver's pictures keep theirs.
  return WithPictureCopies(I(r), [d](const tLogoPicture& p) {
    tLogoPicture* copy = p.CreateCopy();
    copy->SetDelay(d);
    return copy;
  });
}

tlogoobject* SetHotspot(tlogoobject* r, tlogoobject* value) {
  tLogoList* l = tLogoList::Cast(value);
  if (!l || ListCount(l) != 2) RaiseValue(erExpectList2, value);
  // Both numbers are read before the test for an empty image, so a wrong input is reported even
  // when there is nothing to change.
  const QPoint at(int(NumberInput(l->first)), int(NumberInput(l->rest->first)));
  if (I(r)->IsEmpty()) return r;
  return WithPictureCopies(I(r), [at](const tLogoPicture& p) {
    tLogoPicture* copy = p.CreateCopy();
    copy->SetHotspot(at);
    return copy;
  });
}

// --- the info ---

std::string ParamWord(const char* key) { return GetDictWord("param", key); }

// Accepts any synonym the dictionary section has for the key, and answers false for nil or a value
// that is not a word.
bool IsParam(const char* key, tlogoobject* v) {
  return v && v->IsWord() && IsSectionSynonym("param", key, v->AsText());
}

// Answers keys and values in turn, six items in all, the same arrangement that SetImageInfo walks
// through.
tlogoobject* ImageInfo(tlogoobject* r) {
  const tImageInfo& info = I(r)->info;
  tListBuilder list;
  list.Add(tLogoString::Create(ParamWord("style")));
  list.Add(tLogoString::Create(ParamWord(info.style == kStyleHeading ? "heading" : "frame")));
  list.Add(tLogoString::Create(ParamWord("zeroangle")));
  list.Add(tLogoReal::Create(info.zeroAngle));
  list.Add(tLogoString::Create(ParamWord("loop")));
  list.Add(tLogoString::Create(ParamWord(info.loop ? "looptrue" : "loopfalse")));
  return list.Take();
}

tlogoobject* SetImageInfo(tlogoobject* receiver, tlogoobject* value) {
  tLogoImage* r = I(receiver);
  tLogoList* list = tLogoList::Cast(value);
  if (!list) RaiseValue(erExpectList, value);
  // The evaluated list stays held until the function ends, since key and v below point into it.
  tRefHolder evaluated(EvaluateTemplateValues(list));
  // Starts from the present info, so settings that are not named keep their values and a key given
  // twice takes the last one. Nothing is built until the whole list has been accepted.
  tImageInfo info = r->info;
  for (tLogoList* c = tLogoList::Cast(evaluated.get()); c && c->first; c = c->rest) {
    tlogoobject* key = c->first;
    // A key at the end of the list without a value is an error that names the key. After this test
    // c steps onto the value, and the loop's own step moves on to the next key.
    if (!c->rest || !c->rest->first) RaiseValue(erExpectWord, key);
    c = c->rest;
    tlogoobject* v = c->first;
    if (IsParam("style", key)) {
      if (IsParam("frame", v))
        info.style = kStyleFrame;
      else if (IsParam("heading", v))
        info.style = kStyleHeading;
      else
        RaiseValue(erExpectWord, v);
    } else if (IsParam("zeroangle", key)) {
      if (!v->IsNumber()) RaiseValue(erExpectNumber, v);
      info.zeroAngle = v->AsReal();
    } else if (IsParam("loop", key)) {
      if (IsParam("loopfalse", v))
        info.loop = 0;
      else if (IsParam("looptrue", v))
        info.loop = 1;
      else
        RaiseValue(erExpectWord, v);
    } else {
      RaiseValue(erExpectWord, key);
    }
  }
  // When nothing changes the receiver itself is answered; otherwise the new image shares all the
  // frame sets, since the info belongs to the image and not to its pictures.
  if (info == r->info) return r;
  return MakeImage(r->frameSets, info);
}

// --- comparison, rotation, tint ---

bool Equal(tlogoobject* r, tlogoobject* a) { return r->Equals(a); }
bool NotEqual(tlogoobject* r, tlogoobject* a) { return !r->Equals(a); }

tlogoobject* Rotate(tlogoobject* r, tlogoobject* value) {
  if (!value || !value->IsNumber()) RaiseValue(erExpectNumber, value);
  const long double angle = value->AsReal();
  // An infinite angle has no remainder: fmod would turn it into a NaN, which the range steps below
  // cannot bring into order.
  if (!std::isfinite(angle)) RaiseValue(erExpectNumber, value);
  // Brings the angle into 0 up to but not including 360: 450 becomes 90, and -90 becomes 270.
  long double a = std::fmod(angle, 360.0L);
  if (a < 0) a += 360;
  // A tiny negative remainder plus 360 can round to exactly 360, which has to count as 0.
  if (a >= 360) a -= 360;
  // Whole turns answer the same image, which avoids copying and resampling every picture.
  if (a == 0) return r;
  return WithPictureCopies(I(r), [a](const tLogoPicture& p) { return RotatePicture(p, a); });
}

tlogoobject* TintColour(tlogoobject* r, tlogoobject* value) {
  if (!value) RaiseValue(erExpectNumber, value);
  // The colour is worked out once, before any picture is copied, and then applied to every
  // picture.
  const tColour colour = value->AsColour();
  return WithPictureCopies(I(r), [colour](const tLogoPicture& p) { return TintPicture(p, colour); });
}

tlogoobject* ForEach(tlogoobject* r, tlogoobject* name, tlogoobject* instructions) {
  r->ForEach(name, instructions);
  // The work is done by the image's own ForEach; nil means there is no value to answer.
  return nullptr;
}

}  // namespace

void RegisterImagePrimitives() {
  // The table is made once and kept in the layer, so a repeated call adds its names to the same
  // table.
  if (!TurtlesLayer().imagePrimTable) {
    TurtlesLayer().imagePrimTable = new tLogoTab(nullptr);
    TurtlesLayer().imagePrimTable->shared = 1;
  }
  tLogoTab* t = TurtlesLayer().imagePrimTable;
  // The descriptor type has to fit the function's signature: the digit is the number of inputs
  // besides the receiver, and the last letter tells the result, p for a value, i for an integer
  // and b for a truth value.
  RegisterValueProc<tPasProcDesc0p>(t, "first", etFun, &First);
  RegisterValueProc<tPasProcDesc1p>(t, "fput", etFun, &Fput);
  RegisterValueProc<tPasProcDesc1p>(t, "lput", etFun, &Lput);
  RegisterValueProc<tPasProcDesc0i>(t, "count", etFun, &Count);
  RegisterValueProc<tPasProcDesc0p>(t, "butfirst", etFun, &ButFirst);
  RegisterValueProc<tPasProcDesc0p>(t, "last", etFun, &Last);
  RegisterValueProc<tPasProcDesc0p>(t, "butlast", etFun, &ButLast);
  RegisterValueProc<tPasProcDesc0p>(t, "shuffle", etFun, &Shuffle);
  RegisterValueProc<tPasProcDesc0p>(t, "pick", etFun, &Pick);
  RegisterValueProc<tPasProcDesc0p>(t, "reverse", etFun, &Reverse);
  RegisterValueProc<tPasProcDesc1p>(t, "item", etFun, &Item);
  RegisterValueProc<tPasProcDesc1p>(t, "butmember", etFun, &ButMember);
  RegisterValueProc<tPasProcDesc1p>(t, "butitem", etFun, &ButItem);
  RegisterValueProc<tPasProcDesc1p>(t, "frommember", etFun, &FromMember);
  RegisterValueProc<tPasProcDesc1b>(t, "member?", etFun, &IsMember);
  RegisterValueProc<tPasProcDesc1i>(t, "member", etFun, &Member);
  RegisterValueProc<tPasProcDesc0p>(t, "imagesize", etFun, &ImageSize);
  RegisterValueProc<tPasProcDesc1p>(t, "setdelay", etFun, &SetDelay);
  RegisterValueProc<tPasProcDesc0i>(t, "delay", etFun, &Delay);
  RegisterValueProc<tPasProcDesc0p>(t, "hotspot", etFun, &Hotspot);
  RegisterValueProc<tPasProcDesc1p>(t, "sethotspot", etFun, &SetHotspot);
  RegisterValueProc<tPasProcDesc1p>(t, "setimageinfo", etFun, &SetImageInfo);
  RegisterValueProc<tPasProcDesc0p>(t, "imageinfo", etFun, &ImageInfo);
  RegisterValueProcName<tPasProcDesc1b>(t, "=", etRelOp, &Equal);
  RegisterValueProcName<tPasProcDesc1b>(t, "<>", etRelOp, &NotEqual);
  RegisterValueProc<tPasProcDesc1p>(t, "rotate", etFun, &Rotate);
  RegisterValueProc<tPasProcDesc1p>(t, "tintcolour", etFun, &TintColour);
  RegisterValueProc<tPasProcDesc2p>(t, "replace", etFun, &Replace);
  RegisterValueProc<tPasProcDesc2p>(t, "foreach", etFun, &ForEach);
}
