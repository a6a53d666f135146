/*
 * Hands a message to the installed hook, or prints it as a line on stderr when there is none.
 */
#include "LogoDialogs.h"

#include <cstdio>

void (*gShowMessageHook)(const std::string& text) = nullptr;

void ShowMessageLang(const std::string& text) {
  if (gShowMessageHook) {
    gShowMessageHook(text);
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}
