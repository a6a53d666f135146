// The core's service interfaces with nothing installed: each answers as its absent neighbour
// would (the error the facility's absence means, naming the primitive; an empty answer; nothing
// done), never with an unexpected error.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoListPrims.h"
#include "core/processes/ThreadState.h"
#include "core/services/ClipboardService.h"
#include "core/services/CoreWindowServices.h"
#include "core/services/ImageServices.h"
#include "core/services/LogoDialogs.h"
#include "core/services/MediaServices.h"
#include "core/services/TurtleServices.h"
#include "core/services/WorldServices.h"
#include "core/support/GuiCall.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "tests/core/CoreTestSupport.h"

namespace {

// The names must be loaded because some tests look up the expected error word with
// GetDictNameCode. Nothing is installed in any service here, so the accessors hand out their
// absent forms.
class ServicesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadLogoLanguage("english", false));
    RebuildNameCodes();
  }
};

TEST_F(ServicesTest, WithoutTheWorldValuesAnswerForThemselves) {
  tWorldServices& world = WorldServices();
  const tNameCode size = InternName("size");
  tRefHolder value(tLogoString::Create("v"));
  tlogoobject* v = value.get();
  // The error must carry the name that was asked for as its word, so comparing the code alone
  // would not be enough.
  EXPECT_EQ(ExpectError([&] { world.GetVar(v, size); }, erNoVal).word, size);
  EXPECT_EQ(ExpectError([&] { world.SetVar(v, size, v); }, erUndefObjVar).word, size);
  EXPECT_EQ(world.OwnVarTable(v), nullptr);
  EXPECT_EQ(world.ClassVarTable(v), nullptr);
  // Procedures fall back on the value's own table, whereas the two variable tables above are null.
  EXPECT_EQ(world.ProcTable(v), v->Table());
  int32_t place = -1;
  EXPECT_EQ(world.LookupProc(v, InternName("nosuchprocedure"), place), nullptr);
  // No object is named by a qualifier, and no name is a child.
  EXPECT_EQ(ExpectError([&] { world.FindObject(v, size); }, erNoObject).word, size);
  EXPECT_EQ(world.LookupChildOrSelf(v, size), nullptr);
  EXPECT_FALSE(world.IsInstance(v));
  EXPECT_EQ(world.MainWorld(), nullptr);
  EXPECT_EQ(world.PlaceObjectName(v), "");
  EXPECT_EQ(world.ObjectName(v), "");
  EXPECT_EQ(world.EventHandler(v, size), nullptr);
  world.DestroyNamedObject(v);
  // The holder's reference is the only one left, so none of the calls above kept one and
  // DestroyNamedObject did not release the value.
  EXPECT_EQ(v->RefCount(), 1);
}

TEST_F(ServicesTest, WithoutTheWorldTheLibraryAnswersAreTheCoresOwn) {
  tWorldServices& world = WorldServices();
  // A case list stands as a copy of itself.
  tRefHolder list(tLogoList::CreateFromText("a [x] b [y]", false));
  // The answer is a new list for this holder to own. Its address differs from the original's while
  // its text is the same, so releasing one leaves the other alone.
  tRefHolder table(world.CaseTable(tLogoList::Cast(list.get())));
  EXPECT_NE(table.get(), list.get());
  EXPECT_EQ(table.get()->DisplayText(false), "a [x] b [y]");
  // The classic palette; no colour names.
  EXPECT_EQ(world.PaletteColour(12), 0x0000FFu);
  // The index is checked, not wrapped: 12 has a colour, 16 is already out of range.
  ExpectError([&] { world.PaletteColour(16); }, erMinMax);
  ExpectError([&] { world.ColourName("red"); }, erColorWrongName);
  world.LanguageLoaded();
  EXPECT_EQ(world.UILanguage(), "");
  // Elapse units are milliseconds; a restart does nothing.
  EXPECT_EQ(world.ElapseUnitsToMs(250), 250);
  world.RestartWorld("demo.lgf", 0);
}

TEST_F(ServicesTest, WithoutAWindowLayerNoObjectIsOnAPageAndNoToolIsActive) {
  tCoreWindowServices& windows = CoreWindowServices();
  tRefHolder object(tLogoString::Create("o"));
  EXPECT_EQ(windows.NearestPage(object.get()), nullptr);
  EXPECT_EQ(windows.PageTable(object.get()), nullptr);
  EXPECT_EQ(windows.PageAskList(object.get()), nullptr);
  EXPECT_EQ(windows.ActiveToolButton(), nullptr);
  // The call is dropped, so the getter still answers null and no pointer is kept that could
  // outlive the object.
  windows.SetActiveToolButton(object.get());
  EXPECT_EQ(windows.ActiveToolButton(), nullptr);
  EXPECT_FALSE(windows.ToolIsOneShot(object.get()));
  windows.SetToolDown(object.get(), false);
  windows.MainWindowForget(object.get());
}

TEST_F(ServicesTest, WithoutImagesThePrimitivesThatMakeThemNameThemselves) {
  tImageServices& images = ImageServices();
  // The bitmap flag decides which primitive the error names, so both values are tried with the
  // same file name.
  const struct {
    bool bitmap;
    const char* primitive;
  } loads[] = {{false, "loadimage"}, {true, "loadbitmap"}};
  for (const auto& load : loads) {
    const eLogoException e =
        ExpectError([&] { images.ImageFromName("turtle.bmp", load.bitmap); }, erDoNotKnowHowTo);
    EXPECT_EQ(e.word, GetDictNameCode(load.primitive)) << load.primitive;
  }
  // No primitive was called by name here, so the error names .loadimage, with its leading dot.
  EXPECT_EQ(ExpectError([&] { images.DefaultTurtleImage(); }, erDoNotKnowHowTo).word,
            GetDictNameCode(".loadimage"));
  // A project loads without its images.
  EXPECT_EQ(images.ProjectImage(1), nullptr);
  EXPECT_EQ(images.ImagesFromChunks({"chunk"}), nullptr);
  EXPECT_EQ(images.SharedBitmapCount(), 0);
  EXPECT_EQ(images.CompactSharedBitmaps(), 0);
  images.RegisterPrimitives();
}

TEST_F(ServicesTest, WithoutTurtlesADrawingListCannotBeCompiled) {
  tTurtleServices& turtles = TurtleServices();
  tRefHolder drawing(tLogoList::CreateFromText("[fd 10]", false));
  std::vector<tDrawingStroke> items;
  // The caller passes the name to be blamed. An error carrying glide shows that the argument is
  // reported and not a fixed primitive.
  const tNameCode glide = InternName("glide");
  const eLogoException e = ExpectError(
      [&] { turtles.CompileDrawing(tLogoList::Cast(drawing.get()), glide, items); },
      erDoNotKnowHowTo);
  EXPECT_EQ(e.word, glide);
  // The output vector must stay untouched when compiling fails.
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(turtles.TurtleClass(), nullptr);
  turtles.RegisterTurtleClass();
  turtles.RegisterDrawingCommands();
  turtles.StartShapeAnimation();
}

// Without the music unit an ending process's music state is left as it was: no channel is
// given back or taken, no stop event is made to be held, nothing is freed; and making the speech
// engines makes none, so the service stays the absent one.
TEST_F(ServicesTest, WithoutMediaEnginesNothingIsHeld) {
  tMediaServices& media = MediaServices();
  ProcessMusicState fresh{};
  media.FreeMusicChannel(fresh);
  EXPECT_EQ(fresh.channel, 0);
  EXPECT_EQ(fresh.userDepth, 0);
  EXPECT_EQ(fresh.stopEvent, nullptr);
  // Values other than zero make a reset visible: had FreeMusicChannel cleared the record, channel
  // 5 or tempo 120 would be gone. The all-zero record above shows the opposite case, that nothing
  // is filled in.
  ProcessMusicState used{};
  used.channel = 5;
  used.program = 128;
  used.tempo = 120;
  used.notInitialised = 1;
  media.FreeMusicChannel(used);
  EXPECT_EQ(used.channel, 5);
  EXPECT_EQ(used.program, 128);
  EXPECT_EQ(used.tempo, 120);
  EXPECT_EQ(used.notInitialised, 1);
  EXPECT_EQ(used.stopEvent, nullptr);
  media.CreateSpeechEngines();
  // The same address before and after means that no other service was installed in between.
  EXPECT_EQ(&MediaServices(), &media);
}

TEST_F(ServicesTest, WithoutDialogsTheDefaultButtonAnswersAndInputIsCancelled) {
  // Yes and No: the default button is Yes.
  EXPECT_EQ(MessageDlgLang("Continue?", "Question", 0x24), mrYes);
  EXPECT_EQ(MessageDlgLang("Stop?", "Error", 0x11), mrOk);
  std::string value = "kept";
  // A cancelled query returns false and leaves the string alone, so what the caller put there is
  // still valid.
  EXPECT_FALSE(InputQueryLang("c", "p", value));
  EXPECT_EQ(value, "kept");
}

TEST_F(ServicesTest, WithoutAClipboardItIsEmptyAndWritesAreDropped) {
  tClipboardService& clipboard = ClipboardService();
  clipboard.SetText("text");
  clipboard.SetFormats({{kClipFormatImages, "bytes"}});
  EXPECT_EQ(clipboard.GetText(), "");
  EXPECT_FALSE(clipboard.HasFormat(kClipFormatText));
  std::string data = "old";
  // Unlike the cancelled input query, a failed GetFormat empties its output, so old data cannot be
  // taken for clipboard contents.
  EXPECT_FALSE(clipboard.GetFormat(kClipFormatImages, data));
  EXPECT_EQ(data, "");
  clipboard.Clear();
}

TEST_F(ServicesTest, WithoutAnEventLoopAQueuedCallRunsInTheGuiThreadsWait) {
  // Both flags are written by one thread and read by the other, hence atomic. The plain ranOn is
  // read only after the join, which orders that read after everything the GUI thread did.
  std::atomic<bool> registered{false}, done{false};
  std::thread::id ranOn;
  std::thread gui([&] {
    RegisterGuiThread();
    registered = true;
    // Queued calls are run inside this wait, which goes on until done is set.
    GuiWaitUntil([&] { return done.load(); });
    UnregisterGuiThread();
  });
  while (!registered) std::this_thread::yield();
  // Queued only once registered is set; before that there would be no GUI thread to receive the
  // call.
  CallInGuiThread([&] { ranOn = std::this_thread::get_id(); });
  done = true;
  // Setting done does not by itself wake a sleeping thread; the wake makes the wait test its
  // condition again.
  WakeGuiThread();
  // Taken before the join, because a joined std::thread no longer has the id of its thread.
  const std::thread::id guiId = gui.get_id();
  gui.join();
  EXPECT_EQ(ranOn, guiId);
}

}  // namespace
