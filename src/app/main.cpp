/*
 * Passes the arguments after the program name on and returns RunLashline's status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/lashline.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunLashline(args, std::cout, std::cerr);
}
