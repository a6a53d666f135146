// The image layer as the world reaches it.
#include "turtles/LogoImageServices.h"

#include "core/values/LogoStack.h"
#include "tests/turtles/TurtlesTestSupport.h"
#include "turtles/PictureFormats.h"

using namespace fixtures;
using namespace turtlestest;

namespace {

// Builds one "IM 1" chunk with a single frame set holding the given number of 2 x 2 pictures, so
// the picture count in the display text tells the images apart.
std::string ChunkOf(int pictures) {
  std::vector<std::string> chunks;
  for (int i = 0; i < pictures; ++i) chunks.push_back(PictureChunk(Pattern(2, 2), QImage(), 0, 0, 0));
  return Chunk("IM 1", ImagePayload({chunks}));
}

}  // namespace

TEST(LogoImageServices, ChunksBecomeImagesInTheOrderGiven) {
  tLogoImageServices& s = LogoImageServices();
  // The project loader hands the chunks over the last first: [C B A].
  tHeld<tlogoobject> list(s.ImagesFromChunks({ChunkOf(3), ChunkOf(2), ChunkOf(1)}));
  // The texts are collected into a vector so one comparison checks both the length of the list and
  // its order.
  std::vector<std::string> shown;
  for (tLogoList* c = tLogoList::Cast(list.get()); c && c->first; c = c->rest)
    shown.push_back(c->first->DisplayText(false));
  EXPECT_EQ(shown, (std::vector<std::string>{"<image of 3 pictures>", "<image of 2 pictures>",
                                             "<image of 1 pictures>"}));
  // The second chunk announces 3 bytes and has them, but they are no image payload. One bad chunk
  // fails the whole call, even after a good one.
  ExpectError([&] { s.ImagesFromChunks({ChunkOf(1), "IM 1" + Le32(3) + "abc"}); }, erImageFile);
}

TEST(LogoImageServices, TheTurtleTheIconAndTheFormats) {
  tLogoImageServices& s = LogoImageServices();
  tHeld<tlogoobject> turtle(s.DefaultTurtleImage());
  EXPECT_TRUE(s.IsDefaultTurtleImage(turtle.get()));
  tHeld<tlogoobject> other(s.EmptyImage());
  EXPECT_FALSE(s.IsDefaultTurtleImage(other.get()));
  // Compared by pointer: the very object DefaultTurtleImage gave comes back, not an equal copy.
  EXPECT_EQ(s.ProjectImage(3), turtle.get());  // no loaded images: the turtle
  tHeld<tlogoobject> icon(s.ImageFromBitmapFile(Bitmap(Pattern(3, 2))));
  ASSERT_NE(icon.get(), nullptr);
  EXPECT_EQ(static_cast<tLogoImage*>(icon.get())->PictureHotspot({}), QPoint(0, 0));
  EXPECT_EQ(s.ImageFromBitmapFile("no bitmap"), nullptr);
  s.RegisterPrimitives();
  EXPECT_EQ(FindPictureFormat(".GIF")->description, "GIF images");
  EXPECT_EQ(FindPictureFormat(".JPEG")->description, "JPEG images");
  EXPECT_EQ(FindPictureFormat(".LGF"), nullptr);  // the container is no picture file
}

TEST(LogoImageServices, JoiningAndMapsElements) {
  tLogoImageServices& s = LogoImageServices();
  tHeld<tlogoobject> a(ImageFromChunk(ChunkOf(1))), b(ImageFromChunk(ChunkOf(2)));
  tLogoStack stack(8);
  stack.Push(a.get());
  stack.Push(b.get());
  tHeld<tlogoobject> joined(s.JoinImages(stack, 2, tImageJoin::kFrameSets));
  // Each input holds one frame set, so kFrameSets gives two, whatever their picture counts.
  // Positions start at 1 here, so 2 names b's frame set.
  EXPECT_EQ(s.FrameSetCount(joined.get()), 2);
  tHeld<tlogoobject> second(s.FrameSetImage(joined.get(), 2));
  EXPECT_TRUE(second->Equals(b.get()));
  tHeld<tlogoobject> word(tLogoList::CreateFromText("a", false));
  // A word is no image and counts 0 frame sets instead of raising an error.
  EXPECT_EQ(s.FrameSetCount(word.get()), 0);
}
