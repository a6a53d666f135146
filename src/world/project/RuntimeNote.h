// The runtime's mark: an ELF note that the runtime program carries in a segment of notes of its
// own, as the build id is carried, by which logo-pack tells the runtime from any other file. A
// copy of another program, or of a text file, with a project appended would never run the
// project; stripping keeps the note, and a program packed from the runtime still carries it.
#pragma once
#include <cstdint>

inline constexpr char kRuntimeNoteName[] = "LogoRuntime";
inline constexpr uint32_t kRuntimeNoteType = 1;
// The layout of the appended archive the runtime reads (Archive.h), the note's descriptor.
inline constexpr uint32_t kRuntimeNoteLayout = 1;

// The note as it lies in the file, after the name's and the descriptor's sizes and the type
// that every ELF note begins with: the name, then the layout, each a whole number of 4-byte
// words.
static_assert(sizeof(kRuntimeNoteName) % 4 == 0);

// Whether the bytes are an ELF file (either class, either byte order) one of whose note
// segments holds the runtime's note of this layout. Any bytes are safe: headers and notes that
// point outside the file are no note.
bool CarriesRuntimeNote(const uint8_t* data, uint64_t size);
