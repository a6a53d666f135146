// The rich text of text boxes: our own reader and writer of a subset of RTF, and the
// conversion between its model and a QTextDocument.
//
// Read: \rtf1, the font table (\fN, \fcharsetN, the name), the colour table (\redN \greenN
// \blueN), \b \i \ul \ulnone \strike (each with an optional 0), \fsN, \fN, \cfN, \plain, \par,
// \pard, \ql \qc \qr \qj, \tab, \line, \uN with \ucN, \'hh in the code page of \ansicpgN, and
// the escaped \\ \{ \}. Pictures (\pict with PNG, JPEG, bitmap or metafile data in hex or
// \bin, their sizes and scales; \*\shppict read, \nonshppict skipped) stand in the text and
// are drawn through the image layer's picture readers; an object (\object) is kept as the RTF
// it came in and shows its result's picture; a field shows its result (\fldrslt). Every other
// group is skipped; nothing opens or loads anything. Bytes from outside are bounded: a depth of
// groups, a size cap and counts of paragraphs, runs and pictures, beyond which the reading
// fails and changes nothing; the pixels drawn are bounded too (RichToDocument).
#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class QTextDocument;

struct tRichRun {
  QString text;  // one object replacement character for an embedded thing
  bool bold = false, italic = false, underline = false, strike = false;
  int32_t halfPoints = 20;  // \fs
  int32_t font = -1;        // index into fonts, -1: the document's default
  int32_t colour = 0;       // index into colours, 0: automatic
  int32_t embed = -1;       // index into embeds: a picture or an object, -1: text
  // Embedded things stand alone, one to a run.
  bool SameFormat(const tRichRun& o) const {
    return bold == o.bold && italic == o.italic && underline == o.underline &&
           strike == o.strike && halfPoints == o.halfPoints && font == o.font &&
           colour == o.colour && embed < 0 && o.embed < 0;
  }
};

// The data of a picture as its group gives them.
enum class tRichPictureKind : uint8_t { kNone, kPng, kJpeg, kDib, kBitmap, kWmf, kEmf };
struct tRichPicture {
  tRichPictureKind kind = tRichPictureKind::kNone;
  std::string data;                        // hex read, or \bin
  int32_t width = 0, height = 0;           // \picw \pich: a bitmap's pixels, a metafile's 0.01 mm
  int32_t goalWidth = 0, goalHeight = 0;   // \picwgoal \pichgoal: twips
  int32_t scaleX = 100, scaleY = 100;      // \picscalex \picscaley: per cent
  int32_t mapMode = 8;                     // \wmetafileN
  int32_t bitsPerPixel = 1, planes = 1, widthBytes = 0;  // a device-dependent bitmap's (\wbitmap)
};
// A picture or an object of the text: the RTF written back for it (a picture's in our own
// writing, an object's as it came), and the picture it shows (kind kNone: none).
struct tRichEmbed {
  std::string rtf;
  tRichPicture picture;
};

enum tRichAlign : uint8_t { kAlignLeftText = 0, kAlignCentreText, kAlignRightText, kAlignJustifyText };

struct tRichParagraph {
  tRichAlign align = kAlignLeftText;
  std::vector<tRichRun> runs;
};

struct tRichFont {
  QString name;
  int32_t charset = 0;
};

struct tRichDocument {
  std::vector<tRichFont> fonts;
  std::vector<uint32_t> colours{0};  // 0xRRGGBB; entry 0 is automatic
  std::vector<tRichParagraph> paragraphs{tRichParagraph{}};
  std::vector<tRichEmbed> embeds;
};

// The most nested groups, the largest input read, and the most paragraphs and runs it may
// make (each becomes a block or fragment of the box's document).
inline constexpr int32_t kRtfMaxDepth = 256;
inline constexpr size_t kRtfMaxBytes = size_t(16) << 20;
inline constexpr size_t kRtfMaxParagraphs = 100000;
inline constexpr size_t kRtfMaxRuns = 1000000;
inline constexpr size_t kRtfMaxEmbeds = 4096;
// The pixels a document's pictures may be decoded into and shown with, in all; a picture past
// it shows empty.
inline constexpr int64_t kRtfMaxPicturePixels = int64_t(1) << 24;
// The largest side a picture is shown with.
inline constexpr int32_t kRtfMaxPictureSide = 4096;

// Whether the bytes are RTF at all (they begin with "{\rtf").
bool LooksLikeRtf(const std::string& bytes);
// Reads RTF; false with the reason in error when it is too deep, too large or not RTF.
bool ReadRtf(const std::string& bytes, tRichDocument& doc, std::string& error);
// Writes the model as RTF (ASCII: other characters as \uN? or \'hh).
std::string WriteRtf(const tRichDocument& doc);
// A picture's group as WriteRtf writes it: its kind, every size and scale, the data in hex.
std::string PictureRtf(const tRichPicture& picture);

// The model into a document (replacing its content) and out of one. The charset of a font is
// kept as a property of the character format (kCharsetProperty); a picture or object is an
// image in the document, its RTF kept in its format (kEmbedProperty, bytes); an image without
// it (one pasted) is written as a PNG picture.
inline constexpr int kCharsetProperty = 0x100000 + 1;  // QTextFormat::UserProperty + 1
inline constexpr int kEmbedProperty = 0x100000 + 2;
void RichToDocument(const tRichDocument& rich, QTextDocument& doc);
tRichDocument DocumentToRich(const QTextDocument& doc);
