#include "core/assert.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "core/output.h"

namespace {

// Static initialisation runs on the main thread.
const std::thread::id main_thread = std::this_thread::get_id();
std::atomic<bool> failing{false};
std::atomic<bool> reported{false};

}  // namespace

void AssertFailed(const char* message, const char* file, int line) {
  // One report. A second failure on a search thread ends the program once
  // the first report is out; on the main thread it waits for the search
  // thread that failed first to end it.
  bool on_main = std::this_thread::get_id() == main_thread;
  if (failing.exchange(true)) {
    while (!on_main && !reported.load()) std::this_thread::yield();
    if (!on_main) std::_Exit(-1);
    for (;;) pause();
  }
  BufferBatchOutput(false);  // the report must be seen before the wait
  std::cout << "Error in file " << file << " in line " << line << " " << std::endl;
  std::cout << message << std::endl;
  reported = true;
  if (!on_main) {
    // A search thread neither reads the main thread's input nor runs the
    // exit's teardown under the threads still searching: it ends the
    // program at once.
    std::cout.flush();
    std::_Exit(-1);
  }
  // Wait for the operator to acknowledge; end of input returns at once.
  std::string word;
  std::cin >> word;
  std::exit(-1);
}
