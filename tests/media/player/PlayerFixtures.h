// The media files the player's tests play, written by GStreamer itself: a wave of 2.5 s and a
// short one, Theora videos of 320 x 240 and 640 x 240 (10 frames a second, 30 frames), a raw
// AVI of 320 x 240 whose frame k is the grey 20 k (13 frames), a raw AVI of 64 x 48 (10 frames a
// second, 20 frames), an MP3 of 1 s and one of 2 s without its length in a header, an MP4 when
// the encoders are there, and files that are no media: "clip.xyz" and "clip.Jpeg".
#pragma once
#include <string>

namespace playerfixtures {

constexpr const char* kWave = "clip.wav";          // 2.5 s, 8000 Hz mono
constexpr const char* kShortWave = "short.wav";    // 0.3 s
constexpr const char* kVideo320 = "video320.ogg";  // 320 x 240
constexpr const char* kVideo640 = "video640.ogg";  // 640 x 240
constexpr const char* kGreyAvi = "grey.avi";       // frame k: grey 20 k
constexpr const char* kVideo64 = "video64.avi";    // 64 x 48, 20 frames, 2 s
constexpr const char* kMp3 = "tone.mp3";           // 1 s, 32000 Hz mono
constexpr const char* kPlainMp3 = "plain.mp3";     // 2 s, 64 kbit/s, no Xing header
constexpr const char* kMp4 = "clip.mp4";           // only when MP4 can be written
constexpr const char* kNoMedia = "clip.xyz";
constexpr const char* kFakeJpeg = "clip.Jpeg";
constexpr int kGreyFrames = 13;

// Runs a launch line to its end; false on an error or after 30 s.
bool Launch(const std::string& description);
// Whether this machine can write (and so play) the MP4.
bool CanWriteMp4();
// Writes every file into the folder (which exists); false naming the one that failed.
bool WritePlayerFixtures(const std::string& folder, std::string& failed);

}  // namespace playerfixtures
