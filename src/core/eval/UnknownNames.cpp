#include "core/eval/UnknownNames.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/LangDictTab.h"
#include "core/names/LowerText.h"
#include "core/names/NameCodes.h"
#include "core/services/CoreWindowServices.h"
#include "core/services/WorldServices.h"
#include "core/support/CodePages.h"
#include "core/tables/Descriptors.h"
#include "core/tables/Locals.h"
#include "core/tables/NameTables.h"

namespace {

// Names longer than this are compared by no one: no known name is that long.
constexpr size_t kLongestName = 64;

// The edits from a to b (insertions, deletions, replacements and swaps of two neighbours),
// or limit + 1 once it is clear they are more than limit. Both at most kLongestName long.
int32_t EditDistance(std::string_view a, std::string_view b, int32_t limit) {
  const int32_t n = int32_t(a.size()), m = int32_t(b.size());
  if (std::abs(n - m) > limit) return limit + 1;
  // Three rows: the one before the last, the last and the one being filled.
  int32_t rows[3][kLongestName + 1];
  int32_t* before = rows[0];
  int32_t* last = rows[1];
  int32_t* row = rows[2];
  for (int32_t j = 0; j <= m; ++j) last[j] = j;
  for (int32_t i = 1; i <= n; ++i) {
    row[0] = i;
    int32_t best = row[0];
    for (int32_t j = 1; j <= m; ++j) {
      const int32_t cost = a[size_t(i - 1)] == b[size_t(j - 1)] ? 0 : 1;
      int32_t d = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && a[size_t(i - 1)] == b[size_t(j - 2)] &&
          a[size_t(i - 2)] == b[size_t(j - 1)])
        d = std::min(d, before[j - 2] + 1);
      row[j] = d;
      best = std::min(best, d);
    }
    if (best > limit) return limit + 1;
    int32_t* spare = before;
    before = last;
    last = row;
    row = spare;
  }
  return last[m];
}

// A word a suggestion may show: none of the system's own names ("@...", ".name", dotted
// references), and nothing the message would take for a placeholder.
bool Showable(std::string_view word) {
  if (word.empty() || word[0] == '@' || word[0] == '.' ||
      static_cast<unsigned char>(word[0]) == 0xB7)
    return false;
  return word.find_first_of("#%") == std::string_view::npos;
}

struct tNear {
  std::string word;     // as the dictionary or the table has it
  std::string lowered;  // for comparing
  int32_t distance;
};

// A name as the language holds it. Text kept as it came in UTF-8 holds a letter the code page
// has in two bytes where the language's words hold it in one: compared as they stand, a word
// typed so would be two edits from itself.
std::string InLanguageForm(const std::string& name) {
  const tLogoLanguage& language = LogoLanguage();
  return language.utf8Kept ? KeptUtf8ToCodePage(language.codePage, name) : name;
}

class tNearestNames {
 public:
  explicit tNearestNames(const std::string& name)
      : name_(LowerLogoText(InLanguageForm(name))),
        limit_(name_.size() <= 5 ? 1 : 2),
        kept_(LogoLanguage().utf8Kept) {
    for (unsigned char c : name_) letters_[c] = true;
  }

  bool Hopeless() const { return exact_ || name_.size() < 2 || name_.size() > kLongestName; }

  void Consider(std::string_view shown) {
    // A project's own names may be kept UTF-8 too; the language's words never are.
    std::string held;
    std::string_view word = shown;
    if (kept_) word = held = InLanguageForm(std::string(shown));
    // Most words differ too much in length to be near: they cost one comparison.
    if (exact_ || std::abs(int32_t(word.size()) - int32_t(name_.size())) > limit_ ||
        word.size() > kLongestName || !Showable(word) || SurelyFar(word))
      return;
    const std::string lowered = LowerLogoText(std::string(word));
    const int32_t d = EditDistance(name_, lowered, limit_);
    if (d == 0) exact_ = true;
    if (d == 0 || d > limit_) return;
    for (const tNear& n : near_)
      if (n.lowered == lowered) return;
    near_.push_back({std::string(shown), lowered, d});
  }

  std::vector<std::string> Answer() {
    std::vector<std::string> answer;
    if (Hopeless() || near_.empty()) return answer;
    std::stable_sort(near_.begin(), near_.end(),
                     [](const tNear& a, const tNear& b) { return a.distance < b.distance; });
    // More than two at the nearest distance say nothing about which was meant.
    size_t tied = 1;
    while (tied < near_.size() && near_[tied].distance == near_[0].distance) ++tied;
    if (tied > 2) return answer;
    for (size_t i = 0; i < tied; ++i) answer.push_back(near_[i].word);
    return answer;
  }

 private:
  // Each letter of the word that the name lacks takes an edit of its own. Letters A to Z
  // compare in either case; other bytes, which the language's comparison may fold, count as
  // found.
  bool SurelyFar(std::string_view word) const {
    int32_t missing = 0;
    for (unsigned char c : word) {
      const unsigned char lower = (c >= 'A' && c <= 'Z') ? c | 0x20 : c;
      if (lower < 0x80 && !letters_[lower] && ++missing > limit_) return true;
    }
    return false;
  }

  std::string name_;
  int32_t limit_;
  bool kept_;
  bool letters_[256] = {};
  bool exact_ = false;
  std::vector<tNear> near_;
};

void ConsiderTable(tNearestNames& near, tLogoTab* table) {
  if (!table) return;
  table->ForEachEntry([&](const tTabDesc* e) {
    // The built-in ones are the language's words, considered already.
    if (e->isProc && !(e->flags & kBuiltin) && !IsEventCode(e->code))
      near.Consider(GetCodeName(e->code));
  });
}

// visit(word) for each word of the language's entries that name a call, its events' names
// left out, and for each setter of a property (setpos), which the dictionary names only
// through the property's key.
template <typename Visit>
void ForEachCallWord(Visit&& visit) {
  std::vector<std::string> events;
  for (int i = 0; i < kEventNameCount; ++i) events.push_back(DictLower(EventNameKey(i)));
  ForEachLogoSectionEntry("dict", [&](const std::string& key, const std::string& words) {
    const bool maybeEvent = key.size() > 2 && (key[0] | 0x20) == 'o' && (key[1] | 0x20) == 'n';
    if (maybeEvent && std::find(events.begin(), events.end(), DictLower(key)) != events.end())
      return;
    // The entry's words, split at blanks.
    const std::string_view text(words);
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = std::min(text.find(' ', at), text.size());
      if (end > at) visit(text.substr(at, end - at));
      at = end + 1;
    }
  });
  for (int id = 0; id < kPropertyRowCount; ++id)
    for (const std::string& word : GetPropertySetterNames(id)) visit(std::string_view(word));
}

// Whether the name, which the caller cannot call, is one of the language's words for a call
// that nothing here can call either: the same name code, in the language's form.
bool IsUncallableWordOfLanguage(tlogoobject* caller, const std::string& name, tNameCode code) {
  const tNameCode wanted = FindNameCode(InLanguageForm(name));
  if (!wanted) return false;
  if (wanted != code) {
    // Typed otherwise than the language holds it: the word itself may well be callable.
    tWorldServices& world = WorldServices();
    int32_t place = 0;
    if (world.LookupProc(caller, wanted, place) ||
        world.LookupProc(world.MainWorld(), wanted, place))
      return false;
  }
  bool found = false;
  ForEachCallWord([&](std::string_view word) {
    found = found || FindNameCode(std::string(word)) == wanted;
  });
  return found;
}

}  // namespace

std::vector<std::string> NearestKnownNames(tlogoobject* caller, const std::string& name) {
  tNearestNames near(name);
  if (near.Hopeless()) return {};
  ForEachCallWord([&](std::string_view word) { near.Consider(word); });
  tWorldServices& world = WorldServices();
  for (tLogoTab* table : world.CallableTables(caller)) ConsiderTable(near, table);
  tlogoobject* main = world.MainWorld();
  if (main && main != caller)
    for (tLogoTab* table : world.CallableTables(main)) ConsiderTable(near, table);
  return near.Answer();
}

namespace {

// The variables of a table: every entry that is no procedure.
void ConsiderVariables(tNearestNames& near, const tLogoTab* table) {
  if (!table) return;
  for (int64_t i = 0; i < table->CellCount(); ++i)
    if (const tTabDesc* e = table->At(i); e && !e->isProc) near.Consider(GetCodeName(e->code));
}

// The error's message worded with the nearest names: its "suggest" variant for one, its
// "suggest2" for two. The names go into the text as outside text, never read as placeholders
// (Showable).
void WordWithNames(eLogoException& e, const std::vector<std::string>& names) {
  const bool one = names.size() == 1;
  e.message = ErrorVariantText(e.code, one ? "suggest" : "suggest2");
  e.variant = one ? "suggest" : "suggest2";
  if (one) {
    e.message = ReplaceFirstPlaceholder(e.message, "%s", EchoedText(names[0]));
  } else {
    e.message = ReplaceFirstPlaceholder(e.message, "%s1", EchoedText(names[0]));
    e.message = ReplaceFirstPlaceholder(e.message, "%s2", EchoedText(names[1]));
  }
}

}  // namespace

void RaiseUnknownName(tlogoobject* caller, tNameCode code) {
  const std::string name = GetCodeName(code);
  // Without the window layer a word of the language that nothing here can call is one of the
  // windows' (pages, turtles, controls): the message says where it works.
  if (!CoreWindowServices().HasWindows() && IsUncallableWordOfLanguage(caller, name, code)) {
    eLogoException e = eLogoException::CreateVariant(erDoNotKnowHowTo, "window", nullptr);
    e.word = code;
    throw e;
  }
  eLogoException e = eLogoException::CreateValueWord(erDoNotKnowHowTo, code);
  const std::vector<std::string> names = NearestKnownNames(caller, name);
  if (!names.empty()) WordWithNames(e, names);
  throw e;
}

std::vector<std::string> NearestVariableNames(const std::string& name) {
  tNearestNames near(name);
  if (near.Hopeless()) return {};
  const ThreadState& state = CurrentThreadState();
  ConsiderVariables(near, state.locals);
  ConsiderVariables(near, GlobalVariables(state).globalVarTab);
  return near.Answer();
}

void SuggestVariable(eLogoException& e) {
  if (e.code != erNoVal || !e.word || e.value || e.expanded || e.variant) return;
  const std::vector<std::string> names = NearestVariableNames(GetCodeName(e.word));
  if (!names.empty()) WordWithNames(e, names);
}

void ExplainMissingQuote(eLogoException& e, const tProcDesc* call, const CodeCell* at) {
  if (e.code != erDoNotKnowHowTo || e.expanded || !e.word || !e.placeName.empty()) return;
  if (!call || call->flowKind != kFlowMake || !at) return;
  // A plain name (the compiler leaves every name for the evaluator to resolve) right after
  // make's own cell: the cell before it is there, since the reading began after make's.
  auto isName = [](const CodeCell& c) { return c.kind == etUnknownOp || c.kind == etFun; };
  if (!isName(at[0]) || at[0].Code() != e.word || !isName(at[-1]) || at[-1].Code() != call->code)
    return;
  const std::string make = GetCodeName(call->code);
  if (!Showable(make)) return;
  e.message = ReplaceFirstPlaceholder(ErrorVariantText(erDoNotKnowHowTo, "make"), "%s", make);
  e.variant = "make";
}
