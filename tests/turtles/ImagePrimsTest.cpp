// The image table's primitives where the strict option changes them, and the edge cases of
// positions and ranges that a scenario cannot set up.
#include "core/names/LangDict.h"
#include "core/processes/ThreadState.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "tests/turtles/TurtlesTestSupport.h"
#include "turtles/TurtlesLayer.h"

using namespace fixtures;
using namespace turtlestest;

namespace {

// Frame sets A B C ... of one picture each.
tLogoImage* Frames(int n) {
  tNewValue<tLogoImage> image(new tLogoImage());
  for (int i = 0; i < n; ++i) {
    tNewValue<tLogoFrame> frame(new tLogoFrame());
    // The picture's delay is its frame set's position from 0. The pixels are the same throughout,
    // so the delay is what lets Delays tell which sets a primitive kept and in what order.
    frame->Add(tLogoPicture::FromImages(Pattern(1, 1), i, QPoint(), QImage()));
    image->AddFrameSet(frame.Take());
  }
  return image.Take();
}

// Runs the image table's key on the receiver with the inputs; answers the result, unowned.
tlogoobject* RunKey(const char* key, tlogoobject* receiver, std::vector<tlogoobject*> inputs) {
  tLogoStack& stack = *CurrentThreadState().valueStack;
  tProcDesc* d =
      static_cast<tProcDesc*>(TurtlesLayer().imagePrimTable->Lookup(GetDictNameCode(key)));
  EXPECT_NE(d, nullptr) << key;
  // Taken before the inputs are pushed, so that a primitive that throws can be cleaned up after.
  // Many tests provoke errors on this same stack, and leftovers would pile up beneath later calls.
  const int32_t height = stack.count;
  for (tlogoobject* v : inputs) stack.Push(v);
  try {
    d->RunOnReceiverForValue(int32_t(inputs.size()), receiver);
  } catch (...) {
    stack.DropTo(height);
    throw;
  }
  // The result leaves the stack here, so callers put it straight into a tHeld.
  return stack.PopDetach();
}

std::vector<int> Delays(tlogoobject* image) {
  std::vector<int> out;
  for (tLogoFrame* f : static_cast<tLogoImage*>(image)->frameSets) out.push_back(f->PictureAt(0)->delay);
  return out;
}

tlogoobject* List(const char* text) { return tLogoList::CreateFromText(text, false); }

// Saves and restores the strict option around each test, since tests set it to 0 or 1 and would
// otherwise affect those that run later.
class ImagePrims : public ::testing::Test {
 protected:
  // A fixture run before may have ended the thread's state and rebuilt the name codes (the
  // evaluator worlds do): the image world is then set up again.
  void SetUp() override {
    strict_ = ValueOptions().strictness;
    if (!CurrentThreadState().valueStack) {
      tTurtlesEnvironment().SetUp();
      // Marks a thread state set up here, so TearDown ends only that one and leaves a state it
      // found in place.
      ownState_ = true;
    }
  }
  void TearDown() override {
    ValueOptions().strictness = strict_;
    if (ownState_) DoneThreadState();
  }
  uint8_t strict_ = 0;
  bool ownState_ = false;
};

}  // namespace

// Positions count from 1 while the delays count from 0, so item 2 has delay 1. A pair is a start
// and a count: "2 5" asks for five sets from the second and gets the two that exist.
TEST_F(ImagePrims, ItemAtStrictZeroReadsWhatThereIs) {
  ValueOptions().strictness = 0;
  tHeld<tLogoImage> abc(Frames(3));
  tHeld<tlogoobject> fifth(RunKey("item", abc.get(), {tLogoInt::Create(5)}));
  EXPECT_EQ(Delays(fifth.get()), std::vector<int>{0});  // past the end: the first
  tHeld<tlogoobject> range(RunKey("item", abc.get(), {List("2 5")}));
  EXPECT_EQ(Delays(range.get()), (std::vector<int>{1, 2}));
  tHeld<tlogoobject> below(RunKey("item", abc.get(), {tLogoInt::Create(0)}));
  EXPECT_TRUE(below->IsEmpty());
  tHeld<tlogoobject> shifted(RunKey("item", abc.get(), {List("0 2")}));
  EXPECT_EQ(Delays(shifted.get()), std::vector<int>{0});  // the start moves to 1, one fewer
  // A longer list may mix pairs and single positions, and the results are joined in the order
  // asked: set 3, set 1, set 2.
  tHeld<tlogoobject> several(RunKey("item", abc.get(), {List("[3 1] 1 [2 1]")}));
  EXPECT_EQ(Delays(several.get()), (std::vector<int>{2, 0, 1}));
  tHeld<tLogoImage> empty(new tLogoImage());
  tHeld<tlogoobject> first(RunKey("first", empty.get(), {}));
  EXPECT_EQ(first.get(), empty.get());
}

// The same requests that are cut to fit without the option raise errors here. "2 3" asks for no
// more sets than the image has but runs one past its end, while "2 5" asks for more than there
// are; the two errors differ.
TEST_F(ImagePrims, ItemWithTheStrictOptionRefusesWhatIsNotThere) {
  ValueOptions().strictness = 1;
  tHeld<tLogoImage> abc(Frames(3));
  ExpectError([&] { RunKey("item", abc.get(), {List("2 3")}); }, erShortList);
  ExpectError([&] { RunKey("item", abc.get(), {List("2 5")}); }, erMinMax);
  ExpectError([&] { RunKey("item", abc.get(), {tLogoInt::Create(4)}); }, erMinMax);
  tHeld<tLogoImage> empty(new tLogoImage());
  ExpectError([&] { RunKey("item", empty.get(), {tLogoInt::Create(1)}); }, erEmptyImage);
  ExpectError([&] { RunKey("first", empty.get(), {}); }, erEmptyList);
  // A range that ends exactly on the last set is still accepted.
  tHeld<tlogoobject> two(RunKey("item", abc.get(), {List("2 2")}));
  EXPECT_EQ(Delays(two.get()), (std::vector<int>{1, 2}));
}

// Three plain numbers are neither a position nor a pair, and nested one level down the same triple
// gives a different error. Replace is checked with the same bad position as item.
TEST_F(ImagePrims, PositionsMustBeNumbersOrPairs) {
  ValueOptions().strictness = 0;
  tHeld<tLogoImage> abc(Frames(3));
  ExpectError([&] { RunKey("item", abc.get(), {List("1 2 3")}); }, erExpectList2);
  ExpectError([&] { RunKey("item", abc.get(), {List("[1 2 3]")}); }, erExpectList);
  ExpectError([&] { RunKey("butitem", abc.get(), {tLogoString::Create("x")}); }, erExpectNumber);
  ExpectError([&] { RunKey("replace", abc.get(), {List("1 2 3"), abc.get()}); }, erExpectList2);
  // The range covers positions 0 and 1, of which only the first set exists, so just that one is
  // left out.
  tHeld<tlogoobject> rest(RunKey("butitem", abc.get(), {List("0 2")}));
  EXPECT_EQ(Delays(rest.get()), (std::vector<int>{1, 2}));
}

// With even odds 400 shuffles swap about 200 times, with a standard deviation of 10. The bounds
// lie six deviations out, so a fair shuffle practically never fails, while one that favours an
// order strongly does.
TEST_F(ImagePrims, ShuffleGivesEitherOrderAboutHalfTheTime) {
  tHeld<tLogoImage> ab(Frames(2));
  int swapped = 0;
  for (int i = 0; i < 400; ++i) {
    tHeld<tlogoobject> s(RunKey("shuffle", ab.get(), {}));
    if (Delays(s.get()).front() == 1) ++swapped;
  }
  EXPECT_GT(swapped, 140);
  EXPECT_LT(swapped, 260);
}

TEST_F(ImagePrims, RotationsReduceTheirAngle) {
  tHeld<tLogoImage> one(Frames(1));
  // Two full turns reduce to no rotation, and the receiver itself comes back, not an equal copy;
  // hence the comparison of pointers.
  tHeld<tlogoobject> same(RunKey("rotate", one.get(), {tLogoInt::Create(720)}));
  EXPECT_EQ(same.get(), one.get());
  tHeld<tlogoobject> turned(RunKey("rotate", one.get(), {tLogoInt::Create(-90)}));
  EXPECT_NE(turned.get(), one.get());
  EXPECT_FALSE(turned->Equals(one.get()));
  tHeld<tLogoImage> empty(new tLogoImage());
  tHeld<tlogoobject> plain(RunKey("sethotspot", empty.get(), {List("1 2")}));
  EXPECT_EQ(plain.get(), empty.get());  // an empty receiver is answered unchanged
}

TEST_F(ImagePrims, SetImageInfoNamesWhatItCannotRead) {
  tHeld<tLogoImage> one(Frames(1));
  // The error must carry the offending word itself, not the whole list, so that a message can name
  // it.
  const eLogoException e = ExpectError([&] { RunKey("setimageinfo", one.get(), {List("loop maybe")}); }, erExpectWord);
  EXPECT_EQ(e.value->AsText(), "maybe");
  // An unknown name and a name without its value raise the same error as a bad value; only an
  // input that is no list at all gives another.
  ExpectError([&] { RunKey("setimageinfo", one.get(), {List("colour red")}); }, erExpectWord);
  ExpectError([&] { RunKey("setimageinfo", one.get(), {List("style")}); }, erExpectWord);
  ExpectError([&] { RunKey("setimageinfo", one.get(), {tLogoString::Create("style")}); }, erExpectList);
  tHeld<tlogoobject> same(RunKey("setimageinfo", one.get(), {List("style heading loop looptrue")}));
  EXPECT_EQ(same.get(), one.get());  // nothing changes: the same image
}
