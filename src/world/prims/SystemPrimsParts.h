// The parts of the system primitives' unit, each with its own table (SystemPrims.h registers
// them together).
#pragma once

class tPrimRegistrar;

// mci, openvideo, closevideo, browseDocument (SystemPrimsMedia.cpp).
void RegisterSystemMediaPrimitives(tPrimRegistrar& registrar);
// setmousecursor (SystemPrimsCursor.cpp).
void RegisterCursorPrimitives(tPrimRegistrar& registrar);
