#include "core/assert.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

void AssertFailed(const char* message, const char* file, int line) {
  std::cout << "Error in file " << file << " in line " << line << " " << std::endl;
  std::cout << message << std::endl;
  // Wait for the operator to acknowledge; end of input returns at once.
  std::string word;
  std::cin >> word;
  std::exit(-1);
}
