// The world's sound and speech primitives: wave sounds, media files, melodies and chords, the
// instrument, the voice and speaking, and the composer's and voice chooser's dialogs. The
// option sound silences playwave, play and say. The engines and the music unit are in
// world/media.
#pragma once

class tPrimRegistrar;

void RegisterMediaPrimitives(tPrimRegistrar& registrar);
