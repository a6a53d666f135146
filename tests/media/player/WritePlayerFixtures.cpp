// Writes the player's media fixtures into a folder: player_fixtures FOLDER.
#include <cstdio>
#include <string>

#include "tests/media/player/PlayerFixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: player_fixtures FOLDER\n");
    return 2;
  }
  std::string failed;
  if (!playerfixtures::WritePlayerFixtures(argv[1], failed)) {
    std::fprintf(stderr, "player_fixtures: cannot write %s\n", failed.c_str());
    return 1;
  }
  return 0;
}
