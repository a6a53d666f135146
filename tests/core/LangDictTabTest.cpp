/*
 * Checks the reader of dictionary texts, which hold key=value lines under section names in
 * brackets and are searched without regard to the case of ASCII letters. Loading keeps the section
 * being read open and out of sight of lookups until it is committed; Finish commits the last one
 * and cuts the arrays to size. Parse does both steps at once, while some tests run them separately
 * to see the state in between. Later tests fill the same tables from scrambled streams, from named
 * blocks and from files in a temporary base folder, with a built-in resource as the fallback.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/names/LangDictTab.h"
#include "core/names/NameCodes.h"
#include "core/streams/CodedStream.h"
#include "core/streams/Resources.h"
#include "tests/core/CorpusFile.h"

namespace {

// Finish is needed because the end of the text does not close the last section; without it,
// lookups there would fail.
std::unique_ptr<TDTables> Parse(const std::string& text) {
  auto t = std::make_unique<TDTables>();
  t->LoadFromText(text.data(), text.size());
  t->Finish();
  return t;
}

struct LookupCase {
  const char* what;
  // A std::string rather than a C string, so that a text can contain NUL bytes. Such cases use the
  // s suffix, which keeps the literal's full length.
  std::string text, section, key;
  bool found;
  std::string value;
};
// Test listings and failures name a case by what it shows.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.what; }
// "semicolon in a value" -> "SemicolonInAValue".
std::string CaseName(const ::testing::TestParamInfo<LookupCase>& info) {
  // Test names may hold only letters, digits and underscores, so other characters are dropped and
  // the next letter is raised. Two descriptions that differ only in dropped characters or in such
  // capitals would give the same name, which is not allowed.
  std::string name;
  bool upper = true;
  for (const char* p = info.param.what; *p; ++p) {
    const char c = *p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      name += upper && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

class ParserCases : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ParserCases, Lookup) {
  const LookupCase& c = GetParam();
  auto t = Parse(c.text);
  // Starts with a value no case expects, so a failed lookup is seen to empty the string and not
  // just leave it alone.
  std::string v = "junk";
  EXPECT_EQ(t->Lookup(c.section, c.key, v), c.found) << c.what;
  EXPECT_EQ(v, c.value) << c.what;
}

using namespace std::string_literals;

// A line is a header only if it starts with [ and ends with ] once trimmed. In "[s]\n[t]x\nk=v"
// the middle line is neither a header nor an entry, so k still belongs to s, while "[a]=b" is an
// entry with the key [a]. Case is folded for A to Z only: the byte C9 does not match E9. A miss is
// expected to give false and an empty value.
INSTANTIATE_TEST_SUITE_P(
    LangDictTab, ParserCases,
    ::testing::Values(
        LookupCase{"semicolon in a value", "[s]\nk=v;not a comment", "s", "k", true,
                   "v;not a comment"},
        LookupCase{"cut at the first =", "[s]\nk = a=b", "s", "k", true, "a=b"},
        LookupCase{"key of capitals, any capitalisation", "[s]\nKeY=v", "s", "kEY", true, "v"},
        LookupCase{"section name any capitalisation", "[SeC]\nk=v", "sEc", "K", true, "v"},
        LookupCase{"entries before the first header", "k=v\n[s]\nx=y", "s", "k", false, ""},
        LookupCase{"a repeated section keeps the earlier entries", "[s]\na=1\n[t]\nz=9\n[s]\nb=2",
                   "s", "a", true, "1"},
        LookupCase{"a repeated section adds its entries", "[s]\na=1\n[t]\nz=9\n[s]\nb=2", "s", "b",
                   true, "2"},
        LookupCase{"the later entry of a key wins", "[s]\na=1\n[s]\na=2", "s", "a", true, "2"},
        LookupCase{"the last of three sections wins", "[s]\na=1\n[s]\na=2\n[S]\na=3\n[s]\nb=4", "s",
                   "a", true, "3"},
        LookupCase{"a section between repeats stays apart", "[s]\na=1\n[t]\na=9\n[s]\nb=2", "t",
                   "a", true, "9"},
        LookupCase{"header with nothing after it", "[empty]", "empty", "k", false, ""},
        LookupCase{"header then blank lines", "[empty]\r\n\r\n", "empty", "", false, ""},
        LookupCase{"accented capital, same bytes", "[s]\n\xC9T\xC9=v", "s", "\xC9t\xC9", true, "v"},
        LookupCase{"accented capital, other bytes", "[s]\n\xC9T\xC9=v", "s", "\xE9t\xE9", false,
                   ""},
        LookupCase{"accented section name", "[\xC4]\nk=v", "\xE4", "k", false, ""},
        LookupCase{"blanks and controls trimmed", "  [ SeC ]  \n\t key \x01=\t value \t\r\n", "sec",
                   "key", true, "value"},
        LookupCase{"inner blanks kept", "[s]\nthe key=a  b", "s", "the key", true, "a  b"},
        LookupCase{"comment line", "[s]\n; k=v\n", "s", "; k", false, ""},
        LookupCase{"indented comment line", "[s]\n   ;k=v\n", "s", ";k", false, ""},
        LookupCase{"CR line ends", "[s]\ra=1\rb=2", "s", "b", true, "2"},
        LookupCase{"LF line ends", "[s]\na=1\nb=2", "s", "a", true, "1"},
        LookupCase{"CR LF line ends", "[s]\r\na=1\r\nb=2\r\n", "s", "b", true, "2"},
        LookupCase{"LF CR makes an empty line", "[s]\n\ra=1", "s", "a", true, "1"},
        LookupCase{"NUL ends the text", "[s]\na=1\0\nb=2"s, "s", "b", false, ""},
        LookupCase{"NUL ends the line too", "[s]\na=1\0b=2"s, "s", "a", true, "1"},
        LookupCase{"empty key ignored", "[s]\n=v\n  =w", "s", "", false, ""},
        LookupCase{"line without = ignored", "[s]\nabc\nd=e", "s", "abc", false, ""},
        LookupCase{"empty value", "[s]\nk=", "s", "k", true, ""},
        LookupCase{"missing section", "[s]\nk=v", "t", "k", false, ""},
        LookupCase{"missing key", "[s]\nk=v", "s", "j", false, ""},
        LookupCase{"empty section name", "[]\nk=v", "", "k", true, "v"},
        LookupCase{"not a header: text after ]", "[s]\n[t]x\nk=v", "s", "k", true, "v"},
        LookupCase{"lone [ is no header", "[s]\n[\nk=v", "s", "k", true, "v"},
        LookupCase{"= inside brackets is an entry", "[s]\n[a]=b", "s", "[a]", true, "b"},
        LookupCase{"lookup key is not trimmed", "[s]\nk=v", "s", " k", false, ""},
        LookupCase{"empty text", "", "s", "k", false, ""}),
    CaseName);

TEST(LangDictTabTest, EqualKeysAreAllKeptInReadingOrder) {
  // Pairs are sorted by key, but equal keys stay in the order they were read, so the three k pairs
  // follow a and b as 1, 2, 3.
  auto t = Parse("[s]\nk=1\nb=x\nk=2\na=y\nk=3");
  ASSERT_EQ(t->SectionCount(), 1);
  const TDTable& s = t->Section(0);
  ASSERT_EQ(s.Count(), 5);
  const char* keys[] = {"a", "b", "k", "k", "k"};
  const char* values[] = {"y", "x", "1", "2", "3"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.Pair(i).key, keys[i]);
    EXPECT_EQ(s.Pair(i).value, values[i]);
  }
  std::string v;
  EXPECT_TRUE(s.Find("K", v));  // bisection stops at the first middle that matches: pair 2
  EXPECT_EQ(v, "1");
}

TEST(LangDictTabTest, RepeatedSectionsAreOneSection) {
  auto t = Parse(CorpusFile("dictionary", "repeated_section"));
  EXPECT_EQ(t->SectionCount(), 2);
  std::string v;
  EXPECT_TRUE(t->Lookup("dict", "print", v));  // only in the first [dict]
  EXPECT_EQ(v, "print pr");
  EXPECT_TRUE(t->Lookup("dict", "show", v));  // in both: the later one
  EXPECT_EQ(v, "display");
  EXPECT_TRUE(t->Lookup("dict", "type", v));  // only in the second
  EXPECT_EQ(v, "type");
  EXPECT_TRUE(t->Lookup("other", "to", v));
  EXPECT_EQ(v, "to");
  const TDTable& dict = t->Section(0);
  ASSERT_EQ(dict.Name(), "dict");
  // Five would be wrong for print, show and type: show occurs in both sections but leaves one
  // pair, so three remain, and sorting puts it at index 1.
  ASSERT_EQ(dict.Count(), 3);
  EXPECT_EQ(dict.Pair(1).key, "show");
  EXPECT_EQ(dict.Pair(1).value, "display");
  // Counted while the text is still being read, a repeat is one section already.
  TDTables partial;
  // Without Finish, [t] is still open and not counted. The second [s] was merged when [t] began,
  // so one section with the pairs a and b is visible.
  const std::string text = "[s]\na=1\n[s]\nb=2\n[t]\n";
  partial.LoadFromText(text.data(), text.size());
  ASSERT_EQ(partial.SectionCount(), 1);
  EXPECT_EQ(partial.Section(0).Count(), 2);
}

// A key in a later repeat replaces all earlier pairs of that key, but duplicates within one
// section survive. Here k=3 and k=4 replace k=1 and k=2, while j=0 stays and m=5 is added, which
// makes four pairs.
TEST(LangDictTabTest, EqualKeysOfTheLastSectionAreAllKept) {
  auto t = Parse("[s]\nk=1\nk=2\nj=0\n[s]\nk=3\nk=4\n[s]\nm=5");
  ASSERT_EQ(t->SectionCount(), 1);
  const TDTable& s = t->Section(0);
  ASSERT_EQ(s.Count(), 4);
  const char* keys[] = {"j", "k", "k", "m"};
  const char* values[] = {"0", "3", "4", "5"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.Pair(i).key, keys[i]);
    EXPECT_EQ(s.Pair(i).value, values[i]);
  }
}

TEST(LangDictTabTest, ManyRepeatsOfManySectionsMerge) {
  std::string text;
  for (int round = 0; round < 50; ++round)
    for (int section = 0; section < 20; ++section)
      text += "[s" + std::to_string(section) + "]\nk" + std::to_string(round) + "=" +
              std::to_string(round) + "\nlast=" + std::to_string(round) + "\n";
  auto t = Parse(text);
  ASSERT_EQ(t->SectionCount(), 20);
  std::string v;
  for (int section = 0; section < 20; ++section) {
    const std::string name = "s" + std::to_string(section);
    // Each section gets k0 to k49, one per round, and a last that every round replaces: 50 + 1 =
    // 51 pairs.
    EXPECT_EQ(t->Section(section).Count(), 51);
    ASSERT_TRUE(t->Lookup(name, "k0", v));
    EXPECT_EQ(v, "0");
    ASSERT_TRUE(t->Lookup(name, "k49", v));
    EXPECT_EQ(v, "49");
    ASSERT_TRUE(t->Lookup(name, "last", v));
    EXPECT_EQ(v, "49");
  }
}

TEST(LangDictTabTest, SectionsAreSortedByNameAndArraysCut) {
  auto t = std::make_unique<TDTables>();
  const std::string text = "[f]\n[c]\n[a]\nk=v\n[e]\n[b]\n[d]\n";
  t->LoadFromText(text.data(), text.size());
  // [d] is the final header, so it is still open while the five sections before it are committed
  // and exactly fill the first step of the array.
  ASSERT_NE(t->OpenSection(), nullptr);
  EXPECT_EQ(t->OpenSection()->Name(), "d");
  EXPECT_EQ(t->SectionCount(), 5);
  EXPECT_EQ(t->SectionCapacity(), 5u);  // grown 5 at a time
  // The sixth section needs a second step of five, giving a capacity of 10. Finish then has no
  // open section to commit, but still cuts the capacity to 6.
  t->CommitSection();
  EXPECT_EQ(t->SectionCount(), 6);
  EXPECT_EQ(t->SectionCapacity(), 10u);
  t->Finish();
  EXPECT_EQ(t->OpenSection(), nullptr);
  EXPECT_EQ(t->SectionCapacity(), 6u);
  std::string names;
  for (int i = 0; i < t->SectionCount(); ++i) names += t->Section(i).Name();
  EXPECT_EQ(names, "abcdef");
  std::string v;
  EXPECT_TRUE(t->Lookup("A", "K", v));
  EXPECT_EQ(v, "v");
  // Clearing leaves usable but empty tables: a lookup simply misses, while asking for a section by
  // index throws.
  t->Clear();
  EXPECT_EQ(t->SectionCount(), 0);
  EXPECT_FALSE(t->Lookup("a", "k", v));
  EXPECT_THROW(t->Section(0), std::out_of_range);
}

TEST(LangDictTabTest, PairsGrow32AtATimeAndAreCut) {
  TDTable s("s");
  std::string v;
  EXPECT_FALSE(s.Find("x", v));  // no pairs
  // The keys run from k100 down to k68, so they do not arrive in sorted order. The 33rd pair no
  // longer fits in 32 places and takes the capacity to 64.
  for (int i = 0; i < 33; ++i) s.Add("k" + std::to_string(100 - i), std::to_string(i));
  EXPECT_EQ(s.Count(), 33);
  EXPECT_EQ(s.Capacity(), 64u);
  s.Cut();
  EXPECT_EQ(s.Capacity(), 33u);
  for (int i = 0; i < 33; ++i) {
    ASSERT_TRUE(s.Find("K" + std::to_string(100 - i), v));
    EXPECT_EQ(v, std::to_string(i));
  }
  // A key of blanks is empty after trimming and is not added, just like an empty key in a text.
  s.Add("   ", "ignored");
  EXPECT_EQ(s.Count(), 33);
}

TEST(LangDictTabTest, LargeUnorderedSectionIsFoundByBisection) {
  std::string text = "[big]\n";
  const int n = 30000;
  // The numbers descend, and as text key10 sorts before key2, so the reading order is far from the
  // sorted one.
  for (int i = n; i > 0; --i) text += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  auto t = Parse(text);
  ASSERT_EQ(t->Section(0).Count(), n);
  std::string v;
  // Steps of 997 try 31 keys spread over the whole range, from key1 to key29911.
  for (int i = 1; i <= n; i += 997) {
    ASSERT_TRUE(t->Lookup("big", "KEY" + std::to_string(i), v));
    EXPECT_EQ(v, std::to_string(i));
  }
  // key0 would sort before every key present, so this search runs off the low end.
  EXPECT_FALSE(t->Lookup("big", "key0", v));
}

TEST(LangDictTabTest, OpenSectionIsNotSeenUntilCommitted) {
  auto t = std::make_unique<TDTables>();
  const std::string text = "[s]\nk=v";
  t->LoadFromText(text.data(), text.size());
  std::string v;
  // No further header follows, so [s] is still open after loading.
  EXPECT_FALSE(t->Lookup("s", "k", v));
  t->Finish();
  EXPECT_TRUE(t->Lookup("s", "k", v));
}

TEST(LangDictTabTest, LoadFromCodedStreamReadsFromThePosition) {
  // The first four bytes are plain text and not part of the scrambled block, so decoding works
  // only if it begins at the stream's current position.
  std::string coded = "skip" + ScrambleBlock(std::string("[s]\r\nk=v\r\n[t]\r\nx=1"));
  tObjStream mem(coded.data(), coded.size());
  mem.Seek(4, kSeekBegin);
  tcodedstream cs(mem);
  TDTables t;
  t.LoadFromStream(cs);
  t.Finish();
  std::string v;
  EXPECT_TRUE(t.Lookup("t", "x", v));
  EXPECT_EQ(v, "1");
  EXPECT_TRUE(t.Lookup("s", "k", v));
}

// Seeking to the end reports 100 bytes, so there seems to be something to load, but every read
// fails with -1.
class FailingRead : public TStream {
 public:
  int32_t Read(void*, int32_t) override { return -1; }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t o, int origin) override { return origin == kSeekEnd ? 100 : 0; }
};

TEST(LangDictTabTest, FailedReadClearsAndRaises) {
  auto t = Parse("[s]\nk=v");
  FailingRead f;
  EXPECT_THROW(t->LoadFromStream(f), EReadError);
  // The section parsed earlier is gone too: a failed load leaves the tables empty, not with their
  // former contents.
  EXPECT_EQ(t->SectionCount(), 0);
}

// Builds a block: a four-byte length, low byte first, then the scrambled name, a NUL and the text.
// The length counts the scrambled bytes without itself; 300 would be written as 2C 01 00 00.
std::string Block(const std::string& name, const std::string& text) {
  std::string coded = ScrambleBlock(name + '\0' + text);
  uint32_t n = uint32_t(coded.size());
  std::string head;
  for (int k = 0; k < 4; ++k) head += char((n >> (8 * k)) & 0xFF);
  return head + coded;
}

TEST(LangDictTabTest, BlocksGiveTheirNameAndDictionary) {
  std::string b = Block("english", "[Caption]\nok=OK\n");
  EXPECT_EQ(ReadBlockName(b.data(), b.size()), "english");
  // Without a size argument, only the length stored in the block limits the reading.
  EXPECT_EQ(ReadBlockName(b.data()), "english");
  auto t = TDTables::CreateFromBlock(b.data(), b.size());
  std::string v;
  EXPECT_TRUE(t->Lookup("caption", "OK", v));
  EXPECT_EQ(v, "OK");
  // A name without its NUL: the name is all there is, and no dictionary.
  std::string coded = ScrambleBlock(std::string("lonely"));
  // The length is written by hand. Its first byte is enough because the scrambled name is far
  // shorter than 256 bytes.
  std::string nameOnly = std::string{char(coded.size()), 0, 0, 0} + coded;
  EXPECT_EQ(ReadBlockName(nameOnly.data(), nameOnly.size()), "lonely");
  EXPECT_THROW(TDTables::CreateFromBlock(nameOnly.data(), nameOnly.size()), EReadError);
}

TEST(LangDictTabTest, BadBlocksAnswerEmptyNamesAndRaise) {
  std::string b = Block("english", "[s]\nk=v");
  std::string cut = b.substr(0, b.size() - 1);  // length beyond the block
  // The three fail in different ways: the first lacks its last byte, the second is too short to
  // hold the four-byte length, and the third is empty. Reading the name answers an empty string
  // for each, while creating the tables raises.
  const std::string bad[] = {cut, std::string("\x01\x00", 2), std::string()};
  for (const std::string& x : bad) {
    EXPECT_EQ(ReadBlockName(x.data(), x.size()), "");
    EXPECT_THROW(TDTables::CreateFromBlock(x.data(), x.size()), EReadError);
  }
  EXPECT_EQ(ReadBlockName(nullptr), "");
  EXPECT_THROW(TDTables::CreateFromBlock(nullptr), EReadError);
  std::string zero(4, '\0');  // no coded data at all
  EXPECT_EQ(ReadBlockName(zero.data(), zero.size()), "");
  EXPECT_THROW(TDTables::CreateFromBlock(zero.data(), zero.size()), EReadError);
}

TEST(LangDictTabTest, TrimAndLowerTouchOnlyTheirBytes) {
  EXPECT_EQ(DictTrim(" \t\x01 a b \x1F\r"), "a b");
  // The byte A0 is not trimmed; only blanks and control characters at the ends are, as the line
  // above shows.
  EXPECT_EQ(DictTrim("\xA0x\xA0"), "\xA0x\xA0");
  EXPECT_EQ(DictTrim("   "), "");
  // The characters @ and [ lie directly before A and after Z in ASCII, so they show that the range
  // of changed letters is exact.
  EXPECT_EQ(DictLower("AZaz@[\xC0\xDE"), "azaz@[\xC0\xDE");
}

// Dictionary files in the base folder, with the built-in resource as fallback.
class DictFileTest : public ::testing::Test {
 protected:
  // Points the global base folder at a fresh temporary one. mkdtemp writes the final name into its
  // argument, so tmpl must be a writable array. The slash is added because file names are appended
  // directly to gExeDir.
  void SetUp() override {
    saved_ = gExeDir;
    char tmpl[] = "/tmp/dicttabXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    gExeDir = dir_ + "/";
  }
  // The files go first, since rmdir removes only an empty folder.
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
    gExeDir = saved_;
  }
  // Writes the text scrambled, the form in which CreateFromFile reads dictionary files. The stream
  // closes on return, so the file is complete before a test loads it. Writing a name again
  // replaces the file and only lists its path once more.
  void WriteCoded(const std::string& file, const std::string& plain) {
    std::string path = gExeDir + file;
    std::ofstream f(path, std::ios::binary);
    f << ScrambleBlock(plain);
    files_.push_back(path);
  }
  void WriteRaw(const std::string& file, const std::string& data) {
    std::string path = gExeDir + file;
    std::ofstream f(path, std::ios::binary);
    f << data;
    files_.push_back(path);
  }
  // A section named system marks the built-in dictionary; none of the files these tests write has
  // one.
  static bool IsBuiltinEnglish(const TDTables& t) {
    std::string v;
    for (int i = 0; i < t.SectionCount(); ++i)
      if (t.Section(i).Name() == "system") return true;
    return false;
  }
  std::string saved_, dir_;
  std::vector<std::string> files_;
};

TEST_F(DictFileTest, FileInTheBaseFolderIsRead) {
  WriteCoded("mine.ldx", "[b]\nx=2\n[a]\nk=v\n");
  auto t = TDTables::CreateFromFile("mine", "ldx", "LDI");
  std::string v;
  EXPECT_TRUE(t->Lookup("a", "k", v));
  EXPECT_EQ(v, "v");
  EXPECT_EQ(t->SectionCount(), 2);
  // CreateFromFile has already finished the tables, so the caller need not do so.
  EXPECT_EQ(t->OpenSection(), nullptr);
}

TEST_F(DictFileTest, AFileThatRepeatsASectionKeepsAllItsEntries) {
  WriteCoded("mine.ldx", CorpusFile("dictionary", "repeated_section"));
  auto t = TDTables::CreateFromFile("mine", "ldx", "LDI");
  std::string v;
  EXPECT_TRUE(t->Lookup("dict", "print", v));
  EXPECT_EQ(v, "print pr");
  EXPECT_TRUE(t->Lookup("dict", "show", v));
  EXPECT_EQ(v, "display");
  // The first section is empty when read, but not once its repeat is merged.
  WriteCoded("empty.ldx", "[a]\n[b]\nk=v\n[a]\nx=1\n");
  auto u = TDTables::CreateFromFile("empty", "ldx", "LDI");
  EXPECT_TRUE(u->Lookup("a", "x", v));
  EXPECT_EQ(v, "1");
}

TEST_F(DictFileTest, FileThatYieldsNothingFallsBackToTheResource) {
  // Checked first, so that a missing resource is not mistaken for a failing fallback.
  ASSERT_NE(FindResource("LDI", "ENGLISH"), nullptr);
  // These are no text, a header without entries, an empty section before a filled one, and entries
  // outside any section. In the third case the whole file is passed over, including [b], which is
  // why k must not be found below.
  const std::string useless[] = {"", "[only]\n", "[a]\n[b]\nk=v\n", "k=v\n; no section\n"};
  for (const std::string& text : useless) {
    WriteCoded("english.ldx", text);
    auto t = TDTables::CreateFromFile("english", "ldx", "LDI");
    EXPECT_TRUE(IsBuiltinEnglish(*t)) << text;
    std::string v;
    EXPECT_FALSE(t->Lookup("b", "k", v)) << text;
  }
  WriteRaw("english.ldx", "");  // not even a key byte
  EXPECT_TRUE(IsBuiltinEnglish(*TDTables::CreateFromFile("english", "ldx", "LDI")));
}

TEST_F(DictFileTest, NoExtensionOrNoFileReadsTheResource) {
  // Two decoys, without and with a final dot: opening either for the empty extension would give
  // [mine] in place of the built-in dictionary.
  WriteCoded("english", "[mine]\nk=v\n");
  WriteCoded("english.", "[mine]\nk=v\n");
  EXPECT_TRUE(IsBuiltinEnglish(*TDTables::CreateFromFile("english", "", "ldi")));
  // There is no ldx file here, so the resource is used, and its name and type are found whatever
  // their capitals.
  EXPECT_TRUE(IsBuiltinEnglish(*TDTables::CreateFromFile("English", "ldx", "ldi")));
}

TEST_F(DictFileTest, MissingResourceRaises) {
  EXPECT_THROW(TDTables::CreateFromFile("klingon", "ldx", "LDI"), EResNotFound);
  EXPECT_THROW(TDTables::CreateFromFile("english", "ldx", "NOPE"), EResNotFound);
  WriteCoded("empty.ldx", "[s]\n");
  // The file exists but has no entries, and no resource bears its name, so the call raises and
  // does not answer empty tables.
  EXPECT_THROW(TDTables::CreateFromFile("empty", "ldx", "LDI"), EResNotFound);
}

TEST_F(DictFileTest, NamesLeavingTheBaseFolderAreNotFiles) {
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0700), 0);
  WriteCoded("sub/x.ldx", "[s]\nk=v\n");
  // The file really exists under the base folder, so the exception shows that a name with a slash
  // is not tried as a file.
  EXPECT_THROW(TDTables::CreateFromFile("sub/x", "ldx", "LDI"), EResNotFound);
  // The subfolder must be emptied and removed here, or TearDown could not remove the base folder.
  // The path is taken off files_ because its file is already gone.
  std::remove((dir_ + "/sub/x.ldx").c_str());
  files_.pop_back();
  rmdir((dir_ + "/sub").c_str());
}

}  // namespace
