// User procedures: descriptors of procedures defined in Logo, their call protocol (frames of
// locals, output, stop, tail calls) and the line an error inside a body happened on.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/support/LogoTypes.h"
#include "core/tables/Descriptors.h"

class tLogoList;
struct CodeCell;
struct tCodeBlock;
struct ThreadState;
class tLogoLocaltab;
class tLogoStack;
class eLogoException;

class tLogoProcDesc : public tProcDesc {
 public:
  // The definition text as written (from "to" through "end"); empty when built from lists.
  std::string source;
  // A list of lines, each a list of the line's items; one reference.
  tLogoList* body = nullptr;
  // Parameter name codes.
  std::vector<tNameCode> params;
  int32_t paramcount = 0;
  // 1 from a call through fromCode or fromCodeForValue until the body starts, else 0.
  int32_t fromcode = 0;
  // Where a loaded text defined it from source: the file, and the file's line of each line of
  // source, the title line first. Null for a procedure made otherwise.
  struct tLoadedFrom {
    std::string file;
    std::vector<int32_t> lines;
  };
  std::unique_ptr<tLoadedFrom> loadedFrom;

  // funtype as given (user procedures are etFun); tailcallable 1; its own call entries.
  tLogoProcDesc(tNameCode aCode, uint8_t aFuntype, uint8_t aVarpar, int32_t aDefpar,
                tLogoList* aBody, const std::string& aSource, std::vector<tNameCode> aParams);
  ~tLogoProcDesc() override;  // releases the body
  tLogoProcDesc(const tLogoProcDesc&) = delete;
  tLogoProcDesc& operator=(const tLogoProcDesc&) = delete;

  std::string GetText() override;
  tlogoobject* AsList() override;
  bool CanErase(bool checkRunning) override { return !(checkRunning && runcount > 0); }
  bool IsUserProc() const override { return true; }
  std::string StoredSource() const override { return source; }
  tlogoobject* UserBody() const override;

  // asCommand and forValue (asTailCall rebinds the parameters inside the frame of the
  // procedure it replaces).
  void Execute(int32_t count) override;
  // fromCode and fromCodeForValue: the body starts at nesting 1, so none of its statements
  // becomes a pending tail call and the native caller gets the complete result.
  void ExecuteFromCode(int32_t count);
  // The evaluator's own calls, on the state it holds, without an entry's indirect call:
  // asCommand and forValue (CallOn), asTailCall (TailCallOn).
  void CallOn(ThreadState& state, int32_t count);
  void TailCallOn(ThreadState& state, int32_t count);
  // The same with the body's block run by runBody(state, block), as RunCode runs it, the
  // procedure found at level: the evaluator's own way in (LogoProcCall.h). kPlanned: a plan's
  // call, on a filled state with the procedure's own count of inputs.
  template <bool kTail, bool kPlanned, class RunBody>
  [[gnu::always_inline]] inline void CallWith(ThreadState& state, int32_t count, int32_t level,
                                              RunBody&& runBody);

  // The 1-based line of the body (title line and comment lines not counted) on which the
  // element the positions lead to stands, the last index belonging to the body; 0 when unknown.
  int32_t ErrorLine(const std::vector<int32_t>& positions, int32_t last);
  // The line of the loaded file that line of the body (as ErrorLine counts them) stands on; 0
  // when the procedure was not loaded from a file or the line is not its.
  int32_t LoadedLineOf(int32_t bodyLine) const;

  // The body's block that calls run: compiled once for the procedure and owned by it, so no
  // other compile of the body list replaces it while a call runs it (its plan is the
  // procedure's compiled form).
  tCodeBlock* RunBlock() {
    if (!runBlock_) [[unlikely]]
      MakeRunBlock();
    return runBlock_;
  }

 private:
  tCodeBlock* runBlock_ = nullptr;
  void MakeRunBlock();

  // What a call saves of the thread state and puts back when it leaves.
  struct tKeptState {
    int32_t procLevel;
    int32_t nesting;
    uint8_t test;
  };

  // Checks the count, then binds the inputs as a new frame or inside the open one: one input
  // per parameter, or (varpar) all inputs as one list.
  [[gnu::noinline]] void BindFrame(ThreadState& state, int32_t count, bool rebind);
  void BindList(ThreadState& state, int32_t count, bool rebind);
  // A call (kTail: one replacing the procedure whose frame is open): the entries, Execute and
  // ExecuteFromCode.
  template <bool kTail>
  void Call(ThreadState& state, int32_t count);
  // Inside the handler of an exception from the body: an output carrier's value replaces what
  // the body left on the stack, and the call then ends normally; anything else goes on, a Logo
  // error with this procedure's place.
  [[gnu::noinline]] void CaughtInBody(ThreadState& state, tLogoStack& stack, int32_t height);
  void MarkErrorPlace(eLogoException& e);
  void LeaveBody(ThreadState& state, tLogoLocaltab& locals, const tKeptState& kept,
                 bool tailCall, bool tailPending);
  static void ExecuteEntry(void* data, int32_t count);
  static void TailEntry(void* data, int32_t count);
  static void FromCodeEntry(void* data, int32_t count);
};

// One input per parameter: varpar 0, defpar = the parameter count.
class tLogoProcDescF : public tLogoProcDesc {
 public:
  tLogoProcDescF(tNameCode aCode, uint8_t aFuntype, tLogoList* aBody, const std::string& aSource,
                 std::vector<tNameCode> aParams);
  static tLogoProcDescF* Create(tNameCode code, uint8_t funtype, int32_t paramcount,
                                tLogoList* body, const std::string& source,
                                std::vector<tNameCode> params);
};

// One parameter receiving all inputs as a list: varpar 1, defpar the count of the definition.
class tLogoProcDescV : public tLogoProcDesc {
 public:
  tLogoProcDescV(tNameCode aCode, uint8_t aFuntype, int32_t aDefpar, tLogoList* aBody,
                 const std::string& aSource, tNameCode aParam);
  static tLogoProcDescV* Create(tNameCode code, uint8_t funtype, int32_t defpar, tLogoList* body,
                                const std::string& source, tNameCode param);
};

// Removes every line whose first character other than blanks and tabs is ";", with its CR LF
// (keepLines: all but its CR LF, so the lines after it keep their numbers).
std::string StripCommentLines(const std::string& text, bool keepLines = false);
// 0 unless the cell is a literal list; else, over the list's mode-0 cells but the end cell,
// 1 plus the count of each.
int32_t CountNestedElements(const CodeCell& cell);
