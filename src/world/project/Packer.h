// The packer: turns a project (an LGF project file or plain Logo text) and media files into a
// stand-alone program (a copy of the runtime with the archive appended) or a package file
// ("QVK01" and the archive), or Logo text into a project file of its own (the LGF container
// that a hosted run or loadproject opens). The logo-pack tool is a thin front end to PackMain.
#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct tPackRequest {
  std::string output;
  std::string runtime;  // the runtime to copy; empty for a package file
  bool package = false;
  bool projectOnly = false;  // the project container alone (an LGF file), no archive
  std::string project;
  std::vector<std::string> media;  // FILE, or ENTRY=FILE to choose the entry's name
  bool speech = false;
  std::string language = "english";  // recorded when Logo text is wrapped
  bool compress = true;              // wrapped text as "TXZ1", else "TX 1"
  bool utf8 = false;                 // wrapped text is UTF-8 and must become 8-bit first
};

// Converts UTF-8 Logo text to the 8-bit code page of a language; false with a message.
using tPackTextConverter = std::function<bool(const std::string& language, const std::string& utf8,
                                              std::string& out, std::string& error)>;

// The usage text shown for bad arguments.
std::string PackUsage();
// False with a message when the arguments do not make a request.
bool ParsePackArguments(const std::vector<std::string>& args, tPackRequest& request,
                        std::string& error);
// The bytes of the project entry: an LGF project as it is (checked), Logo text wrapped with its
// language. Raises std::runtime_error with a message; what is packed but deserves a word (UTF-8
// text without --utf8) joins the warnings.
std::string PackProjectEntry(const std::string& fileBytes, const tPackRequest& request,
                             const tPackTextConverter& converter,
                             std::vector<std::string>* warnings = nullptr);
// Writes the output file (mode 0755 for a program, 0644 for a package). Raises
// std::runtime_error with a message; a failed run leaves no output behind.
void RunPack(const tPackRequest& request, const tPackTextConverter& converter,
             std::vector<std::string>* warnings = nullptr);
// Writes the entries a file carries, one "size<TAB>name" line each (after "package file" for a
// package); false with a message when it carries no valid archive.
bool ListArchive(const std::string& path, std::ostream& out, std::string& error);
// The whole tool: arguments without the program name; answers the exit code.
int PackMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const tPackTextConverter& converter = nullptr);
