// The world's files, text streams, printing and the clipboard pseudo-file.
#include "FilePrims.h"

void RegisterFilePrimitives(tLogoTab*, tlogoobject*) {}
