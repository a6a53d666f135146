// The modules logo-run carries beside itself (images, window mode, media): opened from the
// folder of logo-run's own file.
#pragma once
#include <string>

// The module's handle, or nil with the loader's reason in why.
void* OpenRunnerModule(const char* fileName, std::string& why);
