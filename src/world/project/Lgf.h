// The LGF container: the one container of projects, images and the program's clipboard data.
//
// Header: "LGF", two version digits ("04", or "05" when a language chunk starts the stream),
// int32 chunk count. Chunks: 4-byte tag, int32 payload length, payload; no padding.
// All integers little-endian. Every size read is checked against the stream before use; a
// broken container raises erImageFile with ".LGF".
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/streams/Streams.h"

inline constexpr char kLgfTagLanguage[] = "LA 1";
inline constexpr char kLgfTagText[] = "TX 1";
inline constexpr char kLgfTagTextZ[] = "TXZ1";  // int32 text size, then the text as zlib data
inline constexpr char kLgfTagImage[] = "IM 1";
inline constexpr char kLgfTagImageZ[] = "IMZ1";
inline constexpr char kLgfTagIcon[] = "IC 1";
inline constexpr char kLgfTagIconZ[] = "ICZ1";
inline constexpr int kLgfHeaderSize = 9;
inline constexpr int kLgfCountOffset = 5;
inline constexpr int kLgfChunkHeaderSize = 8;
// A compressed payload never unpacks to more than this (and never beyond what zlib can make of
// the bytes at hand), so a damaged size cannot ask for unbounded memory.
inline constexpr int64_t kLgfMaxUnpackedSize = int64_t(1) << 30;
// A packed text chunk claims at most this: twice the longest word, far above any project's text
// (its pictures sit in chunks of their own), so a claim beyond it is refused unread.
inline constexpr int64_t kLgfMaxTextSize = int64_t(1) << 27;

enum tLgfMode : int { lgfProbe = 0, lgfImage = 1, lgfProject = 2 };

// Rewinds and reads the header. Answers 4 or 5 (stream after the 5 version bytes) or 0.
// Modes 1 and 2: a newer version raises erImageFileVersionPlugin (".LGF" / ".QVP"), a package
// head ("QVK" and two digits) erPackage; mode 1 raises erImageFile (".LGF") where it would
// answer 0.
int CheckLgfHeader(TStream& s, int mode);
// The chunk count after a valid header (stream left after it), else 0. A negative count or one
// that cannot fit in the stream answers 0 when probing and raises erImageFile otherwise.
int32_t LgfChunkCount(TStream& s, int mode);

struct tLgfChunk {
  std::string tag;
  int64_t payload = 0;  // position of the payload
  int64_t length = 0;
};
// Hands every chunk the count announces to visit, in order, until visit answers true (the answer
// then); the whole chain is checked first (erImageFile as below). False for a stream that is
// not LGF.
bool ForEachLgfChunk(TStream& s, const std::function<bool(const tLgfChunk&)>& visit);
// Every chunk the count announces, each checked to lie inside the stream (erImageFile when not,
// or when the count cannot be right). Empty for a stream that is not LGF.
std::vector<tLgfChunk> ListLgfChunks(TStream& s);

// Reads the int32 at offset 5, adds one, writes it back and returns to the end.
void CountLgfChunk(TStream& s);
// Appends a chunk at the end of the stream and counts it.
void AppendLgfChunk(TStream& s, const std::string& tag, const std::string& payload);
// Appends an "LA 1" chunk and counts it; nothing for an empty language.
void WriteLgfLanguage(TStream& s, const std::string& language);
// Header "05" with an "LA 1" chunk for a language other than "english", else "04"; count 0 (the
// language chunk counted); room for the text chunk's header. Answers the payload position.
int64_t WriteProjectHeader(TStream& s, const std::string& language);
// Back-patches the text chunk's tag ("TX 1" or "TXZ1") and length up to the current position,
// counts it and seeks to the end.
void EndTextChunk(TStream& s, int64_t payloadPos, bool compressed);

// The "LA 1" payload; "*" when the stream is not LGF, empty without such a chunk.
std::string ReadLgfLanguage(TStream& s);
// The language lowered ("??" when not LGF); rewinds; true when the stream is LGF and its
// language is not the loaded one.
bool LgfLanguageOf(TStream& s, std::string& language);
// The n-th text chunk (from 0, "TX 1" and "TXZ1" alike): its length, negated for "TXZ1", the
// stream left at the payload; 0 when there is no such chunk.
int64_t FindTextChunk(TStream& s, int n);
// The text of the n-th text chunk, unpacked (at most kLgfMaxTextSize); false when there is none.
bool ReadLgfText(TStream& s, int n, std::string& text);

// zlib at a level 1 to 9.
std::string LgfCompress(const std::string& data, int level);
// Whether `size` bytes of zlib data may claim to unpack to `claimed`: not negative, not above
// the limit, and not beyond what zlib can make of that many bytes.
bool LgfClaimFits(int64_t claimed, size_t size, int64_t limit);
// Unpacks zlib data that must make exactly `expected` bytes into out; false, out emptied, when
// the claim does not fit (decided before anything is allocated) or the data makes anything
// else. out grows with the bytes made, never ahead of them to the claim (nor past it by more
// than one byte).
bool LgfInflate(const uint8_t* data, size_t size, int64_t expected, int64_t limit,
                std::string& out);
// LgfInflate's bytes; erImageFile (".LGF") where it answers false.
std::string LgfUncompress(const uint8_t* data, size_t size, int64_t expected,
                          int64_t limit = kLgfMaxUnpackedSize);
// A packed payload ("TXZ1", "IMZ1", "ICZ1"): the int32 size of the bytes, then the bytes
// compressed.
std::string CompressedTextPayload(const std::string& text, int level);
// The bytes of a packed payload of at most `limit` bytes; erImageFile when it is damaged or
// claims more.
std::string UnpackTextPayload(const std::string& payload, int64_t limit = kLgfMaxUnpackedSize);

// Chunks stored at a compression level: level 0 the plain tag and the payload; above 0 the
// packed tag, the int32 size of the payload and the payload as zlib data at that level (at most
// 9).
void AppendLeveledChunk(TStream& s, const std::string& plainTag, const std::string& packedTag,
                        const std::string& payload, int level);
// A chunk's payload, unpacked when its tag is one of the packed ones ("TXZ1", "IMZ1", "ICZ1")
// and claims at most `limit` bytes.
std::string ReadChunkPayload(TStream& s, const tLgfChunk& chunk,
                             int64_t limit = kLgfMaxUnpackedSize);
// Readies a stream for appended image chunks: an empty stream gets the header "04" with count
// 0; any other must pass the image header check (erImageFile and the others when not).
void StartLgfStream(TStream& s);
// The unpacked payload of the n-th image chunk ("IM 1" and "IMZ1" alike, from 0); false when
// there is no such chunk.
bool ReadLgfImagePayload(TStream& s, int n, std::string& payload);
// The unpacked payloads of every image chunk, the last chunk first.
std::vector<std::string> ReadLgfImagePayloads(TStream& s);
// The bitmap file of the first icon chunk ("IC 1" or "ICZ1"); false when the stream is not LGF
// or has no icon.
bool ReadLgfIconBytes(TStream& s, std::string& bitmapFile);
// Appends the icon ("IC 1" at level 0, else "ICZ1") and counts it; nothing for no bytes.
void WriteLgfIcon(TStream& s, const std::string& bitmapFile, int level);

// A whole container holding one text chunk: "05" and an "LA 1" chunk when a language is given
// (any language, "english" included), else "04"; the text compressed ("TXZ1") or not.
std::string MakeLgfText(const std::string& text, const std::string& language, bool compressed);
// True when the bytes start with "LGF" and two digits.
bool LooksLikeLgf(const std::string& bytes);
