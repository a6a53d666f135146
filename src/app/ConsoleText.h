// Text the programs write to standard output and standard error: the commanders' printed text
// and the line for an error that reached the top.
#pragma once
#include <cstdio>
#include <exception>
#include <string>

// "error N: message" for a Logo error (its message on one line), "error: what" for others.
std::string TopErrorLine(const std::exception& e);

// Writes the text with "\r\n" as "\n" and flushes, under one lock for every thread. Before
// writing elsewhere it flushes standard output, so printed text stays ahead of an error.
void WriteConsole(FILE* stream, const std::string& text);
