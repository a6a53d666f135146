// The class "Net". The commands run on the calling process: they read and make Logo values
// there and hand the engine only text, numbers and string lists, in the GUI thread.
#include "net/LogoNetClass.h"

#include <memory>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/ImageServices.h"
#include "core/streams/Streams.h"
#include "core/support/GuiCall.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/PrimTables.h"
#include "core/tables/SaveText.h"
#include "core/values/LogoList.h"
#include "core/values/LogoListPrimsBuild.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "net/LogoNetEngine.h"
#include "net/LogoNetLayer.h"
#include "net/base/LogoNetObjects.h"
#include "platform/QtGuiCalls.h"
#include "world/objects/Container.h"
#include "world/objects/MultiObj.h"
#include "world/prims/MainObj.h"
#include "world/prims/PrimInputs.h"
#include "world/project/Lgf.h"
#include "world/project/Project.h"

namespace {

using tIn = tPoppedInputs;

// The code of the variable that holds an object's TnetParams, interned at the first call and then
// kept in NetLayer(). Storing and looking up must both use it.
tNameCode NetVarCode() {
  if (!NetLayer().netCode) NetLayer().netCode = InternName("@Net");
  return NetLayer().netCode;
}

// The order is that of tNetMode's values: GetStyle indexes this array with the mode and SetStyle
// casts the index back, so the two must change together.
const char* const kModeKeys[3] = {"no", "client", "server"};

// Looks the texts up on the calling process; the engine gets them once, when it is made, and needs
// no dictionary for them later.
tLogoNetTexts NetTexts() {
  tLogoNetTexts t;
  for (int i = 0; i < 3; ++i) t.modeWords[i] = GetDictWord("param", kModeKeys[i]);
  t.clientConnected = GetDictText("clientconnected");
  t.clientConnected2 = GetDictText("clientconnected2");
  t.clientDisconnected = GetDictText("clientdisconnected");
  t.trialConnection = GetDictText("trialconnection");
  t.disconnected = GetDictText("disconnected");
  t.receivedData = GetDictText("receiveddata");
  t.receivedObject = GetDictText("receivedobject");
  t.receivedConfused = GetDictText("receivedconfusedmessage");
  t.errorConnecting = GetDictText("errorconnecting");
  t.eeGeneral = GetDictText("eegeneral");
  t.eeSend = GetDictText("eesend");
  t.eeReceive = GetDictText("eereceive");
  t.eeConnect = GetDictText("eeconnect");
  t.eeDisconnect = GetDictText("eedisconnect");
  t.eeAccept = GetDictText("eeaccept");
  t.messageDropped = GetDictText("messagedropped");
  t.statusDropped = GetDictText("statusdropped");
  t.nickNameRefused = GetDictText("nicknamerefused");
  t.helloTimeout = GetDictText("hellotimeout");
  t.stalled = GetDictText("stalled");
  // Joined from a caption, the property's name and the quoted word for false, in the shape:
  // caption: runEnabled "false
  t.runRefused = GetUISectionString("ErrorCaptions", "ipNetworkRun") + ": " +
                 GetDictName("runEnabled") + " \"" + GetDictWord("other", "false");
  return t;
}

// Null when the object is no multiobject, has no such variable or holds something of another type
// there.
TnetParams* NetParamsOf(tlogoobject* object) {
  tmultiobject* o = AsMultiObject(object);
  return o ? dynamic_cast<TnetParams*>(o->GetVarOrNil(NetVarCode())) : nullptr;
}

// The parameters of the process's current object. It raises erInitNet when they or their engine
// are lacking, so the commands use p.engine without a check.
TnetParams& CurrentNet() {
  TnetParams* p = NetParamsOf(CurrentThreadState().currentObject);
  if (!p || !p->engine) RaiseCode(erInitNet);
  return *p;
}

// f(engine) in the GUI thread; what it raises reaches the process.
template <class F>
auto InGui(TnetParams& p, F&& f) {
  TLogoNetEngine& engine = *p.engine;
  using R = decltype(f(engine));
  if constexpr (std::is_void_v<R>) {
    CallInGuiThread([&] { f(engine); });
  } else {
    // The result lives on the caller's stack and is filled by reference from the GUI thread, which
    // needs a call that returns only after f has run. R must have a default value and be
    // assignable.
    R result{};
    CallInGuiThread([&] { result = f(engine); });
    return result;
  }
}

// Waits with the interpreter lock released until the event is set. A process that is asked to
// stop ends quietly when it has the lock again; a paused one waits first. On the GUI thread
// the wait keeps Qt's events flowing, since the answer comes through them.
void WaitUnlocked(tLogoEvent& ready) {
  if (ready.IsSet()) return;
  if (OnGuiThread()) {
    // The lock may be held several levels deep. All of them are given up, or the events could not
    // run code that needs the lock, and the same number is taken again: 3 left, 3 entered.
    const int32_t levels = gInterpreterLock.LeaveAll();
    TQtGuiCalls::WaitUntil([&] { return ready.IsSet(); });
    gInterpreterLock.EnterLevels(levels);
    return;
  }
  tLogoprocess* self = CurrentProcess();
  while (!ready.IsSet()) {
    ReleaseLock(true);
    // The stop event wakes the wait too, so waking does not prove that the answer is there: the
    // loop tests ready again after the lock is back.
    tLogoEvent::WaitAny({&ready, self ? &self->stopEvent : nullptr}, -1);
    RegainLock(true);
  }
}

tlogoobject* Word(const std::string& text) { return tLogoString::Create(text); }

tlogoobject* WordList(const std::vector<std::string>& strings) {
  tListBuilder list;
  for (const std::string& s : strings) list.Add(tLogoString::Create(s));
  // No strings leave the builder with null, which here becomes an empty list: null is what the
  // commands without a result return.
  tlogoobject* made = list.Take();
  return made ? made : new tLogoList();
}

// Input i, counted from 0; raises erNotEnoughInputs when the command got fewer.
tlogoobject* In(const tIn& in, size_t i) {
  if (i >= in.size()) RaiseCode(erNotEnoughInputs);
  return in.At(i);
}

// The adapter between the interpreter's bound routines and the functions below: it finds the
// calling object's parameters, takes count inputs off the value stack, calls F and pushes its
// result, null included. When F raises, nothing is pushed.
template <tlogoobject* (*F)(TnetParams&, const tIn&)>
void Run(void*, int32_t count) {
  tLogoStack& stack = CurrentValueStack();
  TnetParams& p = CurrentNet();
  // A wait may let the object end meanwhile: its parameter object stays until then.
  tRefHolder keep(&p);
  tlogoobject* result;
  {
    // The inputs live in this block only, so they are gone before the result is pushed.
    tIn in(stack, count);
    result = F(p, in);
  }
  stack.Push(result);
}

// N is the number of inputs and must cover the highest index F reads: Send reads inputs 0 and 1,
// so it is bound with 2.
template <tlogoobject* (*F)(TnetParams&, const tIn&), int N>
inline constexpr tPrimShape Proc = Bound<&Run<F>, N>;

// --- the received value ---

tlogoobject* ImageFromBytes(const std::string& bytes) {
  tObjStream stream(bytes.data(), bytes.size());
  CheckLgfHeader(stream, lgfImage);
  std::string chunk;
  // c.payload is the offset behind the chunk's header. The copy starts one header earlier and is
  // one header longer, because ImagesFromChunks gets the chunk with its header.
  ForEachLgfChunk(stream, [&](const tLgfChunk& c) {
    if (c.tag != kLgfTagImage && c.tag != kLgfTagImageZ) return false;
    // The chain was checked: the chunk lies inside the bytes.
    chunk = bytes.substr(size_t(c.payload - kLgfChunkHeaderSize),
                         size_t(c.length + kLgfChunkHeaderSize));
    return true;
  });
  // Bytes without an image chunk give the empty image, not an error; so does a chunk from which no
  // image comes out.
  if (chunk.empty()) return ImageServices().EmptyImage();
  tlogoobject* image = nullptr;
  {
    tRefHolder images(ImageServices().ImagesFromChunks({chunk}));
    tLogoList* list = tLogoList::Cast(images.get());
    if (!list || !list->first) return ImageServices().EmptyImage();
    // Kept past the list, then handed on without a reference of ours.
    image = tlogoobject::AddRef(list->first);
  }
  // The image leaves like a newly made value, with no reference owned here; Message takes one at
  // once with its tRefHolder.
  tlogoobject::Detach(image);
  return image;
}

// Turns what arrived back into a Logo value by the kind letters Send uses. Null stands for nothing
// received or for a kind that is no value.
tlogoobject* BuildReceived(const tNetReceived& r) {
  if (!r.text) return nullptr;
  switch (r.kind) {
    case 'w':
      return Word(*r.text);
    case 'l':
      return tLogoList::CreateFromText(*r.text, false);
    case 'i':
      return ImageFromBytes(*r.text);
    default:
      return nullptr;
  }
}

tlogoobject* Message(TnetParams& p, const tIn&) {
  const tNetReceived r = p.engine->Received();
  // A value is built once per serial: two calls at serial 7 give the same object, and the first
  // call after serial 8 arrives builds a new one. The serial is noted last, so when building
  // raises, the old value stays and the next call tries again.
  if (r.serial != p.valueSerial) {
    tRefHolder built(BuildReceived(r));
    SetRef(p.value, built.get());
    p.valueSerial = r.serial;
  }
  // Before the first message, or when no value could be made of it, the answer is the empty list.
  return p.value ? p.value : new tLogoList();
}

tlogoobject* Sender(TnetParams& p, const tIn&) {
  std::string sender;
  const bool has = p.engine->Sender(sender);
  return has ? Word(sender) : new tLogoList();
}

tlogoobject* Status(TnetParams& p, const tIn&) {
  return Word(InGui(p, [](TLogoNetEngine& e) { return e.Status(); }));
}

tlogoobject* Users(TnetParams& p, const tIn&) {
  // A server knows them itself.
  std::vector<std::string> names;
  // Only when the engine cannot list the users itself is a request sent and its answer awaited.
  if (p.engine->ServerUsers(names)) return WordList(names);
  std::shared_ptr<tNetAnswerWait> w = InGui(p, [](TLogoNetEngine& e) { return e.RequestUsers(); });
  // The wait is shared with the engine's side, so it outlives whichever of the two lets go first.
  // The answer is copied in the GUI thread once the event is set.
  WaitUnlocked(*w->ready);
  return WordList(InGui(p, [&](TLogoNetEngine&) { return w->answer; }));
}

tlogoobject* Info(TnetParams& p, const tIn& in) {
  tlogoobject* v = In(in, 0);
  // An empty list as input asks with the empty name.
  const std::string name = v->IsList() && v->IsEmpty() ? std::string() : v->DisplayText(false);
  std::shared_ptr<tNetAnswerWait> w =
      InGui(p, [&](TLogoNetEngine& e) { return e.RequestInfo(name); });
  WaitUnlocked(*w->ready);
  const std::vector<std::string> answer = InGui(p, [&](TLogoNetEngine&) { return w->answer; });
  // A reply needs at least two strings to count: none or one gives the empty list, three give a
  // list of three words.
  return answer.size() > 1 ? WordList(answer) : new tLogoList();
}

tlogoobject* ReceiveObject(TnetParams& p, const tIn& in) {
  tlogoobject* placement = In(in, 0);
  if (!placement->IsList()) RaiseValue(erExpectList, placement);
  bool trusted = false;
  // The object's text and the run permission are read in one call, so the permission is the one in
  // force when the text was taken. The shared pointer keeps the text alive while it loads, even if
  // another object arrives.
  std::shared_ptr<const std::string> text = InGui(p, [&](TLogoNetEngine& e) {
    trusted = e.RunEnabled();
    return e.ReceivedObject();
  });
  if (!text) return nullptr;
  // Only what the saved-object writer makes is read; definitions and handlers only where the
  // object runs its peers' code; nothing of the receiver's is changed.
  LoadReceivedObjects(*text, placement,
                      tReceivedTrust{.code = trusted,
                                     .receiver = AsMultiObject(CurrentThreadState().currentObject)});
  return nullptr;
}

tlogoobject* Connect(TnetParams& p, const tIn&) {
  InGui(p, [](TLogoNetEngine& e) { e.Connect(); });
  return nullptr;
}

tlogoobject* Disconnect(TnetParams& p, const tIn&) {
  InGui(p, [](TLogoNetEngine& e) { e.Disconnect(); });
  return nullptr;
}

tlogoobject* IsConnected(TnetParams& p, const tIn&) {
  return tLogoBool::Create(InGui(p, [](TLogoNetEngine& e) { return e.IsConnected(); }));
}

// --- sending ---

// Who a message goes to: a word, a list of words, or the empty list for everybody.
std::vector<std::string> Addressees(tlogoobject* v) {
  // An empty list adds no name, and no names mean everybody. A list of two words gives two names
  // in the same order; an element that is no word raises erBadStructure with the whole list, so no
  // part of it is used.
  std::vector<std::string> names;
  if (tLogoList* list = tLogoList::Cast(v)) {
    for (tLogoList* c = list; c && c->first; c = c->rest) {
      if (!c->first->IsWord()) RaiseValue(erBadStructure, v);
      names.push_back(c->first->AsText());
    }
    return names;
  }
  if (!v->IsWord()) RaiseValue(erWrongSender, v);
  names.push_back(v->AsText());
  return names;
}

// The way out for all five kinds: w, l and i from Send, r from SendRun and o from SendObject. The
// addressees are checked before anything is sent.
void SendText(TnetParams& p, tlogoobject* to, char kind, const std::string& text) {
  const std::vector<std::string> names = Addressees(to);
  // A small send on a connection with room goes without a round through the GUI thread.
  if (p.engine->PostSend(kind, names, text)) return;
  using tSent = TLogoNetEngine::tSent;
  // Repeats the whole send until the engine takes it or refuses its size. Run's reference to p
  // keeps the engine from being deleted during the waits.
  for (;;) {
    std::shared_ptr<tLogoEvent> drained;
    const tSent sent = InGui(p, [&](TLogoNetEngine& e) {
      const tSent r = e.Send(kind, names, text);
      // The event is fetched in the same GUI call that reported busy. Asked for in a second call,
      // it could miss a drain that happened in between.
      if (r == tSent::busy) drained = e.Drained();
      return r;
    });
    if (sent == tSent::sent) return;
    // A frame stays within what every receiver accepts.
    if (sent == tSent::tooBig)
      RaiseMinMax(NewLogoInt(int32_t(std::min<size_t>(text.size(), INT32_MAX))), 0,
                  int32_t(kNetMaxBody));
    // The connection still has a lot to write: the process waits until it drains.
    WaitUnlocked(*drained);
  }
}

tlogoobject* Send(TnetParams& p, const tIn& in) {
  // The kind follows from the value: images go as saved bytes, lists as source text, and the rest
  // as displayed text. The number 12 thus arrives as the word 12.
  tlogoobject* data = In(in, 1);
  if (data->IsImage()) {
    tStringStream stream;
    data->SaveToStream(stream, 0);
    SendText(p, In(in, 0), 'i', stream.data);
  } else if (data->IsList()) {
    // The form that reads back as the same list.
    SendText(p, In(in, 0), 'l', data->SourceText(false));
  } else {
    SendText(p, In(in, 0), 'w', data->DisplayText(false));
  }
  return nullptr;
}

tlogoobject* SendRun(TnetParams& p, const tIn& in) {
  // The text goes out as kind r, which BuildReceived does not turn into a value.
  SendText(p, In(in, 0), 'r', In(in, 1)->DisplayText(false));
  return nullptr;
}

// Saves the objects named by the second input into memory, in the form that ReceiveObject loads at
// the other end.
tlogoobject* SendObject(TnetParams& p, const tIn& in) {
  auto* world = dynamic_cast<tMainLogoObject*>(ObjectModel().mainObject);
  if (!world) RaiseCode(erUnexpected);
  tStringStream stream;
  SaveProject(world, nullptr, In(in, 1), &stream, false, true, true);
  SendText(p, In(in, 0), 'o', stream.data);
  return nullptr;
}

// --- properties ---

tlogoobject* GetHost(TnetParams& p, const tIn&) {
  return Word(InGui(p, [](TLogoNetEngine& e) { return e.Host(); }));
}
tlogoobject* SetHost(TnetParams& p, const tIn& in) {
  const std::string host = In(in, 0)->DisplayText(false);
  InGui(p, [&](TLogoNetEngine& e) { e.SetHost(host); });
  return nullptr;
}

tlogoobject* GetStyle(TnetParams& p, const tIn&) {
  const tNetMode mode = InGui(p, [](TLogoNetEngine& e) { return e.Mode(); });
  // The answer is the dictionary's word for the mode, not the key: mode 1 looks up the word for
  // "client".
  return Word(GetDictWord("param", kModeKeys[int(mode)]));
}
tlogoobject* SetStyle(TnetParams& p, const tIn& in) {
  tlogoobject* v = In(in, 0);
  const std::string text = v->DisplayText(false);
  // Stays -1 until a key matches, and the first match ends the loop. A synonym of "server" gives
  // 2, so tNetMode(2) is set; no match raises with the value as it was given.
  int mode = -1;
  for (int i = 0; i < 3 && mode < 0; ++i)
    if (IsSectionSynonym("param", kModeKeys[i], text)) mode = i;
  if (mode < 0) RaiseValue(erExpectNetStyle, v);
  InGui(p, [&](TLogoNetEngine& e) { e.SetMode(tNetMode(mode)); });
  return nullptr;
}

tlogoobject* GetPort(TnetParams& p, const tIn&) {
  return NewLogoInt(InGui(p, [](TLogoNetEngine& e) { return e.Port(); }));
}
tlogoobject* SetPort(TnetParams& p, const tIn& in) {
  // Converted on the calling process, so when that raises, the engine keeps its old port.
  const int32_t port = In(in, 0)->AsInteger();
  InGui(p, [&](TLogoNetEngine& e) { e.SetPort(port); });
  return nullptr;
}

tlogoobject* GetRunEnabled(TnetParams& p, const tIn&) {
  return tLogoBool::Create(InGui(p, [](TLogoNetEngine& e) { return e.RunEnabled(); }));
}
tlogoobject* SetRunEnabled(TnetParams& p, const tIn& in) {
  // The same switch decides in ReceiveObject whether a received object may bring code.
  const bool on = In(in, 0)->AsBool();
  InGui(p, [&](TLogoNetEngine& e) { e.SetRunEnabled(on); });
  return nullptr;
}

tlogoobject* GetNickName(TnetParams& p, const tIn&) {
  return Word(InGui(p, [](TLogoNetEngine& e) { return e.NickNameText(); }));
}
tlogoobject* SetNickName(TnetParams& p, const tIn& in) {
  const std::string name = In(in, 0)->DisplayText(false);
  InGui(p, [&](TLogoNetEngine& e) { e.SetNickName(name); });
  return nullptr;
}

// The names are dictionary keys of the commands, each with its routine and input count. disconnect
// and abort_net share one routine.
const tPrimEntry kNetCommands[] = {
    {0, "status", Proc<&Status, 0>},
    {0, "message", Proc<&Message, 0>},
    {0, "sender", Proc<&Sender, 0>},
    {0, "users", Proc<&Users, 0>},
    {0, "receiveObject", Proc<&ReceiveObject, 1>},
    {0, "connect", Proc<&Connect, 0>},
    {0, "disconnect", Proc<&Disconnect, 0>},
    {0, "info", Proc<&Info, 1>},
    {0, "connected?", Proc<&IsConnected, 0>},
    {0, "abort_net", Proc<&Disconnect, 0>},
    {0, "send", Proc<&Send, 2>},
    {0, "sendRun", Proc<&SendRun, 2>},
    {0, "sendObject", Proc<&SendObject, 2>},
};

// Pairs a property row with its reader and writer. Both are instances of Run, so they act on the
// current object just as the commands do.
struct tNetProperty {
  uint8_t row;
  tBoundRoutine get;
  tBoundRoutine set;
};

const tNetProperty kNetProperties[] = {
    {kRowServer, &Run<&GetHost>, &Run<&SetHost>},
    {kRowStyleNet, &Run<&GetStyle>, &Run<&SetStyle>},
    {kRowPort, &Run<&GetPort>, &Run<&SetPort>},
    {kRowRunEnabled, &Run<&GetRunEnabled>, &Run<&SetRunEnabled>},
    {kRowNickName, &Run<&GetNickName>, &Run<&SetNickName>},
};

// --- the classes ---

class tLogoNet : public tControlObject {
 public:
  // paramsCode must be the code under which ReadCreationParams stores the parameters, since
  // NetParamsOf looks there.
  void InitTable() override {
    tControlObject::InitTable();
    onPageOnly = false;
    paramsCode = NetVarCode();
    instanceClass = &NewOfClass<tLogoNet>;
  }
  void ReadCreationParams() override {
    // Making the parameters also makes the engine. The holder owns a reference while the table
    // takes its own: if Make raises, the parameters are released and the engine goes with them.
    auto* params = new TnetParams(this);
    tRefHolder hold(params);
    ownVarTable->Make(NetVarCode(), params, 0);
  }
  // The engine was given a pointer to this object, so it must forget it before the base takes the
  // object apart. The engine itself lives until the last reference to the parameters goes, which a
  // waiting command may still hold.
  void Teardown(tErrorKeeper& errors) override {
    // First no connection and no event can reach the object any more.
    if (TnetParams* params = NetParamsOf(this)) errors.Run([&] { params->ForgetEngineObject(); });
    tControlObject::Teardown(errors);
  }
  const char* ClassName() const override { return "tLogoNet"; }
};

class tnetPrototype : public tLogoControlPrototype {
 public:
  void InitTable() override {
    tLogoControlPrototype::InitTable();
    // A net object has no window: nothing of it stands, shows or is pointed at.
    for (uint8_t row : {kRowAPos, kRowPos, kRowSize, kRowHint, kRowEnabled, kRowShown})
      if (ownVarTable->Lookup(PropertyRows()[row].mainCode)) RemoveProperty(row);
    // These commands come with the base's table, so they can only be taken out after the base has
    // filled it.
    for (const char* key : {"clickedpos", "showme", "hideme", "enable", "disable", ".setapos", ".setpos"})
      RemoveRegisteredNames(key);
    onPageOnly = false;
    paramsCode = NetVarCode();
    instanceClass = &NewOfClass<tLogoNet>;
    // Run ignores the prototype passed here and works on the process's current object. That is how
    // one set of routines on the class serves each net object with its own engine.
    for (const tNetProperty& p : kNetProperties)
      AddRoutineProperty({p.row}, 0, p.row, MakeRoutine(p.get, this), MakeRoutine(p.set, this));
    RegisterPrimTable(table, kNetCommands, this);
    DefineVar(BuiltinCodes().namePrefix, tLogoString::Create(GetDictWord("prefix", "net")));
    // Of the net properties, kRowRunEnabled is the one not listed here.
    paramsToMove = tparamstomove::Create(ownVarTable, {},
                                         {kRowServer, kRowPort, kRowNickName, kRowStyleNet});
  }
  const char* ClassName() const override { return "tnetPrototype"; }
};

}  // namespace

// =============================================================================================

TnetParams::TnetParams(tmultiobject* object) : tLogoGrObject(nullptr, true, object) {
  // The texts are read before the switch to the GUI thread, because the dictionaries are read on
  // the calling process; they are then moved into the engine, which is made in the thread where it
  // is used and deleted.
  tLogoNetTexts texts = NetTexts();
  CallInGuiThread([&] { engine = new TLogoNetEngine(object, std::move(texts)); });
}

TnetParams::~TnetParams() {
  // The member is cleared first, so whatever looks at these parameters during the release of the
  // value finds no engine. The value is released on the calling thread, and only the engine's
  // deletion goes to the GUI thread.
  TLogoNetEngine* e = engine;
  engine = nullptr;
  tlogoobject::Release(value);
  value = nullptr;
  if (!e) return;
  // An exception leaving a destructor would end the program, so what the two calls raise is
  // dropped here.
  try {
    // No end report may reach the engine once it is gone.
    AllThreads().ForgetDoneTarget(e);
    CallInGuiThread([e] { delete e; });
  } catch (...) {
  }
}

// Cuts the engine's tie to the object without deleting the engine; does nothing when there is
// none.
void TnetParams::ForgetEngineObject() {
  if (TLogoNetEngine* e = engine) CallInGuiThread([e] { e->ForgetObject(); });
}

void RegisterNetClass() {
  // Called for its effect: the code is interned before the class and its objects use it.
  NetVarCode();
  auto* world = dynamic_cast<tcontainerobject*>(ObjectModel().mainObject);
  if (!world) RaiseCode(erUnexpected);
  // The class goes by its name in the dictionary, and NetClassObject must look up the same entry
  // to find it.
  const std::string name = GetDictWord("class", "net");
  tnetPrototype* cls = CreateObjectOf<tnetPrototype>(CurrentValueStack(), name, 0);
  // Built in: a project never saves the class, whose objects it makes again.
  world->RegisterName(name, cls, kDoNotSavePerm);
}

// Null when the main object is no container, the dictionary gives no code for the class name, or
// no child has that name.
tmultiobject* NetClassObject() {
  auto* world = dynamic_cast<tcontainerobject*>(ObjectModel().mainObject);
  const tNameCode code = GetDictWordCode("class", "net");
  return world && code ? world->LookupChild(code) : nullptr;
}
