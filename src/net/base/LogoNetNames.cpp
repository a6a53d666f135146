#include "net/base/LogoNetNames.h"

#include "core/names/NameCompare.h"
#include "net/base/LogoNetMessage.h"

bool SameNickName(const std::string& a, const std::string& b) { return gCompareNames(a, b) == 0; }

bool NickNameIn(const std::string& name, const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (SameNickName(name, n)) return true;
  return false;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal digits plus one, as text: "" is 0, so it gives "1"; "099" gives "100".
std::string NextNumber(const std::string& digits) {
  if (digits.empty()) return "1";
  std::string n = digits;
  size_t i = n.size();
  while (i > 0 && n[i - 1] == '9') n[--i] = '0';
  if (i == 0)
    n.insert(n.begin(), '1');
  else
    ++n[i - 1];
  // Read as a number: leading zeros go.
  const size_t first = n.find_first_not_of('0');
  return first == std::string::npos ? std::string("0") : n.substr(first);
}

// The stem and the number within the length bound. The stem ends in no digit, so every number
// gives another name and no taken name blocks two of them.
std::string WithNumber(const std::string& stem, const std::string& number) {
  if (stem.size() + number.size() <= kNetMaxNickName) return stem + number;
  size_t keep = number.size() < kNetMaxNickName ? kNetMaxNickName - number.size() : 0;
  while (keep > 0 && IsDigit(stem[keep - 1])) --keep;
  return stem.substr(0, keep) + number;
}

}  // namespace

std::string UniqueNickName(const std::string& wanted, const std::vector<std::string>& taken) {
  if (!NickNameIn(wanted, taken)) return wanted;
  size_t cut = wanted.size();
  while (cut > 0 && IsDigit(wanted[cut - 1])) --cut;
  const std::string stem = wanted.substr(0, cut);
  std::string number = wanted.substr(cut);
  // A number that outgrows every name starts again at 1: the earlier ones were far larger.
  auto next = [](const std::string& n) {
    std::string up = NextNumber(n);
    return up.size() > kNetMaxNickName ? std::string("1") : up;
  };
  // Every taken name can block one number at most: the loop ends.
  for (size_t tries = 0; tries <= taken.size(); ++tries) {
    number = next(number);
    const std::string candidate = WithNumber(stem, number);
    if (!NickNameIn(candidate, taken)) return candidate;
  }
  return WithNumber(stem, next(number));
}

bool MessageReaches(const std::string& nickName, const std::vector<std::string>& strings) {
  if (strings.size() > 1) {
    for (size_t i = 1; i < strings.size(); ++i)
      if (SameNickName(nickName, strings[i])) return true;
    return false;
  }
  return strings.empty() || !SameNickName(nickName, strings[0]);
}

tNickAnswer AnswerNaming(const myMessage& m, bool named, const std::string& current,
                         const std::string& fallback, const std::vector<std::string>& taken) {
  using tAct = tNickAnswer::tAct;
  tNickAnswer answer;
  // A hello from a named connection renames it (answered as a hello); a rename before the
  // hello counts as nothing.
  if (!m.wellFormed || !(m.kind == 'a' || (m.kind == 'X' && named))) return answer;
  const std::string& wanted = m.text.empty() ? fallback : m.text;
  if (!NickNameFits(wanted)) {
    answer.act = tAct::refused;
    answer.nick = named ? current : std::string();
    return answer;
  }
  answer.act = named ? tAct::renamed : tAct::welcome;
  answer.nick = UniqueNickName(wanted, taken);
  return answer;
}
