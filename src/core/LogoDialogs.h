// Localised message dialogs. The GUI layer installs the hook; without it messages go to stderr.
#pragma once
#include <string>

void ShowMessageLang(const std::string& text);
extern void (*gShowMessageHook)(const std::string& text);
