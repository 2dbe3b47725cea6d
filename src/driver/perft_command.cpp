// -perft: the legal move tree counted per root move ("divide").
#include <chrono>
#include <iostream>

#include "board/epd.h"
#include "board/move_text.h"
#include "driver/options.h"
#include "driver/tools.h"
#include "movegen/perft.h"
#include "movegen/position_check.h"

int RunPerft() {
  if (fen.empty()) SetInitialPosition();
  else ReadEpd(fen.c_str());
  const int wtm = pos.wtm;

  // A null result means the position can be played from. Otherwise the reason is printed with a
  // node count of zero and the run ends with status 1, before any move is generated for the count.
  if (const char* problem = PositionProblem(wtm)) {
    std::cout << "Illegal position : " << problem << std::endl;
    std::cout << "Nodes searched: 0" << std::endl;
    return 1;
  }

  const auto start = std::chrono::steady_clock::now();
  const uint64_t total = PerftDivide(perft_depth, wtm, [](Move m, uint64_t nodes) {
    std::cout << CoordinateText(m) << ": " << nodes << std::endl;
  });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const long long us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  // A run shorter than one microsecond has us = 0 and reports a speed of 0 instead of dividing by
  // it. For example, 200000 nodes in 50000 us give 4000000 per second.
  const unsigned long long nps = us > 0 ? (unsigned long long)(total * 1000000.0 / us) : 0;
  std::cout << "Nodes searched: " << total << std::endl;
  std::cout << "Time: " << us / 1000 << " ms, " << nps << " nodes/second" << std::endl;
  return 0;
}
