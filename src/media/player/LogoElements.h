// GStreamer elements of our own, registered with the program (not in a plugin file):
//
// "logoeffect", the video effect filter: six integer parameters, applied in this order to
// every picture: square (0..64; 2 and above: the picture in blocks of that size), relief
// (-100..100: above 0 embossed, below 0 engraved, as grey), brightness (-255..255, added),
// contrast (-100..100, percent around the middle grey), saturation (-100..100, percent off or
// beyond grey), fade (0..255, the amount of the property "colour", 0xRRGGBB, mixed in). All 0 is
// the picture unchanged.
//
// "logogargle", the gargle of the catalogue's audio effect: the sound's amplitude modulated
// from 0 to 1 by a triangle (form 0) or square (form 1) wave of freq hertz (1..500).
#pragma once
#include <array>
#include <cstdint>
#include <string>

typedef struct _GstElement GstElement;

// Registers both once GStreamer is ready; false when it is not.
bool RegisterLogoElements();

// The effect filter's parameters by name, in the order SetEffectParams hands them on.
inline constexpr std::array<const char*, 6> kEffectParameters = {
    "brightness", "contrast", "saturation", "relief", "square", "fade"};
struct tEffectRange {
  int32_t min, max;
};
inline constexpr std::array<tEffectRange, 6> kEffectRanges = {
    {{-255, 255}, {-100, 100}, {-100, 100}, {-100, 100}, {0, 64}, {0, 255}}};

// Sets the six parameters on a logoeffect; a value outside its range leaves them all as they
// were and answers the reason, naming the parameter.
std::string SetLogoEffectParameters(GstElement* effect, const std::array<int32_t, 6>& values);

// The effect filter between converters, as one element for a graph's video filter; nil when
// it cannot be made. effect is set to the filter inside (owned by the bin).
GstElement* MakeEffectBin(GstElement*& effect);
