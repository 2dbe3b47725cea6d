#include "test_util.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

std::string RunQuelm(const std::string& args, const std::string& input, int* status) {
  std::string in_path = testing::TempDir() + "quelm_input.txt";
  {
    std::ofstream in(in_path, std::ios::binary);
    in << input;
  }
  std::string command = std::string("'") + QUELM_EXE + "' " + args + " < '" + in_path + "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  if (!p) return out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, got);
  int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}
