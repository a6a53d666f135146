// Images in the LGF container: the image chunk's payload (zero angle, loop, style, frame-set
// records of "FS 1" chunks of picture chunks), written in memory and read sequentially, a packed
// chunk straight out of its zlib stream.
#include <cmath>
#include <cstring>
#include <memory>

#include "core/errors/Errors.h"
#include "turtles/Dib.h"
#include "turtles/LogoImage.h"
#include "turtles/PayloadReader.h"
#include "world/project/Lgf.h"

namespace {

// Frame sets and pictures one image may hold: a damaged count cannot make millions of empty
// ones out of a few packed bytes.
constexpr int64_t kMaxImageEntries = int64_t(1) << 20;

[[noreturn]] void Bad(const char* why) { throw EInvalidGraphic(why); }

// Writes the low byte first, so 258 becomes 02 01 00 00. The shifts work on an unsigned copy,
// which keeps them well defined for negative values.
void Put32(std::string& s, int32_t value) {
  const uint32_t v = uint32_t(value);
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// The inverse of Put32. A set top bit comes back as a negative number, so callers reading a count
// or length have to test for that.
int32_t Le32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

// The payload of an image chunk as a reader: plain, or unpacked as it is read.
std::unique_ptr<tPayloadReader> PayloadOf(bool packed, const uint8_t* data, size_t size) {
  if (!packed) return std::make_unique<tMemoryPayloadReader>(data, size);
  // A packed payload starts with four bytes giving its unpacked size, and the zlib stream follows.
  // The claim is checked against the packed size before a reader is made.
  if (size < 4) Bad("packed chunk without its size");
  const int32_t claimed = Le32(data);
  if (!LgfClaimFits(claimed, size - 4, kLgfMaxUnpackedSize)) Bad("bad unpacked size");
  return std::make_unique<tInflatePayloadReader>(data + 4, size - 4, uint64_t(claimed));
}

// Damage found while reading becomes the Logo error for image files. The half-built image is freed
// by its tNewValue when the error leaves this function.
tLogoImage* ImageFromPayload(bool packed, const uint8_t* data, size_t size, bool firstOnly) {
  tNewValue<tLogoImage> image(new tLogoImage());
  try {
    std::unique_ptr<tPayloadReader> in = PayloadOf(packed, data, size);
    image->ReadPayload(*in, firstOnly);
  } catch (const EInvalidGraphic&) {
    RaiseImageFile(".LGF");
  }
  return image.Take();
}

}  // namespace

std::string tLogoImage::Payload() const {
  std::string out;
  // The angle is stored as an 8-byte double, so digits that only a wider long double can hold are
  // lost on saving.
  double zero = double(info.zeroAngle);
  uint64_t bits;
  std::memcpy(&bits, &zero, 8);
  for (int i = 0; i < 8; ++i) out += char((bits >> (8 * i)) & 0xFF);
  out += char(info.loop);
  out += char(info.style);
  Put32(out, Count());
  for (tLogoFrame* f : frameSets) {
    // The number of chunks in this frame-set record, which ReadPayload reads back as chunks.
    Put32(out, 1);
    out += "FS 1";
    const size_t lengthAt = out.size();
    // Holds the place of the length, which is known only once the pictures are written; the loop
    // below overwrites these four bytes.
    Put32(out, 0);
    const size_t start = out.size();
    Put32(out, f->Count());
    for (tLogoPicture* p : f->pictures) p->SaveToStream(out);
    const size_t length = out.size() - start;
    if (length > size_t(INT32_MAX)) throw EStreamError("Stream write error");
    for (int i = 0; i < 4; ++i) out[lengthAt + size_t(i)] = char((length >> (8 * i)) & 0xFF);
  }
  return out;
}

void tLogoImage::SaveToStream(TStream& stream, int32_t level) {
  StartLgfStream(stream);
  AppendLeveledChunk(stream, kLgfTagImage, kLgfTagImageZ, Payload(), std::clamp(level, 0, 9));
}

// Fills this image as it reads, so a throw can leave it partly filled. ImageFromPayload therefore
// calls it on a fresh image that it can discard.
void tLogoImage::ReadPayload(tPayloadReader& in, bool firstOnly) {
  const double zero = in.ReadDouble();
  // A NaN would make the info unequal even to itself when images' infos are compared.
  if (!std::isfinite(zero)) Bad("bad zero angle");
  info.zeroAngle = zero;
  info.loop = in.ReadByte() ? 1 : 0;
  info.style = in.ReadByte() ? kStyleHeading : kStyleFrame;
  const int32_t k = in.ReadInt32();
  // Each frame set takes at least the four bytes of its chunk count, so 40 bytes left allow at
  // most 10. The chunk and picture counts below are bounded the same way.
  if (k < 0 || uint64_t(k) > in.Left() / 4) Bad("bad frame-set count");
  int64_t entries = 0;
  for (int32_t i = 0; i < k && !(firstOnly && i > 0); ++i) {
    const int32_t chunks = in.ReadInt32();
    if (chunks < 0 || uint64_t(chunks) > in.Left() / 8) Bad("bad chunk count");
    tNewValue<tLogoFrame> frame(new tLogoFrame());
    // One counter covers frame sets and pictures of the whole image together.
    if (++entries > kMaxImageEntries) Bad("too many frame sets");
    bool seen = false;
    for (int32_t c = 0; c < chunks; ++c) {
      char tag[4];
      in.Read(tag, 4);
      const int32_t length = in.ReadInt32();
      if (length < 0 || uint64_t(length) > in.Left()) Bad("bad chunk length");
      const uint64_t end = in.Position() + uint64_t(length);
      // Only the first "FS 1" chunk of a record is read; a repeated one or another tag is passed
      // over by SkipTo.
      if (!seen && std::memcmp(tag, "FS 1", 4) == 0) {
        seen = true;
        const int32_t m = in.ReadInt32();
        if (m < 0 || uint64_t(m) > in.Left() / 4) Bad("bad picture count");
        for (int32_t j = 0; j < m && !(firstOnly && j > 0); ++j) {
          if (++entries > kMaxImageEntries) Bad("too many pictures");
          frame->Add(tLogoPicture::CreateFromStream(in));
        }
      }
      // Goes to the chunk's stated end, past pictures that firstOnly left unread.
      in.SkipTo(end);
    }
    AddFrameSet(frame.Take());
  }
}

void tLogoImage::LoadFromLgf(TStream& stream, bool firstOnly, int32_t n) {
  CheckLgfHeader(stream, lgfImage);
  int32_t seen = 0;
  tLgfChunk found;
  const bool any = ForEachLgfChunk(stream, [&](const tLgfChunk& c) {
    if (c.tag != kLgfTagImage && c.tag != kLgfTagImageZ) return false;
    // Counts image chunks only: with n = 1 the first is passed over and the second is taken.
    if (seen++ < n) return false;
    found = c;
    return true;
  });
  if (!any) return;
  std::string bytes(size_t(found.length), '\0');
  if (stream.Seek(found.payload, kSeekBegin) != found.payload ||
      (found.length > 0 && stream.Read(bytes.data(), int32_t(found.length)) != found.length))
    RaiseImageFile(".LGF");
  // Loads into a separate image, so a damaged payload leaves this one untouched. AddFrameSet takes
  // its own references, which keep the frame sets alive after the temporary image goes.
  tRefHolder loaded(ImageFromPayload(found.tag == kLgfTagImageZ,
                                     reinterpret_cast<const uint8_t*>(bytes.data()),
                                     bytes.size(), firstOnly));
  auto* image = static_cast<tLogoImage*>(loaded.get());
  info = image->info;
  for (tLogoFrame* f : image->frameSets) AddFrameSet(f);
}

tLogoImage* ImageFromChunk(const std::string& chunk, bool firstOnly) {
  if (chunk.size() < size_t(kLgfChunkHeaderSize)) RaiseImageFile(".LGF");
  const auto* p = reinterpret_cast<const uint8_t*>(chunk.data());
  const int32_t length = Le32(p + 4);
  // The stated length must match exactly: with the 8-byte header, a 20-byte chunk has to say 12.
  if (length < 0 || size_t(length) != chunk.size() - kLgfChunkHeaderSize) RaiseImageFile(".LGF");
  const bool packed = std::memcmp(p, kLgfTagImageZ, 4) == 0;
  if (!packed && std::memcmp(p, kLgfTagImage, 4) != 0) RaiseImageFile(".LGF");
  return ImageFromPayload(packed, p + kLgfChunkHeaderSize, size_t(length), firstOnly);
}
