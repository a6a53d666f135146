// The world's object queries, listings and state primitives, and the coordinate conversions
// that windows, panes, pages, tool windows and control prototypes register for themselves.
#pragma once
#include <cstdint>
#include <string>

#include "core/support/LogoTypes.h"

class INameTable;
class tLogoTab;
class tTabDesc;
class tlogoobject;
class tPrimRegistrar;
class tmultiobject;

// The unit's table of the world's library.
void RegisterQueryPrimitives(tPrimRegistrar& registrar);

// --- what the group needs of its neighbours (nil until they install it) ---

// Writes text to the world's print output stream in place of the files group's writer; called
// only while the world has a stream (tests).
extern void (*gWorldOutputWriteHook)(const std::string& text);
// The workspace's table of property lists, for bury, unbury and .hide of "properties'" names;
// without it the world's propertyLists is used when it answers INameTable.
extern INameTable* (*gPropertyListTableHook)();
// The names of the buried property lists of the workspace, as a list of words (nil: none).
extern tlogoobject* (*gBuriedPropertyListNamesHook)();

// The screen side of the coordinate conversions. Each routine receives the object whose
// procedure runs (a window, pane, page, tool window or control); the screens find its
// parameter object and geometry.
struct tCoordinateService {
  // Logo point -> screen pixel.
  void (*logoToScreen)(tlogoobject* object, treal x, treal y, int32_t& sx, int32_t& sy) = nullptr;
  // Screen pixel -> Logo point.
  void (*screenToLogo)(tlogoobject* object, int32_t sx, int32_t sy, treal& x, treal& y) = nullptr;
  // The mouse pointer as a Logo point of the object.
  void (*mousePos)(tlogoobject* object, treal& x, treal& y) = nullptr;
  // Moves the mouse pointer to a Logo point of the object.
  void (*setMousePos)(tlogoobject* object, treal x, treal y) = nullptr;
  // The last click position held by a control's parameter object, in its client pixels.
  void (*clickedPos)(tlogoobject* object, int32_t& x, int32_t& y) = nullptr;
};
extern tCoordinateService gCoordinateService;

// toscreen, toobject, mousepos and setmousepos for a window, pane, page or tool window class:
// registered on that class's own procedure table. Without the service they raise
// erNotInsideWin (131).
void RegisterWindowCoordinatePrimitives(tLogoTab* table, tlogoobject* owner);
// clickedpos for a control prototype.
void RegisterClickedPosPrimitive(tLogoTab* table, tlogoobject* owner);

// One line of the descriptor dump of .procedures and .variables, CR LF included.
std::string DescriptorDumpLine(tTabDesc* entry);
// The identifier of an ElementTypes value ("etFun" ...); the number for an unknown one.
std::string ElementTypeName(uint8_t kind);

// The declaration prefix written for a listing category: the first synonym of its key in
// section param and an apostrophe; empty for categories written without one.
std::string CategoryPrefix(int32_t category);
