#include "tests/turtles/TurtlesTestSupport.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new turtlestest::tTurtlesEnvironment);
  return RUN_ALL_TESTS();
}
