// glide: the turtle walks a drawing list's strokes in steps, doing something after each step.
#include <cmath>
#include <numbers>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/eval/Evaluator.h"
#include "core/names/LangDict.h"
#include "core/prims/LogoListPrims.h"
#include "core/processes/Processes.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "turtles/LogoTurtle.h"
#include "turtles/TurtleClass.h"

namespace {

struct tGlideOptions {
  treal step = 5;
  int32_t wait = 30;
  tlogoobject* todo = nullptr;  // held by the evaluated options
};

// The options are pairs of a name and a value, so the loop takes two cells each time round. A name
// given twice keeps its last value, and an unknown name raises an error.
tGlideOptions ReadOptions(tLogoList* options) {
  tGlideOptions o;
  for (tLogoList* c = options; c && c->first; c = c->rest) {
    tlogoobject* key = c->first;
    if (!key->IsWord()) RaiseValue(erExpectWord, key);
    if (!c->rest || !c->rest->first) RaiseValue(erBadStructure, options);
    tlogoobject* value = c->rest->first;
    const std::string text = key->AsText();
    if (IsSectionSynonym("param", "step", text)) {
      if (!value->IsNumber()) RaiseValue(erExpectNumber, value);
      // The sign of the step is dropped. A step of 0 or one that is not finite becomes 1, or the
      // walk below would make no progress.
      o.step = std::fabs(value->AsReal());
      if (o.step == 0 || !std::isfinite(o.step)) o.step = 1;
    } else if (IsSectionSynonym("param", "wait", text)) {
      if (!value->IsNumber()) RaiseValue(erExpectNumber, value);
      const int64_t n = value->AsInteger();
      o.wait = Clamp32(n < 0 ? -n : n);
    } else if (IsSectionSynonym("param", "todo", text)) {
      if (!value->IsList()) RaiseValue(erExpectList, value);
      o.todo = value;
    } else {
      RaiseValue(erBadStructure, key);
    }
    c = c->rest;
  }
  return o;
}

}  // namespace

void GlideTurtle(tLogoTurtleParams& t, tlogoobject* path, tlogoobject* options) {
  tLogoList* pathList = tLogoList::Cast(path);
  if (!pathList) RaiseValue(erExpectList, path);
  tLogoList* optionList = tLogoList::Cast(options);
  if (!optionList) RaiseValue(erExpectList, options);
  tRefHolder evaluated(EvaluateTemplateValues(optionList));
  const tGlideOptions o = ReadOptions(tLogoList::Cast(evaluated.get()));
  tRefHolder vectors(DrawingToVectors(pathList));
  tCodeBlock* todo = o.todo && !o.todo->IsEmpty() ? o.todo->Compile(kCompileLine) : nullptr;
  const bool pause = !o.todo && o.wait > 0;
  auto afterStep = [&] {
    if (todo)
      RunCode(todo);
    else if (pause)
      SleepUnlocked(o.wait);
  };
  const uint8_t savedMode = t.penMode;
  const treal start = t.heading;
  // The start heading turns every vector; right angles stay exact.
  treal c = std::cos(start * std::numbers::pi_v<treal> / 180);
  treal s = std::sin(start * std::numbers::pi_v<treal> / 180);
  // The sine of 180 degrees comes out near 1e-16 rather than 0, which would tilt a straight line a
  // little, so it is set to 0 exactly.
  if (std::fabs(c) == 1) s = 0;
  if (std::fabs(s) == 1) c = 0;
  treal carried = 0;  // the part of a step the last vector left unfinished
  // The pen starts up, so the first vector is a move. An empty vector lifts it again for the one
  // after, and the saved mode returns when a vector has been walked.
  t.SetPenMode(kPenUp);
  try {
    for (tLogoList* v = tLogoList::Cast(vectors.get()); v && v->first; v = v->rest) {
      tLogoList* vec = tLogoList::Cast(v->first);
      if (!vec || vec->IsEmpty()) {
        t.SetPenMode(kPenUp);
        continue;
      }
      if (ListCount(vec) != 2) RaiseValue(erBadStructure, v->first);
      const treal dx = vec->first->AsReal(), dy = vec->rest->first->AsReal();
      const treal rx = dx * c + dy * s, ry = dy * c - dx * s;
      t.SetHeading(VectorDirection(rx, ry));
      treal left = std::hypot(rx, ry);
      while (left > 0) {
        // Steps run on across corners. With step 5 and vectors of 7 and 4, the pieces are 5, 2, 3
        // and 1; the action follows the 5 and the 3, and the last 1 never fills a step.
        const treal piece = std::min(left, o.step - carried);
        t.Forward(piece);
        left -= piece;
        carried += piece;
        if (carried >= o.step) {
          carried = 0;
          afterStep();
        }
      }
      t.SetPenMode(savedMode);
    }
  } catch (...) {
    // An error in a step, or in the code run after it, must not leave the pen up.
    t.SetPenMode(savedMode);
    throw;
  }
  t.SetPenMode(savedMode);
}
