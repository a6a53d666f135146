// Drawing lists from any text: the values the text reads as are compiled as a drawing list; it
// compiles or raises a Logo error, and a failed compile keeps the items it had. What compiled
// is transformed by a scale and angle from the first bytes, painted on a small page and hit
// there: nothing may crash, hang or grow past the compiler's limits.
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoListPrims.h"
#include "core/prims/LogoWordPrims.h"
#include "core/processes/ThreadState.h"
#include "core/values/LogoList.h"
#include "platform/Canvas.h"
#include "tests/fuzz/FuzzApplication.h"
#include "tests/fuzz/FuzzSupport.h"
#include "turtles/base/DrawingList.h"
#include "world/prims/Environment.h"

namespace {

// Every stroke has its points; polygons and filled ellipses are closed.
void CheckItems(tDrawingList& list) {
  int64_t work = 0;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const DrawingItem item = list.GetItem(i);
    work += 1 + int64_t(item.points.size());
    if (item.kind == dkPath || item.kind == dkPolygon || item.kind == dkEllipse ||
        item.kind == dkFilledEllipse)
      FUZZ_CHECK(!item.points.empty());
    if (item.kind == dkPolygon || item.kind == dkFilledEllipse)
      FUZZ_CHECK(item.points.front() == item.points.back());
  }
  FUZZ_CHECK(work <= kMaxDrawingWork);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  MakeFuzzApplication(argc, argv);
  LoadLogoLanguage("english", false);
  RebuildNameCodes();
  RegisterWordPrimitives();
  RegisterListPrimitives();
  InitThreadState(nullptr, nullptr, nullptr, nullptr);
  RegisterDrawingCommands();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const treal angle = treal(data[0]) * 7.5L - 45;
  const treal scale = treal(data[1] % 16 + 1) / 4;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  tLogoList* read = nullptr;
  try {
    read = tLogoList::CreateFromText(text, false);
  } catch (const eLogoException&) {
    return 0;
  }
  tRefHolder values(read);
  tRefHolder before(tLogoList::CreateFromText("[fd 10 rt 90 fd 10]", false));
  tDrawingList list;
  list.Compile(static_cast<tLogoList*>(before.get())->first, nullptr, DefaultFontRec());
  const int32_t count = list.Count();
  try {
    list.Compile(read, nullptr, DefaultFontRec());
  } catch (const eLogoException&) {
    FUZZ_CHECK(list.Count() == count);
    FUZZ_CHECK(list.GetSource() == static_cast<tLogoList*>(before.get())->first);
  }
  CheckItems(list);
  try {
    list.Transform({32, 32}, {scale, scale}, angle);
  } catch (const eLogoException&) {
    return 0;
  }
  const tIntRect bounds = list.Bounds();
  FUZZ_CHECK(bounds.left <= bounds.right && bounds.top <= bounds.bottom);
  QImage page(64, 64, QImage::Format_RGB32);
  page.fill(Qt::white);
  Canvas canvas(page);
  list.PaintClipped(canvas, bounds);
  for (int y = 0; y < 64; y += 9)
    for (int x = 0; x < 64; x += 9) list.HitTest({x, y});
  return 0;
}
