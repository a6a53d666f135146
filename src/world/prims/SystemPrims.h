// The world's system and user-interface primitives: the pointer and the mouse cursor, pop-up
// menus, message and input dialogs, system metrics, web addresses, media command strings and
// video windows, joysticks, the clipboard's formats, user-interface texts, paths and a few
// diagnostic counters. Steps that touch the desktop, the controls or the dialogs go through
// their services (DesktopServices.h, ControlServices.h, LogoDialogs.h).
#pragma once
#include <cstdint>
#include <string>

class tPrimRegistrar;
class tlogoobject;
struct tMciWindowRequest;

void RegisterSystemPrimitives(tPrimRegistrar& registrar);

// The screen cursor of setmousecursor's numbers 0..39.
int16_t MouseCursorScreenNumber(int32_t index);

// The address browseDocument opens for a text: http and https addresses as they are, a text
// without a scheme as an http address; empty for any other scheme or a text that is no
// address (control characters, blanks, no host).
std::string WebAddressToOpen(const std::string& text);

// The instructions the main window runs as the process "@mci" when the media control notifies
// it; mci with two inputs replaces them. Nil when none. Read under the interpreter lock.
tlogoobject* MciNotifyList();

// openvideo's options [style [caption [place]]] read into the request: the style word (an
// optional "BUTTONS" in front) or number, the caption, the place within the limits of a child
// window or of the screen. erExpectList (6), erBadValue (9), erBadStructure (10).
void ReadVideoOptions(tlogoobject* options, tMciWindowRequest& request);
