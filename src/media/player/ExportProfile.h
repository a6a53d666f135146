// The export half of the export settings: the encoding profile of an output kind (kOutputKinds of
// ExportSettings.h) on the encoders and muxers installed, with the video and audio formats the
// settings choose (or the project's), and the encoder settings a bit rate or a quality gives.
//
//   kind  container       video                 audio
//   0     asfmux          avenc_wmv2            avenc_wmav2
//   1     asfmux          (none)                avenc_wmav2
//   2     mp4mux          avenc_mpeg4           voaacenc (FFmpeg's AAC has the lowest rank)
//   3     avimux          avenc_dvvideo (PAL, NTSC for a height of 480)   raw PCM
//   4     avimux          raw I420              raw PCM
//   5     avimux          avenc_mpeg4           lamemp3enc
//   6     id3mux          (none)                lamemp3enc
//   7     wavenc          (none)                raw PCM
//   8     the settings' multiplexer (mp4mux when none) with the settings' compressors
//   9     avimux with the settings' compressors
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "media/ExportSettings.h"

typedef struct _GstElement GstElement;
typedef struct _GstEncodingProfile GstEncodingProfile;

struct tExportPlan {
  GstEncodingProfile* profile = nullptr;  // owned by the caller
  bool video = false;  // which of the project's streams are written
  bool audio = false;
  // The encoder settings by element factory: property and value as text.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> encoderSettings;
};

// The plan of an export of a project of the given formats; false with the reason (the kind, a
// missing element naming it, nothing to write) in error.
bool MakeExportPlan(const tOutputSettings& settings, const tVideoFormat& project,
                    const tAudioFormat& projectAudio, tExportPlan& plan, std::string& error);

// Watches a pipeline's elements as they come: the encoders get the plan's settings, and the
// libav video encoders, whose buffers come out of Debian 12's FFmpeg without time stamps, get
// the stamps of the pictures that went in back (they make no B-frames, so out follows in).
void WatchExportEncoders(GstElement* pipeline, const tExportPlan& plan);
// The stamps put back on one such encoder's buffers.
void RestoreEncoderStamps(GstElement* encoder);
