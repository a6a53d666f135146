// logo-run's image layer, loaded when a program first needs it. The image layer is Qt's: linked
// into logo-run it would cost every run the loading of Qt's libraries before the first line
// runs, so logo-run carries it as a module beside itself (logo-run-images.so) and opens the
// module on the first image a program asks for. A run without images never loads it.
#pragma once
#include "core/services/ImageServices.h"

// The image service that loads the module on first use and then answers as the module does;
// without the module it answers as an absent image layer, once saying why on standard error.
tImageServices& LazyImageServices();

// The module's one export: the image layer's service, its primitives registered.
extern "C" tImageServices* LogoRunImageModule();
