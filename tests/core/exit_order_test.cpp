#include "core/exit_order.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string order;
void StopThreads() { order += "threads "; }
void CloseTables() { order += "tables "; }

}  // namespace

// The tables may be opened before or after the threads are started (the
// order of a GUI's options); the threads always stop first.
TEST(ExitOrder, ThreadsStopBeforeTablesCloseWhateverTheOrderOfSetUp) {
  for (bool tables_first : {true, false}) {
    order.clear();
    if (tables_first) RunAtExit(EXIT_CLOSE_TABLES, CloseTables);
    RunAtExit(EXIT_STOP_THREADS, StopThreads);
    RunAtExit(EXIT_STOP_THREADS, StopThreads);  // registered once however often asked
    if (!tables_first) RunAtExit(EXIT_CLOSE_TABLES, CloseTables);
    RunExitStages();
    EXPECT_EQ(order, "threads tables ") << tables_first;
    RunExitStages();
    EXPECT_EQ(order, "threads tables ") << "each runs once";
  }
}
