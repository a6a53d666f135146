// Root of every value, the colour reading shared by all values, and the value pools.
#include "core/values/LogoObject.h"

#include <mutex>
#include <unordered_map>

#include "core/errors/Errors.h"
#include "core/services/WorldServices.h"
#include "core/support/ThreadRecord.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"

// --- counts past the 16-bit range ---

namespace {

// What moves between the place and the table at a time: half the range, so a count moving
// around either edge crosses it only every 16,384 changes.
constexpr int32_t kSpillStep = 16384;

struct tSpilledCounts {
  std::mutex lock;  // counts change under the interpreter lock; the table's own keeps it whole
  std::unordered_map<const TheapObject*, int64_t> counts;
};

tSpilledCounts& Spilled() {
  static tSpilledCounts* table = new tSpilledCounts;  // values may end after static destruction
  return *table;
}

}  // namespace

int32_t TheapObject::SpilledRefs() const {
  tSpilledCounts& t = Spilled();
  std::lock_guard<std::mutex> hold(t.lock);
  auto found = t.counts.find(this);
  if (found == t.counts.end()) return 0;
  // Beyond the 32-bit range the answer only has to say "held many times".
  return found->second > INT32_MAX - 65536 ? INT32_MAX - 65536 : int32_t(found->second);
}

void TheapObject::SpillRefs() {
  // The add wrapped the count in place to -32768: it stands for 32,768.
  tSpilledCounts& t = Spilled();
  std::lock_guard<std::mutex> hold(t.lock);
  auto [entry, fresh] = t.counts.try_emplace(this, 0);
  entry->second += 32768 - kSpillStep;
  refs = int16_t(kSpillStep);
  // Pools and in-place reuse are for values held a few times; this one no longer is.
  poolBorn = 0;
  if (fresh) gSpilledValues.fetch_add(1, std::memory_order_relaxed);
}

void TheapObject::ForgetSpilled() {
  tSpilledCounts& t = Spilled();
  std::lock_guard<std::mutex> hold(t.lock);
  if (t.counts.erase(this) != 0) gSpilledValues.fetch_sub(1, std::memory_order_relaxed);
}

bool TheapObject::RefillRefs() {
  tSpilledCounts& t = Spilled();
  std::lock_guard<std::mutex> hold(t.lock);
  auto found = t.counts.find(this);
  if (found == t.counts.end()) return false;
  // A count detached below zero meanwhile takes more than one step.
  while (refs < 1 && found->second > 0) {
    const int64_t step = found->second < kSpillStep ? found->second : kSpillStep;
    found->second -= step;
    refs = int16_t(refs + step);
  }
  if (found->second == 0) {
    t.counts.erase(found);
    gSpilledValues.fetch_sub(1, std::memory_order_relaxed);
  }
  return refs >= 1;
}

tlogoobject* tlogoobject::Copy() { RaiseValue(erUnexpected, this); }

int32_t tlogoobject::AsIntegerInRange(int32_t lo, int32_t hi) { RaiseMinMax(this, lo, hi); }

int32_t tlogoobject::AsInteger() { RaiseValue(erExpectNumber, this); }

treal tlogoobject::AsReal() { RaiseValue(erExpectNumber, this); }

std::string tlogoobject::DisplayText(bool) {
  return std::string("an instance of ") + ClassName();
}

std::string tlogoobject::AsText() { RaiseValue(erExpectWord, this); }

tNameCode tlogoobject::NameCode() { RaiseValue(erExpectWord, this); }

tCodeBlock* tlogoobject::Compile(uint8_t) { RaiseValue(erExpectList, this); }

bool tlogoobject::AsBool() { RaiseValue(erNotBool, this); }

void tlogoobject::ForEach(tlogoobject*, tlogoobject*) { RaiseValue(erExpectList, this); }

tColour tlogoobject::AsColour() {
  if (IsNumber()) return WorldServices().PaletteColour(AsIntegerInRange(0, 15));
  if (IsWord()) return WorldServices().ColourName(AsText());
  if (IsList()) {
    tRefHolder hold(this);
    int32_t rgb[3];
    try {
      tLogoList* cell = static_cast<tLogoList*>(this);
      for (int i = 0; i < 3; ++i) {
        if (!cell || !cell->first) RaiseValue(erExpectColors, this);
        rgb[i] = cell->first->AsIntegerInRange(0, 255);
        cell = cell->rest;
      }
    } catch (const eLogoException&) {
      RaiseValue(erExpectColors, this);
    }
    return static_cast<tColour>(rgb[0]) + 256u * static_cast<tColour>(rgb[1]) +
           65536u * static_cast<tColour>(rgb[2]);
  }
  RaiseValue(erExpectColors, this);
}

// --- value pools ---

constinit tWordBoxPools gWordBoxes = {};

namespace {

template <class T, class Make>
void FillPool(T** pool, uint8_t& count, Make make) {
  while (count < kValuePoolSize) {
    T* v = make();
    v->poolBorn = 1;
    pool[count++] = v;
  }
}

template <class T>
T* TakeFromPool(T** pool, uint8_t& count) {
  if (count == 0 || !OnPoolThread()) return nullptr;
  T* v = pool[--count];
  pool[count] = nullptr;
  return v;
}

// True when the value went back to its pool; the caller destroys it otherwise.
template <class T>
bool ReturnToPool(T* v, T** pool, uint8_t& count) {
  if (v->poolBorn != 1 || !OnPoolThread() || count >= kValuePoolSize) return false;
  v->ClearRefs();
  pool[count++] = v;
  return true;
}

}  // namespace

void FillValuePools() {
  FillPool(gWordBoxes.ints, gWordBoxes.freeInts, [] { return new tLogoInt(0); });
  FillPool(gWordBoxes.reals, gWordBoxes.freeReals, [] { return new tLogoReal(0); });
  FillPool(gWordBoxes.strings, gWordBoxes.freeStrings,
           [] { return new tLogoString(std::string()); });
  FillPool(gWordBoxes.bools, gWordBoxes.freeBools, [] { return new tLogoBool(false); });
}

tLogoInt* NewLogoIntUnpooled(int32_t v) { return new tLogoInt(v); }

tLogoReal* NewLogoReal(treal v) {
  if (tLogoReal* b = TakeFromPool(gWordBoxes.reals, gWordBoxes.freeReals)) {
    b->SetValue(v);
    return b;
  }
  return new tLogoReal(v);
}

tLogoString* NewLogoString(const std::string& text) {
  if (tLogoString* b = TakeFromPool(gWordBoxes.strings, gWordBoxes.freeStrings)) {
    b->SetText(text);
    return b;
  }
  return new tLogoString(text);
}

tLogoString* NewLogoChar(char c) {
  const std::string one(1, c);
  if (tLogoString* b = TakeFromPool(gWordBoxes.strings, gWordBoxes.freeStrings)) {
    b->SetRawText(one);
    return b;
  }
  tLogoString* s = new tLogoString(std::string());
  s->SetRawText(one);
  return s;
}

tLogoBool* NewLogoBoolUnpooled(bool v) { return new tLogoBool(v); }

// Pool return clears the caches first: the printed text (texts: the text), name code and
// compiled code.
void tLogoInt::Dispose() {
  if (KeptBySpill()) return;
  if (poolBorn == 1 && gWordBoxes.freeInts < kValuePoolSize && OnPoolThread()) {
    IntoPool();
    return;
  }
  delete this;
}

void tLogoReal::Dispose() {
  if (KeptBySpill()) return;
  if (poolBorn == 1 && OnPoolThread() && gWordBoxes.freeReals < kValuePoolSize) {
    SetValue(0);
    if (ReturnToPool(this, gWordBoxes.reals, gWordBoxes.freeReals)) return;
  }
  delete this;
}

void tLogoString::Dispose() {
  if (KeptBySpill()) return;
  if (poolBorn == 1 && OnPoolThread() && gWordBoxes.freeStrings < kValuePoolSize) {
    SetRawText(std::string());
    if (ReturnToPool(this, gWordBoxes.strings, gWordBoxes.freeStrings)) return;
  }
  delete this;
}

void tLogoBool::Dispose() {
  if (KeptBySpill()) return;
  if (poolBorn == 1 && gWordBoxes.freeBools < kValuePoolSize && OnPoolThread()) {
    IntoPool();
    return;
  }
  delete this;
}
