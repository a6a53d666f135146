// The world's project primitives: loading, cloning, loading images and saving projects.
#include "world/prims/ProjectPrims.h"

#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/CriticalSections.h"
#include "core/services/ClipboardService.h"
#include "core/services/ImageServices.h"
#include "core/streams/Streams.h"
#include "core/tables/NameTables.h"
#include "core/tables/PrimTables.h"
#include "core/tables/SaveText.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"
#include "world/prims/Environment.h"
#include "world/prims/MainObj.h"
#include "world/project/Lgf.h"
#include "world/project/Project.h"
#include "world/project/ProjectLgf.h"
#include "world/services/WindowServices.h"


// The list unit's template evaluation (its header clashes with the environment's points).
tLogoList* EvaluateTemplateValues(tLogoList* list);

namespace {

// Carries out the Logo primitives that load, clone and save projects and that fetch or copy
// images. The project routines check their inputs and pass them to the shared loader and saver;
// clone joins the two by saving an object to a memory stream and loading that text back. The image
// routines work through ImageServices, and saveimage and savebitmap write to the clipboard alone.
// .setloadimage fills the world's loadImages list, which .loadimage later indexes by number, so it
// has to run first. Routines with a varying input count receive the value stack itself and empty
// it of their inputs before they work.
tMainLogoObject* World(void* w) {
  return static_cast<tMainLogoObject*>(static_cast<tlogoobject*>(w));
}

// Nil gives an empty name; a value that is not a word, such as a list, gives its display text.
std::string NameText(tlogoobject* v) {
  if (!v) return std::string();
  return v->IsWord() ? v->AsText() : v->DisplayText(false);
}

// The inputs of a variable-input primitive, held while it works; the stack is left empty of
// them at once.
struct tTakenInputs {
  std::vector<tlogoobject*> values;
  // Peek counts down from the deepest input, so values[0] is the first one: with two inputs
  // Peek(1) is stored before Peek(0). The references are taken before DropN so that the values
  // outlive their stack slots.
  tTakenInputs(tLogoStack& stack, int32_t count) {
    for (int32_t i = count - 1; i >= 0; --i) values.push_back(tlogoobject::AddRef(stack.Peek(i)));
    stack.DropN(count);
  }
  // Runs on a raise as well, so a routine may raise at any point once the inputs are taken.
  ~tTakenInputs() {
    for (tlogoobject* v : values) tlogoobject::Release(v);
  }
  tlogoobject* operator[](size_t i) const { return values[i]; }
};

// --- loading ---

tlogoobject* Load(void* w, tLogoStack& stack, int32_t count) {
  // The count may be zero or negative here; max keeps DropN from getting a negative number.
  if (count < 1) {
    stack.DropN(std::max(count, 0));
    RaiseCode(erNotEnoughInputs);
  }
  // Taken before the upper limit is checked, so erTooManyInputs also leaves the stack without
  // these inputs.
  tTakenInputs in(stack, count);
  if (count > 2) RaiseCode(erTooManyInputs);
  tlogoobject* properties = count == 2 ? in[1] : nullptr;
  // A nil second input passes and counts as no properties; only a value that is not a list raises.
  if (properties && !properties->IsList()) RaiseValue(erExpectList, properties);
  LoadFromFile(World(w), properties, in[0], false);
  return nullptr;
}

tlogoobject* DotLoad(void* w, tlogoobject* name) {
  tRefHolder hold(name);
  tMainLogoObject* world = World(w);
  const tNameCode fileName = InternName(GetDictWord("name", "fileName"));
  // The variable is emptied first and gets the resolved name only after the load has returned.
  // While the project loads, and after a load that raised, it is an empty string.
  world->DefineVar(fileName, tLogoString::Create(std::string()));
  LoadFromFile(world, nullptr, name, true);
  // An empty or nil name leaves the variable empty.
  if (name && !name->IsEmpty())
    world->DefineVar(fileName, tLogoString::Create(ResolveProjectName(NameText(name))));
  return nullptr;
}

tlogoobject* LoadProjectPrim(void* w, tlogoobject* input) {
  tRefHolder hold(input);
  LoadProject(World(w), input);
  return nullptr;
}

tlogoobject* EraseAll(void*) { return nullptr; }

// The function's static gives the clone calls one common section, built at the first call.
tLogoCriticalSection& CloneSection() {
  static tLogoCriticalSection section;
  return section;
}

// Copies by way of text: the object is saved into a stream in memory, then read back as Logo
// source together with the evaluated property list.
tlogoobject* Clone(void* w, tlogoobject* object, tlogoobject* properties) {
  tRefHolder holdObject(object);
  tRefHolder holdProperties(properties);
  RunInCriticalSection(&CloneSection(), [&] {
    tLogoList* list = tLogoList::Cast(properties);
    if (!list) RaiseValue(erExpectList, properties);
    // Evaluated before the save, so an error in the template raises before any text is written or
    // loaded.
    tRefHolder evaluated(EvaluateTemplateValues(list));
    tStringStream stream;
    SaveProject(World(w), nullptr, object, &stream, false, true, true);
    // Writing left the position at the end of the text; without the rewind the load would start
    // there.
    stream.Seek(0, kSeekBegin);
    LoadLogoSource(World(w), evaluated.get(), stream, false, false, std::string());
  });
  return nullptr;
}

// --- images ---

tlogoobject* LoadImage(void*, tlogoobject* name) {
  return ImageServices().ImageFromName(NameText(name), false);
}

tlogoobject* LoadBitmap(void*, tlogoobject* name) {
  return ImageServices().ImageFromName(NameText(name), true);
}

// Numbers count from 1 along the world's list: 2 gives the second image. Nil, zero, a negative
// number or one past the end gives the default turtle image, which is why saved property lists
// write that image as 0.
tlogoobject* DotLoadImage(void* w, tlogoobject* number) {
  const int32_t n = number ? number->AsInteger() : 0;
  int32_t i = 1;
  if (n > 0)
    for (tLogoList* c = tLogoList::Cast(World(w)->loadImages); c && c->first; c = c->rest, ++i)
      if (i == n) return c->first;
  return ImageServices().DefaultTurtleImage();
}

// Turns both an empty chunk list and a nil answer from the service into an empty list, so callers
// get an object in either case.
tlogoobject* ImagesOf(const std::vector<std::string>& chunks) {
  tlogoobject* images = chunks.empty() ? nullptr : ImageServices().ImagesFromChunks(chunks);
  return images ? images : new tLogoList();
}

tlogoobject* SetLoadImage(void* w, tlogoobject* name) {
  tMainLogoObject* world = World(w);
  // The list must already exist, even if empty; this routine replaces it but does not start it.
  if (!world->loadImages) RaiseCode(erWrongPlaceINI);
  tlogoobject* old = world->loadImages;
  // The field is cleared before the release, so it never points at a freed list.
  world->loadImages = nullptr;
  tlogoobject::Release(old);
  if (!Environment().pathsReady) InitFileKinds();
  const std::string path =
      ResolveFileName(fkProject, NameText(name), kResolveExisting | kResolveNoExtension);
  tlogoobject* images = nullptr;
  if (FileExists(path)) {
    try {
      std::unique_ptr<TStream> stream = OpenNamedStream(path);
      std::string bytes;
      ReadToEnd(*stream, bytes);  // past the size limit only what was read is looked at
      tProjectContainer container;
      if (ReadProjectContainer(bytes, container)) {
        // The chunks are handed over last to first, and .loadimage counts along the resulting
        // list. LoadImageList, in contrast, keeps the container's own order.
        std::vector<std::string> chunks(container.images.rbegin(), container.images.rend());
        images = ImagesOf(chunks);
      }
    } catch (const eLogoException&) {
      images = nullptr;  // an unreadable file gives no images
    }
  }
  // No file, no container or no images still stores an empty list, so the field is not nil when
  // .setloadimage is next called.
  SetRef(world->loadImages, images ? images : static_cast<tlogoobject*>(new tLogoList()));
  return nullptr;
}

tlogoobject* LoadImageList(void*, tLogoStack& stack, int32_t count) {
  if (count < 1) {
    stack.DropN(std::max(count, 0));
    RaiseCode(erNotEnoughInputs);
  }
  tTakenInputs in(stack, count);
  if (count > 2) RaiseCode(erTooManyInputs);
  // -1 stands for no mode given. Only 0 is treated apart, so another number acts like a single
  // input.
  int32_t mode = -1;
  if (count == 2) {
    if (!in[1] || !in[1]->IsNumber()) RaiseValue(erExpectNumber, in[1]);
    mode = in[1]->AsInteger();
  }
  if (!Environment().pathsReady) InitFileKinds();
  const std::string path = ResolveFileName(fkImage, NameText(in[0]), kResolveExisting);
  // Only the clipboard is read; another name ends here without a result.
  if (!IsClipboardName(path)) return nullptr;
  std::string data;
  tClipboardService& clipboard = ClipboardService();
  // The formats are tried in this order and the first one present fills data; the later ones are
  // then not asked for.
  const bool found = clipboard.GetFormat(kClipFormatImages, data) ||
                     clipboard.GetFormat(kClipFormatFrames, data) ||
                     clipboard.GetFormat(kClipFormatFrameItems, data);
  if (!found) RaiseCode(erClipboard);
  tProjectContainer container;
  // Data that does not read as a container gives an empty list, whereas a clipboard without these
  // formats raises above.
  if (!ReadProjectContainer(data, container)) return new tLogoList();
  if (mode == 0) {
    // The container's icon as an image of one picture, or nothing.
    tObjStream stream(data.data(), data.size());
    std::string bitmap;
    tlogoobject* icon =
        ReadLgfIconBytes(stream, bitmap) ? ImageServices().ImageFromBitmapFile(bitmap) : nullptr;
    return icon ? icon : new tLogoList();
  }
  return ImagesOf(container.images);
}

// The compression level of saved images: 0 with noZip, else compressionLevel within 1..3.
int32_t ImageLevel() {
  if (IsTrueWord(GetMainVarText("noZip"))) return 0;
  tlogoobject* v = GetMainVar("compressionLevel");
  // Stays 1 when the variable is absent, is not a number or cannot be turned into an integer.
  int32_t level = 1;
  if (v && v->IsNumber()) {
    try {
      level = v->AsInteger();
    } catch (const eLogoException&) {
      level = 1;
    }
  }
  // For example -2 becomes 1 and 7 becomes 3, while 0 passes both tests and stays 0.
  if (level < 0) level = 1;
  if (level > 3) level = 3;
  return level;
}

void SaveImageFile(tlogoobject* name, tlogoobject* image, bool noExtension) {
  const int32_t level = ImageLevel();
  if (!Environment().pathsReady) InitFileKinds();
  const std::string path =
      ResolveFileName(fkImage, NameText(name), noExtension ? kResolveNoExtension : 0);
  // The name is judged before the image, so a name other than the clipboard's raises whatever the
  // image is.
  if (!IsClipboardName(path)) RaiseNoSave();
  if (!image || !image->IsImage()) RaiseValue(erExpectImage, image);
  if (image->IsEmpty()) RaiseValue(erEmptyImage, image);
  ImageServices().CopyImageToClipboard(image, level);
}

// Registered under appendimage as well, so both keys do the same.
tlogoobject* SaveImage(void*, tlogoobject* name, tlogoobject* image) {
  SaveImageFile(name, image, false);
  return nullptr;
}
// Differs from SaveImage only in how the name is resolved: no extension is added.
tlogoobject* SaveBitmap(void*, tlogoobject* name, tlogoobject* image) {
  SaveImageFile(name, image, true);
  return nullptr;
}

// --- saving ---

tlogoobject* SetSaveOptions(void* w, tlogoobject* list) {
  // Set to 0 first, so a list that ParseSaveOptions refuses leaves no options rather than the
  // former ones.
  World(w)->saveOptions = 0;
  World(w)->saveOptions = ParseSaveOptions(list);
  return nullptr;
}

// With one input the project is saved; a second input takes the place where Clone passes its
// object.
tlogoobject* Save(void* w, tLogoStack& stack, int32_t count) {
  if (count < 1) {
    stack.DropN(std::max(count, 0));
    RaiseCode(erNotEnoughInputs);
  }
  tTakenInputs in(stack, count);
  if (count > 2) RaiseCode(erTooManyInputs);
  SaveProject(World(w), in[0], count == 2 ? in[1] : nullptr, nullptr, count == 1, true, false);
  // Reached only when SaveProject has returned, so a save that raised keeps the changed flag. A
  // save with two inputs leaves the flag alone too.
  if (count == 1) ProjectLoader().projectChanged = 0;
  return nullptr;
}

tlogoobject* DotSave(void* w, tLogoStack& stack, int32_t count) {
  WindowServices().SetBusyCursor(true);
  // The busy cursor must be taken back on both ways out; an error is passed on unchanged
  // afterwards.
  try {
    Save(w, stack, count);
  } catch (...) {
    WindowServices().SetBusyCursor(false);
    throw;
  }
  WindowServices().SetBusyCursor(false);
  return nullptr;
}

tlogoobject* SaveProjectChooser(void*) { RaiseNoSave(); }

}  // namespace

namespace {

// Place in the world's registration order, key, shape; the routines run on the world.
const tPrimEntry kProjectPrims[] = {
    {149, "clone", Fixed<&Clone>},
    {150, "load", Varying<&Load, 1>},
    {151, ".load", Fixed<&DotLoad>},
    {152, "loadimage", Fixed<&LoadImage>},
    {153, "loadbitmap", Fixed<&LoadBitmap>},
    {154, "loadimagelist", Varying<&LoadImageList, 1>},
    {155, ".loadimage", Fixed<&DotLoadImage>},
    {156, ".setloadimage", Fixed<&SetLoadImage>},
    {157, ".setsaveoptions", Fixed<&SetSaveOptions>},
    {158, "saveimage", Fixed<&SaveImage>},
    {159, "savebitmap", Fixed<&SaveBitmap>},
    {160, "appendimage", Fixed<&SaveImage>},
    {221, "save", Varying<&Save, 1>},
    {222, ".save", Varying<&DotSave, 1>},
    {234, "saveprojectchooser", Fixed<&SaveProjectChooser>},
    {265, "eraseall", Fixed<&EraseAll>},
    {266, "loadproject", Fixed<&LoadProjectPrim>},
};

}  // namespace

// A new primitive needs only a row in the table: Fixed for a routine that gets its inputs as
// arguments, Varying for one that takes them off the stack.
void RegisterProjectPrimitives(tPrimRegistrar& registrar) {
  registrar.Add(kProjectPrims);
}
