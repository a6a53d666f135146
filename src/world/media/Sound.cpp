/*
 * Plays wave sounds and media files through the engines and gives sounds a common wait that
 * releases the interpreter lock. A play call resolves the path, silences whatever shares its
 * device, starts the engine with a finished event and passes that event to WaitUnlocked. The wait
 * reports a stop as a return value, so the caller can first clean up its sound and then call
 * EndStoppedProcess to raise the exception.
 */
#include "world/media/Sound.h"

#include "core/errors/Errors.h"
#include "core/names/LangUI.h"
#include "core/processes/Processes.h"
#include "world/media/MediaCache.h"
#include "world/media/Music.h"
#include "world/prims/Environment.h"
#include "world/services/MediaEngines.h"
#include "world/services/ProgramServices.h"

int WaitUnlocked(const std::vector<tLogoEvent*>& events, int64_t ms) {
  tLogoprocess* process = CurrentProcess();
  std::vector<tLogoEvent*> all = events;
  // The stop event goes last, so the caller's indexes stay valid: with two events passed in, index
  // 2 means stopped.
  if (process) all.push_back(&process->stopEvent);
  ReleaseLock(false);
  int found = -1;
  try {
    found = ProgramServices().WaitForEvents(all, ms);
  } catch (...) {
    // The lock is taken back before the exception travels on, because callers expect to hold it.
    RegainLock(false);
    throw;
  }
  RegainLock(false);
  // An event of the caller that fired wins over a stop requested at the same time; a timeout with
  // a stop pending counts as stopped.
  if (process && (found == int(all.size()) - 1 || process->stopRequested.load()))
    return found >= 0 && found < int(events.size()) ? found : kProcessStopped;
  return found;
}

void EndStoppedProcess() {
  // Throws only on a thread that owns the interpreter lock; otherwise it simply returns.
  if (gInterpreterLock.OwnedByCurrentThread()) throw eTerminateException(0);
}

namespace {

std::string Trimmed(const std::string& text) {
  const size_t from = text.find_first_not_of(" \t");
  if (from == std::string::npos) return std::string();
  return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

}  // namespace

// The media control answers from its own table, so it is asked each time.
std::string MidiDeviceType() { return MciService().DeviceForFile("kuk.mid"); }
std::string WaveDeviceType() { return MciService().DeviceForFile("kuk.wav"); }

void StopMediaFilesOfType(const std::string& deviceType) {
  if (!deviceType.empty()) MciService().StopFiles(deviceType);
}

void PlayWave(const std::string& name, bool asynchronous) {
  const std::string trimmed = Trimmed(name);
  if (trimmed.empty()) return;
  const std::string path = GetMediaFile(ResolveFileName(fkMedia, trimmed, 0));
  StopMediaFilesOfType(WaveDeviceType());
  tFinishedEvent finished = NewFinishedEvent();
  WavePlayer().Play(path, finished);
  if (asynchronous) return;
  if (WaitUnlocked({finished.get()}, -1) == kProcessStopped) {
    // A sound that ended by itself is left alone.
    if (!finished->IsSet()) WavePlayer().Stop();
    EndStoppedProcess();
  }
}

void StopWave() {
  ReleaseLock(false);
  WavePlayer().Stop();
  RegainLock(true);
}

void PlayMediaFile(const std::string& name) {
  const std::string path = GetMediaFile(name);
  const std::string type = MciService().DeviceForFile(path);
  if (type.empty()) throw eLogoException::CreateValueText(erMCIFileProblem, name);
  // Another file of its kind stops; a MIDI file stops all music, a wave file the wave sound.
  StopMediaFilesOfType(type);
  if (type == MidiDeviceType()) StopAllMusic();
  if (type == WaveDeviceType()) WavePlayer().Stop();
  tFinishedEvent finished = NewFinishedEvent();
  CheckMciError(MciService().PlayFile(path, type, finished));
  int waited = -1;
  try {
    waited = WaitUnlocked({finished.get()}, -1);
  } catch (...) {
    // EndFile must follow the wait on both paths, so it runs here before the rethrow and again
    // below for a normal or stopped wait.
    MciService().EndFile(finished);
    throw;
  }
  MciService().EndFile(finished);
  if (waited == kProcessStopped) EndStoppedProcess();
}

void CheckMciError(int32_t code) {
  if (code == 0) return;
  std::string text = MciService().ErrorText(code);
  if (text.empty()) text = GetUIString("unknown");
  throw eLogoException::CreateValueText(erMCI, text);
}

bool MciCommandRefused(const std::string& command) {
  // The first two words, lowered, without quotes around the second.
  std::vector<std::string> words;
  std::string word;
  // The index runs one past the end, where a pretended space closes the last word. Quotes are
  // dropped, so Open "new" gives the words open and new and is refused.
  for (size_t i = 0; i <= command.size() && words.size() < 2; ++i) {
    const char c = i < command.size() ? command[i] : ' ';
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else if (c != '"') {
      word += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
  }
  if (words.empty()) return false;
  const std::string& verb = words[0];
  if (verb == "record" || verb == "save" || verb == "capture" || verb == "delete") return true;
  return verb == "open" && words.size() > 1 && words[1] == "new";
}
