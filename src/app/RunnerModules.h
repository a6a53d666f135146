// The modules logo-run carries beside itself (images, window mode, media, the web window's
// browser): opened from the folder of logo-run's own file.
#pragma once

// Opens the module and answers its entry of that name, or nil once it said why on standard error
// ("logo-run: no <what>: <reason>").
void* RunnerModuleEntry(const char* fileName, const char* entryName, const char* what);
