// The class "MediaPlayer": its property commands and methods, the reading of a new player's
// creation values, the process side of opening a file, and the registration.
//
// The routines run on the calling process: they read their inputs and make their results
// there, and the player is reached in the GUI thread with plain numbers and text.
#include <algorithm>
#include <cmath>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/processes/ThreadState.h"
#include "core/tables/InitLists.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "media/player/MediaGraph.h"
#include "media/player/MediaPlayer.h"
#include "platform/CodePage.h"
#include "world/media/MediaCache.h"

namespace {

// The play state is never saved with the project.
constexpr uint8_t kPlayStateFlags = 3;


// The current object's parameter object; erInitMedia (84) when it is no player.
tPlayerParams* CurrentPlayer() {
  // Every property and method below reaches its player through here, so a routine run where there
  // is no player fails with this one error.
  return GetWhoParamsWithControl<tPlayerParams>(MediaPlayerVarCode(), erInitMedia);
}

// Looks the player up afresh and runs f on it in the GUI thread. Callers read the locals f
// captured as soon as this returns, so f must have finished by then. Keep Logo values out of f:
// inputs are read before the call and results made after it.
template <class F>
void InPlayer(F&& f) {
  CurrentPlayer()->WithPlayer(f);
}

// The display text less one closing NUL, so the six characters "a.avi" plus NUL give five. A null
// value raises erExpectWord; an empty text stays empty.
std::string TextOf(tlogoobject* v) {
  if (!v) RaiseCode(erExpectWord);
  std::string text = v->DisplayText(false);
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// The setters call this before they enter the GUI thread, so a bad input is raised on the calling
// process with the player unchanged.
bool FlagOf(tlogoobject* v) {
  if (!v) RaiseCode(erExpectWord);
  return v->AsBool();
}

// Units as Logo sees them: frames as they are, media time as seconds.
tlogoobject* UnitsValue(bool frames, int64_t units) {
  // The cast comes before the division, which keeps the fraction: half of kMediaTimeUnitsPerSecond
  // gives 0.5, where integer division would give 0.
  return tLogoReal::Create(frames ? treal(units) : treal(units) / treal(kMediaTimeUnitsPerSecond));
}

// --- the properties ---

void FileNameGet(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    std::string name;
    InPlayer([&](tLogoMediaPlayer& p) { name = p.FileName(); });
    return tLogoString::Create(name);
  });
}

void FileNameSet(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    OpenMediaFile(CurrentPlayer(), TextOf(v));
    return nullptr;
  });
}

void ShowButtonsGet(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    bool shown = false;
    InPlayer([&](tLogoMediaPlayer& p) { shown = p.BarShown(); });
    return tLogoBool::Create(shown);
  });
}

void ShowButtonsSet(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    const bool shown = FlagOf(v);
    InPlayer([&](tLogoMediaPlayer& p) { p.ShowBar(shown); });
    return nullptr;
  });
}

void PositionGet(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    bool frames = false;
    int64_t units = 0;
    // The unit flag and the number are read in one visit, so both belong to the same file; two
    // visits could pair a frame number with the scale for seconds.
    InPlayer([&](tLogoMediaPlayer& p) {
      frames = p.Frames();
      units = p.PositionUnits();
    });
    return UnitsValue(frames, units);
  });
}

// A frame number with video, seconds without.
int64_t UnitsOf(tlogoobject* v, bool frames) {
  if (!v) RaiseCode(erExpectNumber);
  if (frames) return v->AsInteger();
  // Rounded rather than cut off, so a product just under a whole unit does not lose that unit.
  const long double units = std::round(v->AsReal() * treal(kMediaTimeUnitsPerSecond));
  // Limited before the cast, because turning a floating value beyond the range of int64_t into one
  // is undefined; 9.0e18 lies just under the largest, about 9.22e18.
  return int64_t(std::clamp<long double>(units, -9.0e18L, 9.0e18L));
}

// Goes to the GUI thread twice: first to learn whether the player counts frames, then, with the
// input converted on the process, to move. Both visits use the same parameter object.
void SetUnits(tlogoobject* v) {
  tPlayerParams* params = CurrentPlayer();
  bool frames = false;
  params->WithPlayer([&](tLogoMediaPlayer& p) { frames = p.Frames(); });
  const int64_t units = UnitsOf(v, frames);
  params->WithPlayer([&](tLogoMediaPlayer& p) { p.SetPositionUnits(units); });
}

void PositionSet(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    SetUnits(v);
    return nullptr;
  });
}

void PlayStateGet(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    int32_t state = 0;
    InPlayer([&](tLogoMediaPlayer& p) { state = p.MediaPlayerState(); });
    static const char* const kWords[] = {"stopped", "paused", "playing"};
    // The state is the index into kWords, so 2 gives "playing"; the clamp keeps the index inside
    // the three entries. The dictionary then supplies the word the program sees.
    return tLogoString::Create(GetDictWord("param", kWords[std::clamp(state, 0, 2)]));
  });
}

void PlayStateSet(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject*) -> tlogoobject* {
    // Called for its error alone: without a player the answer is erInitMedia, otherwise
    // erVideoState. No path returns a value, so the play state cannot be set as a property.
    CurrentPlayer();
    RaiseCode(erVideoState);
  });
}

void CaptionGet(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    QString caption;
    InPlayer([&](tLogoMediaPlayer& p) { caption = p.Caption(); });
    return tLogoString::Create(FromUnicode(caption));
  });
}

void CaptionSet(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    const QString caption = ToUnicode(TextOf(v));
    InPlayer([&](tLogoMediaPlayer& p) { p.SetCaption(caption); });
    return nullptr;
  });
}

// A flag of the window: its getter and setter on the player.
template <bool (tLogoMediaPlayer::*Get)() const, void (tLogoMediaPlayer::*Set)(bool)>
void WindowFlagGet(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    bool on = false;
    // Get is a template argument and not a captured value, so each instance is a plain function
    // whose address fits tBoundRoutine in the table.
    InPlayer([&](tLogoMediaPlayer& p) { on = (p.*Get)(); });
    return tLogoBool::Create(on);
  });
}

template <bool (tLogoMediaPlayer::*Get)() const, void (tLogoMediaPlayer::*Set)(bool)>
void WindowFlagSet(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    const bool on = FlagOf(v);
    InPlayer([&](tLogoMediaPlayer& p) { (p.*Set)(on); });
    return nullptr;
  });
}

void StyleGet(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    int32_t style = 0;
    InPlayer([&](tLogoMediaPlayer& p) { style = p.BorderStyle(); });
    return tLogoInt::Create(style);
  });
}

void StyleSet(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectNumber);
    tPlayerParams* params = CurrentPlayer();
    // Read after the lookup, so without a player erInitMedia comes before any complaint about the
    // number. The range is that of the styles SetBorderStyle takes: none, thin, sizeable.
    const int32_t style = v->AsIntegerInRange(0, 2);
    params->WithPlayer([&](tLogoMediaPlayer& p) { p.SetBorderStyle(style); });
    return nullptr;
  });
}

// --- the methods ---

template <void (tLogoMediaPlayer::*Op)()>
void PlayerCommand(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    InPlayer([](tLogoMediaPlayer& p) { (p.*Op)(); });
    return nullptr;
  });
}

// play_mm does nothing where there is no player, rather than fail.
void PlayCommand(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    // Covers both the lookup of the player and the visit to its control, as either raises when
    // there is none. Exceptions that are not Logo errors still pass through.
    try {
      InPlayer([](tLogoMediaPlayer& p) { p.Play(); });
    } catch (const eLogoException&) {
    }
    return nullptr;
  });
}

// The position moved to where the routine says, in units.
template <int64_t (*Where)(tLogoMediaPlayer&)>
void MoveCommand(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    // Where runs in the same visit as the move, so no other GUI-thread work comes between reading
    // the position and setting it. With OneOn, position 41 leads to 42.
    InPlayer([](tLogoMediaPlayer& p) { p.SetPositionUnits(Where(p)); });
    return nullptr;
  });
}

int64_t TheStart(tLogoMediaPlayer&) { return 0; }
// Duration and position share a unit, so the value needs no conversion.
int64_t TheEnd(tLogoMediaPlayer& p) { return p.DurationUnits(); }
// One frame with video; without it the step is a single media time unit, not a second.
int64_t OneOn(tLogoMediaPlayer& p) { return p.PositionUnits() + 1; }
int64_t OneBack(tLogoMediaPlayer& p) { return p.PositionUnits() - 1; }

void DurationCommand(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    bool frames = false;
    int64_t units = 0;
    InPlayer([&](tLogoMediaPlayer& p) {
      frames = p.Frames();
      units = p.DurationUnits();
    });
    return UnitsValue(frames, units);
  });
}

// stop_mm is bound to Stop, which keeps the position, and not to StopAndRewind, which belongs to
// the bar's button.
const tPrimEntry kPlayerMethods[] = {
    {0, "play_mm", Bound<&PlayCommand, 0>},
    {0, "stop_mm", Bound<&PlayerCommand<&tLogoMediaPlayer::Stop>, 0>},
    {0, "pause", Bound<&PlayerCommand<&tLogoMediaPlayer::Pause>, 0>},
    {0, "rewind", Bound<&MoveCommand<&TheStart>, 0>},
    {0, "gotoend", Bound<&MoveCommand<&TheEnd>, 0>},
    {0, "step", Bound<&MoveCommand<&OneOn>, 0>},
    {0, "backstep", Bound<&MoveCommand<&OneBack>, 0>},
    {0, "duration", Bound<&DurationCommand, 0>},
};

// One property of the class: its row, the routines that read and set it, and its flags. A new
// property needs an entry in kPlayerProperties, which the prototype's InitTable walks.
struct tPlayerProperty {
  uint8_t row;
  tBoundRoutine get;
  tBoundRoutine set;
  uint8_t flags;
};

const tPlayerProperty kPlayerProperties[] = {
    {kRowFileName, &FileNameGet, &FileNameSet, 0},
    {kRowShowButtons, &ShowButtonsGet, &ShowButtonsSet, 0},
    {kRowPosition, &PositionGet, &PositionSet, 0},
    {kRowPlayState, &PlayStateGet, &PlayStateSet, kPlayStateFlags},
    {kRowCaptionMm, &CaptionGet, &CaptionSet, 0},
    {kRowShowCaption,
     &WindowFlagGet<&tLogoMediaPlayer::CaptionBar, &tLogoMediaPlayer::SetCaptionBar>,
     &WindowFlagSet<&tLogoMediaPlayer::CaptionBar, &tLogoMediaPlayer::SetCaptionBar>, 0},
    {kRowMaximized,
     &WindowFlagGet<&tLogoMediaPlayer::Maximized, &tLogoMediaPlayer::SetMaximized>,
     &WindowFlagSet<&tLogoMediaPlayer::Maximized, &tLogoMediaPlayer::SetMaximized>, 0},
    {kRowStyleMm, &StyleGet, &StyleSet, 0},
};

}  // namespace

// ============================================================================================
// Opening a file.

void OpenMediaFile(tPlayerParams* params, const std::string& name) {
  std::string current;
  params->WithPlayer([&](tLogoMediaPlayer& p) { current = p.FileName(); });
  // Leaves before the cache is asked, so giving a player the name it already has does not reopen
  // the file.
  if (CompareLogoNames(name, current) == 0) return;
  std::string path;
  bool found = true;
  try {
    path = GetMediaFile(name, true);
  } catch (const eLogoException&) {
    // Only noted here, since whether a missing file is an error depends on the project load depth
    // tested next. The cache's own error is dropped in favour of erFileProblem with the name.
    found = false;
  }
  // While a project loads a missing file leaves the player empty.
  if (!found && ValueOptions().projectLoadDepth <= 0)
    throw eLogoException::CreateValueText(erFileProblem, name);
  // Carries a failure out of the GUI thread: the exception is caught inside the visit and the Logo
  // error is raised afterwards on the calling process.
  bool failed = false;
  params->WithPlayer([&](tLogoMediaPlayer& p) {
    try {
      p.OpenResolved(name, found ? path : std::string());
    } catch (const std::exception&) {
      failed = true;
    }
  });
  if (failed) throw eLogoException::CreateValueText(erFileProblem, name);
}

// ============================================================================================
// The Logo objects and the class.

void tlogovideo::InitTable() {
  tControlObject::InitTable();
  onPageOnly = true;
  paramsCode = MediaPlayerVarCode();
  instanceClass = &NewOfClass<tlogovideo>;
}

// The order matters: the creation values are read, the control is made, the variable is set, the
// file is opened, and the given size is applied last. An error from opening therefore comes when
// the control and its variable already exist.
void tlogovideo::ReadCreationParams() {
  tPlayerCreation c;
  c.parent = place ? place->ChildDestinationControl() : nullptr;
  InitialPosition(c.left, c.top);
  // 0 for a side not given: it comes from the media.
  InitialSize(c.width, c.height);
  // A missing value means the bar is shown.
  tRefHolder buttons(TakeRowValue(kRowShowButtons));
  c.showButtons = buttons.get() ? buttons.get()->AsBool() : true;
  tRefHolder file(TakeRowValue(kRowFileName));
  c.fileName = file.get() ? TextOf(file.get()) : std::string();
  auto* params = new tPlayerParams(this, shownAtCreation, c);
  // Keeps the parameter object alive to the end of the routine, as it is still used after the
  // variable is made and opening the file can throw.
  tRefHolder hold(params);
  ownVarTable->Make(MediaPlayerVarCode(), params, 0);
  OpenMediaFile(params, c.fileName);
  // Applied after opening, because the media may size the control. Only a given side changes: with
  // width 320, height 0 and a player that opened at 640 x 480, the result is 320 x 480.
  if (c.width > 0 || c.height > 0)
    params->WithPlayer([&](tLogoMediaPlayer& p) {
      QRect r = p.geometry();
      if (c.width > 0) r.setWidth(c.width);
      if (c.height > 0) r.setHeight(c.height);
      // Counts as a resize, so a size given at creation is treated like one set later by a
      // program.
      p.SetBoundsByUser(r);
    });
}

void tPlayerPrototype::InitTable() {
  tLogoControlPrototype::InitTable();
  onPageOnly = true;
  paramsCode = MediaPlayerVarCode();
  instanceClass = &NewOfClass<tlogovideo>;
  // The routines are made for this prototype object, and the row serves both as the property's key
  // and as its row argument.
  for (const tPlayerProperty& p : kPlayerProperties)
    AddRoutineProperty({p.row}, p.flags, p.row, MakeRoutine(p.get, this), MakeRoutine(p.set, this));
  // startMove, startDrag, toFront and toBack, as every kind has them.
  RegisterControlRoutines(this, false);
  RegisterPrimTable(table, kPlayerMethods, this);
  DefineVar(BuiltinCodes().namePrefix, tLogoString::Create(GetDictWord("prefix", "mediaplayer")));
  paramsToMove = tparamstomove::Create(ownVarTable,
                                       {kRowShown, kRowAPos, kRowPos, kRowSize, kRowWidth,
                                        kRowHeight, kRowFileName, kRowShowButtons},
                                       {});
}

void RegisterMediaPlayerClass() {
  // Called for its effect: the variable's code is interned before the prototype's InitTable needs
  // it.
  MediaPlayerVarCode();
  MakeBuiltinClass<tPlayerPrototype>("mediaplayer");
}

tMediaPlayerServices& MediaPlayerServices() {
  // Made on the first call and never deleted, so the reference stays valid even while the program
  // is shutting down.
  static auto* services = new tMediaPlayerServices;
  return *services;
}
