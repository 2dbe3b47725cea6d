#include "core/assert.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/output.h"

void AssertFailed(const char* message, const char* file, int line) {
  BufferBatchOutput(false);  // the report must be seen before the wait
  std::cout << "Error in file " << file << " in line " << line << " " << std::endl;
  std::cout << message << std::endl;
  // Wait for the operator to acknowledge; end of input returns at once.
  std::string word;
  std::cin >> word;
  std::exit(-1);
}
