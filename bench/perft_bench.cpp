// Perft speed of the move machinery on the standard positions, one core.
// Usage: perft_bench [depth reduction]   (0 = the full depths below)
//        perft_bench --suite FILE [DEPTH [FIRST [COUNT]]]
// The second form checks the counts of a suite of "FEN ;D1 n ;D2 n ..."
// lines (tests/data/fischer_perft.epd: the Fischer random positions, to
// depth 6 by default) from line FIRST (from 1), COUNT lines.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "board/epd.h"
#include "board/position.h"
#include "board/tables.h"
#include "movegen/perft.h"

namespace {

// Runs Perft on a table of positions, compares each node count with the one stored in the table
// and prints the speed by position and in total. main sets up the tables once, then loads each
// position into the global pos and times the Perft call alone. The stored counts hold for the
// listed depths only, so a run with a depth reduction measures speed without checking the counts.
struct BenchPosition {
  const char* name;
  const char* fen;
  int depth;
  unsigned long long nodes;
};

const BenchPosition positions[] = {
    {"initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324ULL},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5, 193690690ULL},
    {"position 3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 6, 11030083ULL},
    {"position 4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292ULL},
    {"position 5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194ULL},
    {"position 6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, 164075551ULL},
};

}  // namespace

// Checks a perft suite at one depth; the exit status says whether every
// count was right.
int RunSuite(const char* file, int depth, int first, int count) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "perft_bench: cannot open %s\n", file);
    return 2;
  }
  std::string line;
  int number = 0, checked = 0, wrong = 0;
  unsigned long long total = 0;
  double total_seconds = 0;
  const std::string tag = ";D" + std::to_string(depth) + " ";
  // Rook-file castling letters are read in any mode; KQkq as X-FEN.
  fischer_random = 1;
  while (std::getline(in, line) && checked < count) {
    if (++number < first) continue;
    const size_t at = line.find(tag);
    if (at == std::string::npos) continue;
    const unsigned long long expected = std::strtoull(line.c_str() + at + tag.size(), nullptr, 10);
    const std::string fen = line.substr(0, line.find(';'));
    ReadEpd(fen.c_str());
    const auto start = std::chrono::steady_clock::now();
    const unsigned long long nodes = Perft(depth, pos.wtm);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += nodes;
    total_seconds += seconds;
    checked++;
    if (nodes != expected) wrong++;
    std::printf("line %d  depth %d  %12llu nodes  %8.0f ms%s  %s\n", number, depth, nodes, seconds * 1000,
                nodes != expected ? "  WRONG COUNT" : "", fen.c_str());
    std::fflush(stdout);
  }
  std::printf("%d positions at depth %d, %d wrong; %llu nodes, %.1f Mnodes/s\n", checked, depth, wrong, total,
              total / total_seconds / 1e6);
  return wrong ? 1 : 0;
}

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--suite") {
    InitTables();
    return RunSuite(argv[2], argc > 3 ? std::atoi(argv[3]) : 6, argc > 4 ? std::atoi(argv[4]) : 1,
                    argc > 5 ? std::atoi(argv[5]) : 1000000);
  }
  const int reduction = argc > 1 ? std::atoi(argv[1]) : 0;
  InitTables();
  unsigned long long total = 0;
  double total_seconds = 0;
  for (const BenchPosition& p : positions) {
    const int depth = p.depth - reduction;
    if (depth < 1) continue;
    ReadEpd(p.fen);
    const auto start = std::chrono::steady_clock::now();
    const unsigned long long nodes = Perft(depth, pos.wtm);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += nodes;
    total_seconds += seconds;
    std::printf("%-10s depth %d  %12llu nodes  %8.0f ms  %6.1f Mnodes/s%s\n", p.name, depth, nodes,
                seconds * 1000, nodes / seconds / 1e6,
                reduction == 0 && nodes != p.nodes ? "  WRONG COUNT" : "");
  }
  std::printf("total %llu nodes, %.1f Mnodes/s\n", total, total / total_seconds / 1e6);
  return 0;
}
