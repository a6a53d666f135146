// setmousecursor: a cursor by number, from a picture or a drawing list, or from a cursor file.
#include <fstream>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "core/services/ImageServices.h"
#include "core/services/TurtleServices.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "world/prims/CursorFiles.h"
#include "world/prims/Environment.h"
#include "world/prims/MainObj.h"
#include "world/prims/OptionPrims.h"
#include "world/prims/SystemPrims.h"
#include "world/prims/SystemPrimsParts.h"
#include "world/services/DesktopServices.h"

namespace {

// Both the size of the table and the bound of every index check, so a new cursor needs this number
// and a table entry changed together.
constexpr int32_t kCursorIndices = 40;
// Entry 11 of the table is -1, no cursor; an empty image selects it.
constexpr int32_t kHiddenCursorIndex = 11;

// setmousecursor's numbers: the default, the platform's shapes (negative), no cursor (-1) and
// the program's cursors.
const int16_t kMouseCursorTable[kCursorIndices] = {
    0,  -11, -3, -4, -1, -22, -6, -7, -8, -9, -10, -1, -14, -20, -21, -1, 2,  3,  4,  5,
    6,  7,   8,  9,  10, 11,  12, 13, 14, 15, 16,  17, 18,  19,  20,  21, 22, 23, 24, 25};

bool HasCursorFileExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  // The dot and three characters must end the name: "arrow.cur" has 9 characters with its dot at
  // 5, and 9 - 5 is 4.
  if (dot == std::string::npos || name.size() - dot != 4) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
  return ext == "ANI" || ext == "CUR";
}

// A cursor file that is missing or unreadable: erImageFile (70), the cursor as it was.
void ReadCursorFileNamed(tlogoobject* name, tPicturePixels& picture) {
  const std::string path =
      ResolveFileName(fkImage, name->AsText(), kResolveExisting | kResolveNoExtension);
  std::ifstream file(path, std::ios::binary);
  std::string bytes;
  if (file) {
    // One byte more than the limit is asked for, so a file that is too long shows up as longer
    // than the limit and not as one cut to fit.
    bytes.resize(kMaxCursorFileBytes + 1);
    file.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(file.gcount()));
  }
  // A file shorter than the buffer ends the read with both eof and fail set, which is the normal
  // case; only a failure without eof discards the bytes.
  if (!file.good() && !file.eof()) bytes.clear();
  if (bytes.empty() || !ReadCursorFile(bytes, picture)) RaiseValue(erImageFile, name);
}

void ImagePicture(tlogoobject* image, tPicturePixels& picture) {
  if (!ImageServices().PicturePixels(image, picture)) RaiseValue(erEmptyImage, image);
}

tlogoobject* SetMouseCursor(void* w, tlogoobject* cursor) {
  auto* world = dynamic_cast<tMainLogoObject*>(static_cast<tlogoobject*>(w));
  // Set before the input is looked at, so it stays set even when the call then raises an error.
  if (world) world->cursorSetByProject = 1;
  int32_t number = 0;
  // An empty image hides the cursor, while any other empty input restores the default.
  if (cursor->IsEmpty()) {
    number = kMouseCursorTable[cursor->IsImage() ? kHiddenCursorIndex : 0];
  } else if (cursor->IsNumber()) {
    // From index 16 on, the entry is the index less 14: 20 gives cursor 6.
    number = kMouseCursorTable[cursor->AsIntegerInRange(0, kCursorIndices - 1)];
  } else {
    tPicturePixels picture;
    if (tLogoList* drawing = tLogoList::Cast(cursor)) {
      TurtleServices().PictureFromDrawing(drawing, GetDictNameCode("setmousecursor"), picture);
    } else if (cursor->IsImage()) {
      ImagePicture(cursor, picture);
    } else if (HasCursorFileExtension(cursor->AsText())) {
      ReadCursorFileNamed(cursor, picture);
    } else {
      tRefHolder image(ImageServices().ImageFromName(cursor->AsText(), false));
      ImagePicture(image.get(), picture);
    }
    // The picture is installed before SetScreenCursor below selects the custom number.
    DesktopServices().SetCustomCursor(picture, Options().colourCursorOption != 0);
    number = kCustomScreenCursor;
  }
  // Reached only once the input has been read without error, so a bad one leaves the recorded
  // number and the screen cursor alone.
  if (world) world->cursorNumber = int16_t(number);
  DesktopServices().SetScreenCursor(number);
  return nullptr;
}

const tPrimEntry kCursorPrims[] = {
    {263, "setmousecursor", Fixed<&SetMouseCursor>},
};

}  // namespace

int16_t MouseCursorScreenNumber(int32_t index) {
  // An index outside the table gives 0, the default cursor, and raises nothing.
  return index >= 0 && index < kCursorIndices ? kMouseCursorTable[index] : 0;
}

void RegisterCursorPrimitives(tPrimRegistrar& registrar) { registrar.Add(kCursorPrims); }
