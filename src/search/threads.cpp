#include "search/threads.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/exit_order.h"
#include "core/output.h"
#include "core/score.h"
#include "core/stats.h"
#include "eval/eval.h"
#include "eval/pawn_hash.h"
#include "game/repetition.h"
#include "search/iterate.h"
#include "search/order.h"
#include "search/search.h"

PER_THREAD int thread_index = 0;

namespace {

// A sixteenth of the main thread's pawn table each: with 64 threads the
// helpers' tables take about 30 MB together.
constexpr uint32_t HELPER_PAWN_SLOTS = PAWN_ENTRIES >= 16 * 1024 ? PAWN_ENTRIES / 16 : PAWN_ENTRIES;
// Room for the search's recursion besides the thread's copy of the search
// state (about 1.5 MB), whatever the default stack size of the system.
constexpr size_t HELPER_STACK_BYTES = 16u << 20;
// Iterations a helper may reach; the main thread never gets this deep.
constexpr int HELPER_MAX_DEPTH = MAX_SEARCH_PLY - 4;

// What the main thread hands its helpers at the start of a search.
struct SearchStart {
  Position position;
  HashListEntry repetitions[HASH_LIST_BUCKETS];
  int lazy_margin;
  int wtm;
  int memory_generation;
  std::vector<Move> root_moves;  // empty: all
};

struct Helper {
  pthread_t thread;
  int index;
  // The last search handed out when the helper was made: it waits for the
  // next one, never takes up an old one.
  int seen_generation;
  std::atomic<int64_t> nodes{0};
  std::atomic<int64_t> qnodes{0};
  // Written under the lock at the end of each finished iteration.
  int completed_depth = 0;
  RootMove best{};
};

std::mutex lock;
std::condition_variable wake;      // helpers wait here for a search or the end
std::condition_variable finished;  // the main thread waits here for the helpers to stop
std::vector<Helper*> helpers;
SearchStart start;
int search_generation = 0;  // bumped for every search handed out
int busy = 0;               // helpers still searching
bool quitting = false;
std::atomic<bool> stop_requested{false};
// Threads searching each depth (the main thread's too).
std::atomic<int> at_depth[MAX_SEARCH_PLY + 2];

int wanted = 1;
bool searching = false;
int memory_generation = 0;

int ThreadsBusyAt(int depth) {
  if (depth < 0 || depth >= MAX_SEARCH_PLY + 2) return 0;
  return at_depth[depth].load(std::memory_order_relaxed);
}

// The helper's own iterative deepening. It may skip depths that enough other
// threads are already searching; its results matter only through the shared
// table and, at the end, through its deepest finished iteration.
void HelperSearch(Helper* self, int wtm, const std::vector<Move>& root_moves) {
  ClearStats();
  ClearCounterMoves();
  ClearAllKillers();
  time_budget = INT_MAX;
  BuildRootList(wtm);
  // The moves the GUI chose are the only ones worth a helper's time too.
  if (!root_moves.empty()) KeepRootMoves(root_moves.data(), (int)root_moves.size());
  if (root_info.n_moves == 0) return;
  int threads = (int)helpers.size() + 1;
  int depth = 2 + self->index % 2;
  while (depth <= HELPER_MAX_DEPTH) {
    while (depth < HELPER_MAX_DEPTH && ThreadsBusyAt(depth) >= (threads + 1) / 2) depth++;
    EnterDepth(depth);
    pv_length[0] = 0;
    RootSearch(-INF_SCORE, INF_SCORE, 100 * depth, wtm);
    LeaveDepth(depth);
    if (time_budget < 1) break;
    {
      std::lock_guard<std::mutex> guard(lock);
      self->completed_depth = depth;
      self->best = root_info.moves[0];
    }
    depth++;
  }
}

void* HelperMain(void* arg) {
  Helper* self = static_cast<Helper*>(arg);
  thread_index = self->index;
  UsePawnTable(HELPER_PAWN_SLOTS);
  int seen_generation = self->seen_generation;
  int seen_memory = -1;
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    wake.wait(guard, [&] { return quitting || search_generation != seen_generation; });
    if (quitting) break;
    seen_generation = search_generation;
    pos = start.position;
    std::memcpy(hash_list, start.repetitions, sizeof hash_list);
    lazy_margin = start.lazy_margin;
    int wtm = start.wtm;
    std::vector<Move> root_moves = start.root_moves;
    if (start.memory_generation != seen_memory) {
      seen_memory = start.memory_generation;
      ClearPawnHash();
      ClearHistory();
    } else {
      AgeHistory();
    }
    guard.unlock();
    HelperSearch(self, wtm, root_moves);
    self->nodes.store(stats.nodes, std::memory_order_relaxed);
    self->qnodes.store(stats.qnodes, std::memory_order_relaxed);
    guard.lock();
    if (--busy == 0) finished.notify_all();
  }
  return nullptr;
}

// Ends every helper and waits for each; the main thread's table stays.
void EndHelpers() {
  {
    std::lock_guard<std::mutex> guard(lock);
    quitting = true;
    stop_requested = true;
  }
  wake.notify_all();
  for (Helper* h : helpers) {
    pthread_join(h->thread, nullptr);
    delete h;
  }
  helpers.clear();
  quitting = false;
  stop_requested = false;
}

pid_t helpers_owner = 0;

// A program that exits in the middle of a search (a "quit" read while
// thinking) stops and joins its helpers before anything is torn down. A
// forked child has no helpers of its own to wait for.
void EndHelpersAtExit() {
  if (getpid() == helpers_owner) EndHelpers();
}

// Brings the number of running helpers to wanted - 1.
void ApplyThreadCount(std::vector<std::string>* messages) {
  if ((int)helpers.size() == wanted - 1) return;
  EndHelpers();
  RunAtExit(EXIT_STOP_THREADS, EndHelpersAtExit);
  helpers_owner = getpid();
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, HELPER_STACK_BYTES);
  for (int i = 1; i < wanted; i++) {
    Helper* h = new Helper;
    h->index = i;
    h->seen_generation = search_generation;
    int error = pthread_create(&h->thread, &attributes, HelperMain, h);
    if (error != 0) {
      if (messages)
        messages->push_back("Cannot start search thread " + std::to_string(i + 1) + " : " + ErrorText(error) +
                            "; searching with " + std::to_string(i));
      delete h;
      wanted = i;  // not asked again at every search
      break;
    }
    helpers.push_back(h);
  }
  pthread_attr_destroy(&attributes);
}

}  // namespace

void SetSearchThreads(int n, std::vector<std::string>* messages) {
  wanted = n < 1 ? 1 : n > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS : n;
  if (!searching) ApplyThreadCount(messages);
}

int SearchThreads() { return (int)helpers.size() + 1; }

int MachineCores() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : (int)n;
}

void ForgetHelperMemory() { memory_generation++; }

void StartHelpers(int wtm, const std::vector<Move>& root_moves) {
  // A count asked for during the last search; fewer threads when the system
  // refuses some, as SearchThreads then says.
  ApplyThreadCount(nullptr);
  searching = true;
  for (auto& d : at_depth) d.store(0, std::memory_order_relaxed);
  if (helpers.empty()) return;
  {
    std::lock_guard<std::mutex> guard(lock);
    start.position = pos;
    std::memcpy(start.repetitions, hash_list, sizeof hash_list);
    start.lazy_margin = lazy_margin;
    start.wtm = wtm;
    start.memory_generation = memory_generation;
    start.root_moves = root_moves;
    for (Helper* h : helpers) {
      h->nodes = 0;
      h->qnodes = 0;
      h->completed_depth = 0;
    }
    stop_requested = false;
    busy = (int)helpers.size();
    search_generation++;
  }
  wake.notify_all();
}

void StopHelpers() {
  if (!searching) return;
  searching = false;
  if (helpers.empty()) return;
  stop_requested = true;
  std::unique_lock<std::mutex> guard(lock);
  finished.wait(guard, [] { return busy == 0; });
  for (Helper* h : helpers) {
    stats.nodes += h->nodes.exchange(0);
    stats.qnodes += h->qnodes.exchange(0);
  }
}

void EnterDepth(int depth) {
  if (depth >= 0 && depth < MAX_SEARCH_PLY + 2) at_depth[depth].fetch_add(1, std::memory_order_relaxed);
}

void LeaveDepth(int depth) {
  if (depth >= 0 && depth < MAX_SEARCH_PLY + 2) at_depth[depth].fetch_sub(1, std::memory_order_relaxed);
}

int64_t TotalNodes() {
  int64_t n = stats.nodes;
  for (Helper* h : helpers) n += h->nodes.load(std::memory_order_relaxed);
  return n;
}

int64_t TotalQNodes() {
  int64_t n = stats.qnodes;
  for (Helper* h : helpers) n += h->qnodes.load(std::memory_order_relaxed);
  return n;
}

int DeepestHelperResult(RootMove* best) {
  std::lock_guard<std::mutex> guard(lock);
  int depth = 0;
  for (Helper* h : helpers)
    if (h->completed_depth > depth && h->best.move) {
      depth = h->completed_depth;
      *best = h->best;
    }
  return depth;
}

bool HelperPoll() {
  Helper* self = helpers[thread_index - 1];
  self->nodes.store(stats.nodes, std::memory_order_relaxed);
  self->qnodes.store(stats.qnodes, std::memory_order_relaxed);
  if (stop_requested.load(std::memory_order_relaxed)) time_budget = -1;
  return time_budget < 1;
}
