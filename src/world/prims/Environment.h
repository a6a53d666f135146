// Small shared services of the world: keyword tables, file kinds and file-name resolution,
// key menus, the elapse unit and the drawing-command names.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/prims/LogoListPrims.h"
#include "core/support/LogoTypes.h"
#include "world/WorldParts.h"

class TStream;
class tlogoobject;
class tmultiobject;

// =============================================================================================
// Keyword tables (language-neutral keys; the index is the value).

// Alignments 1..4 (section param).
int32_t ValueToAlignment(tlogoobject* value);     // erBadValue (9) when none matches
tlogoobject* AlignmentToWord(int32_t alignment);  // outside 1..4 counts as 1; unowned

// Pen modes 0..3 (section dict).
int32_t PenModeFromText(const std::string& text);  // erExpectPen (22) when none matches
bool IsPenModeWord(const std::string& text);
tlogoobject* PenModeToWord(int32_t mode);  // unowned

// Edge modes 0..3 (section param).
int32_t EdgeModeFromText(const std::string& text);  // erBadValue (9) when none matches
tlogoobject* EdgeModeToWord(int32_t mode);          // unowned

// From lastIndex down to 0: the first key whose synonyms in section param hold the text; -1.
int32_t FindParamWord(const std::string& text, const char* const* keys, int32_t lastIndex);

// Declaration kinds 0..11 (section param); MatchDeclarationPrefix and ParseDeclarationPrefix
// live with the object model (MultiObj.h).
enum tDeclarationKind : int32_t {
  dkNone = 0,
  dkCommon,
  dkEvent,
  dkProcedure,
  dkDefine,
  dkSetting,
  dkVar,
  dkVariable,
  dkOwn,
  dkGlobal,
  dkProperties,
  dkObject
};
std::string DeclarationPrefix(int32_t kind);  // main word + "'"; empty for kind 0

// Key codes 59..87 and their keys in section keynames.
constexpr int32_t kFirstNamedKey = 59;
constexpr int32_t kLastNamedKey = 87;
const char* KeyNameKey(int32_t keyCode);  // nil outside 59..87

inline RealPoint MakeRealPoint(treal x, treal y) { return RealPoint{x, y}; }
inline RealPoint MakeScalePair(treal x, treal y) { return RealPoint{x, y}; }

// Only the character 32 is removed.
std::string RemoveSpaces(const std::string& text);

// Writes the text's bytes; EStreamError when the stream takes fewer.
void WriteTextToStream(TStream& stream, const std::string& text);

// =============================================================================================
// File kinds and file names.
//
// Folder texts and names may begin with "$" (the project folder), "%" (the program folder) or
// byte 0xA7 (the user's application-data folder). Names from projects may use "\" or "/" as
// delimiter; answers always use "/".

enum FileKind : int32_t {
  fkDefault = 0,
  fkProject,
  fkDemo,
  fkHelp,
  fkImage,
  fkMedia,
  fkText,
  fkWeb,
  fkButton
};
constexpr int32_t kFileKindCount = 9;
constexpr char kAppDataPrefix = static_cast<char>(0xA7);

// Flags of ResolveFileName.
constexpr uint32_t kResolveExisting = 1;     // look for an existing file
constexpr uint32_t kResolveNoExtension = 2;  // do not add the default extension

// The environment of a world: its folders, time units and drawing commands.
struct tEnvironmentState : tStatePart {
  // The project folder (set by the project loader and writer), with its trailing "/"; empty when
  // no project folder is set.
  std::string projectDir;
  bool pathsReady = false;
  // The folder name used under the data folder (default "logo"; tests and start-up may set it).
  std::string appDataFolderName = "logo";
  // The options ellapseunit and timeunit: 0 for 1000, 1 for 100, 2 for 10 units per second.
  uint8_t ellapseUnit = 0;
  uint8_t timeUnit = 0;
  // The option thresholdy2k: two-digit years up to it are 20xx, above it 19xx.
  int32_t thresholdY2k = 10;
  std::vector<std::pair<int32_t, tNameCode>> drawingCommands;
  std::unordered_map<tNameCode, int32_t> drawingCommandCodes;
};

inline tEnvironmentState& Environment() { return WorldPart<tEnvironmentState>(kPartEnvironment); }

// Builds the file-kind table (names, extensions; the default folders, from the user-interface
// dictionary's section directories, are made when a kind's folders are first needed) and sets
// Environment().pathsReady. Safe to call again: it rebuilds.
void InitFileKinds();
// Drops the table (tests).
void FreeFileKinds();

// The application-data folder with its trailing "/": $XDG_DATA_HOME (or ~/.local/share)
// followed by the program's folder name.
std::string AppDataDir();

// The kind's default extension with its dot (".LGF"); empty for kind 0.
std::string DefaultExtension(int32_t kind);
// Resolves a name to a path; never fails on missing folders or files. Raises
// "Internal error - paths not initialised" before InitFileKinds.
std::string ResolveFileName(int32_t kind, const std::string& name, uint32_t flags);
// Shortens a path against a folder, the program folder or the project folder.
void AbbreviatePath(std::string& path, const std::string& folder, const std::string& extension);
// The file in the folder (with its trailing "/"; empty for the working folder): its exact
// name, else the one entry whose name differs only in the case of its letters; empty when
// none.
std::string FindFileNoCase(const std::string& dir, const std::string& file);
// Kind 1..8 named by the word (section pathnames), 0 when none.
int32_t FileKindFromName(const std::string& word);
std::vector<std::string> GetSearchFolders(int32_t kind);
// With folders: they replace the kind's folders (normalised); nil: the kind's defaults.
void SetSearchFolders(int32_t kind, const std::vector<std::string>* folders);

// =============================================================================================
// Key menus.

// One key event as the runtime sees it, and the key fields of a key-menu entry.
struct KeyStroke {
  uint8_t released = 0;   // 1: a key release ("off.")
  uint16_t keyCode = 0;   // 0 a character key, 3 any key, 59..87 a named key
  uint8_t modifiers = 0;  // 1 shift, 2 alt, 4 ctrl
  uint8_t character = 0;  // in the project's code page; 0 for named keys
  bool operator==(const KeyStroke&) const = default;
};

struct KeyMenuEntry : KeyStroke {
  tmultiobject* owner = nullptr;  // set when the window form installs the table
  tlogoobject* action = nullptr;  // one reference

  KeyMenuEntry() = default;
  KeyMenuEntry(const KeyMenuEntry& other);
  KeyMenuEntry& operator=(const KeyMenuEntry& other);
  ~KeyMenuEntry();
};
constexpr uint8_t kKeyShift = 1;
constexpr uint8_t kKeyAlt = 2;
constexpr uint8_t kKeyCtrl = 4;
constexpr uint16_t kAnyKey = 3;

using tKeyMenuTable = std::vector<KeyMenuEntry>;

std::string KeyToText(const KeyStroke& key);
// erExpectList (6), erBadStructure (10), erUnknownKeyMenu (141).
tKeyMenuTable ParseKeyMenu(tlogoobject* value);

// The key-menu property checks its list through ParseKeyMenu and hands the table to the
// window form (WindowServices().KeyMenuTable).

// =============================================================================================
// Time units.

int64_t ElapseUnitsToMs(int64_t value, int32_t unit);
int64_t MsToElapseUnits(int64_t ms, int32_t unit);

// =============================================================================================
// Drawing commands.

void RegisterDrawingCommands();
int32_t DrawingCommandCode(tNameCode name);    // -1 when none
std::string DrawingCommandName(int32_t code);  // "error" when none
