// How much of the clock one move may use; shared by every protocol.
#pragma once
#include <cstdint>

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
  // The longest the move may take when the search paces itself by its own
  // progress (see MovePacer); 0 for a budget not made from a clock.
  int most = 0;
};

// A budget of a fixed setting: the floor applies.
inline TimeBudget FixedBudget(int hundredths) { return TimeBudget{hundredths, false, 0}; }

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

// The longest a move may take when the search paces itself, in the clock's
// ticks: HARD_LIMIT_SHARES budgets, but no more than a fifth of what the
// clock holds after the overhead, and never less than the budget itself.
constexpr int HARD_LIMIT_SHARES = 4;
constexpr int HARD_LIMIT_CLOCK_PART = 5;
long long MoveHardLimit(long long budget, long long own_clock, int ticks_per_second);

// Paces a game move by what the search finds: after each finished
// iteration it sets how much longer the search may go on. A best move that
// has stayed the same for several iterations, a steady score and a best
// move that took most of the nodes end the move early; a new best move, a
// falling score or nodes spread over several moves let it run past the
// budget, up to the hard limit the clock was started with. Counts in any
// tick, given the budget in the same.
class MovePacer {
 public:
  explicit MovePacer(long long budget) : budget_(budget) {}
  // After an iteration: its best move and score, the share of the
  // iteration's nodes that went to the best move (0..1) and the ticks spent
  // so far. Returns the ticks the search may still take, 0 to stop now.
  long long AfterIteration(uint32_t best, int score, double best_node_share, long long elapsed);
  // The budget scale the last iteration gave (1 = the plain budget).
  double Scale() const { return scale_; }

 private:
  long long budget_;
  uint32_t last_best_ = 0;
  int steady_ = 0;  // iterations the best move has not changed
  bool have_score_ = false;
  int last_score_ = 0;
  double scale_ = 1;
};
