// The built-in English dictionary holds every key the runtime asks for, and its Logo words
// stay apart: no two primitives of section dict answer to the same main word. The keys of the
// world's library are checked against its registration tables (tests/world/MainObjTest.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/names/LangDictTab.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/streams/Resources.h"

namespace {

// Property keys, event names and class keys come from the name-code unit's own tables; these
// are the keys of the other sections that the runtime asks for.
const std::map<std::string, std::vector<std::string>> kSectionKeys = {
    {"system", {"setfix"}},
    {"other", {"true", "false", "clipboard", "error", "to", "end", "startup"}},
    {"param",
     {"usual",
      "top_align",
      "bottom_align",
      "left_align",
      "right_align",
      "wrap",
      "window",
      "fence",
      "bounce",
      "common",
      "event",
      "procedure",
      "define",
      "setting",
      "var",
      "variable",
      "own",
      "global",
      "properties",
      "object",
      "verbose",
      "startup",
      "erased",
      "ignoreerrors",
      "backup",
      "readonly",
      "pagebg",
      "panebg",
      "extraimg",
      "enabled_menu",
      "checked_menu",
      "upperleft_putpicture",
      "center_putpicture",
      "tile_putpicture",
      "stretch_putpicture",
      "style_putpicture",
      "rect_putpicture",
      "arect_putpicture",
      "pos_putpicture",
      "apos_putpicture",
      "size_putpicture",
      "scale_putpicture",
      "graphicscreen",
      "step",
      "wait",
      "todo",
      "style",
      "frame",
      "heading",
      "zeroangle",
      "loop",
      "looptrue",
      "loopfalse",
      "Stopped",
      "Paused",
      "Playing",
      "no",
      "client",
      "server"}},
    {"option",
     {"ansi", "colourcursor", "ellapseunit", "error", "fkeys", "homepage", "HTMLbottomLine",
      "HTMLcharset", "octaves", "picker", "pluginpage", "sound", "strict", "thresholdy2k",
      "timeunit", "build", "state", "version"}},
    {"prefix",
     {"button", "main", "mediaplayer", "net", "page", "pane", "slider", "textbox", "toolbutton",
      "toolwindow", "turtle", "web", "window"}},
    {"name", {"defaultaction", "initList",      "namePrefix",   "savePicture", "voiceCommand",
              "fileName",      "icon",          "acceptsTools", "bgcolour1",   "bgcolour2",
              "solidBGColor",  "solidBGColour", "loading",      "noZip",       "compressionLevel",
              "imode",         "fillmode",      "overlapmode",  "anyleft",     "anyright",
              "anyforward",    "anypenwidth",   "anyangle",     "anypos",      "anycolour"}},
    {"class",
     {"main", "mainwindow", "Window", "page", "pane", "turtle", "MediaPlayer", "Web", "Net",
      "TextBox", "Slider"}},
    {"colors",
     {"magenta", "pink", "purple", "darkBlue", "blue", "paleBlue", "cyan", "darkGreen", "green",
      "olive", "yellow", "orange", "taupe", "paleRed", "red", "grey", "white", "black",
      "lightGrey"}},
    {"keynames",
     {"f1",    "f2",    "f3",    "f4",       "f5",     "f6",     "f7",    "f8",        "f9",
      "f10",   "f11",   "f12",   "home",     "up",     "pageup", "nokey", "left",      "num5",
      "right", "end",   "down",  "pagedown", "insert", "delete", "enter", "backspace", "tab",
      "esc",   "space", "ctrl.", "shift.",   "alt.",   "off."}},
    {"pathnames",
     {"project", "screen", "demo", "help", "image", "media", "wave", "sound", "text", "web",
      "button"}},
    {"text",
     {"clientconnected", "clientconnected2", "clientdisconnected", "trialconnection",
      "disconnected", "receiveddata", "receivedobject", "receivedconfusedmessage",
      "errorconnecting", "eegeneral", "eesend", "eereceive", "eeconnect", "eedisconnect",
      "eeaccept"}},
};

// Further words of section dict that other units ask for by key.
const char* const kFurtherDictKeys[] = {
    "toplevel",    "receiver",   "myParent",     "activeToolbutton",
    "lastObject",  "myWindow",   "myPage",       "penup",
    "pendown",     "penreverse", "penerase",     "polygon",
    "circle",      "ellipse",    "filledcircle", "filledellipse",
    "dot",         "point",      "outline",      "drawspline",
    "drawvectors", "label",      "label2",       "forward",
    "back",        "right",      "left",         "clickedpos",
    "showme",      "hideme",     "enable",       "disable",
    ".setapos",    "freezeme",   "unfreezeme",   ".setpos",
    "isfrozen?",   "startMove",  "startDrag",    "toFront",
    "toBack",      "reorder",    "name",         ".name",
    "myPlace",     "pageWho",    "runEnabled",
};

// Words that several keys of section dict share on purpose: a property key with a suffix names
// the row of one object kind, and the plain word is a synonym on it wherever no object kind
// has both rows (the text box's font bar sets its font_text row through "setfont"); pages
// and tool windows both answer to allof.
const char* const kSharedWords[] = {"font",        "bgcolour",  "bgcolor", "caption",      "value",
                                    "transparent", "maximized", "style",   "showTitleBar", "allof",
                                    "name"};
// Main words of two keys on purpose: the name property and the world's command name never
// meet in one table (a property sits in its object kind's tables, found before the world's).
const char* const kSharedMainWords[] = {"name"};

class DictCoverageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FindResource("LDI", "ENGLISH")) << "no built-in English dictionary";
    dict_ = TDTables::CreateFromFile("english", "", "LDI");  // the resource, never a file
    ASSERT_NE(dict_, nullptr);
  }
  bool Has(const std::string& section, const std::string& key) const {
    std::string value;
    return dict_->Lookup(section, key, value) && !MainWord(value).empty();
  }
  const TDTable* Section(const std::string& name) const {
    for (int32_t i = 0; i < dict_->SectionCount(); ++i)
      if (dict_->Section(i).Name() == DictLower(name)) return &dict_->Section(i);
    return nullptr;
  }
  std::unique_ptr<TDTables> dict_;
};

TEST_F(DictCoverageTest, EventsPropertiesAndFurtherWords) {
  for (int id = 0; id < kPropertyRowCount; ++id) {
    const char* key = PropertyRowKey(id);
    if (key) {
      EXPECT_TRUE(Has("dict", key)) << "property " << id << " " << key;
    }
  }
  for (int i = 0; i < kEventNameCount; ++i)
    EXPECT_TRUE(Has("dict", EventNameKey(i))) << EventNameKey(i);
  for (const char* k : kFurtherDictKeys) EXPECT_TRUE(Has("dict", k)) << k;
  for (const char* k :
       {"button",      "colorslider",  "colourbutton", "joystick",    "main",       "mainwindow",
        "mediaplayer", "melodybutton", "net",          "page",        "pageswitch", "pane",
        "separator",   "slider",       "switch",       "textbox",     "toolbar",    "toolbutton",
        "toolwindow",  "turtle",       "web",          "widthswitch", "window"})
    EXPECT_TRUE(Has("class", k)) << k;
}

TEST_F(DictCoverageTest, SectionKeys) {
  for (const auto& [section, keys] : kSectionKeys)
    for (const std::string& key : keys) EXPECT_TRUE(Has(section, key)) << section << "." << key;
  std::string setfix;
  ASSERT_TRUE(dict_->Lookup("system", "setfix", setfix));
  EXPECT_EQ(setfix, "set*");
  // Every language has the entry; English leaves it empty and compares without folding.
  std::string ansi = "x";
  EXPECT_TRUE(dict_->Lookup("system", "ansi", ansi));
  EXPECT_EQ(ansi, "");
}

TEST_F(DictCoverageTest, InstrumentNames) {
  const TDTable* s = Section("InstrumentNames");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Count(), 131);
  for (int program = 0; program < 128; ++program) {
    std::string value;
    ASSERT_TRUE(dict_->Lookup("InstrumentNames", std::to_string(program), value)) << program;
    EXPECT_FALSE(value.empty()) << program;
    // A name of several words stands in brackets, so the entry's blanks stay inside them.
    int depth = 0;
    for (char c : value) {
      if (c == '[') ++depth;
      if (c == ']') --depth;
      EXPECT_TRUE(depth == 0 || depth == 1) << program << ": " << value;
    }
    EXPECT_EQ(depth, 0) << program << ": " << value;
  }
  std::string v;
  EXPECT_TRUE(dict_->Lookup("InstrumentNames", "0", v));
  EXPECT_EQ(v.substr(0, 22), "[acoustic grand piano]");
  EXPECT_TRUE(dict_->Lookup("InstrumentNames", "127", v));
  EXPECT_EQ(v, "gunshot");
  for (const char* k : {"piano", "guitar", "organ"}) EXPECT_TRUE(Has("InstrumentNames", k)) << k;
}

TEST_F(DictCoverageTest, WordsOfSectionDictStayApart) {
  const TDTable* dict = Section("dict");
  ASSERT_NE(dict, nullptr);
  // Keys differ beyond letter case: keys compare lower-cased, so a second one would be lost.
  for (int32_t i = 1; i < dict->Count(); ++i)
    EXPECT_NE(dict->Pair(i - 1).key, dict->Pair(i).key) << "key twice: " << dict->Pair(i).key;
  struct tUse {
    std::string word, key;
    bool main;
  };
  std::vector<tUse> uses;
  for (int32_t i = 0; i < dict->Count(); ++i) {
    const tDPair& p = dict->Pair(i);
    const std::vector<std::string> words = SplitWords(p.value);
    EXPECT_FALSE(words.empty()) << p.key;
    for (size_t w = 0; w < words.size(); ++w) {
      bool again = false;  // a word written twice in one entry counts once
      for (size_t v = 0; v < w; ++v) again |= CompareLogoNames(words[v], words[w]) == 0;
      if (!again) uses.push_back({words[w], p.key, w == 0});
    }
  }
  std::sort(uses.begin(), uses.end(),
            [](const tUse& a, const tUse& b) { return CompareLogoNames(a.word, b.word) < 0; });
  auto listed = [](const std::string& w, const auto& words) {
    for (const char* s : words)
      if (CompareLogoNames(w, s) == 0) return true;
    return false;
  };
  auto shared = [&](const std::string& w) { return listed(w, kSharedWords); };
  for (size_t i = 0; i < uses.size();) {
    size_t j = i + 1;
    while (j < uses.size() && CompareLogoNames(uses[i].word, uses[j].word) == 0) ++j;
    if (j - i > 1) {
      int mains = 0;
      std::string keys;
      for (size_t k = i; k < j; ++k) {
        mains += uses[k].main;
        keys += " " + uses[k].key;
      }
      EXPECT_LE(mains, listed(uses[i].word, kSharedMainWords) ? 2 : 1)
          << "main word " << uses[i].word << " of" << keys;
      EXPECT_TRUE(shared(uses[i].word)) << "word " << uses[i].word << " of" << keys;
    }
    i = j;
  }
  // Each shared word is used as intended, by more than one key.
  for (const char* s : kSharedWords) {
    int n = 0;
    for (const tUse& u : uses) n += CompareLogoNames(u.word, s) == 0;
    EXPECT_GT(n, 1) << s;
  }
}

TEST_F(DictCoverageTest, SuffixedKeysWhereThePlainWordIsTaken) {
  // The command name shares the word of the name property and keeps its key as a synonym.
  std::string v;
  ASSERT_TRUE(dict_->Lookup("dict", "name_command", v));
  EXPECT_EQ(SplitWords(v), (std::vector<std::string>{"name", "name_command"}));
  ASSERT_TRUE(dict_->Lookup("dict", "name", v));
  EXPECT_EQ(MainWord(v), "name");
  ASSERT_TRUE(dict_->Lookup("dict", "font_text", v));
  EXPECT_EQ(SplitWords(v), (std::vector<std::string>{"font_text", "font"}));
  // In other sections the suffix goes where the plain word serves.
  ASSERT_TRUE(dict_->Lookup("param", "style_putpicture", v));
  EXPECT_EQ(v, "style");
  ASSERT_TRUE(dict_->Lookup("param", "left_align", v));
  EXPECT_EQ(v, "left");
  ASSERT_TRUE(dict_->Lookup("param", "enabled_menu", v));
  EXPECT_EQ(v, "enabled");
}

}  // namespace
