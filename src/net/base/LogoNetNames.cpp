#include "net/base/LogoNetNames.h"

#include "core/names/NameCompare.h"

bool SameNickName(const std::string& a, const std::string& b) { return gCompareNames(a, b) == 0; }

bool NickNameIn(const std::string& name, const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (SameNickName(name, n)) return true;
  return false;
}

namespace {

// The decimal digits plus one, as text: "" is 0, so it gives "1"; "099" gives "100".
std::string NextNumber(const std::string& digits) {
  std::string n = digits;
  size_t i = n.size();
  while (i > 0) {
    --i;
    if (n[i] != '9') {
      ++n[i];
      break;
    }
    n[i] = '0';
    if (i == 0) n.insert(n.begin(), '1');
  }
  if (n.empty()) n = "1";
  // Read as a number: leading zeros go.
  const size_t first = n.find_first_not_of('0');
  return first == std::string::npos ? std::string("0") : n.substr(first);
}

}  // namespace

std::string UniqueNickName(const std::string& wanted, const std::vector<std::string>& taken) {
  if (!NickNameIn(wanted, taken)) return wanted;
  size_t cut = wanted.size();
  while (cut > 0 && wanted[cut - 1] >= '0' && wanted[cut - 1] <= '9') --cut;
  const std::string stem = wanted.substr(0, cut);
  std::string number = wanted.substr(cut);
  // Every taken name can block one number at most: the loop ends.
  for (size_t tries = 0; tries <= taken.size(); ++tries) {
    number = NextNumber(number);
    const std::string candidate = stem + number;
    if (!NickNameIn(candidate, taken)) return candidate;
  }
  return stem + NextNumber(number);
}

bool MessageReaches(const std::string& nickName, const std::vector<std::string>& strings) {
  if (strings.size() > 1) {
    for (size_t i = 1; i < strings.size(); ++i)
      if (SameNickName(nickName, strings[i])) return true;
    return false;
  }
  return strings.empty() || !SameNickName(nickName, strings[0]);
}
