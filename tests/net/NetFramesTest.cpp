// Messages and frames without sockets: the body and frame of a message, bodies that do not add
// up, the frame cutter over reads split anywhere, and the limits that cut a peer off.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "net/base/LogoNetMessage.h"

// Allocations counted while a test asks for it.
static std::atomic<bool> gCounting{false};
// Adds up the bytes requested and subtracts nothing on delete, so a large block freed at once
// still shows. Atomic, since any thread may allocate.
static std::atomic<size_t> gAllocated{0};

// Every form of new and delete is replaced, so each allocation is freed by its own kind; the
// compiler, seeing the library's new inlined beside this delete, would warn of a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static void* Allocate(size_t size) {
  if (gCounting) gAllocated += size;
  // malloc may return null for size 0, which the throwing form would take for exhausted memory, so
  // one byte is asked for. Going through malloc also keeps operator new from calling itself.
  return std::malloc(size ? size : 1);
}
void* operator new(size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
// Forwards to the single form, so an array is counted once and failure throws from there.
void* operator new[](size_t size) { return operator new(size); }
// The nothrow forms report failure by returning null; an exception leaving a noexcept function
// would end the program.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using tResult = tNetFrameCutter::tResult;

// Cuts and decodes frames until Next answers something else, and leaves that answer in last:
// needMore or broken. Next is called at least once, so callers may pass last uninitialised.
std::vector<myMessage> CutAll(tNetFrameCutter& cutter, tResult& last) {
  std::vector<myMessage> out;
  std::string body;
  while ((last = cutter.Next(body)) == tResult::frame) out.push_back(DecodeMessage(body));
  return out;
}

void ExpectSame(const myMessage& a, const myMessage& b) {
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.strings, b.strings);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.wellFormed, b.wellFormed);
}

}  // namespace

TEST(NetFrames, AWordFromAnnToBob) {
  const myMessage m('W', {"ann", "bob"}, "hello");
  // The kind, the count with "!", each string behind its own length, then the text, which has no
  // length and runs to the end of the body: 1 + 2 + 5 + 5 + 5 = 18 bytes.
  EXPECT_EQ(EncodeBody(m), "W2!3!ann3!bobhello");
  EXPECT_EQ(EncodeBody(m).size(), 18u);
  EXPECT_EQ(EncodedBodySize(m), 18u);
  // The literal is split after \x07 because a hex escape takes in all hex digits that follow, here
  // the 1 and the 8.
  EXPECT_EQ(EncodeMessage(m), "\x07" "18!W2!3!ann3!bobhello");
  ExpectSame(DecodeMessage(EncodeBody(m)), m);
}

TEST(NetFrames, NoStringsAndEmptyText) {
  EXPECT_EQ(EncodeBody(myMessage('U')), "U0!");
  EXPECT_EQ(EncodeMessage(myMessage('a', "ann")), "\x07" "6!a0!ann");
  const myMessage m = DecodeMessage("v0!");
  EXPECT_TRUE(m.wellFormed);
  EXPECT_EQ(m.kind, 'v');
  EXPECT_TRUE(m.strings.empty());
  EXPECT_EQ(m.text, "");
}

TEST(NetFrames, TextIsNeverScanned) {
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  // The start byte and "7!" inside could pass for a frame's head.
  const std::string text("a\x07" "b!c\0d7!x", 10);
  const myMessage m('l', {std::string("s\0!", 3), ""}, text);
  tNetFrameCutter cutter;
  cutter.Append(EncodeMessage(m));
  tResult last;
  const std::vector<myMessage> got = CutAll(cutter, last);
  ASSERT_EQ(got.size(), 1u);
  ExpectSame(got[0], m);
  // Nothing is left over, so the start byte inside the text did not open a second frame.
  EXPECT_EQ(last, tResult::needMore);
}

TEST(NetFrames, BodiesThatDoNotAddUp) {
  struct tCase {
    std::string body;
    bool wellFormed;
  };
  const tCase cases[] = {
      {"", false},
      {"w", false},             // no count
      {"wx!", false},           // a count that is no number
      {"w!abc", false},         // an empty count
      {"w2!3!ann", false},      // fewer strings than counted
      {"w1!9!ann", false},      // a string longer than the body
      {"w1!3ann", false},       // a string length without "!"
      {"w12345678901!", false}, // eleven digits
      {"w1!3!annhi", true},
      {"w01!03!annhi", true},   // leading zeros read as the number
  };
  for (const tCase& c : cases) {
    const myMessage m = DecodeMessage(c.body);
    EXPECT_EQ(m.wellFormed, c.wellFormed) << c.body;
    // A refused body hands over nothing half read: "w2!3!ann" does contain a readable "ann", yet
    // strings must be empty.
    if (!m.wellFormed) {
      EXPECT_TRUE(m.strings.empty()) << c.body;
      EXPECT_TRUE(m.text.empty()) << c.body;
    }
  }
  // 01 counts one string and 03 gives it three bytes, "ann"; the remaining "hi" is the text.
  EXPECT_EQ(DecodeMessage("w01!03!annhi").strings, std::vector<std::string>{"ann"});
}

TEST(NetFrames, AHugeCountAllocatesNothing) {
  // 10^9 strings announced in a body of five bytes after the count.
  const std::string body = "w1000000000!3!ab";
  // Counting covers the decoding alone: body is built before it, and it ends before the checks,
  // which may allocate themselves.
  gAllocated = 0;
  gCounting = true;
  const myMessage m = DecodeMessage(body);
  gCounting = false;
  EXPECT_FALSE(m.wellFormed);
  // Leaves room for small allocations, while space reserved for the announced count would take
  // gigabytes.
  EXPECT_LT(gAllocated.load(), size_t(1024));
}

TEST(NetFrames, TwoFramesInOneReadInOrder) {
  tNetFrameCutter cutter;
  cutter.Append(EncodeMessage(myMessage('w', {"a"}, "one")) +
                EncodeMessage(myMessage('l', {"b"}, "two [three]")));
  tResult last;
  const std::vector<myMessage> got = CutAll(cutter, last);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "one");
  EXPECT_EQ(got[1].text, "two [three]");
  EXPECT_EQ(last, tResult::needMore);
  // Both frames were consumed to their last byte, with nothing kept behind.
  EXPECT_EQ(cutter.Buffered(), 0u);
}

TEST(NetFrames, EverySplitPointGivesTheSameMessages) {
  // Two frames, the first with a two-digit length, so splits fall in the digits too.
  const myMessage first('w', {"ann", "bob"}, "hello");
  // A text made of start bytes, so a cutter that searched for the next frame by that byte would
  // fail. The body is 308 bytes, which gives a three-digit length.
  const myMessage second('i', {"ann"}, std::string(300, '\x07'));
  const std::string bytes = EncodeMessage(first) + EncodeMessage(second);
  // Both ends are included: at 0 the first Append brings nothing, at bytes.size() the second one
  // does.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    tNetFrameCutter cutter;
    tResult last;
    cutter.Append(bytes.data(), cut);
    std::vector<myMessage> got = CutAll(cutter, last);
    // The first frame takes 22 bytes and the second 313, so cuts below 22 give no message yet, 22
    // to 334 one, and 335 both. None of them may count as broken.
    EXPECT_EQ(last, tResult::needMore) << cut;
    cutter.Append(bytes.data() + cut, bytes.size() - cut);
    for (myMessage& m : CutAll(cutter, last)) got.push_back(std::move(m));
    // Fatal, because the lines below index both messages.
    ASSERT_EQ(got.size(), 2u) << cut;
    ExpectSame(got[0], first);
    ExpectSame(got[1], second);
  }
}

TEST(NetFrames, OneByteAtATime) {
  const std::string bytes = EncodeMessage(myMessage('w', {"x"}, "slowly"));
  tNetFrameCutter cutter;
  std::vector<myMessage> got;
  tResult last = tResult::needMore;
  for (char c : bytes) {
    cutter.Append(&c, 1);
    for (myMessage& m : CutAll(cutter, last)) got.push_back(std::move(m));
    // Checked after each byte: a frame cut short anywhere means waiting, not a broken stream.
    ASSERT_NE(last, tResult::broken);
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "slowly");
}

TEST(NetFrames, WhatCutsAPeerOff) {
  struct tCase {
    const char* what;
    std::string bytes;
    tResult result;
  };
  // Taken from the constant, so the cases at the limit and one above it follow a change of it.
  const std::string limit = std::to_string(kNetMaxBody);
  const std::string over = std::to_string(kNetMaxBody + 1);
  const tCase cases[] = {
      {"garbage", "hello", tResult::broken},
      {"garbage after a frame", EncodeMessage(myMessage('w', "x")) + "junk", tResult::broken},
      {"a letter in the length", "\x07" "1a!w0!", tResult::broken},
      {"no digits", "\x07" "!w0!", tResult::broken},
      {"twenty digits", "\x07" "12345678901234567890!", tResult::broken},
      {"eleven digits, no end yet", "\x07" "12345678901", tResult::broken},
      {"16 MiB and one", "\x07" + over + "!", tResult::broken},
      {"16 MiB and one, no end yet", "\x07" + over, tResult::broken},
      {"ten digits, no end yet", "\x07" "1234567890", tResult::broken},
      {"16 MiB waits for its body", "\x07" + limit + "!w0!", tResult::needMore},
      {"a length still coming", "\x07" "12", tResult::needMore},
      {"only the start", "\x07", tResult::needMore},
  };
  for (const tCase& c : cases) {
    tNetFrameCutter cutter;
    cutter.Append(c.bytes);
    tResult last;
    // Drains complete frames first, so in the case of garbage after a frame last tells of the
    // garbage.
    CutAll(cutter, last);
    EXPECT_EQ(last, c.result) << c.what;
    // A broken stream stays broken: nothing after it is read as a frame.
    if (c.result == tResult::broken) {
      cutter.Append(EncodeMessage(myMessage('w', "later")));
      CutAll(cutter, last);
      EXPECT_EQ(last, tResult::broken) << c.what;
    }
  }
}

TEST(NetFrames, ALowerLimitBeforeTheHello) {
  struct tCase {
    const char* what;
    std::string bytes;
    tResult result;
    // Broken has more than one cause; this tells a length over the limit from bytes that are no
    // frame at all.
    bool tooBig;
  };
  const tCase cases[] = {
      {"a hello within the limit", EncodeMessage(myMessage('a', std::string(64, 'n'))), tResult::needMore, false},
      {"a body of the limit waits", "\x07" "1024!a0!", tResult::needMore, false},
      {"one over the limit", "\x07" "1025!", tResult::broken, true},
      {"over it, no end yet", "\x07" "10250", tResult::broken, true},
      {"garbage is not too big", "hello", tResult::broken, false},
  };
  for (const tCase& c : cases) {
    tNetFrameCutter cutter;
    // Set before any bytes arrive, so it applies to the first length read. "10250" breaks without
    // its "!", since more digits could only make it larger.
    cutter.SetMaxBody(1024);
    cutter.Append(c.bytes);
    tResult last;
    CutAll(cutter, last);
    EXPECT_EQ(last, c.result) << c.what;
    EXPECT_EQ(cutter.TooBig(), c.tooBig) << c.what;
    // Raised again, as after the hello: the limit holds for what comes next only.
    cutter.Clear();
    // Clear ends the broken state, which further bytes cannot do, and forgets the reason with it.
    EXPECT_FALSE(cutter.TooBig());
    cutter.SetMaxBody(kNetMaxBody);
    // 2000 lies between the two limits: under 1024 it would be broken, so needMore shows that the
    // raised limit is in force.
    cutter.Append("\x07" "2000!");
    CutAll(cutter, last);
    EXPECT_EQ(last, tResult::needMore) << c.what;
  }
}

TEST(NetFrames, AnnouncedSizesAreNotAllocated) {
  tNetFrameCutter cutter;
  // Announces the largest body allowed but brings three bytes of it. The length is valid, so the
  // cutter has to wait for the rest.
  const std::string head = "\x07" + std::to_string(kNetMaxBody) + "!w0!";
  gAllocated = 0;
  gCounting = true;
  cutter.Append(head);
  std::string body;
  const tResult r = cutter.Next(body);
  gCounting = false;
  EXPECT_EQ(r, tResult::needMore);
  // Enough for buffering the few bytes that came, far too little for a buffer of the announced
  // size.
  EXPECT_LT(gAllocated.load(), size_t(4096));
}
