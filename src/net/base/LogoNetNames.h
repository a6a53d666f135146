// Nicknames on a relay server: the names made unique, and who a relayed message reaches. Names
// compare as Logo names do (the loaded language's comparison).
#pragma once
#include <string>
#include <vector>

bool SameNickName(const std::string& a, const std::string& b);
bool NickNameIn(const std::string& name, const std::vector<std::string>& names);

// The name itself when no taken name is the same; else its trailing digits, read as a number
// (0 when there are none), go up by one until the name with them is free: ann becomes ann1,
// ann1 ann2, bob7 bob8. However many digits the name ends with, nothing overflows.
std::string UniqueNickName(const std::string& wanted, const std::vector<std::string>& taken);

// strings: the sender, then the addressees. With addressees the message reaches those named;
// without, everybody but the sender.
bool MessageReaches(const std::string& nickName, const std::vector<std::string>& strings);
