// How much of the clock one move may use; shared by every protocol.
#pragma once

struct ClockState {
  int own_clock;      // the mover's remaining time, hundredths of a second
  double increment;   // seconds added after each move (may be fractional)
  int moves_to_go;    // moves to the next time control; 0 = none known
  int game_length;    // moves already in the game record
};

// What a search is given of time: hundredths of a second, and whether that
// already fits a clock. Budgets of any other source (analysis, test suites,
// "st") are raised to the search's floor when they are very short.
struct TimeBudget {
  int hundredths;
  bool fits_clock;
};

// A budget of a fixed setting: the floor applies.
inline TimeBudget FixedBudget(int hundredths) { return TimeBudget{hundredths, false}; }

// Milliseconds that each move loses outside the search: reading the input,
// preparing the search, writing the move, the pipe and the GUI's own clock,
// a machine busy with other work. Kept back from every budget; set by the
// GUI (Move Overhead) or the command line (-overhead).
constexpr int MOVE_OVERHEAD_DEFAULT = 30;
constexpr int MOVE_OVERHEAD_MIN = 0;
constexpr int MOVE_OVERHEAD_MAX = 5000;
extern int move_overhead_ms;

// The search budget for the coming move in hundredths of a second, at least
// 1. The share of the clock: without an increment, the clock less a reserve
// of five seconds (at most half the clock) divided by the moves to the next time
// control when they are known, else by 40 (fewer than 25 moves played) or
// 28; with an increment, the whole clock divided by the moves to the control
// or else by 25, plus seven eighths of the increment. The move overhead is kept back from the share; a budget
// below 20 is raised to 20 while 20 is at most a sixteenth of the clock.
// Whatever the share, a move takes at most half of what the clock holds
// after the overhead, so a short clock shrinks geometrically instead of
// running out.
//
// The budget it returns already fits the clock, so the search must not raise
// it to its floor.
TimeBudget MoveBudget(const ClockState& clock);

// The same rule on a clock counted in milliseconds (the UCI clock), in
// milliseconds, at least 1: a short clock is not rounded up to hundredths.
// The increment is in seconds.
long long MoveBudgetMs(long long own_ms, double increment, int moves_to_go, int game_length);
