#include "test_util.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

std::string RunQuelm(const std::string& args, const std::string& input, int* status) {
  // A name of its own: ctest runs test programs side by side, and other
  // checkouts on the machine share the temporary directory.
  static int calls = 0;
  std::string in_path =
      testing::TempDir() + "quelm_input_" + std::to_string(getpid()) + "_" + std::to_string(++calls) + ".txt";
  {
    std::ofstream in(in_path, std::ios::binary);
    in << input;
  }
  std::string command = std::string("'") + QUELM_EXE + "' " + args + " < '" + in_path + "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  if (!p) {
    std::remove(in_path.c_str());
    return out;
  }
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, got);
  int rc = pclose(p);
  std::remove(in_path.c_str());
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}
