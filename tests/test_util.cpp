#include "test_util.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "search/hash.h"

// An opening book the machine has installed would answer the first moves of
// every engine the tests start; the tests name their books themselves.
static const bool system_books_hidden = setenv("XDG_DATA_DIRS", "/nonexistent", 1) == 0;

void InitTestHashTable() {
  static bool done = false;
  if (!done) {
    CaptureOutput([] { InitHT(17); });
    done = true;
  }
}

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
  std::string out = RunCommand(std::string("'") + QUELM_EXE + "' " + args + " < '" + in_path + "' 2>&1", status);
  std::remove(in_path.c_str());
  return out;
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, got);
  int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
