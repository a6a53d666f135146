// The answers of a machine without media engines and of an absent desktop.
#include "world/services/MediaEngines.h"

#include <cctype>

#include "core/processes/Processes.h"
#include "world/services/DesktopServices.h"

// make_shared needs the complete tLogoEvent, which the header only declares, so this is defined
// here and not inline. Each call makes a new event, so two sounds never share one.
tFinishedEvent NewFinishedEvent() { return std::make_shared<tLogoEvent>(false); }

// --- MIDI ---

bool tMidiOut::Open() { return false; }
void tMidiOut::Reset() {}
void tMidiOut::Close() {}
void tMidiOut::NoteOn(int32_t, int32_t, int32_t) {}
void tMidiOut::NoteOff(int32_t, int32_t, int32_t) {}
void tMidiOut::ProgramChange(int32_t, int32_t) {}
void tMidiOut::ControlChange(int32_t, int32_t, int32_t) {}

// --- waves ---

void tWavePlayer::Play(const std::string&, const tFinishedEvent& finished) {
  // With nothing to play, the sound counts as ended at once; otherwise a process waiting on the
  // event would hang. A null event is accepted and skipped.
  if (finished) finished->Set();
}
void tWavePlayer::Stop() {}

// --- the media control ---

std::string tMciService::DeviceForFile(const std::string&) { return std::string(); }
// Unlike tWavePlayer::Play, this leaves the event untouched: the error code alone says that
// nothing started, so a caller must check it before waiting.
int32_t tMciService::PlayFile(const std::string&, const std::string&, const tFinishedEvent&) {
  return kMciNoDevice;
}
void tMciService::EndFile(const tFinishedEvent&) {}
void tMciService::StopFiles(const std::string&) {}
int32_t tMciService::Send(const std::string&, std::string& reply, bool) {
  // Cleared so that text left in the caller's string from an earlier command is not taken for this
  // one's reply.
  reply.clear();
  return kMciNoDevice;
}
int32_t tMciService::OpenAlias(const std::string&, const std::string&, std::string& reply) {
  reply.clear();
  return kMciNoDevice;
}
int32_t tMciService::OpenWindow(const tMciWindowRequest&, int32_t& deviceId) {
  // 0 also lies in the range of real device ids, so only the returned code tells failure from
  // success.
  deviceId = 0;
  return kMciNoDevice;
}
int32_t tMciService::Close(const std::string&) { return kMciNoDevice; }
std::string tMciService::ErrorText(int32_t) { return std::string(); }

// --- speech ---

bool tSpeechEngine::Create(tSpeechEvents&) { return false; }
std::vector<std::string> tSpeechEngine::Voices() { return {}; }
std::string tSpeechEngine::CurrentVoice() { return std::string(); }
bool tSpeechEngine::SelectVoice(const std::string&) { return false; }
bool tSpeechEngine::Speak(const std::string&) { return false; }
tVoiceInfo tSpeechEngine::Describe(const std::string&) { return tVoiceInfo(); }

// --- the desktop ---

const char* const kProgramCursorNames[kProgramCursorCount] = {
    "turtle", "pane",   "button",    "text",           "wave",    "midi",
    "video",  "hslide", "vslide",    "select",         "fill",    "pencil",
    "line",   "rectangle", "rectanglefilled", "ellipse", "ellipsefilled", "spray",
    "erase",  "web",    "hand",      "weblink",        "colorpicker", "melody"};

void tDesktopServices::PointerPos(int32_t& x, int32_t& y) { x = y = 0; }
void tDesktopServices::SetPointerPos(int32_t, int32_t) {}
int32_t tDesktopServices::SystemMetric(int32_t) { return 0; }
void tDesktopServices::FixedFontCharSize(int32_t& width, int32_t& height) { width = height = 0; }
bool tDesktopServices::SetCustomCursor(const tPicturePixels&, bool) { return false; }
void tDesktopServices::SetScreenCursor(int32_t) {}
// Matches SetScreenCursor doing nothing: putting back the "last" cursor after a move or resize
// asks for the default, 0.
int32_t tDesktopServices::ScreenCursor() { return 0; }
uint8_t tDesktopServices::ButtonsDown() { return 0; }
std::vector<int32_t> tDesktopServices::ActiveJoysticks() { return {}; }
bool tDesktopServices::OpenUrl(const std::string&) { return false; }

namespace {

// Works on its own copy. The cast matters because tolower is undefined for negative values, which
// 8-bit characters above 127 become where char is signed.
std::string AsciiLowered(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct tExtension {
  // Lower case and without the dot, since the lookup compares exactly with the lowered extension.
  const char* extension;
  const char* type;
};
// In place of the system profile's "mci extensions".
constexpr tExtension kExtensions[] = {
    {"wav", "waveaudio"},  {"aif", "waveaudio"},  {"aiff", "waveaudio"}, {"flac", "waveaudio"},
    {"ogg", "waveaudio"},  {"mid", "sequencer"},  {"midi", "sequencer"}, {"rmi", "sequencer"},
    {"mp3", "mpegvideo"},  {"mpg", "mpegvideo"},  {"mpeg", "mpegvideo"}, {"avi", "mpegvideo"},
    {"mp4", "mpegvideo"},  {"ogv", "mpegvideo"},  {"wmv", "mpegvideo"},  {"mov", "mpegvideo"},
};

}  // namespace

std::string MciDeviceTypeOf(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  const size_t slash = fileName.find_last_of("/\\");
  // A dot before the last separator belongs to a folder: in "songs.mid/intro" the dot is at 5 and
  // the slash at 9, so the file has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  // Only the part after the last dot counts: "a.b.MID" gives "mid", hence "sequencer". A name
  // ending in a dot gives an empty extension, which matches no entry.
  const std::string extension = AsciiLowered(fileName.substr(dot + 1));
  for (const tExtension& known : kExtensions)
    if (extension == known.extension) return known.type;
  return {};
}

