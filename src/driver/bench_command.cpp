// -bench: a fixed set of positions searched to a fixed depth. The total node
// count is a signature of the search: it changes only when the search does.
#include <cstdint>
#include <iostream>

#include "board/epd.h"
#include "game/game_record.h"
#include "core/clock.h"
#include "core/settings.h"
#include "driver/tools.h"
#include "search/iterate.h"
#include "search/limits.h"
#include "search/hash.h"
#include "search/search.h"

namespace {

// Each entry gives board, side to move, castling rights and en passant square, without move
// counters. Adding, dropping or editing one changes the total, so earlier totals no longer
// compare.
const char* const bench_positions[] = {
  // Openings.
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
  "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -",
  "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq -",
  "rnbqk2r/ppp1bppp/4pn2/3p4/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQkq -",
  // Middlegames.
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
  "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPP1/R4RK1 w - -",
  "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1QBPPP/R3KB1R w KQ -",
  "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - -",
  "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - -",
  "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPP1Q1PP/2KR3R w - -",
  // Tactics.
  "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -",
  "2r3k1/pp3ppp/4p3/3pP3/3P1qP1/2P2N2/P4PP1/R2Q1RK1 b - -",
  "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - -",
  // Endgames.
  "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
  "8/8/1p1k4/p1p5/P1P5/1P1K4/8/8 w - -",
  "8/5pk1/6p1/8/3R4/6P1/5PK1/r7 w - -",
  "8/8/8/4k3/8/8/4P3/4K3 w - -",
  "6k1/5ppp/8/8/8/8/1B3PPP/6K1 w - -",
  "8/3k4/8/8/8/2BB4/8/4K3 w - -",
  "8/8/4kpp1/3p4/p6P/2B4b/6P1/6K1 b - -",
  // Mates.
  "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -",
  "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq -",
  "2q1nk1r/4Rp2/1ppp1P2/6Pp/3p1B2/3P3P/PPP1Q3/6K1 w - -",
};

const int BENCH_DEPTH = 8;

}  // namespace

// Needs the hash table and the board tables set up first, as QuelmMain does. Totals compare only
// between runs with the same table size.
int RunBench() {
  int64_t total = 0;
  int64_t start = NowMs();
  int n = 0;
  for (const char* text : bench_positions) {
    ReadEpd(text);
    // Must follow ReadEpd, which sets the side to move passed here.
    ResetGame(pos.wtm);

    Move ponder = 0;
    SearchLimits limits;
    // A depth limit, unlike a time limit, keeps the count independent of the machine's speed.
    limits.depth = BENCH_DEPTH;
    // Called directly, not through BookOrSearch, where a book move would leave nothing searched to
    // count.
    Think(pos.wtm, limits, &ponder);
    int64_t nodes = stats.nodes + stats.qnodes;
    total += nodes;
    std::cout << "Position " << ++n << " : " << nodes << " nodes" << std::endl;
  }
  int64_t ms = NowMs() - start;
  std::cout << "Nodes searched: " << total << std::endl;
  std::cout << "Time: " << ms << " ms" << std::endl;
  // Multiplying first keeps the precision of the integer division: 500000 nodes in 250 ms give
  // 2000000. A run of 0 ms prints the plain total instead of dividing by zero.
  std::cout << "Nodes/second: " << (ms > 0 ? total * 1000 / ms : total) << std::endl;
  return 0;
}
