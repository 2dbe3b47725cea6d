// Iterative deepening: the one entry into the search, and its output.
#pragma once
#include <cstdint>
#include <vector>

#include "board/position.h"
#include "search/time_control.h"

extern int iteration;
// The deepest iteration of the last search that ran to its end; 0 when none did.
extern int completed_iteration;
extern int root_score;
extern Move best_move;
extern int64_t search_start;
extern Move expected_move;

// How each iteration is shown on standard output.
enum IterationOutput {
  // Depth, ".", score in hundredths of a pawn, whole seconds, nodes,
  // quiescence nodes, the variation in the long diagnostic move text; tabs
  // between. Written always, whatever "post" says.
  ITERATION_DIAGNOSTIC,
  // The thinking output GUIs read: depth, score in hundredths of a pawn (a
  // mate as 100000 + moves to mate, negative when mated), time in hundredths
  // of a second, nodes, the variation in coordinates; spaces between.
  ITERATION_STANDARD,
  ITERATION_SILENT,
};
extern int iteration_output;

// The score as the standard thinking output shows it: hundredths of a pawn,
// or +-(100000 + moves) for a mate found.
int StandardScore(int score);

// Thinks about the current position for side wtm within the budget; returns
// the move to play or 0.
Move Think(int wtm, Move* ponder_move, int max_iteration, Move expected, TimeBudget budget);

// Writes the position to the verbose analysis report, when there is one.
void ReportPosition();
void PrintIteration();
void PrintResult(int wtm);

// Analysis settings a protocol sets. The number of best lines each
// iteration finds (1: the plain search); the root moves to search (empty:
// all); a mate in at most this many moves ends the search once found, and
// until then no other mate does (0: any mate ends it). With more than one
// line or a list of moves the books are not asked.
constexpr int MAX_MULTI_PV = 64;
extern int multi_pv;
extern std::vector<Move> search_moves;
extern int mate_goal;
// The lines the running or last search shows: multi_pv, at most the root moves.
int RootLines();

// 1 when the last Think answered from the opening book without searching.
extern int book_move_found;

// Called after every iteration's line, with iteration, root_score and
// root_info holding its results; a protocol driver installs its own report.
void SetIterationHook(void (*hook)());
