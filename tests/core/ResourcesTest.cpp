/*
 * Checks the built-in resource table: how entries are found and how the English dictionary is
 * stored. The dictionary is decoded twice, once in place as a block and once through a coded
 * stream that feeds TDTables, and both ways must show the system section.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/names/LangDictTab.h"
#include "core/streams/CodedStream.h"
#include "core/streams/Resources.h"

namespace {

TEST(ResourcesTest, FoundByTypeAndNameIgnoringCase) {
  const tResourceEntry* a = FindResource("LDI", "ENGLISH");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(FindResource("ldi", "english"), a);
  EXPECT_EQ(FindResource("Ldi", "EnGlIsH"), a);
  // Type and name must match in full: one letter more or one less finds nothing.
  EXPECT_EQ(FindResource("LDI", "ENGLISHX"), nullptr);
  EXPECT_EQ(FindResource("LDI", "ENGLIS"), nullptr);
  EXPECT_EQ(FindResource("LD", "ENGLISH"), nullptr);
  EXPECT_EQ(FindResource("", ""), nullptr);
  for (size_t i = 0; i < gBuiltinResourceCount; ++i) {
    EXPECT_NE(gBuiltinResources[i].type, nullptr);
    EXPECT_NE(gBuiltinResources[i].name, nullptr);
    EXPECT_NE(gBuiltinResources[i].data, nullptr);
  }
}

TEST(ResourcesTest, EnglishDictionaryDecodesAndParses) {
  const tResourceEntry* r = FindResource("LDI", "ENGLISH");
  ASSERT_NE(r, nullptr);
  // The size is unsigned, so for an empty entry r->size - 1 below would wrap round to a huge
  // number.
  ASSERT_GE(r->size, 1u);
  // Stored coded: the plain text is one byte shorter and shows a section header.
  std::string copy(reinterpret_cast<const char*>(r->data), r->size);
  // Decoding overwrites its buffer, so it works on a copy and leaves r->data coded for the stream
  // below.
  size_t n = UnscrambleBlockInPlace(copy.data(), copy.size());
  EXPECT_EQ(n, r->size - 1);
  std::string plain = copy.substr(0, n);
  EXPECT_NE(plain.find("[system]"), std::string::npos);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->data), r->size).find("[system]"),
            std::string::npos);

  tObjStream mem(r->data, r->size);
  tcodedstream cs(mem);
  TDTables t;
  t.LoadFromStream(cs);
  t.Finish();
  ASSERT_GE(t.SectionCount(), 1);
  bool hasSystem = false;
  for (int i = 0; i < t.SectionCount(); ++i) hasSystem |= t.Section(i).Name() == "system";
  EXPECT_TRUE(hasSystem);
}

}  // namespace
