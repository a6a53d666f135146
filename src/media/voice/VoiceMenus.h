// The program's voice recognition: the microphone heard by the PocketSphinx recogniser, for
// projects in English (the one language with a model here). Other languages, a machine without
// an audio input or without the model leave the voice menus deaf, silently.
#pragma once

// Installs it into VoiceRecognitionSlot() (once, at start-up).
void InstallVoiceMenus();
