// The program's clipboard: open periods, images beside their bitmaps, projects alone.
#include "turtles/LogoClipboard.h"

#include "core/services/MemoryClipboard.h"
#include "core/tables/SaveText.h"
#include "tests/turtles/TurtlesTestSupport.h"
#include "turtles/Dib.h"

using namespace fixtures;
using namespace turtlestest;

namespace {

// Exercises the clipboard against an in-memory service, so the desktop's own clipboard is neither
// read nor changed. What is put during an open period is held back until the outermost Close,
// which replaces the former contents as a whole; a put outside a period makes one of its own. The
// tests look both through Clipboard() and at the service beneath it, to tell what is pending from
// what was handed over.
tLogoImage* OnePicture() {
  return tLogoImage::CreateFromPicture(
      tLogoPicture::FromImages(Art({"rg", "bw"}), 0, QPoint(1, 1), MaskFromImage(Art({"w.", ".."}))));
}

}  // namespace

TEST(Clipboard, AnImageStandsBesideItsBitmapAProjectAlone) {
  tScopedMemoryClipboard memory;
  tHeld<tLogoImage> image(OnePicture());
  CopyImageToClipboard(image.get(), 1);
  EXPECT_TRUE(Clipboard().HasImageData());
  EXPECT_FALSE(Clipboard().HasProjectData());
  QImage bitmap;
  ASSERT_TRUE(Clipboard().GetBitmap(bitmap));
  // The mask marks (0, 0), so the red there is left out and white shows through; (1, 0) is
  // unmarked and keeps its green.
  EXPECT_EQ(bitmap.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);  // the picture over white
  EXPECT_EQ(bitmap.pixel(1, 0) & 0xFFFFFF, 0x00FF00u);
  std::string lgf;
  ASSERT_TRUE(Clipboard().GetAsStream(kClipFormatImages, lgf));
  EXPECT_EQ(lgf.substr(9, 4), "IMZ1");
  // A project goes on alone, in a period of its own.
  Clipboard().SetBuffer(kClipFormatImages, "LGF04");
  EXPECT_FALSE(Clipboard().HasImageData());
  EXPECT_TRUE(Clipboard().HasProjectData());
  // One item is left: the project's period took away both the image data and the bitmap.
  EXPECT_EQ(memory.Service().Items().size(), 1u);
}

TEST(Clipboard, OpenPeriodsNestAndHandTheirFormatsOverTogether) {
  tScopedMemoryClipboard memory;
  Clipboard().SetAsText("before");
  TClipboard& board = Clipboard();
  board.Open();
  board.Open();
  board.SetBuffer(kClipFormatLgw, "list");
  board.SetAsText("text");
  board.Close();
  // The inner Close only lowers the count; the formats wait for the outer one.
  EXPECT_EQ(board.OpenCount(), 1);
  EXPECT_EQ(memory.Service().GetText(), "before");  // not handed over yet
  EXPECT_EQ(board.GetAsText(), "text");             // the period reads what it put
  board.Close();
  EXPECT_EQ(board.OpenCount(), 0);
  EXPECT_EQ(memory.Service().GetText(), "text");
  EXPECT_TRUE(board.HasFormat(kClipFormatLgw));  // both stand together
  board.Close();                                  // closing a closed clipboard does nothing
  EXPECT_EQ(board.OpenCount(), 0);
  board.SetBuffer(kClipFormatFrames, "frames");  // a new period replaces everything
  EXPECT_FALSE(board.HasFormat(kClipFormatLgw));
  EXPECT_FALSE(board.HasFormat(kClipFormatText));
  board.Clear();
  EXPECT_TRUE(memory.Service().Items().empty());
}

TEST(Clipboard, AnAbsentFormatLeavesTheBytesAlone) {
  tScopedMemoryClipboard memory;
  std::string bytes = "kept";
  // A failed read returns false and leaves the caller's variable as it was, so a default can be
  // set beforehand.
  EXPECT_FALSE(Clipboard().GetAsStream(kClipFormatFrameItems, bytes));
  EXPECT_EQ(bytes, "kept");
  QImage bitmap = Pattern(1, 1);
  EXPECT_FALSE(Clipboard().GetBitmap(bitmap));
  tStringStream stream;
  stream.data = "whole";
  // Moves away from the start, so a copy made from the current position would give only "le".
  stream.Seek(3, kSeekBegin);
  Clipboard().SetAsStream(kClipFormatFrames, stream);  // the whole stream, whatever its position
  ASSERT_TRUE(Clipboard().GetAsStream(kClipFormatFrames, bytes));
  EXPECT_EQ(bytes, "whole");
}

TEST(Clipboard, BitmapsGoOnlyToTheClipboardAndEmptyImagesNowhere) {
  tScopedMemoryClipboard memory;
  Clipboard().SetAsText("unchanged");
  // Any name but the clipboard's would mean a file; this one is refused with erNoSave.
  ExpectError([] { SaveBitmapByName(Pattern(2, 2), "picture.bmp"); }, erNoSave);
  tHeld<tLogoImage> empty(new tLogoImage());
  ExpectError([&] { CopyImageToClipboard(empty.get(), 0); }, erEmptyImage);
  // Both errors come before anything is replaced, and neither leaves a period open, which would
  // hold back later puts.
  EXPECT_EQ(memory.Service().GetText(), "unchanged");
  EXPECT_EQ(Clipboard().OpenCount(), 0);
  SaveBitmapByName(Pattern(2, 2), "clipboard");
  QImage bitmap;
  ASSERT_TRUE(Clipboard().GetBitmap(bitmap));
  EXPECT_TRUE(SamePixels(bitmap, Pattern(2, 2)));
}
