// Time to reach a fixed depth with one thread and with several, from cleared
// tables, on five middlegame positions; the two settings alternate position
// by position (and which goes first alternates too), so a machine that slows
// down during the run charges both alike. Prints each search and the ratio
// of the totals (several threads / one thread).
// Usage: threads_bench [depth (default 13)] [threads (default 2)] [rounds (default 1)] [hash bits (default 22)]
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "board/epd.h"
#include "board/tables.h"
#include "core/clock.h"
#include "core/settings.h"
#include "driver/entry.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/search.h"
#include "search/threads.h"

static const char* const positions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPP1/R4RK1 w - -",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1QBPPP/R3KB1R w KQ -",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - -",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPP1Q1PP/2KR3R w - -",
};

// Milliseconds to finish the depth; the position's set-up clears the tables.
static int64_t TimeToDepth(const char* fen, int depth, int threads, int64_t* nodes) {
  std::stringstream quiet;
  std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
  SetSearchThreads(threads);
  ReadEpd(fen);
  ClearHT();
  Move ponder = 0;
  int64_t start = NowMs();
  SearchLimits limits;
  limits.depth = depth;
  Think(pos.wtm, limits, &ponder);
  int64_t ms = NowMs() - start;
  *nodes = stats.nodes + stats.qnodes;
  std::cout.rdbuf(saved);
  return ms;
}

int main(int argc, char** argv) {
  int depth = argc > 1 ? std::atoi(argv[1]) : 13;
  int threads = argc > 2 ? std::atoi(argv[2]) : 2;
  int rounds = argc > 3 ? std::atoi(argv[3]) : 1;
  int hash_bits = argc > 4 ? std::atoi(argv[4]) : 22;
  if (depth < 2 || depth > 60 || threads < 2 || threads > MAX_SEARCH_THREADS || rounds < 1 || hash_bits < MIN_HASH_BITS ||
      hash_bits > MAX_HASH_BITS) {
    std::cerr << "usage: threads_bench [depth 2..60] [threads 2.." << MAX_SEARCH_THREADS << "] [rounds] [hash bits " << MIN_HASH_BITS << ".." << MAX_HASH_BITS << "]\n";
    return 2;
  }
  std::stringstream quiet;
  std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
  ConnectLayers();
  InitTables();
  InitHT(hash_bits);
  std::cout.rdbuf(saved);
  use_books = 0;
  iteration_output = ITERATION_SILENT;

  int64_t total[2] = {0, 0};
  int n = 0;
  for (int round = 0; round < rounds; round++)
    for (const char* fen : positions) {
      int64_t ms[2], nodes[2];
      bool one_first = n % 2 == 0;
      for (int k = 0; k < 2; k++) {
        int which = one_first ? k : 1 - k;
        ms[which] = TimeToDepth(fen, depth, which == 0 ? 1 : threads, &nodes[which]);
      }
      total[0] += ms[0];
      total[1] += ms[1];
      std::printf("%-70s 1 thread %7lld ms %11lld nodes | %d threads %7lld ms %11lld nodes\n", fen, (long long)ms[0],
                  (long long)nodes[0], threads, (long long)ms[1], (long long)nodes[1]);
      std::fflush(stdout);
      n++;
    }
  std::printf("depth %d, %d searches each: 1 thread %lld ms, %d threads %lld ms, ratio %.2f\n", depth, n,
              (long long)total[0], threads, (long long)total[1], total[0] ? (double)total[1] / total[0] : 0.0);
  return 0;
}
