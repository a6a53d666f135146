// Recording fakes of the neighbours the system and media primitives reach: the MIDI output,
// the wave player, the media control, the speech engine, the desktop, the controls, and a
// program whose clock is the test's, so timed sound waits pass at once and are recorded. One
// log of events keeps their order across fakes ("on 0 73 127", "wait 500", "off 0 73 127").
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/processes/Processes.h"
#include "world/prims/LMenuItems.h"
#include "world/services/ControlServices.h"
#include "world/services/DesktopServices.h"
#include "world/services/MediaEngines.h"
#include "world/services/ProgramServices.h"

// The fakes answer the services for sound, speech, desktop, choosers and time from fields that a
// test sets, and write their recorded calls as text lines into one shared tEventLog. A
// tFakeNeighbours object owns the log and the fakes and puts them into the global service slots,
// where the primitives find them. Timed waits move the fake clock's tick instead of sleeping,
// unless an event is already set. The log locks a mutex around each access to its lines, so calls
// from different threads can be recorded together.
class tEventLog {
 public:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> guard(lock_);
    lines_.push_back(line);
  }
  // A copy is returned, so the caller can go through it without the lock while other threads add
  // lines.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }
  // The lines that begin with the prefix, in order.
  std::vector<std::string> Starting(const std::string& prefix) {
    std::vector<std::string> out;
    // Lines takes the lock itself; holding it here as well would deadlock, as std::mutex is not
    // recursive.
    for (const std::string& l : Lines())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    lines_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

// Each line gets a newline, the last one too: "a" and "b" give "a\nb\n", and no lines give an
// empty string.
inline std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The program's clock stands still except where a wait moves it; a wait for an event that an
// engine has set answers that event, any other wait passes its whole time at once. Later runs
// are kept until the test runs them.
class tFakeClock : public tProgramServices {
 public:
  explicit tFakeClock(tEventLog& log) : log_(log) {}
  // Waits add to this: after "wait 500" the first reading of 1000 has become 1500.
  uint32_t tick = 1000;
  // Runs on the waiting thread before the wait is answered (a test stops a process there).
  std::function<void()> onWait;
  // The delay is kept for the test to look at; RunDue does not compare it with the tick.
  std::vector<std::pair<int32_t, std::function<void()>>> later;

  uint32_t TickCount() override { return tick; }
  // Answers the index of the event that ended the wait, or -1 when the time ran out. A negative
  // time means no limit.
  int WaitForEvents(const std::vector<tLogoEvent*>& events, int64_t ms) override {
    log_.Add(ms < 0 ? "wait" : "wait " + std::to_string(ms));
    // This comes before the events are looked at, so an event set by the hook already ends this
    // wait.
    if (onWait) onWait();
    // Null entries are passed over but keep their index, and of several set events the first one
    // answers.
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i] && events[i]->IsSet()) return int(i);
    // Without a limit there is no time to skip, so the thread really blocks until another one sets
    // an event.
    if (ms < 0) return tLogoEvent::WaitAny(events, -1);
    tick += uint32_t(ms);
    return -1;
  }
  void RunLater(int32_t ms, std::function<void()> routine) override {
    log_.Add("later " + std::to_string(ms));
    later.emplace_back(ms, std::move(routine));
  }
  // Runs what is due, as the timer would.
  void RunDue() {
    // The list is taken out first because a routine may call RunLater again; what it adds stays
    // for the next RunDue and does not disturb this loop.
    auto due = std::move(later);
    later.clear();
    for (auto& [ms, routine] : due) routine();
  }

 private:
  tEventLog& log_;
};

class tRecordingMidi : public tMidiOut {
 public:
  explicit tRecordingMidi(tEventLog& log) : log_(log) {}
  // When false, Open still leaves a line, "open failed", and answers false.
  bool opens = true;
  bool Open() override {
    log_.Add(opens ? "open" : "open failed");
    return opens;
  }
  void Reset() override { log_.Add("reset"); }
  void Close() override { log_.Add("close"); }
  void NoteOn(int32_t c, int32_t n, int32_t v) override { Add("on", c, n, v); }
  void NoteOff(int32_t c, int32_t n, int32_t v) override { Add("off", c, n, v); }
  void ProgramChange(int32_t c, int32_t p) override {
    log_.Add("program " + std::to_string(c) + " " + std::to_string(p));
  }
  void ControlChange(int32_t c, int32_t controller, int32_t v) override {
    Add("control", c, controller, v);
  }

 private:
  void Add(const char* what, int32_t a, int32_t b, int32_t c) {
    log_.Add(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
             std::to_string(c));
  }
  tEventLog& log_;
};

// Plays by the file name's last part; a sound ends at once unless the test holds it.
class tRecordingWaves : public tWavePlayer {
 public:
  explicit tRecordingWaves(tEventLog& log) : log_(log) {}
  // When false, a sound goes on until Stop, the next Play or the test itself sets its event.
  bool endAtOnce = true;
  tFinishedEvent playing;
  void Play(const std::string& fileName, const tFinishedEvent& finished) override {
    const size_t slash = fileName.find_last_of('/');
    log_.Add("play " + (slash == std::string::npos ? fileName : fileName.substr(slash + 1)));
    // A new sound ends the one before it. Its event must be set before it is replaced, or a thread
    // waiting for the held sound would never wake.
    if (playing) playing->Set();
    playing = finished;
    if (endAtOnce) finished->Set();
  }
  void Stop() override {
    log_.Add("stop wave");
    // Before the first Play there is no event to set, and only the log line remains.
    if (playing) playing->Set();
  }

 private:
  tEventLog& log_;
};

class tRecordingMci : public tMciService {
 public:
  explicit tRecordingMci(tEventLog& log) : log_(log) {}
  // Entries here are whole file names without folder and win over the extension, so a test can
  // give one file a type of its own.
  std::map<std::string, std::string> deviceTypes = {{"kuk.mid", "sequencer"},
                                                    {"kuk.wav", "waveaudio"}};
  // Shared by the calls that return a code. 0 is success; with another value PlayFile leaves the
  // finished event unset.
  int32_t code = 0;
  std::string reply;
  std::map<int32_t, std::string> errorTexts;
  int32_t deviceId = 7;
  tMciWindowRequest lastWindow;

  std::string DeviceForFile(const std::string& fileName) override {
    const size_t slash = fileName.find_last_of('/');
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    auto at = deviceTypes.find(name);
    if (at != deviceTypes.end()) return at->second;
    const size_t dot = name.rfind('.');
    // The dot stays in the extension and case counts: "a.mid" is a sequencer file, while "a.MID"
    // gets the empty answer for an unknown type.
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    if (ext == ".mid") return "sequencer";
    if (ext == ".wav") return "waveaudio";
    return std::string();
  }
  int32_t PlayFile(const std::string& fileName, const std::string& type,
                   const tFinishedEvent& finished) override {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // logged.
    log_.Add("play file " + fileName.substr(fileName.find_last_of('/') + 1) + " " + type);
    if (code == 0) finished->Set();
    return code;
  }
  void EndFile(const tFinishedEvent&) override { log_.Add("end file"); }
  void StopFiles(const std::string& type) override { log_.Add("stop files " + type); }
  int32_t Send(const std::string& command, std::string& out, bool notify) override {
    log_.Add("send " + command + (notify ? " (notify)" : ""));
    // The reply is handed out even when the code reports an error.
    out = reply;
    return code;
  }
  int32_t OpenAlias(const std::string& file, const std::string& alias, std::string& out) override {
    log_.Add("open " + file + " alias " + alias);
    out = reply;
    return code;
  }
  int32_t OpenWindow(const tMciWindowRequest& request, int32_t& id) override {
    // The log line holds only the alias; the whole request is kept here for tests that check its
    // other fields.
    lastWindow = request;
    log_.Add("window " + request.alias);
    id = deviceId;
    return code;
  }
  int32_t Close(const std::string& alias) override {
    log_.Add("close " + alias);
    return code;
  }
  std::string ErrorText(int32_t c) override {
    auto at = errorTexts.find(c);
    return at == errorTexts.end() ? std::string() : at->second;
  }

 private:
  tEventLog& log_;
};

class tRecordingSpeech : public tSpeechEngine {
 public:
  explicit tRecordingSpeech(tEventLog& log) : log_(log) {}
  bool exists = true;
  std::vector<std::string> voices = {"Anna", "B"};
  std::string current = "Anna";
  // Null until Create is called, and not owned. A test can report speech events through it, since
  // the fake raises none itself.
  tSpeechEvents* events = nullptr;
  bool Create(tSpeechEvents& e) override {
    events = &e;
    return exists;
  }
  std::vector<std::string> Voices() override { return voices; }
  std::string CurrentVoice() override { return current; }
  // Any description is accepted, also one that is not among the voices.
  bool SelectVoice(const std::string& description) override {
    log_.Add("voice " + description);
    current = description;
    return true;
  }
  bool Speak(const std::string& text) override {
    log_.Add("say " + text);
    return true;
  }

 private:
  tEventLog& log_;
};

class tRecordingDesktop : public tDesktopServices {
 public:
  explicit tRecordingDesktop(tEventLog& log) : log_(log) {}
  bool opens = true;
  int32_t x = 12, y = 34;
  tPicturePixels cursor;
  bool colourCursor = false;
  void PointerPos(int32_t& px, int32_t& py) override {
    px = x;
    py = y;
  }
  // Only the log changes; PointerPos goes on answering x and y as the test set them.
  void SetPointerPos(int32_t px, int32_t py) override {
    log_.Add("pointer " + std::to_string(px) + " " + std::to_string(py));
  }
  int32_t SystemMetric(int32_t index) override {
    return index == 0 ? 800 : index == 1 ? 600 : 0;
  }
  void FixedFontCharSize(int32_t& w, int32_t& h) override {
    w = 8;
    h = 16;
  }
  bool SetCustomCursor(const tPicturePixels& picture, bool colour) override {
    log_.Add("custom cursor " + std::to_string(picture.width) + "x" +
             std::to_string(picture.height) + " hot " + std::to_string(picture.hotX) + " " +
             std::to_string(picture.hotY));
    // Picture and colour flag are kept because the log line has only the size and the hot spot.
    cursor = picture;
    colourCursor = colour;
    return true;
  }
  void SetScreenCursor(int32_t number) override {
    log_.Add("screen cursor " + std::to_string(number));
  }
  std::vector<int32_t> ActiveJoysticks() override { return {3, 0}; }
  bool OpenUrl(const std::string& url) override {
    log_.Add("url " + url);
    return opens;
  }

 private:
  tEventLog& log_;
};

// Choosers answer what the test scripts; the pop-up menu "clicks" the item at a path of
// indices (empty: closed without a choice).
class tRecordingControls : public tControlServices {
 public:
  explicit tRecordingControls(tEventLog& log) : log_(log) {}
  // Choosers act as cancelled until a test sets another result. The text is handed out either way,
  // so a caller has to go by the result.
  int32_t result = kChooserCancelled;
  std::string text;
  bool colourAccepted = false;
  tColour colour = 0;
  std::vector<size_t> click;
  std::vector<std::string> shownCaptions;

  int32_t ChooseInputs(const std::string& primitive, std::string& out) override {
    log_.Add("choose " + primitive);
    out = text;
    return result;
  }
  int32_t ChooseInputsOnStack(const std::string& primitive, tLogoStack&, int32_t count,
                              std::string& out) override {
    log_.Add("choose " + primitive + " with " + std::to_string(count));
    out = text;
    return result;
  }
  int32_t PickCommand(std::string& out) override {
    log_.Add("pick");
    out = text;
    return result;
  }
  bool ChooseColour(tColour& c) override {
    log_.Add("colour");
    // A refused choice leaves the caller's colour as it came in.
    if (colourAccepted) c = colour;
    return colourAccepted;
  }
  int32_t ChoosePen(tPenChooser chooser, int32_t value, std::string& out) override {
    log_.Add("pen " + std::to_string(int(chooser)) + " " + std::to_string(value));
    out = text;
    return result;
  }
  int32_t ChooseVoice(const std::vector<std::string>& voices, std::string& voice) override {
    std::string all;
    for (const std::string& v : voices) all += "|" + v;
    // The voice is logged as it came in, before the answer overwrites it: "voices Anna of
    // |Anna|B".
    log_.Add("voices " + voice + " of " + all);
    voice = text;
    return result;
  }
  int32_t ComposeMelody(std::string& melody) override {
    log_.Add("compose " + melody);
    melody = text;
    return result;
  }
  const tMenuItem* ShowPopupMenu(const tMenuModel& menu, int32_t x, int32_t y) override {
    log_.Add("popup at " + std::to_string(x) + " " + std::to_string(y));
    shownCaptions.clear();
    // Only the captions of the top level are kept, in menu order.
    for (const tMenuItem& item : menu.items) shownCaptions.push_back(item.caption);
    const std::vector<tMenuItem>* items = &menu.items;
    const tMenuItem* chosen = nullptr;
    // Each index picks an item and steps into its submenu: {2, 0} is the first item under the
    // third. An index past the end answers null, like an empty path. The result points into the
    // caller's menu and is valid only as long as that is.
    for (size_t index : click) {
      if (index >= items->size()) return nullptr;
      chosen = &(*items)[index];
      items = &chosen->items;
    }
    return chosen;
  }

 private:
  tEventLog& log_;
};

// Every fake above, installed for as long as it lives, sharing one log.
class tFakeNeighbours {
 public:
  // Declared first because the fakes below keep a reference to it: members are built in this order
  // and destroyed in reverse.
  tEventLog log;
  tFakeClock clock{log};
  tRecordingMidi midi{log};
  tRecordingWaves waves{log};
  tRecordingMci mci{log};
  tRecordingSpeech speech{log};
  tRecordingDesktop desktop{log};
  tRecordingControls controls{log};

 private:
  // These stand after the fakes so that they are destroyed before them, and no slot is left
  // pointing at a fake that is gone.
  tScopedService<tProgramServices> clock_{gProgramServices, clock};
  tScopedService<tMidiOut> midi_{gMidiOut, midi};
  tScopedService<tWavePlayer> waves_{gWavePlayer, waves};
  tScopedService<tMciService> mci_{gMciService, mci};
  tScopedService<tSpeechEngine> speech_{gSpeechEngine, speech};
  tScopedService<tDesktopServices> desktop_{gDesktopServices, desktop};
  tScopedService<tControlServices> controls_{gControlServices, controls};
};
