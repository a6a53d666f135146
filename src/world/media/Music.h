// The music of Logo processes over the one MIDI output (tMidiOut): the music users and the
// delayed closing of the output, the 16 channels, each thread's music state (octave, tempo,
// note lengths, instrument, velocity), the sounding of a chord for a time (PlayNotes) and the
// melody notation (PlayMelodyToken). Several processes play at once, each on its own channel.
//
// The primitives call these holding the interpreter lock; PlayNotes and the sound waits leave
// it while they wait. The channel table and the users have locks of their own (inner locks),
// and every call of the MIDI engine is made under the output's lock.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct ProcessMusicState;

// The MIDI note of a rest.
inline constexpr int32_t kRestNote = 128;
// The longest duration a note or rest may ask for, in milliseconds.
inline constexpr int32_t kMaxNoteMs = 65535;
// The MIDI output closes this long after its last user left.
inline constexpr int32_t kMidiCloseDelayMs = 500;

// --- music users and the MIDI output ---
// The calling thread becomes a music user: the first user opens the output (a device that
// cannot be opened leaves notes silent). A Logo process joins the stop list.
void BeginMusic();
// The thread stops being a music user; the output closes 500 ms after the last one left (one
// that could not be opened is tried again by the next user).
void EndMusic();
// Every music user's wait ends with eStopPlayException, the output closes and nobody is a user
// any more (a MIDI file begins to play).
void StopAllMusic();
bool MidiOutputOpen();

// --- the calling thread's music state ---
// On the thread's first music operation: a free channel (erFreeChannel 120 when there is
// none), its instrument and tempo from the defaults of later threads.
void EnsureMusicState();
// Octave 3, length 4, no tempo step, tempo 120, program 0, velocity 127, also as defaults.
void ResetMusicState();
// Tempo and the seven durations (milliseconds, rounded); also the default tempo.
void SetMusicTempo(int32_t tempo);
// The other settings of the thread's state, each also the default of later threads.
void SetMusicOctave(int32_t octave);
void SetMusicDefaultLength(int32_t length);
void SetMusicTempoStep(int32_t step);
void SetMusicVelocity(int32_t velocity);
// The thread's program and the default of later threads; 128 silences the thread's notes.
void SetInstrument(int32_t program);
// The number of free channels of 16.
int32_t FreeMusicChannelCount();
// Gives the thread's channel back when its state was made, and frees the state's event.
void FreeMusicChannel(ProcessMusicState& music);

// --- sounding ---
// Sounds the chord for ms milliseconds with the interpreter lock released (a first note of 128
// or more is a rest): note ons in order, one wait, note offs in order, so the next chord starts
// after this one's offs. A stop of all music ends it with eStopPlayException (no note offs:
// the output is closed); a stopped process switches its notes off and ends with
// eTerminateException.
void PlayNotes(const std::vector<int32_t>& notes, int32_t ms);
// Sounding without waiting, for the GUI thread's melody composer, which times its notes with
// timers of its own: the note ons of the chord on the thread's channel now (a first note of
// 128 or more is a rest and sends nothing), the note offs when the caller's time is up.
void StartNotes(const std::vector<int32_t>& notes);
void StopNotes(const std::vector<int32_t>& notes);
// Milliseconds of a note length (1, 2, 4 ... 64) at the thread's tempo; 0 for another length.
int32_t MusicDuration(int32_t length);
// A MIDI program from a number 0..max (erMinMax 26 outside) or an instrument name of the
// dictionary's section InstrumentNames (erBadValue 9 naming the text when none matches).
int32_t InstrumentFromText(const std::string& text, int32_t max);
// Plays one token of the melody notation; erBadValue (9) naming the token when it is
// malformed (also a tempo above 65535).
void PlayMelodyToken(const std::string& token);

// Set by the melody composer's Stop button; a wait of the GUI thread in PlayNotes clears it
// when it starts and ends early when it is set. The world's.
std::atomic<uint8_t>& GuiMusicStop();

// The defaults every thread starts from and the channel table as they were at program start
// (tests).
void ResetMusicForTests();
