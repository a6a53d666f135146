// The text source's names: "pttextprotocol://" followed by the text and its settings,
//
//   pttextprotocol://TEXT[?KEY=VALUE[&KEY=VALUE]...]
//
// TEXT is UTF-8 with "%XX" escapes (a "?" or "&" of the text, a line break as %0A). The keys:
// duration (seconds, 0.1 to 3600), width and height (16 to 4096, even), fps (1 to 60), size
// (the text's height as a fraction of the picture's, 0.01 to 1), font (a font name, escapes as in
// the text), colour and background (RRGGBB or AARRGGBB in hexadecimal). What is not given takes
// the text source's default format, 320 x 240 at 15 frames a second, for 5 seconds, white on
// black in the title font. The comparison of the protocol is exact.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "media/MediaTime.h"

inline constexpr std::string_view kTextProtocol = "pttextprotocol://";

// Whether the name begins with "pttextprotocol://" (exactly).
bool IsTextSourceName(std::string_view name);

struct tTextSourceSpec {
  std::string text;
  tMediaTime duration = 5 * kMediaTimeUnitsPerSecond;
  int32_t width = 320;
  int32_t height = 240;
  int32_t framesPerSecond = 15;
  double size = 0.06;
  std::string font = "Tahoma";
  uint32_t colour = 0xFFFFFFFF;      // ARGB
  uint32_t background = 0xFF000000;  // ARGB
};

// The settings of a text source name; false with the reason in error when the name is not one
// (another protocol, a bad escape, an unknown key, a value out of its range, a text past 4096
// bytes or a name past 16384).
bool ParseTextSourceName(std::string_view name, tTextSourceSpec& spec, std::string& error);
