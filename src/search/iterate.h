// Iterative deepening: the one entry into the search, and its output.
#pragma once
#include <cstdint>
#include <vector>

#include "board/position.h"
#include "search/limits.h"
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

// Searches the current position for side wtm within the limits; returns the
// move to play or 0, and in ponder_move the expected reply (0 when the
// position after the move has none). expected is the move a test suite
// names, for its report.
Move Think(int wtm, const SearchLimits& limits, Move* ponder_move, Move expected = 0);

// A line of the last finished iteration: its move, score and expected reply
// (the line's own, else any legal one; 0 only when the move ends the game).
struct FinishedLine {
  Move move;
  int score;
  Move reply;
};
// The lines the last search finished with its deepest finished iteration,
// best first, at most max of them; 0 when no iteration finished.
int FinishedLines(FinishedLine* out, int max);
// Shows a finished line as the search's last word, when the move played is
// not the best one (a weaker level's choice): the line goes to the front of
// the root list and its iteration line is printed once more, so that the
// last line a GUI shows is the move played.
void ShowChosenLine(Move move, int score);

// Writes the position to the verbose analysis report, when there is one.
void ReportPosition();
void PrintIteration();
void PrintResult(int wtm);

// The lines the running or last search finds: the lines asked for, at most
// the root moves.
int RootLines();
// Of those, the lines its thinking output shows (a weaker level finds more
// lines than the GUI asked for, to choose among them).
int ShownLines();

// Called after every iteration's line, with iteration, root_score and
// root_info holding its results; a protocol driver installs its own report.
void SetIterationHook(void (*hook)());
