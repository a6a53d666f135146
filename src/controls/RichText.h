// The rich text of text boxes: our own reader and writer of a subset of RTF, and the
// conversion between its model and a QTextDocument.
//
// Read: \rtf1, the font table (\fN, \fcharsetN, the name), the colour table (\redN \greenN
// \blueN), \b \i \ul \ulnone \strike (each with an optional 0), \fsN, \fN, \cfN, \plain, \par,
// \pard, \ql \qc \qr \qj, \tab, \line, \uN with \ucN, \'hh in the code page of \ansicpgN, and
// the escaped \\ \{ \}. Every other group is skipped; pictures, objects and fields never open
// or load anything (a field shows its result's text). Bytes from outside are bounded: a depth
// of groups and a size cap, beyond which the reading fails and changes nothing.
#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class QTextDocument;

struct tRichRun {
  QString text;
  bool bold = false, italic = false, underline = false, strike = false;
  int32_t halfPoints = 20;  // \fs
  int32_t font = -1;        // index into fonts, -1: the document's default
  int32_t colour = 0;       // index into colours, 0: automatic
  bool SameFormat(const tRichRun& o) const {
    return bold == o.bold && italic == o.italic && underline == o.underline &&
           strike == o.strike && halfPoints == o.halfPoints && font == o.font &&
           colour == o.colour;
  }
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
};

// The most nested groups, the largest input read, and the most paragraphs and runs it may
// make (each becomes a block or fragment of the box's document).
inline constexpr int32_t kRtfMaxDepth = 256;
inline constexpr size_t kRtfMaxBytes = size_t(16) << 20;
inline constexpr size_t kRtfMaxParagraphs = 100000;
inline constexpr size_t kRtfMaxRuns = 1000000;

// Whether the bytes are RTF at all (they begin with "{\rtf").
bool LooksLikeRtf(const std::string& bytes);
// Reads RTF; false with the reason in error when it is too deep, too large or not RTF.
bool ReadRtf(const std::string& bytes, tRichDocument& doc, std::string& error);
// Writes the model as RTF (ASCII: other characters as \uN? or \'hh).
std::string WriteRtf(const tRichDocument& doc);

// The model into a document (replacing its content) and out of one. The charset of a font is
// kept as a property of the character format (kCharsetProperty).
inline constexpr int kCharsetProperty = 0x100000 + 1;  // QTextFormat::UserProperty + 1
void RichToDocument(const tRichDocument& rich, QTextDocument& doc);
tRichDocument DocumentToRich(const QTextDocument& doc);
