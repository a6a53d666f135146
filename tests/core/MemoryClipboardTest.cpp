/*
 * Checks that the in-memory clipboard keeps text and formats as one contents, so each set call
 * replaces whatever was there, and that scoped installs nest, each one handing back the service
 * that was current before it.
 */
#include <gtest/gtest.h>

#include "core/services/MemoryClipboard.h"

TEST(MemoryClipboardTest, TextAndFormatsShareOneContents) {
  tMemoryClipboardService c;
  EXPECT_EQ(c.GetText(), "");
  EXPECT_FALSE(c.HasFormat(kClipFormatText));
  // The length of 6 keeps the NUL inside the string; the literal alone would end after the first
  // b.
  c.SetText(std::string("a\r\nb\0c", 6));
  EXPECT_TRUE(c.HasFormat(kClipFormatText));
  EXPECT_EQ(c.GetText(), std::string("a\r\nb\0c", 6));
  // Setting formats replaces the text as well.
  c.SetFormats({{kClipFormatImages, "LGF04"}, {kClipFormatText, "t"}, {kClipFormatImages, "x"}});
  std::string data;
  EXPECT_TRUE(c.GetFormat(kClipFormatImages, data));
  EXPECT_EQ(data, "x");
  EXPECT_EQ(c.GetText(), "t");
  // Three pairs went in, but the second images entry replaced the first.
  EXPECT_EQ(c.Items().size(), 2u);
  // Text replaces every format.
  c.SetText("only");
  EXPECT_FALSE(c.HasFormat(kClipFormatImages));
  EXPECT_FALSE(c.GetFormat(kClipFormatImages, data));
  // The failed lookup also emptied data, which still held "x".
  EXPECT_EQ(data, "");
  c.Clear();
  EXPECT_FALSE(c.HasFormat(kClipFormatText));
  EXPECT_EQ(c.GetText(), "");
}

TEST(MemoryClipboardTest, ScopedInstallPutsTheFormerServiceBack) {
  tClipboardService* before = &ClipboardService();
  {
    tScopedMemoryClipboard outer;
    EXPECT_EQ(&ClipboardService(), &outer.Service());
    {
      tScopedMemoryClipboard inner;
      EXPECT_EQ(&ClipboardService(), &inner.Service());
      ClipboardService().SetText("inner");
    }
    EXPECT_EQ(&ClipboardService(), &outer.Service());
    EXPECT_EQ(ClipboardService().GetText(), "");
  }
  EXPECT_EQ(&ClipboardService(), before);
}
