// The world's object queries, listings and state primitives, and the coordinate conversions
// that windows, panes, pages and tool windows register for themselves.
#pragma once
#include <cstdint>
#include <string>

class tLogoTab;
class tTabDesc;
class tlogoobject;
class tPrimRegistrar;

// The unit's table of the world's library.
void RegisterQueryPrimitives(tPrimRegistrar& registrar);

// toscreen, toobject, mousepos and setmousepos for a window, pane, page or tool window class:
// registered on that class's own procedure table; the window layer converts the coordinates
// (without it they raise erNotInsideWin, 131).
void RegisterWindowCoordinatePrimitives(tLogoTab* table, tlogoobject* owner);
// setstate: the property list's values evaluated and applied to the current object.
void ApplyState(tlogoobject* list);

// One line of the descriptor dump of .procedures and .variables, CR LF included.
std::string DescriptorDumpLine(tTabDesc* entry);
// The identifier of an ElementTypes value ("etFun" ...); the number for an unknown one.
std::string ElementTypeName(uint8_t kind);

// The declaration prefix written for a listing category: the first synonym of its key in
// section param and an apostrophe; empty for categories written without one.
std::string CategoryPrefix(int32_t category);
