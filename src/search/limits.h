// What a search is asked to do. Every caller (both protocols, the EPD runner,
// the annotator, the bench) fills one value and hands it to Think; nothing
// else tells the search how deep, how long or which moves.
#pragma once
#include <cstdint>
#include <vector>

#include "board/position.h"
#include "search/time_control.h"

// The deepest iteration of any search, in plies.
constexpr int MAX_DEPTH = 60;
// A time budget no game reaches (hundredths of a second): searches that end
// on input (pondering, analysis) or on another limit.
constexpr int OPEN_ENDED = 6000000;
// The most best lines one search finds.
constexpr int MAX_MULTI_PV = 64;
// A search for a mate in n moves deepens to 2n - 1 plies and this many more
// (room for the extensions and the null move's reductions), then gives up.
constexpr int MATE_GOAL_EXTRA_PLIES = 4;
// The last iteration of a search for a mate in n moves. The selective search
// prunes and reduces the mating side's quiet moves as any others, so it
// needs about twice the plies to see the mate.
inline int MateGoalDepth(int n, bool classic) {
  int plies = 2 * n - 1;
  return (classic ? plies : 2 * plies) + MATE_GOAL_EXTRA_PLIES;
}

struct SearchLimits {
  int depth = MAX_DEPTH;                       // the last iteration, 1..MAX_DEPTH
  TimeBudget time = FixedBudget(OPEN_ENDED);   // hundredths of a second
  int64_t nodes = 0;                           // nodes of all threads; 0 = no limit
  // A mate in at most this many moves ends the search once found, and until
  // then no other mate does; 0: any mate found ends it.
  int mate = 0;
  // Analysis: even a position with a single legal move is searched.
  bool analysis = false;
  std::vector<Move> moves;                     // the root moves to search; empty = all
  int lines = 1;                               // best lines to find (MultiPV), 1..MAX_MULTI_PV
  // The lines the thinking output shows, 0 for all it finds: a weaker level
  // finds more lines than the GUI asked for, to choose among them.
  int shown_lines = 0;
  // A game move under a clock: what full strength would spend on it, in
  // milliseconds, which a weaker level spends in part; 0 for every other
  // search (a fixed depth, node count or time, analysis, pondering).
  int64_t game_time_ms = 0;
};
