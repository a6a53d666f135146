// The project's view of its container: the text, the language and the image chunks of an LGF
// project, read from and written to bytes held in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "world/project/Lgf.h"

// Type under which the built-in Logo texts ("*name.ext") are compiled into the program.
inline constexpr const char* kLogoTextResourceType = "LOGOTEXT";

struct tProjectContainer {
  std::string language;             // the first "LA 1" payload; empty without one
  bool hasText = false;             // a first text chunk was found
  std::string text;                 // its payload, a "TXZ1" chunk's unpacked
  // The image chunks in container order, each whole: tag ("IM 1" or "IMZ1"), length, payload.
  std::vector<std::string> images;
};

// How much a packed text chunk ("TXZ1") may unpack to, and the error that refuses one that
// claims more or does not unpack to its claim.
struct tPackedTextLimit {
  int64_t bytes;
  errorConst error;
};
inline constexpr tPackedTextLimit kProjectTextLimit{kLgfMaxTextSize, erQuorvinProject};

// False when the bytes are not an LGF project ("LGF04" or "LGF05" and a chunk count above 0
// that fits). A header with a negative count or one that cannot fit answers false when probing
// and raises erQuorvinProject (60) when loading; so does a chunk that reaches past the end. A
// packed text is checked against the limit before it is unpacked and raises the limit's error
// when it claims more or is damaged.
bool ReadProjectContainer(const std::string& bytes, tProjectContainer& container, bool probe = true,
                          const tPackedTextLimit& limit = kProjectTextLimit);

// "LGF05" with an "LA 1" chunk for a language other than empty or "english", else "LGF04"; one
// "TX 1" chunk with the text, then the image chunks, whole as the reader keeps them, in the
// given order.
std::string WriteProjectContainer(const std::string& text, const std::string& language,
                                  const std::vector<std::string>& images);
