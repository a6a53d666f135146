// Interned name codes, the built-in names and the property table.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/support/Collect.h"
#include "core/support/LogoTypes.h"
#include "core/support/ThreadRecord.h"

using acodes = std::vector<tNameCode>;
using sstrings = std::vector<std::string>;

constexpr tNameCode kObjectNumberBase = 0x7FFFFFFF;  // "#n" -> base + (n mod 65536)

inline bool IsObjectNumberCode(tNameCode c) {
  return c >= kObjectNumberBase && c <= kObjectNumberBase + 65535u;
}

// One interned name: its code and its text as first interned.
struct tcoderec {
  tNameCode code = 0;
  std::string text;
};

// Records by text under gCodeTableCompare; owns them, in code order. Found through a hash of
// the names' letters folded so that every two names the comparison calls the same hash alike
// (NameHashFold), so interning a name costs one probe however many names a program has.
class tcodetab {
 public:
  tcodetab() = default;
  ~tcodetab();
  tcodetab(const tcodetab&) = delete;
  tcodetab& operator=(const tcodetab&) = delete;

  tcoderec* Find(const std::string& text) const;  // nil when absent
  // A record of a new text (not found) with the next code; it stays where it is.
  tcoderec* Add(const std::string& text);
  int32_t Count() const { return int32_t(records_.size()); }
  // Every record in text order.
  template <class F>
  void ForEachInOrder(F&& f) const {
    for (const tcoderec* r : InTextOrder()) f(*r);
  }

 private:
  std::vector<const tcoderec*> InTextOrder() const;
  void Grow();

  // The records, made in blocks (a start-up interns some thousands), in code order.
  std::deque<tcoderec> store_;
  std::vector<tcoderec*> records_;
  // Open addressing: 1 + the record's index, 0 for an empty slot; a power of two in size.
  std::vector<uint32_t> slots_;
};

// The same records by code; refers to them only. Codes are handed out 1, 2, 3 ... so a record
// is added last and found by its code's place.
class tstringtab : public tOWLsortedCollection {
 public:
  tstringtab() : tOWLsortedCollection(100, 100) {}
  int CompareKeys(const void* key1, const void* key2) const override;
  const void* KeyOfItem(void* item) const override { return &static_cast<tcoderec*>(item)->code; }
  bool FindKey(const void* key, int32_t& index) const override;
  void AddItem(void* item) override;
};

tNameCode InternName(const std::string& name);
tNameCode FindNameCode(const std::string& name);  // 0 when not interned
// An object number as InternName reads it: "#" and a decimal integer (optional sign) that fits
// 32 bits; low16 answers its low 16 bits ("#3", "#03", "#+3" and "#65539" are all 3).
bool ParseObjectNumber(const std::string& name, uint32_t& low16);
std::string GetCodeName(tNameCode code);          // "<Unknown name>" when unknown
size_t InternedNameCount();

std::string SetterForm(const std::string& word);
std::string MakeSetterName(const std::string& text);
tNameCode GetSetterCode(const std::string& word);

struct pcrecord {
  tNameCode mainCode = 0;
  tNameCode setterCode = 0;
  std::string setNames;
  std::string getNames;
  sstrings synonyms;
};
constexpr int kPropertyRowCount = 195;
// The property ids the code names, after their dictionary keys; where two kinds' rows would
// take one name, the row of the later kind keeps its key's suffix (kRowValueSlider). Every kind
// names its rows here, none in its own file.
enum tPropertyId : uint8_t {
  kRowName = 0,
  kRowAPos = 1,
  kRowXCor = 2,
  kRowYCor = 3,
  kRowPos = 4,
  kRowSize = 5,
  kRowWidth = 6,
  kRowHeight = 7,
  kRowHint = 8,
  kRowEnabled = 9,
  kRowShown = 10,
  kRowValue = 11,
  kRowRichText = 12,
  kRowFontText = 13,
  kRowColour = 14,
  kRowBgColourText = 15,
  kRowEditing = 16,
  kRowTransparent = 17,
  kRowStayEditing = 18,
  kRowActivePage = 19,
  kRowCaptionWindow = 20,
  kRowCaption = 21,
  kRowOneShot = 22,
  kRowStyle = 23,
  kRowDown = 24,
  kRowAllUp = 25,
  kRowFlat = 26,
  kRowGroup = 27,
  kRowPicture = 28,
  kRowMin = 30,
  kRowMax = 31,
  kRowValueSlider = 32,
  kRowVertical = 33,
  kRowOrigin = 34,
  kRowBgLineColour = 35,
  kRowBgLineWidth = 36,
  kRowBgPicture = 37,
  kRowPageWho = 38,
  kRowBgColour = 39,
  kRowHeading = 40,
  kRowHomeState = 41,
  kRowTurtleXCor = 42,  // rows 2 and 3 are the controls' xCor and yCor
  kRowTurtleYCor = 43,
  kRowFillColour = 44,
  kRowFillPattern = 45,
  kRowPen = 46,
  kRowPenColour = 47,
  kRowPenWidth = 48,
  kRowPenPattern = 49,
  kRowRangeStyle = 50,
  kRowRange = 51,
  kRowFrame = 52,
  kRowShape = 53,
  kRowShapeScale = 54,
  kRowShapeColour = 55,
  kRowAnimation = 56,
  kRowFont = 57,
  kRowTransparentClick = 58,
  kRowParentHandle = 59,
  kRowFullPicture = 60,
  kRowVoiceMenu = 61,
  kRowMainVoiceMenu = 62,
  kRowFrameItem = 63,
  kRowAutoDrag = 64,
  kRowSensitive = 65,
  kRowWindowState = 66,
  kRowFrameMode = 120,
  kRowBgColourSlider = 121,
  kRowThumbLength = 122,
  kRowBgLinePattern = 123,
  kRowSelection = 124,
  kRowSelectedText = 125,
  kRowPrompt = 129,
  kRowReadlistPrompt = 130,
  kRowShownRange = 131,
  kRowDotName = 132,
  kRowSwitch = 133,
  kRowUseWho = 134,
  kRowTransparentSlider = 135,
  kRowFileName = 136,
  kRowShowButtons = 137,
  kRowAddress = 138,
  kRowMaximizedWeb = 139,
  kRowStyleWeb = 140,
  kRowShowToolbar = 153,
  kRowServer = 154,
  kRowDelayScale = 155,
  kRowPosition = 156,
  kRowPlayState = 157,
  kRowStyleNet = 158,
  kRowPort = 159,
  kRowAlign = 161,
  kRowOrder = 162,
  kRowCaptionWeb = 163,
  kRowShowTitleBar = 164,
  kRowCaptionMm = 165,
  kRowShowCaption = 166,
  kRowMaximized = 167,
  kRowStyleMm = 168,
  kRowRunEnabled = 169,
  kRowNickName = 170,
  kRowMyPlace = 171,
  kRowBorderColour = 173,
  kRowAcceptCommands = 174,
  kRowAcceptKeyMenu = 175,
  kRowKeyMenu = 176,
  kRowAcceptVoiceMenu = 177,
  kRowFrozen = 178,
  kRowUserCanStop = 179,
  kRowGrowWithValue = 180,
  kRowOneLine = 181,
  kRowScreenState = 182,
  kRowMainbarShown = 183,
  kRowPaintbarShown = 184,
};
// Dictionary key of each row (nullptr for the empty rows 29 and 185 to 194).
const char* PropertyRowKey(int id);
void FillPropertyRow(int id, const std::string& key);

std::string GetPropertyRowName(int id);
void GetPropertyRowCodes(int id, acodes& setCodes, acodes& getCodes);
sstrings GetPropertySetterNames(int id);
bool IsPropertySetterName(int id, const std::string& word);
// The rows, in row order, that have the name of the code among their synonyms after the first.
// An index built on the first question after the rows change, so setstate asks it per pair
// without a walk. FillPropertyRow keeps it; whoever changes a row's synonyms by hand calls
// PropertyRowsChanged.
const std::vector<uint8_t>& PropertyRowsWithSynonym(tNameCode code);
void PropertyRowsChanged();

// Codes of the built-in names, one per key (events by their key, e.g. onCreate).
struct tBuiltinCodes {
  tNameCode defaultaction = 0, output = 0, stop = 0;
  tNameCode minus = 0, plus = 0, askobj = 0, childdestination = 0, unaryMinus = 0, unaryPlus = 0;
  tNameCode classMain = 0, initList = 0, namePrefix = 0, savePicture = 0, voiceCommand = 0,
            fileName = 0, classWindow = 0, acceptsTools = 0;
  tNameCode onCreate = 0, onClean = 0, onClick = 0, onDoubleClick = 0, onLeftDown = 0,
            onRightDown = 0, onMiddleDown = 0, onLeftUp = 0, onRightUp = 0, onMiddleUp = 0,
            onDrag = 0, onPush = 0, onRelease = 0, onTool = 0, onChange = 0, onChanged = 0,
            onPagelistChanged = 0, onMouseMove = 0, onMouseEnter = 0, onMouseLeave = 0,
            onVoiceCommand = 0, onAddBehaviour = 0, onDeleteBehaviour = 0, onCollide = 0,
            onBounce = 0, onLoad = 0, onPositionChange = 0, onPlayStateChange = 0,
            onStatusChanged = 0, onReceive = 0, onJoystickButton1Down = 0, onJoystickButton1Up = 0,
            onJoystickButton2Down = 0, onJoystickButton2Up = 0, onJoystickButton3Down = 0,
            onJoystickButton3Up = 0, onJoystickButton4Down = 0, onJoystickButton4Up = 0,
            onJoystickMove = 0, onBegin = 0, onComplete = 0, onShowPage = 0, onHidePage = 0,
            onTurnToolBar = 0, onReceiveObject = 0, onErase = 0;
};
// The event keys of section dict, in the order that fixes their codes.
constexpr int kEventNameCount = 46;
const char* EventNameKey(int index);

struct ClassSynonymRecord {
  std::string synonym;
  int groupFirst;
  tNameCode groupCode;
};
tNameCode ClassSynonymCode(const std::string& word);

void AddClassSynonyms(const std::string& key);
void BuildClassSynonyms();

bool IsAnyWord(const std::string& word);

// The owner the chooser dialogs give their forms: none.
inline void* GetDialogOwner(const void*) { return nullptr; }

// Interns the built-in names in their fixed order (codes 1.. on fresh tables) and fills the
// property rows.
void RegisterBuiltinNames();
// Rebuilds everything above from the loaded Logo dictionary.
void RebuildNameCodes();
// Frees the tables, the arrays and the rows (program end, tests).
void FreeNameCodes();

// The options HTMLcharset, HTMLbottomLine, pluginpage and homepage of a world (setoption and
// option read and write them). RebuildNameCodes replaces them by the language's non-empty
// values: the system section of the Logo dictionary for the first two, user-interface strings
// for the others.
struct tNameOptions {
  std::string htmlCharset = "iso-8859-1";
  std::string htmlBottomLine;
  // The two web pages: their user-interface strings replace them at the first read or write
  // after a rebuild (the user-interface dictionary is read on first use, not at start-up).
  std::string pluginpage = "http://logo.example.org/quorvin/plugin/";
  std::string homepage = "http://logo.example.org/quorvin/";
  bool fromTextsPending = false;  // RebuildNameCodes ran since the texts were last applied
};
std::string& OptionHTMLcharset();
std::string& OptionHTMLbottomLine();
std::string& OptionPluginpage();
std::string& OptionHomepage();

// A world's names: the interned names both ways, the built-in codes and the property rows made
// from its language, and the options that come with them. Codes are the world's own; the
// value classes' tables (tWorldState::valueClassTables) are filed under them.
struct tNameRegistry : tStatePart {
  ~tNameRegistry() override;

  // Absent until the first name is interned or RebuildNameCodes runs.
  tcodetab* byText = nullptr;
  tstringtab* byCode = nullptr;
  pcrecord propertyRows[kPropertyRowCount];
  tBuiltinCodes builtinCodes;
  tNameCode eventCodesLow = 0, eventCodesHigh = 0;
  tNameCode mouseButtonEventCodes[6] = {};
  acodes askExcludedCodes;
  // The codes of "name" (dict.name's main word and get.name's words), then from
  // dotNamePropertyFrom on those of ".name".
  acodes namePropertyCodes;
  size_t dotNamePropertyFrom = 0;
  sstrings anyWords;
  std::string topLevelWord, errorWord;
  std::vector<ClassSynonymRecord> classSynonyms;
  bool hasClassSynonyms = false;
  // Synonym code -> rows; rebuilt on the first question after a row changes.
  std::unordered_map<tNameCode, std::vector<uint8_t>> rowsBySynonym;
  bool rowsBySynonymStale = true;
  tNameOptions options;
};
inline tNameRegistry& Names(const ThreadState& state) {
  return WorldOf(state).Part<tNameRegistry>(kPartNameCodes);
}
inline tNameRegistry& Names() { return Names(CurrentThreadState()); }
inline tBuiltinCodes& BuiltinCodes() { return Names().builtinCodes; }
inline pcrecord (&PropertyRows())[kPropertyRowCount] { return Names().propertyRows; }
inline tNameOptions& NameOptions() { return Names().options; }
inline bool IsEventCode(tNameCode c) {
  const tNameRegistry& names = Names();
  return c > names.eventCodesLow && c <= names.eventCodesHigh;
}

// Path of the executable (or the host's file) and the base folder, with trailing '/'.
extern std::string gExePath, gExeDir;
void SetExePath(const std::string& path);
// Full path of the running executable as the system gives it; empty when unknown.
std::string ExecutablePath();
