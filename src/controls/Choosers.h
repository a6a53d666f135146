// The choosers: dialogs that compose the inputs of one primitive, preset from the values the
// primitive would change, answering a command text and a code (21 run it, 22 write it, 2
// cancelled, 23 no chooser).
//
// The registry maps each synonym, in the project's language, of a primitive's key to a chooser
// class, a command format, up to two getter expressions and the allowed number of given inputs.
// The entry points run on the calling thread (usually a Logo process holding the interpreter
// lock): the registry search, the getters and the reading of the given inputs happen there;
// only the form is made, run and freed on the GUI thread (CallInGuiThread). The process keeps
// the interpreter lock while the form is open, so no form code may take it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/support/LogoTypes.h"
#include "platform/LangForm.h"
#include "world/services/ControlServices.h"

class tLogoStack;
class tmultiobject;
class tLogoGrObject;
class tlogoobject;

// What a chooser's form is made with; plain data read on the calling thread.
struct tChooserRun {
  tNameCode name = 0;
  bool doIt = true;
  bool writeIt = false;
  tmultiobject* object = nullptr;  // the addressed object
  tLogoGrObject* page = nullptr;   // the params of its page or pane, else nil
};

class tchooserprim {
 public:
  virtual ~tchooserprim();
  // On the calling thread, under the interpreter lock: reads the given inputs (the top count
  // values of the stack; the top one presets). May raise (no form is made then).
  virtual void TakeInputs(tLogoStack& stack, int32_t count);
  // On the GUI thread.
  virtual void MakeForm(const tChooserRun& run) = 0;
  virtual int32_t Run();
  virtual void FreeForm();
  virtual std::string GetResultText() = 0;

 protected:
  std::unique_ptr<TLangForm> form_;
};

// A chooser whose dialog is a routine answering a raw code: 1 or 113 write it, 107 do it.
class tfunctionchooser : public tchooserprim {
 public:
  void MakeForm(const tChooserRun& run) override { run_ = run; }
  int32_t Run() override;
  void FreeForm() override {}
  std::string GetResultText() override { return raw_ == 2 ? std::string() : resultText_; }
  virtual int32_t Choose() = 0;

 protected:
  tChooserRun run_;
  std::string resultText_;
  int32_t raw_ = 2;
};

// The class operations of a chooser class.
struct tChooserClass {
  std::unique_ptr<tchooserprim> (*make)();
  bool canRunInMainThread = true;
  // 0 use it, 1 use the default chooser, 2 cancelled.
  int32_t (*accept)() = nullptr;
  void (*beforeChoose)() = nullptr;
  void (*afterChoose)() = nullptr;
};

template <class T>
std::unique_ptr<tchooserprim> MakeChooser() {
  return std::make_unique<T>();
}

struct tchooserdesc {
  std::string name;
  tNameCode nameCode = 0;  // interned at registration, under the interpreter lock
  std::string getter1, getter2;
  std::string format;  // one "%s" for the chooser's result text
  const tChooserClass* cls = nullptr;
  int32_t minimum = 0, maximum = 0;
  int32_t arity = 0;
  std::string FormatCommand(const std::string& resultText) const;
};

class tchlist {
 public:
  static void AddChooserInit(void (*registration)());
  void AddChooser(const std::string& names, const std::string& getter, const std::string& format,
                  const tChooserClass& cls, int32_t arity);
  void AddChooserWithoutInputs(const std::string& names, const std::string& getter,
                               const std::string& format, const tChooserClass& cls,
                               int32_t arity);
  void AddChooserDesc(const std::string& names, const std::string& getter1,
                      const std::string& getter2, const std::string& format,
                      const tChooserClass& cls, int32_t minimum, int32_t maximum, int32_t arity);
  const std::vector<tchooserdesc>& Items() const { return items_; }
  void Clear() { items_.clear(); }

 private:
  std::vector<tchooserdesc> items_;
};

// The format of every registration here: the name found, a blank, the chooser's text.
inline constexpr const char* kChooserFormat = "\xB7\xB7 %s";

tchlist& ChooserList();
// Runs every registration procedure once, in the language loaded (again after a reload).
void InitChoosers();

// The entry points (see ControlServices.h).
int32_t ChooseInputs(const std::string& name, std::string& text, bool doIt, bool writeIt);
int32_t ChooseInputsOnStack(const std::string& name, std::string& text, tLogoStack& stack,
                            int32_t count, bool doIt, bool writeIt);
int32_t PickCommand(std::string& text, bool doIt, bool writeIt);

// A typed input as Logo syntax; empty when it cannot be one.
std::string QuoteChooserInput(const std::string& text);
// The value of a getter expression on the calling process; nil for an empty text or an
// error. A stop request passes.
tlogoobject* EvalGetterText(const std::string& text);

// The registration procedures of the chooser units.
void RegisterColourChoosers();
void RegisterPenChoosers();
void RegisterFontChoosers();
void RegisterAngleChoosers();
void RegisterPositionChoosers();
void RegisterVoiceChooser();
void RegisterPlayChooser();
