// Text the programs write to standard output and standard error: the commanders' printed text
// and the line for an error that reached the top.
#pragma once
#include <cstdio>
#include <exception>
#include <string>

#include "core/errors/Errors.h"

// Where an error happened, as an error line says it: " in PLACE, line L" for an error in a
// procedure or an event handler (the owner's name and an apostrophe before a procedure of an
// object), then ", process "NAME"" (" in process "NAME"" alone; a launched process is named by
// its code, spaces and all) unless the process is the run's first, "@main". Empty when there
// is nothing to say.
std::string ErrorPlaceText(const eLogoException& e, const std::string& processName);

// "error N: message" for a Logo error (its message on one line), with the place between the
// number and the colon ("error 32 in f, line 2: ..."); "error: what" for others. The process
// is the calling thread's.
std::string TopErrorLine(const std::exception& e);

// Writes Logo text (held in the calling world's code page) in the terminal's encoding
// (TerminalText.h), with "\r\n" as "\n", and flushes, under one lock for every thread. Before
// writing elsewhere it flushes standard output, so printed text stays ahead of an error. A head
// in the terminal's encoding already (a file's name) goes before it as it is.
void WriteConsole(FILE* stream, const std::string& text, const std::string& head = std::string());
// The same for text that is in the terminal's encoding already (paths and arguments as they
// came): written as it is.
void WriteConsoleAsIs(FILE* stream, const std::string& text);

// Printed text to standard output, error lines to standard error, no line input, no progress.
class tConsoleCommander : public Icommander {
 public:
  void ShowError(const std::exception& e) override {
    const std::string line = TopErrorLine(e) + "\n";
    WriteConsole(stderr, line);
    Echo(line);
  }
  void PrintText(const std::string& text) override {
    WriteConsole(stdout, text);
    Echo(text);
  }
  void ShowStatus(const std::string&) override {}
  void ReadLine(int, std::string&, void (*)(tlogoobject*), tlogoobject*) override {
    RaiseCode(erNoTextInput);
  }
  void ClearText() override {}
  bool HidesProgress() override { return true; }
  void AbortInput() override {}

 protected:
  // Where else the text written goes: error lines and printed text alike.
  virtual void Echo(const std::string&) {}
};
