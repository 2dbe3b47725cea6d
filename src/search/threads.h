// The parallel search: helper threads that search the same root position as
// the main thread and share its transposition table. The main thread alone
// keeps the clock, reads the input, prints and decides the move.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/per_thread.h"
#include "search/rootmove.h"

constexpr int MAX_SEARCH_THREADS = 64;

// 0 in the main thread, 1 and up in the helpers.
extern PER_THREAD int thread_index;

// Search threads wanted, the main thread included (1..MAX_SEARCH_THREADS;
// values outside are clamped). Between searches the helpers are started or
// ended at once, and a thread the system refuses to start is reported in
// messages (when given); asked during a search, the change waits for the
// next one.
void SetSearchThreads(int n, std::vector<std::string>* messages = nullptr);
// Threads the next search uses: the number asked for, or fewer when the
// system refused to start more (reported when it happens).
int SearchThreads();
// Processor cores of the machine, at least 1.
int MachineCores();

// Think calls these around its iterations. StartHelpers sets every helper
// searching the current position for side wtm, among the root moves given
// (empty: all); StopHelpers tells them to
// stop, waits until all have, and adds their node counts to stats.
void StartHelpers(int wtm, const std::vector<Move>& root_moves);
void StopHelpers();

// Iterative deepening marks the depth each thread is busy with, so that the
// helpers spread over the depths instead of all searching the same one.
void EnterDepth(int depth);
void LeaveDepth(int depth);

// Nodes and quiescence nodes of the running search over all threads: the
// main thread's exact counts and each helper's as of its last poll.
int64_t TotalNodes();
int64_t TotalQNodes();

// After StopHelpers: the best root move of the deepest iteration a helper
// finished and that depth; 0 when no helper finished one.
int DeepestHelperResult(RootMove* best);

// The helpers forget their history and pawn tables before their next search
// (a new game or position: the main thread forgets its own at once).
void ForgetHelperMemory();

// A helper's poll, every 2048 nodes: publishes its node counts and stops its
// search once the main thread has asked. True when it must stop.
bool HelperPoll();
