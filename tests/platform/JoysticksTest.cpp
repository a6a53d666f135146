#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/Joysticks.h"

namespace {

// Only a device that answers the driver's question counts: a file, the null device or no
// device at all is no joystick, and nothing blocks on them.
TEST(Joysticks, OnlyDevicesThatAnswerAreActive) {
  const std::string dir = testing::TempDir();
  const std::string file = dir + "js1";
  const std::string null = dir + "js2";
  std::ofstream(file) << "not a joystick";
  ASSERT_EQ(symlink("/dev/null", null.c_str()), 0);
  EXPECT_TRUE(ActiveJoystickIds(dir + "js%d", 4).empty());
  std::remove(file.c_str());
  std::remove(null.c_str());
  EXPECT_TRUE(ActiveJoystickIds("/nonexistent/js%d").empty());
  EXPECT_TRUE(ActiveJoystickIds("/dev/input/js", 16).empty());
}

}  // namespace
