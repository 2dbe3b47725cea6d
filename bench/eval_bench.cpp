// Evaluations per second over a fixed set of positions, with the pawn hash hit rate.
// Usage: eval_bench [evaluations per position and window]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "board/epd.h"
#include "board/position.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/psq.h"
#include "search/hash.h"

// Times Evaluate over a fixed list of positions and prints the rate for a full window and for a
// narrow one, then the hit rate of the pawn hash. main sets up the tables and clears the counters
// once, Run loads one position after another and times only the evaluation loop, and Report turns
// the seconds into a rate. The position under test is the global pos that ReadEpd fills, and the
// hash counters add up over both runs.
static const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - -",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - -",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - -",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq -",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - -",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - -",
    "1nk1r1r1/pp2n1pp/4p3/q2pPp1N/b1pP1P2/B1P2R2/2P1B1PP/R2Q2K1 w - -",
    "4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w - -",
    "2kr1bnr/pbpq4/2n1pp2/3p3p/3P1P1B/2N2N1Q/PPP3PP/2KR1B1R w - -",
    "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - -",
    "8/8/1P2k3/P7/8/5K2/6p1/8 w - -",
    "8/5pk1/6p1/8/3R4/6P1/r4PK1/8 b - -",
};
static const int n_positions = sizeof positions / sizeof positions[0];

// Storing each sum in a volatile keeps the compiler from dropping the timed calls as work without
// a result.
static volatile int sink;

// Evaluates every position `count` times with the window (alpha, beta); returns seconds.
static double Run(int count, int alpha, int beta) {
  double seconds = 0;
  for (int i = 0; i < n_positions; i++) {
    ReadEpd(positions[i]);
    // Must come after ReadEpd, which sets up pos for the position at hand.
    int wtm = pos.wtm;
    int sum = 0;
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < count; k++) sum += Evaluate(alpha, beta, 0, wtm);
    auto stop = std::chrono::steady_clock::now();
    sink = sum;
    seconds += std::chrono::duration<double>(stop - start).count();
  }
  return seconds;
}

static void Report(const char* label, long evaluations, double seconds) {
  char line[160];
  std::snprintf(line, sizeof line, "%-28s %10.0f evaluations per second (%ld in %.3f s)", label,
                evaluations / seconds, evaluations, seconds);
  std::cout << line << std::endl;
}

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 200000;
  // atoi gives 0 for text that is not a number, so such an argument ends up as one evaluation per
  // position.
  if (count < 1) count = 1;
  InitHT(17);
  InitTables();
  ClearStats();

  // The cast makes the product a long; the default gives 200000 * 14 = 2800000.
  long evaluations = (long)count * n_positions;
  std::cout << "Positions: " << n_positions << ", evaluations per position and window: " << count
            << std::endl;
  Report("Full window:", evaluations, Run(count, -INF_SCORE, INF_SCORE));
  // A window of a tenth of a pawn around zero lets lopsided positions stop early.
  Report("Window (-100, 100):", evaluations, Run(count, -100, 100));

  long probes = (long)stats.pawn_hits + stats.pawn_misses;
  char line[160];
  std::snprintf(line, sizeof line, "Pawn hash: %ld hits of %ld probes (%.1f%%)", (long)stats.pawn_hits,
                probes, probes ? 100.0 * stats.pawn_hits / probes : 0.0);
  std::cout << line << std::endl;
  return 0;
}
