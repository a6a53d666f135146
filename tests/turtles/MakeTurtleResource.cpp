// make_turtle_resource SOURCE OUTPUT: writes the built-in turtle's resource from its picture
// source; run by hand when data/turtle/turtle.txt changes.
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/turtles/TurtleShape.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_turtle_resource data/turtle/turtle.txt data/turtle/turtle.lgf\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::ofstream(argv[2], std::ios::binary) << TurtleResourceBytes(text.str());
  return 0;
}
