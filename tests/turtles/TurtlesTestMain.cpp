// The turtle tests run with a Qt application (text needs one) on the offscreen platform, over
// the English dictionaries and the value tables.
#include <QGuiApplication>
#include <cstdlib>

#include "tests/turtles/TurtlesTestSupport.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new turtlestest::tTurtlesEnvironment);
  return RUN_ALL_TESTS();
}
