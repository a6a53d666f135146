// The primitives of lists: selectors, builders, searches, sorting, templates, and the vector
// and curve arithmetic over number lists and point lists. Every routine leaves its inputs
// unchanged and answers a new list, a shared tail or an item of the input (unowned results).
#pragma once
#include <cstdint>
#include <vector>

#include "core/support/LogoTypes.h"
#include "core/values/LogoList.h"

class tLogoStack;
class tLogoTab;

// The world's one table of all lists; nil until RegisterListPrimitives has run.
inline tLogoTab*& ListPrimTable() { return ValueClassTable(vkList); }
// Builds the shared list table (every synonym of the current language) and the shared empty
// list. Safe to call again: the table is rebuilt.
void RegisterListPrimitives();

// --- selectors and builders ---
tlogoobject* ListLast(tLogoList* list);
tLogoList* ListButLast(tLogoList* list);
tlogoobject* ListPick(tLogoList* list);
tLogoList* ListShuffle(tLogoList* list);
tLogoList* ListReverse(tLogoList* list);
tLogoList* ListSort(tLogoList* list);
tLogoList* ListFput(tLogoList* list, tlogoobject* value);
tLogoList* ListLput(tLogoList* list, tlogoobject* value);
// The cell at a 1-based position; erEmptyList for the empty list, erMinMax outside 1..count.
tLogoList* ListItemCell(tLogoList* list, int32_t position);
tlogoobject* ListItem(tLogoList* list, tlogoobject* index);
tlogoobject* ListDeepItem(tLogoList* list, tlogoobject* path);
tLogoList* ListButItem(tLogoList* list, tlogoobject* index);
tLogoList* ListReplace(tLogoList* list, tlogoobject* index, tlogoobject* value);
tlogoobject* ListDeepReplace(tLogoList* list, tlogoobject* path, tlogoobject* value);

// --- searches ---
bool ListIsMember(tLogoList* list, tlogoobject* value);
int32_t ListMemberPos(tLogoList* list, tlogoobject* value);
tLogoList* ListFromMember(tLogoList* list, tlogoobject* value);
tLogoList* ListButMember(tLogoList* list, tlogoobject* value);

// --- templates and evaluation ---
tLogoList* EvaluateTemplate(tLogoList* list);
tLogoList* EvaluateTemplateValues(tLogoList* list);
// Runs the value as one expression and answers the result's AsBool.
bool EvalListAsBool(tlogoobject* value);

// --- shared routines ---
void ForEachItem(tLogoList* list, void (*routine)(void* object, tlogoobject* item), void* object);
// 1, 3, 5 ... of the first name equal to the given one among the odd items; 0 when none.
int32_t PropertyNamePos(tLogoList* list, tlogoobject* name);
tLogoList* RemoveDuplicateProperties(tLogoList* list);
bool ListContainsImage(tLogoList* list);
// A copy of the list whose first image met depth first is the empty list instead; the image
// (nil when there is none) and its path of 1-based positions, outer list first.
tLogoList* ListFindFirstImage(tLogoList* list, tlogoobject*& image, tLogoList*& path);
// The row a key of a saved name/value list names by its number, as the two below read it: an
// integer 0 to 194 (in any spelling: 0169, 169.0, 1.69e2) whose row has a word; -1 otherwise.
int32_t PropertyNumberRow(tlogoobject* item);
// Names that are property numbers 0 to 194 become the property's word, after "!2".
tLogoList* PropertyListToNames(tlogoobject* value);
// A saved name/value list with its image table (the odd last item) put back: each entry
// [image pair path...] puts that project image (the image layer's ProjectImage) into the value
// of the pair at the path; without images the entries are left out.
tLogoList* RestorePropertyListImages(tlogoobject* value);

// --- vectors and curves ---
// The item count of a number list; erEmptyList for [], erBadStructure for a non-number item.
int32_t CountNumberList(tLogoList* list);
// The item count when every item is a number (0 for []), -1 otherwise.
int32_t CountNumberListNoThrow(tLogoList* list);
bool IsPointList(tLogoList* list);

tLogoList* ListPlus(tLogoList* a, tlogoobject* b);
tLogoList* ListMinus(tLogoList* a, tlogoobject* b);
tLogoList* ListTimes(tLogoList* a, tlogoobject* b);
tLogoList* ListDivide(tLogoList* a, tlogoobject* b);
tLogoList* ListDiv(tLogoList* a, tlogoobject* b);
tLogoList* ListMod(tLogoList* a, tlogoobject* b);
tLogoList* ListNegate(tLogoList* a);
tLogoList* ListUnaryPlus(tLogoList* a);
tLogoList* ListRandom(tLogoList* a);
tLogoList* ListInt(tLogoList* a);
tLogoList* ListRound(tLogoList* a);
tlogoobject* ListLength(tLogoList* a);
tlogoobject* ListVectorAngle(tLogoList* a, tlogoobject* b);
tLogoList* ListRotate(tLogoList* list, tlogoobject* angle);
tLogoList* ListRandomPos(tLogoList* area);
tLogoList* ListSpline(tLogoList* list);
tLogoList* DrawingToPoints(tLogoList* drawing);
tLogoList* DrawingToVectors(tLogoList* drawing);

// The heading of [x y] when called as VectorDirection(x, y): 0 up, 90 right.
treal VectorDirection(treal a, treal b);
// The clockwise angle from the first heading to the second, 0 to below 360.
treal AngleBetweenVectors(treal x1, treal y1, treal x2, treal y2);

// sum and product when their deciding input is a list: n values are taken from the stack.
tlogoobject* ListSumN(tLogoList* list, tLogoStack& stack, int32_t n);
tlogoobject* ListProductN(tLogoList* list, tLogoStack& stack, int32_t n);

// --- curves ---
struct RealPoint {
  treal x = 0;
  treal y = 0;
  bool operator==(const RealPoint&) const = default;
};
// Both coordinates rounded half away from zero to 1/100, as drawings store their points.
RealPoint RoundedToHundredths(RealPoint p);
// Sine and cosine of an angle in degrees, snapped so that right angles stay exact: the sine is
// 0 when the cosine is exactly ±1, else the cosine is 0 when the sine is exactly ±1.
void SnappedSinCos(treal degrees, treal& s, treal& c);
// A smooth curve through the points, rounded to two decimals, without repeated points.
void SmoothPoints(const std::vector<RealPoint>& points, std::vector<RealPoint>& result);

// One line or polygon of a compiled drawing: kind 2 closed polygon, 3 open polyline; the
// points in drawing coordinates (y grows downwards).
struct tDrawingStroke {
  uint8_t kind = 0;
  std::vector<RealPoint> points;
};
// The turtle layer compiles drawing lists (TurtleServices().CompileDrawing).
