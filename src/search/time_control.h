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

// Hundredths of a second that each move loses outside the search: reading
// the input, preparing the search, writing the move, the pipe and the GUI's
// own clock, a machine busy with other work.
constexpr int MOVE_LAG = 3;

// The search budget for the coming move in hundredths of a second, at least
// 1. With an ample clock: the clock less a reserve of five seconds, divided
// by the moves to the next time control when they are known, else by 40
// (fewer than 25 moves played) or 28, plus the increment when the share is
// well above it; a share of 50 or less becomes 20. With a short clock the
// budget never exceeds what the clock can really give: a move takes at most
// half of what is left after MOVE_LAG, the raise to 20 happens only while 20
// is at most a sixteenth of the clock, and below that each move gets its
// share of the clock as it is, however small.
//
// The budget it returns already fits the clock, so the search must not raise
// it to its floor.
TimeBudget MoveBudget(const ClockState& clock);
