// The world's files, text streams, printing and the clipboard pseudo-file.
//
// Nothing here creates, changes or deletes a file: the only target for writing is the
// clipboard pseudo-file (or a text box), and every file test answers false.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/values/LogoObject.h"

class tLogoTab;
class tPrimRegistrar;
class tMainLogoObject;
class tmultiobject;
class TStream;

// The unit's table of the world's library.
void RegisterFilePrimitives(tPrimRegistrar& registrar);

// What the world's outputStream and inputStream fields hold: a stream owned by the value.
class tWorldStream : public tTabledObject {
 public:
  enum tKind : uint8_t { kClipboardText, kTextBox, kInput };

  tWorldStream(std::unique_ptr<TStream> stream, tKind kind);
  ~tWorldStream() override;

  TStream& Stream() { return *stream_; }
  tKind Kind() const { return kind_; }
  const char* ClassName() const override { return "tWorldStream"; }

 private:
  std::unique_ptr<TStream> stream_;
  tKind kind_;
};

// Where printed text goes while the world has no output stream: the calling process's
// commander, else the default commander.
void PrintThroughCommander(const std::string& text);

// The text to the world's output stream; without one, to PrintThroughCommander.
void WriteOutput(tMainLogoObject* world, const std::string& text);
// Text collected for the clipboard goes there (up to a first 0 byte, as plain text does);
// then the stream is freed.
void CloseOutput(tMainLogoObject* world);
void CloseInput(tMainLogoObject* world);
// Both streams; for a world that restarts or ends.
void CloseWorldStreams(tMainLogoObject* world);
// The next line of the input stream without its CR (LF) and blanks at both ends; empty at the
// end or without a stream. A LF alone does not end a line.
std::string ReadLine(tMainLogoObject* world);
// The next byte of the input stream (empty at its end); false without an input stream.
bool ReadInputByte(tMainLogoObject* world, std::string& byte);

// The lines of a text: a line ends at CR or LF and the LFs right after that end are skipped; a
// last line without a break is kept.
std::vector<std::string> SplitTextLines(const std::string& text);
// A trailing ":" with digits names a text chunk: removed from the name, its number answered
// (-1 for a number too large to be one); 0 without.
int32_t CutChunkNumber(std::string& name);
