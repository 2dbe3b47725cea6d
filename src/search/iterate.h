// Iterative deepening: the one entry into the search, and its output.
#pragma once
#include "board/position.h"

extern int iteration;
extern int root_score;
extern Move best_move;
extern int search_start;
extern Move expected_move;

// Thinks about the current position for side wtm; returns the move to play or 0.
Move Think(int wtm, Move* ponder_move, int max_iteration, Move expected);

// Writes the position to the verbose analysis report, when there is one.
void ReportPosition();
void PrintIteration();
void PrintResult(int wtm);

// 1 when the last Think answered from the opening book without searching.
extern int book_move_found;

// Called after every iteration's line, with iteration, root_score and
// root_info holding its results; a protocol driver installs its own report.
void SetIterationHook(void (*hook)());
