/*
 * Reads RTF into paragraphs of runs, writes them back, and moves them into and out of a
 * QTextDocument. ReadRtf lets tReader walk the bytes once, with a stack of group states, and hands
 * over a document only when the whole reading succeeded; RichToDocument builds blocks, text and
 * images from it. DocumentToRich collects the same structure from a QTextDocument for WriteRtf. A
 * picture or an object travels as one placeholder character plus its RTF group, which the
 * QTextDocument keeps as a property of the image, so that the same group can be written out again.
 */
#include "controls/RichText.h"

#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "controls/RichPictures.h"
#include "platform/CodePage.h"

namespace {

// The character state of a group.
struct tState {
  tRichRun format;
  enum tDest : uint8_t {
    kText,
    kSkip,
    kFontTable,
    kColourTable,
    kPicture,       // a \pict group's words and data
    kObject,        // an \object group: only its result counts
    kObjectResult,  // the result of an object: only its picture counts
  } dest = kText;
  tDest pictureFor = kText;  // where a picture of this group goes: the text or an object
  int32_t skipAfterUnicode = 1;  // \uc
  // EndObject cuts the object's RTF out of the input from here.
  size_t start = 0;  // where the group's "{" stands
};

constexpr QChar kEmbedCharacter(0xFFFC);  // the object replacement character

// One pass over the input, for one use. at_ stands behind the last byte taken. The state of the
// open group is a local of Run and the states around it lie on its stack, so a format set in a
// group ends with it, while fonts, colours and paragraphs go straight into the document. The
// document must already have a paragraph, since runs and alignments go to paragraphs.back().
class tReader {
 public:
  tReader(const std::string& bytes, tRichDocument& doc) : in_(bytes), doc_(doc) {}

  // False only for nesting beyond kRtfMaxDepth. Too many runs, paragraphs or embeds set tooLarge_
  // and the reading goes on, so the caller has to look at both. Input that stops inside a group
  // still gives true, with what was read so far.
  bool Run(std::string& error) {
    std::vector<tState> stack;
    tState state;
    size_t skipChars = 0;  // characters owed to the last \u
    while (at_ < in_.size()) {
      const char c = in_[at_++];
      if (c == '{') {
        if (stack.size() >= size_t(kRtfMaxDepth)) {
          error = "groups nested too deeply";
          return false;
        }
        stack.push_back(state);
        state.start = at_ - 1;
        // A picture's data stand in its own group; what is nested in it is not read.
        if (state.dest == tState::kPicture) state.dest = tState::kSkip;
        skipChars = 0;
        continue;
      }
      if (c == '}') {
        // The stack is now as high as when the group's own words were read, so equal depth means
        // this brace closes that very group. The picture is ended first: \result\pict may stand in
        // the object's own group, and EndObject must find the picture in place. Both need the
        // state before it is popped.
        if (picture_ && stack.size() == pictureDepth_) EndPicture(state);
        if (object_ && stack.size() == objectDepth_) EndObject(state);
        EndDestination(state);
        if (stack.empty()) break;  // the document's group ends
        state = stack.back();
        stack.pop_back();
        skipChars = 0;
        if (stack.empty()) break;
        continue;
      }
      if (c == '\\') {
        ControlWord(state, stack.size(), skipChars);
        continue;
      }
      // Raw line breaks only fold the file; a paragraph needs \par. Tested before skipChars, so
      // that they do not use up the fallback count.
      if (c == '\r' || c == '\n') continue;
      if (skipChars > 0) {
        --skipChars;
        continue;
      }
      Byte(state, uint8_t(c));
    }
    return true;
  }

 private:
  // One byte of text in the current destination.
  void Byte(tState& s, uint8_t b) {
    if (s.dest == tState::kText) {
      // One byte at a time is enough, as page_ is one of two code pages with one byte to a
      // character.
      Text(s, ToUnicode(std::string(1, char(b)), page_));
    } else if (s.dest == tState::kPicture) {
      // Hexadecimal digits, two to a byte; anything else between them is left out.
      const int v = std::isdigit(b) ? b - '0' : std::isxdigit(b) ? std::tolower(b) - 'a' + 10 : -1;
      if (v < 0) return;
      // The first digit waits in nibble_ for the second: 4 and then d give 4 * 16 + 13 = 77, one
      // byte.
      if (nibble_ < 0) {
        nibble_ = v;
      } else {
        picture_->data.push_back(char(nibble_ * 16 + v));
        nibble_ = -1;
      }
    } else if (s.dest == tState::kFontTable) {
      if (b == ';')
        fontName_.clear();
      else if (fontIndex_ >= 0 && fontName_.size() < 256)
        fontName_ += char(b);
      // Stored anew as each byte of the name comes, so the name also counts when its entry ends
      // without a ";". The whole name is decoded again from its bytes each time.
      if (b != ';' && fontIndex_ >= 0) FontAt(fontIndex_).name = ToUnicode(fontName_, page_);
    } else if (s.dest == tState::kColourTable && b == ';') {
      // \red255\green0\blue0; adds 0xFF0000. The next entry starts from 0, so a part it leaves out
      // is 0.
      doc_.colours.push_back(colour_);
      colour_ = 0;
    }
  }

  // A new run in the format, unless the last one goes on in it.
  tRichRun* RunFor(const tState& s) {
    // The pointer returned is good until the next run is added to the paragraph. Null means that
    // the limit is passed, with tooLarge_ set; callers then drop what they had.
    std::vector<tRichRun>& runs = doc_.paragraphs.back().runs;
    if (runs.empty() || !runs.back().SameFormat(s.format)) {
      if (++runCount_ > kRtfMaxRuns) {
        tooLarge_ = true;
        return nullptr;
      }
      runs.push_back(s.format);
      runs.back().text.clear();
    }
    return &runs.back();
  }

  // The placeholder character is dropped too, as it is kept for the runs that Embed makes. A \line
  // arrives as U+2028 and passes.
  void Text(tState& s, const QString& given) {
    if (s.dest != tState::kText) return;
    // Control characters other than the tab are no text.
    QString text;
    for (QChar ch : given)
      if ((ch.unicode() >= 0x20 && ch != kEmbedCharacter) || ch == QLatin1Char('\t')) text += ch;
    if (text.isEmpty()) return;
    if (tRichRun* run = RunFor(s)) run->text += text;
  }

  // A picture or an object in the text, a run of its own in the group's format.
  void Embed(const tState& s, tRichEmbed embed) {
    if (doc_.embeds.size() >= kRtfMaxEmbeds) {
      tooLarge_ = true;
      return;
    }
    // A copy, so that the index does not stay in the group's format and mark the text that
    // follows.
    tState own = s;
    own.format.embed = int32_t(doc_.embeds.size());
    // The run comes first: when it is refused, no embed is added that nothing names. Its index is
    // the place the embed takes in the list just after.
    tRichRun* run = RunFor(own);
    if (!run) return;
    run->text = QString(kEmbedCharacter);
    doc_.embeds.push_back(std::move(embed));
  }

  void StartPicture(tState& s, size_t depth) {
    // Where the picture goes has to be noted before dest is overwritten; EndPicture reads it from
    // the same group's state.
    s.pictureFor = s.dest;
    s.dest = tState::kPicture;
    picture_.emplace();
    pictureDepth_ = depth;
    nibble_ = -1;
  }

  // The picture's group ends: into the text, or the object's result shows it. A kind that is
  // none of ours is left out.
  void EndPicture(const tState& s) {
    tRichPicture picture = std::move(*picture_);
    picture_.reset();
    if (picture.kind == tRichPictureKind::kNone) return;
    if (s.pictureFor == tState::kObjectResult) {
      // The first picture of a known kind is the one shown; later ones in the result are left out.
      if (object_ && object_->picture.kind == tRichPictureKind::kNone)
        object_->picture = std::move(picture);
      return;
    }
    if (s.pictureFor != tState::kText) return;
    tRichEmbed embed;
    // Written anew from the fields read, so words that PictureWord does not know are not kept.
    // This must come before the picture is moved away.
    embed.rtf = PictureRtf(picture);
    embed.picture = std::move(picture);
    Embed(s, std::move(embed));
  }

  // The object's group ends: kept whole, as it came, from its "{" to its "}".
  void EndObject(const tState& s) {
    tRichEmbed embed = std::move(*object_);
    object_.reset();
    // at_ already stands behind the closing brace, so the length takes it in.
    embed.rtf = in_.substr(s.start, at_ - s.start);
    Embed(s, std::move(embed));
  }

  // Numbers out of range are pulled in, not refused: a size is at most 1048576 and a scale 1 to
  // 1000 percent. A size word without a number leaves its field alone, and an unknown word does
  // nothing.
  void PictureWord(const std::string& w, bool hasNumber, int32_t n) {
    tRichPicture& p = *picture_;
    auto size = [&](int32_t& field, int32_t most) {
      if (hasNumber) field = std::clamp(n, 0, most);
    };
    // The last kind word wins; macpict and pmmetafile set kNone, which makes EndPicture drop the
    // picture.
    if (w == "pngblip") p.kind = tRichPictureKind::kPng;
    else if (w == "jpegblip") p.kind = tRichPictureKind::kJpeg;
    else if (w == "emfblip") p.kind = tRichPictureKind::kEmf;
    else if (w == "dibitmap") p.kind = tRichPictureKind::kDib;
    else if (w == "wbitmap") p.kind = tRichPictureKind::kBitmap;
    else if (w == "wmetafile") {
      p.kind = tRichPictureKind::kWmf;
      p.mapMode = hasNumber ? std::clamp(n, 1, 8) : 1;
    } else if (w == "macpict" || w == "pmmetafile")
      p.kind = tRichPictureKind::kNone;
    else if (w == "picw") size(p.width, 1 << 20);
    else if (w == "pich") size(p.height, 1 << 20);
    else if (w == "picwgoal") size(p.goalWidth, 1 << 20);
    else if (w == "pichgoal") size(p.goalHeight, 1 << 20);
    else if (w == "picscalex" && hasNumber) p.scaleX = std::clamp(n, 1, 1000);
    else if (w == "picscaley" && hasNumber) p.scaleY = std::clamp(n, 1, 1000);
    else if (w == "wbmbitspixel" && hasNumber) p.bitsPerPixel = std::clamp(n, 1, 32);
    else if (w == "wbmplanes" && hasNumber) p.planes = std::clamp(n, 1, 8);
    else if (w == "wbmwidthbytes") size(p.widthBytes, 1 << 20);
  }

  // RTF numbers its fonts freely, while runs hold an index into doc_.fonts; fontIndexes_ maps one
  // to the other. With \f5 and then \f0 declared, 5 becomes index 0 and 0 becomes index 1. A
  // number met again gives the entry it had. The reference lasts only until the next font is
  // added.
  tRichFont& FontAt(int32_t number) {
    auto it = fontIndexes_.find(number);
    if (it == fontIndexes_.end()) {
      it = fontIndexes_.emplace(number, int32_t(doc_.fonts.size())).first;
      doc_.fonts.emplace_back();
    }
    return doc_.fonts[size_t(it->second)];
  }
  // -1 for a number the font table has not declared so far, so the run then names no font.
  int32_t FontIndex(int32_t number) {
    auto it = fontIndexes_.find(number);
    return it == fontIndexes_.end() ? -1 : it->second;
  }

  void EndDestination(tState& s) {
    if (s.dest == tState::kFontTable) fontName_.clear();
  }

  // After a backslash; depth: the groups open around it.
  void ControlWord(tState& s, size_t depth, size_t& skipChars) {
    if (at_ >= in_.size()) return;
    const size_t wordStart = at_ - 1;
    const char c = in_[at_];
    if (!std::isalpha(uint8_t(c))) {
      ++at_;
      switch (c) {
        case '\\': case '{': case '}':
          if (skipChars > 0) --skipChars;
          else Byte(s, uint8_t(c));
          return;
        case '\'': {
          int value = 0;
          // At most two digits are taken: \'e9 gives 14 * 16 + 9 = 233. Without a digit the value
          // is 0, which Text drops as a control character.
          for (int i = 0; i < 2 && at_ < in_.size(); ++i) {
            const char h = in_[at_];
            if (!std::isxdigit(uint8_t(h))) break;
            value = value * 16 + (std::isdigit(uint8_t(h)) ? h - '0' : std::tolower(h) - 'a' + 10);
            ++at_;
          }
          if (skipChars > 0) --skipChars;
          else Byte(s, uint8_t(value));
          return;
        }
        case '*':
          // An optional destination we do not know is skipped whole; the picture a newer
          // writer offers in \*\shppict is read (and its older \nonshppict skipped).
          if (in_.compare(at_, 8, "\\shppict") == 0 &&
              (at_ + 8 >= in_.size() || !std::isalpha(uint8_t(in_[at_ + 8]))))
            return;
          s.dest = tState::kSkip;
          return;
        case '~':
          Text(s, QString(QChar(0xA0)));
          return;
        case '\r': case '\n':
          Paragraph(s);
          return;
        default:
          return;  // \- \_ and the like
      }
    }
    std::string word;
    while (at_ < in_.size() && std::isalpha(uint8_t(in_[at_])) && word.size() < 32) word += in_[at_++];
    bool hasNumber = false;
    int64_t number = 0;
    bool negative = false;
    if (at_ < in_.size() && in_[at_] == '-') {
      negative = true;
      ++at_;
    }
    int digits = 0;
    while (at_ < in_.size() && std::isdigit(uint8_t(in_[at_]))) {
      // Ten digits always fit 64 bits; further ones are read past without being added, and the
      // clamp below brings the number into 32 bits: 9999999999 becomes 2147483647.
      if (digits < 10) number = number * 10 + (in_[at_] - '0');
      ++digits;
      ++at_;
      hasNumber = true;
    }
    if (negative) number = -number;
    // One blank belongs to the word as its end; a second one is text.
    if (at_ < in_.size() && in_[at_] == ' ') ++at_;
    const int32_t n = int32_t(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
    Apply(s, word, hasNumber, n, skipChars, depth, wordStart);
  }

  void Paragraph(tState& s) {
    if (s.dest != tState::kText) return;
    // One more than the most for the end's mark; what is read is checked afterwards.
    if (doc_.paragraphs.size() > kRtfMaxParagraphs) {
      tooLarge_ = true;
      return;
    }
    tRichParagraph next;
    // The new paragraph goes on with the alignment of the last until \pard or an alignment word
    // changes it.
    next.align = doc_.paragraphs.back().align;
    doc_.paragraphs.push_back(std::move(next));
  }

  void Apply(tState& s, const std::string& w, bool hasNumber, int32_t n, size_t& skipChars,
             size_t depth, size_t wordStart) {
    const bool on = !hasNumber || n != 0;
    tRichRun& f = s.format;
    // This stands before the tests of the destination: the bytes may hold braces and backslashes,
    // and at_ must jump them even in a skipped group, or the groups would be counted wrong.
    if (w == "bin") {
      // Binary data: a picture's, else skipped unread.
      const size_t count = std::min<size_t>(size_t(std::max(n, 0)), in_.size() - at_);
      if (s.dest == tState::kPicture) {
        picture_->data.append(in_, at_, count);
        nibble_ = -1;
      }
      at_ += count;
      return;
    }
    if (s.dest == tState::kSkip) return;
    if (s.dest == tState::kPicture) return PictureWord(w, hasNumber, n);
    if (s.dest == tState::kObject) {
      if (w == "result") s.dest = tState::kObjectResult;
      return;
    }
    if (s.dest == tState::kObjectResult) {
      // Only a picture is read from the result; its text stays in the RTF that EndObject keeps
      // whole.
      if (w == "pict" && !picture_) StartPicture(s, depth);
      return;
    }
    // Destinations.
    if (w == "fonttbl") {
      s.dest = tState::kFontTable;
      return;
    }
    if (w == "colortbl") {
      // Every entry ends at its ";", the first (automatic) one too.
      s.dest = tState::kColourTable;
      doc_.colours.clear();
      colour_ = 0;
      return;
    }
    if (s.dest == tState::kText && w == "pict" && !picture_) {
      StartPicture(s, depth);
      return;
    }
    if (s.dest == tState::kText && w == "object") {
      // An object is its whole group, so only one that opens a group of its own inside the
      // document is kept; what came before it in its group would be written twice. Line breaks
      // are no text; a blank is, and was read into the text already.
      const size_t first = in_.find_first_not_of("\r\n", s.start + 1);
      if (depth >= 2 && !object_ && first == wordStart) {
        s.dest = tState::kObject;
        object_.emplace();
        objectDepth_ = depth;
      } else {
        s.dest = tState::kSkip;
      }
      return;
    }
    // Tested after the cases above, so pict and object are here for places where they are not
    // read, such as the font table. A word that is not listed and has no \* before it skips
    // nothing, and its group's text is read on: a field loses its fldinst but keeps the text of
    // its result.
    static const char* const kSkipped[] = {
        "pict", "object", "info", "stylesheet", "header", "footer", "headerl", "headerr",
        "headerf", "footerl", "footerr", "footerf", "fldinst", "listtable", "listoverridetable",
        "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "datastore",
        "latentstyles", "filetbl", "revtbl", "pgdsctbl", "footnote", "annotation", "objdata",
        "result", "nonshppict", "background", "private", "bkmkstart", "bkmkend"};
    for (const char* d : kSkipped)
      if (w == d) {
        s.dest = tState::kSkip;
        return;
      }
    if (s.dest == tState::kFontTable) {
      if (w == "f") {
        fontIndex_ = n;
        fontName_.clear();
        FontAt(n);
      } else if (w == "fcharset" && fontIndex_ >= 0) {
        FontAt(fontIndex_).charset = std::clamp(n, 0, 255);
      }
      return;
    }
    if (s.dest == tState::kColourTable) {
      const uint32_t v = uint32_t(std::clamp(n, 0, 255));
      if (w == "red") colour_ = (colour_ & 0x00FFFF) | (v << 16);
      if (w == "green") colour_ = (colour_ & 0xFF00FF) | (v << 8);
      if (w == "blue") colour_ = (colour_ & 0xFFFF00) | v;
      return;
    }
    if (w == "ansicpg") page_ = n == 1250 ? tCodePage::Windows1250 : tCodePage::Windows1252;
    else if (w == "b") f.bold = on;
    else if (w == "i") f.italic = on;
    else if (w == "ul") f.underline = on;
    else if (w == "ulnone") f.underline = false;
    else if (w == "strike") f.strike = on;
    else if (w == "fs" && hasNumber) f.halfPoints = std::clamp(n, 1, 32768);
    else if (w == "f" && hasNumber) f.font = FontIndex(n);
    else if (w == "cf" && hasNumber) f.colour = n >= 0 && size_t(n) < doc_.colours.size() ? n : 0;
    else if (w == "plain")
      f = tRichRun{};
    else if (w == "par") Paragraph(s);
    else if (w == "line") Text(s, QString(QChar::LineSeparator));
    else if (w == "tab") Text(s, QStringLiteral("\t"));
    else if (w == "pard") doc_.paragraphs.back().align = kAlignLeftText;
    else if (w == "ql") doc_.paragraphs.back().align = kAlignLeftText;
    else if (w == "qc") doc_.paragraphs.back().align = kAlignCentreText;
    else if (w == "qr") doc_.paragraphs.back().align = kAlignRightText;
    else if (w == "qj") doc_.paragraphs.back().align = kAlignJustifyText;
    else if (w == "uc" && hasNumber) s.skipAfterUnicode = std::clamp(n, 0, 16);
    else if (w == "u" && hasNumber) {
      // The number is a signed 16 bits: -3913 stands for 61623, U+F0B7. A character beyond U+FFFF
      // comes as two such words, each adding one half of the pair to the text.
      const char16_t code = char16_t(n < 0 ? n + 65536 : n);
      Text(s, QString(QChar(code)));
      skipChars = size_t(s.skipAfterUnicode);
    }
  }

  const std::string& in_;
  tRichDocument& doc_;
  size_t at_ = 0;
  tCodePage page_ = tCodePage::Windows1252;
  std::map<int32_t, int32_t> fontIndexes_;
  int32_t fontIndex_ = -1;
  std::string fontName_;
  uint32_t colour_ = 0;
  size_t runCount_ = 0;
  // The picture and the object being read, with the depth of their groups.
  std::optional<tRichPicture> picture_;
  size_t pictureDepth_ = 0;
  int nibble_ = -1;
  std::optional<tRichEmbed> object_;
  size_t objectDepth_ = 0;

 public:
  bool tooLarge_ = false;
};

void Escaped(std::string& out, const QString& text) {
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += char(u);
    } else if (u == '\t') {
      out += "\\tab ";
    } else if (u == QChar::LineSeparator) {
      out += "\\line ";
    } else if (u >= 0x20 && u < 0x80) {
      out += char(u);
    } else if (u < 0x20) {
      // Control characters are left out.
    } else {
      out += "\\u" + std::to_string(int16_t(u)) + "?";
    }
  }
}

// A font name in the code page the writing declares, other bytes as \'hh.
void EscapedName(std::string& out, const QString& name) {
  static const char kHex[] = "0123456789abcdef";
  for (char c : FromUnicode(name, tCodePage::Windows1252)) {
    const uint8_t b = uint8_t(c);
    if (c == ';') {
      out += '?';  // the table's separator never stands in a name
    } else if (b < 0x20 || b >= 0x80 || c == '\\' || c == '{' || c == '}') {
      out += "\\'";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
}

}  // namespace

bool LooksLikeRtf(const std::string& bytes) { return bytes.rfind("{\\rtf", 0) == 0; }

// doc is replaced only on success; on false it is as it was and error says why.
bool ReadRtf(const std::string& bytes, tRichDocument& doc, std::string& error) {
  if (bytes.size() > kRtfMaxBytes) {
    error = "rich text too large";
    return false;
  }
  if (!LooksLikeRtf(bytes)) {
    error = "not rich text";
    return false;
  }
  tRichDocument read;
  tReader reader(bytes, read);
  if (!reader.Run(error)) return false;
  if (reader.tooLarge_) {
    error = "rich text with too many paragraphs or runs";
    return false;
  }
  if (read.paragraphs.size() > kRtfMaxParagraphs) {
    error = "rich text with too many paragraphs or runs";
    return false;
  }
  // Entry 0 is the automatic colour and has to exist, since runs fall back to it.
  if (read.colours.empty()) read.colours.push_back(0);
  // A table given again later leaves no run naming an entry it lacks.
  for (tRichParagraph& p : read.paragraphs)
    for (tRichRun& r : p.runs) {
      if (r.colour < 0 || size_t(r.colour) >= read.colours.size()) r.colour = 0;
      if (r.font < -1 || r.font >= int32_t(read.fonts.size())) r.font = -1;
      if (r.embed >= int32_t(read.embeds.size())) r.embed = -1;
    }
  // A last empty paragraph after \par is the document's end.
  if (read.paragraphs.size() > 1 && read.paragraphs.back().runs.empty())
    read.paragraphs.pop_back();
  doc = std::move(read);
  return true;
}

std::string WriteRtf(const tRichDocument& doc) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (size_t i = 0; i < doc.fonts.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\fcharset" + std::to_string(doc.fonts[i].charset) + " ";
    EscapedName(out, doc.fonts[i].name);
    out += ";}";
  }
  out += "}{\\colortbl;";
  // Starts at 1, as the bare ";" above is entry 0.
  for (size_t i = 1; i < doc.colours.size(); ++i) {
    const uint32_t c = doc.colours[i];
    out += "\\red" + std::to_string((c >> 16) & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) +
           "\\blue" + std::to_string(c & 0xFF) + ";";
  }
  out += "}\n";
  static const char* const kAlign[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
  for (const tRichParagraph& para : doc.paragraphs) {
    out += "\\pard";
    out += kAlign[std::min<size_t>(para.align, 3)];
    // Begins anew in each paragraph, so the first run always states its full format.
    const tRichRun* previous = nullptr;
    for (const tRichRun& r : para.runs) {
      // A run in the format of the one before goes on without a new format.
      if (previous && previous->SameFormat(r)) {
        Escaped(out, r.text);
        continue;
      }
      previous = &r;
      // \plain clears what the run before had set, so only what is on needs a word: a bold run of
      // 24 half points in font 0 begins \plain\f0\fs24\b and a blank, which ends the last word.
      out += "\\plain";
      if (r.font >= 0) out += "\\f" + std::to_string(r.font);
      out += "\\fs" + std::to_string(r.halfPoints);
      if (r.bold) out += "\\b";
      if (r.italic) out += "\\i";
      if (r.underline) out += "\\ul";
      if (r.strike) out += "\\strike";
      if (r.colour > 0) out += "\\cf" + std::to_string(r.colour);
      out += " ";
      if (r.embed >= 0) {
        // A picture or an object is its group.
        if (size_t(r.embed) < doc.embeds.size()) out += doc.embeds[size_t(r.embed)].rtf;
        continue;
      }
      Escaped(out, r.text);
    }
    // Every paragraph ends with its mark; the reader takes the empty one after the last mark
    // for the document's end.
    out += "\\par\n";
  }
  out += "}";
  return out;
}

std::string PictureRtf(const tRichPicture& p) {
  std::string out = "{\\pict";
  switch (p.kind) {
    case tRichPictureKind::kPng: out += "\\pngblip"; break;
    case tRichPictureKind::kJpeg: out += "\\jpegblip"; break;
    case tRichPictureKind::kEmf: out += "\\emfblip"; break;
    case tRichPictureKind::kDib: out += "\\dibitmap0"; break;
    case tRichPictureKind::kBitmap: out += "\\wbitmap0"; break;
    case tRichPictureKind::kWmf: out += "\\wmetafile" + std::to_string(p.mapMode); break;
    case tRichPictureKind::kNone: break;
  }
  auto word = [&](const char* name, int32_t value) {
    out += "\\";
    out += name;
    out += std::to_string(value);
  };
  word("picw", p.width);
  word("pich", p.height);
  word("picwgoal", p.goalWidth);
  word("pichgoal", p.goalHeight);
  word("picscalex", p.scaleX);
  word("picscaley", p.scaleY);
  if (p.kind == tRichPictureKind::kBitmap) {
    word("wbmbitspixel", p.bitsPerPixel);
    word("wbmplanes", p.planes);
    word("wbmwidthbytes", p.widthBytes);
  }
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < p.data.size(); ++i) {
    // The first break comes before any data: without it the digits would run on from the number of
    // the last word, \picscaley100 and 89 reading as 10089. After that a line holds 64 bytes, 128
    // digits.
    if (i % 64 == 0) out += '\n';
    const uint8_t b = uint8_t(p.data[i]);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  out += "}";
  return out;
}

// ============================================================================================
// The document.

namespace {

// An image in the document for a picture or an object: what it shows under a name of its own
// among the document's resources (an empty one when it shows nothing), its RTF in its format.
void InsertEmbed(QTextCursor& cursor, QTextDocument& doc, const tRichEmbed& embed,
                 const QTextCharFormat& format, int64_t& budget) {
  const QImage picture = RichPictureImage(embed.picture, budget);
  QSize shown = picture.size();
  // A picture that cannot be drawn still takes its stated room; QSize() adds no natural size, so
  // only the numbers in the picture count.
  if (picture.isNull()) shown = RichPictureSize(embed.picture, QSize());
  const int serial = doc.property("logoEmbeds").toInt() + 1;
  // Counted on the document itself, so that no two embeds share a name and show each other's
  // image.
  doc.setProperty("logoEmbeds", serial);
  const QString name = QStringLiteral("logo-embed:%1").arg(serial);
  QImage blank(1, 1, QImage::Format_ARGB32);
  blank.fill(Qt::transparent);
  doc.addResource(QTextDocument::ImageResource, QUrl(name), picture.isNull() ? blank : picture);
  QTextImageFormat image;
  image.merge(format);
  image.setName(name);
  image.setWidth(shown.isEmpty() ? 1 : shown.width());
  image.setHeight(shown.isEmpty() ? 1 : shown.height());
  // This property carries the group back out: EmbedRtf returns it as it is, with no new encoding
  // of the picture.
  image.setProperty(kEmbedProperty, QByteArray::fromStdString(embed.rtf));
  cursor.insertImage(image);
}

// The RTF of an image in the document: its own, or a PNG picture of what it shows.
std::string EmbedRtf(const QTextDocument& doc, const QTextImageFormat& image) {
  if (image.hasProperty(kEmbedProperty))
    return image.property(kEmbedProperty).toByteArray().toStdString();
  // Without the property the image did not come from InsertEmbed, so its pixels are looked up by
  // name. The resource may hold a QImage or a QPixmap, and both are tried.
  const QVariant shown = doc.resource(QTextDocument::ImageResource, QUrl(image.name()));
  QImage picture = shown.value<QImage>();
  if (picture.isNull()) picture = shown.value<QPixmap>().toImage();
  if (picture.isNull()) return std::string();
  const QSize size(image.width() > 0 ? int(image.width()) : picture.width(),
                   image.height() > 0 ? int(image.height()) : picture.height());
  const tRichPicture png = PngPicture(picture, size);
  return png.kind == tRichPictureKind::kNone ? std::string() : PictureRtf(png);
}

}  // namespace

void RichToDocument(const tRichDocument& rich, QTextDocument& doc) {
  doc.clear();
  QTextCursor cursor(&doc);
  // One budget for the whole document: once it is used up, later pictures become blank images but
  // keep their RTF.
  int64_t budget = kRtfMaxPicturePixels;
  static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                         Qt::AlignJustify};
  bool first = true;
  for (const tRichParagraph& para : rich.paragraphs) {
    QTextBlockFormat block;
    block.setAlignment(kAlign[std::min<size_t>(para.align, 3)]);
    // A cleared document still has one empty block; the first paragraph takes it over, or an empty
    // line would stand on top.
    if (first)
      cursor.setBlockFormat(block);
    else
      cursor.insertBlock(block);
    first = false;
    for (const tRichRun& r : para.runs) {
      QTextCharFormat f;
      f.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
      f.setFontItalic(r.italic);
      f.setFontUnderline(r.underline);
      f.setFontStrikeOut(r.strike);
      f.setFontPointSize(r.halfPoints / 2.0);
      if (r.font >= 0 && size_t(r.font) < rich.fonts.size()) {
        f.setFontFamilies({rich.fonts[size_t(r.font)].name});
        // QTextCharFormat has no place for a charset, so it rides along as a property for
        // DocumentToRich.
        f.setProperty(kCharsetProperty, rich.fonts[size_t(r.font)].charset);
      }
      if (r.colour > 0 && size_t(r.colour) < rich.colours.size()) {
        const uint32_t c = rich.colours[size_t(r.colour)];
        f.setForeground(QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)));
      }
      if (r.embed >= 0) {
        if (size_t(r.embed) < rich.embeds.size())
          InsertEmbed(cursor, doc, rich.embeds[size_t(r.embed)], f, budget);
        continue;
      }
      // U+2028 stays a line break inside the block; a line feed would open a new block, but the
      // reader lets none into a run.
      cursor.insertText(r.text, f);
    }
  }
}

tRichDocument DocumentToRich(const QTextDocument& doc) {
  tRichDocument rich;
  rich.paragraphs.clear();
  // The tables grow as runs are met; the maps find an entry again, so a family with the same
  // charset gets one font however many runs use it.
  std::map<std::pair<QString, int32_t>, int32_t> fonts;
  std::map<uint32_t, int32_t> colours;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    tRichParagraph para;
    const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    para.align = a & Qt::AlignHCenter  ? kAlignCentreText
                 : a & Qt::AlignRight  ? kAlignRightText
                 : a & Qt::AlignJustify ? kAlignJustifyText
                                        : kAlignLeftText;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      const QTextCharFormat f = frag.charFormat();
      tRichRun r;
      r.text = frag.text();
      std::vector<std::string> embeds;
      if (f.isImageFormat()) {
        // One run to each image of the fragment; one that shows nothing is left out.
        const std::string rtf = EmbedRtf(doc, f.toImageFormat());
        if (rtf.empty()) continue;
        // Equal images side by side may form one fragment with several placeholders: two of them
        // give two runs and two embeds.
        embeds.assign(size_t(r.text.count(kEmbedCharacter)), rtf);
        if (embeds.empty()) continue;
        r.text = QString(kEmbedCharacter);
      }
      r.bold = f.fontWeight() >= QFont::Bold;
      r.italic = f.fontItalic();
      r.underline = f.fontUnderline();
      r.strike = f.fontStrikeOut();
      const double points = f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF();
      // Rounded to the nearest half point: 10.3 points give 20.6 + 0.5, cut to 21.
      r.halfPoints = std::clamp(int32_t(points * 2 + 0.5), 1, 32768);
      const QStringList families = f.fontFamilies().toStringList();
      const QString family = families.isEmpty() ? doc.defaultFont().family() : families.first();
      const int32_t charset = f.hasProperty(kCharsetProperty) ? f.intProperty(kCharsetProperty) : 0;
      auto fi = fonts.find({family, charset});
      if (fi == fonts.end()) {
        fi = fonts.emplace(std::make_pair(family, charset), int32_t(rich.fonts.size())).first;
        rich.fonts.push_back(tRichFont{family, charset});
      }
      r.font = fi->second;
      if (f.foreground().style() != Qt::NoBrush) {
        const QColor c = f.foreground().color();
        const uint32_t rgb = (uint32_t(c.red()) << 16) | (uint32_t(c.green()) << 8) | uint32_t(c.blue());
        auto ci = colours.find(rgb);
        if (ci == colours.end()) {
          ci = colours.emplace(rgb, int32_t(rich.colours.size())).first;
          rich.colours.push_back(rgb);
        }
        r.colour = ci->second;
      }
      if (embeds.empty()) {
        para.runs.push_back(std::move(r));
        continue;
      }
      for (std::string& rtf : embeds) {
        r.embed = int32_t(rich.embeds.size());
        // Only the RTF is filled in, which is all that WriteRtf uses; the picture stays empty, so
        // RichToDocument would have nothing to draw from it.
        rich.embeds.push_back(tRichEmbed{std::move(rtf), tRichPicture{}});
        para.runs.push_back(r);
      }
    }
    rich.paragraphs.push_back(std::move(para));
  }
  if (rich.paragraphs.empty()) rich.paragraphs.emplace_back();
  return rich;
}
