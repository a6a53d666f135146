// Wave sounds and media files through the engines (world/services/MediaEngines.h), and the
// waits of sounds: a Logo process waits with the interpreter lock released, its stop event
// watched, on the program's clock (ProgramServices().WaitForEvents, which tests replace).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class tLogoEvent;

// WaitUnlocked's answer when the calling process was stopped.
inline constexpr int kProcessStopped = -2;
// Waits for the first of the events (nil entries never fire) or ms milliseconds (negative: no
// limit). Answers the event's index, -1 when the time was over, kProcessStopped when the
// calling process was stopped first. The lock is held again on return.
int WaitUnlocked(const std::vector<tLogoEvent*>& events, int64_t ms);
// After a wait that the process's stop ended: eTerminateException (the lock is held again).
void EndStoppedProcess();

// Plays a wave file (the name trimmed; an empty name plays nothing), resolved as a media file
// and found through the media cache (its errors when it is nowhere).
// Media files of the wave device stop. Asynchronous: started and not waited for; otherwise it
// waits for the sound's end.
void PlayWave(const std::string& name, bool asynchronous);
// Stops the wave sound that plays.
void StopWave();

// The device types of MIDI and wave files, as the media control names them.
std::string MidiDeviceType();
std::string WaveDeviceType();
// Stops the files playing on a device type (nothing for the empty type).
void StopMediaFilesOfType(const std::string& deviceType);
// Plays a media file to its end, found through the media cache first (its errors when it is
// nowhere): erMCIFileProblem (181) naming it when no device plays its kind; a MIDI file stops
// all music, a wave file the wave sound.
void PlayMediaFile(const std::string& name);

// A media-control code other than 0 raises erMCI (49) with the engine's text for it, or the
// user-interface word "unknown".
void CheckMciError(int32_t code);
// A command the world never hands the media control, since it could write or delete a file:
// record, save, capture, delete, and open of a new element.
bool MciCommandRefused(const std::string& command);
