/*
 * Checks that ReadToEnd appends everything from the stream's present position to the bytes already
 * held, and that at the end, or on an empty stream, it succeeds and adds nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/streams/Streams.h"

TEST(StreamsTest, ReadToEndAppendsTheRestAcrossManyChunks) {
  std::string data;
  for (int i = 0; i < 200000; ++i) data += char('a' + i % 26);
  tObjStream s(data.data(), data.size());
  s.Seek(5, kSeekBegin);
  std::string bytes = "kept";
  EXPECT_TRUE(ReadToEnd(s, bytes));
  EXPECT_EQ(bytes, "kept" + data.substr(5));
  // At the end there is nothing more to read.
  EXPECT_TRUE(ReadToEnd(s, bytes));
  EXPECT_EQ(bytes.size(), 4 + data.size() - 5);
}

TEST(StreamsTest, ReadToEndOfAnEmptyStream) {
  tObjStream s("", 0);
  std::string bytes;
  EXPECT_TRUE(ReadToEnd(s, bytes));
  EXPECT_EQ(bytes, "");
}
