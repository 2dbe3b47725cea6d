#include "core/assert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

// A failure on a search thread is reported once and ends the program at
// once: it never waits for the main thread's input (here a pipe that stays
// open and silent, where a wait would hang) nor runs the exit's teardown
// under the threads still searching.
TEST(AssertReporter, AFailureOnASearchThreadEndsTheProgramWithoutWaiting) {
  std::string path = testing::TempDir() + "quelm_assert_thread_" + std::to_string(getpid()) + ".txt";
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0 || dup2(fds[0], 0) < 0 || !std::freopen(path.c_str(), "w", stdout)) std::abort();
        std::thread a([] { AssertFailed("depth >= 0", "search.cpp", 7); });
        std::thread b([] { AssertFailed("depth >= 0", "search.cpp", 7); });
        a.join();
        b.join();
      },
      testing::ExitedWithCode(255), "");
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "Error in file search.cpp in line 7 \ndepth >= 0\n");
  std::remove(path.c_str());
}
