// Received objects packed in a container: the packed text is weighed against what a frame may
// carry before it is unpacked, and one that claims more, or does not unpack to its claim, is
// refused as every other text outside what a received object may be (error 10).
#include <gtest/gtest.h>

#include "net/base/LogoNetMessage.h"
#include "net/base/LogoNetObjects.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/project/Lgf.h"

namespace {

std::string Le32Of(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
  return s;
}

// A container of one packed text chunk: the claimed size, then the data.
std::string Packed(int32_t claim, const std::string& data) {
  const std::string payload = Le32Of(claim) + data;
  return "LGF04" + Le32Of(1) + "TXZ1" + Le32Of(int32_t(payload.size())) + payload;
}

int CheckCode(const std::string& bytes) {
  try {
    CheckReceivedObjects(bytes, tReceivedTrust{});
    return -1;
  } catch (const eLogoException& e) {
    return e.code;
  }
}

}  // namespace

class NetObjectsPackedTest : public MainWorldTest {};

TEST_F(NetObjectsPackedTest, APackedTextPastAFrameIsRefusedUnread) {
  const std::string object = "main'newclass \"main \"Gift [\r\n\tsize 1\r\n";
  // 20 MiB of blanks pack into some 20 KB: within a frame on the wire, past it unpacked.
  const std::string blanks = LgfCompress(std::string(size_t(20) << 20, ' '), 9);
  struct tCase {
    const char* what;
    std::string bytes;
    int code;
  };
  const tCase cases[] = {
      {"a claim of 1 GiB", Packed(1 << 30, std::string(size_t(1) << 20, 'Z')), erBadStructure},
      {"a claim one past a frame", Packed(int32_t(kNetMaxBody) + 1, blanks), erBadStructure},
      {"data that unpacks past its claim", Packed(1000, blanks), erBadStructure},
      {"garbage", Packed(int32_t(object.size()), "garbage!"), erBadStructure},
      {"an object packed as it should be", Packed(int32_t(object.size()), LgfCompress(object, 9)),
       -1},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckCode(c.bytes), c.code);
  }
}
