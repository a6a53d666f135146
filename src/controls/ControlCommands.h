// What the Logo sides of the sliders and text boxes share: property rows with the rows each
// setter also marks for saving, the event handler taken from the creation list, and colours
// between Logo and Qt. Under the interpreter lock.
#pragma once
#include <QColor>
#include <cstdint>
#include <vector>

#include "core/names/LangDict.h"
#include "core/tables/InitLists.h"
#include "world/objects/MultiObj.h"

struct tControlProperty {
  uint8_t row;
  tBoundRoutine get, set;
  std::vector<uint8_t> changes;  // the rows the setter marks, its own among them
};

inline void AddControlProperties(tmultiobject* cls, const std::vector<tControlProperty>& rows) {
  for (const tControlProperty& p : rows)
    cls->AddRoutineProperty(p.changes, 0, p.row, MakeRoutine(p.get, cls), MakeRoutine(p.set, cls));
}

// The handler given in the creation list under the event's dictionary name (else the object's
// variable of that name) becomes the object's handler.
inline void TakeEventHandler(tmultiobject* object, tNameCode event, const char* key) {
  tRefHolder handler(TakeInitOrVar(GetDictName(key)));
  if (handler.get()) object->SetEventHandler(event, handler.get());
}

// A Logo colour (red in the low byte) and back.
inline QColor ColourToQColor(tColour c) {
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
inline tColour QColorToColour(const QColor& c) {
  return tColour(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}
