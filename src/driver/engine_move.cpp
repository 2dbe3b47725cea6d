#include "driver/engine_move.h"

#include <algorithm>

#include "book/book.h"
#include "core/settings.h"
#include "movegen/attacks.h"
#include "movegen/position_check.h"
#include "search/iterate.h"
#include "search/search.h"
#include "search/strength.h"

int book_move_found;

// A move whose line stands this far (thousandths of a pawn) above the next
// best is plain to see: a weaker level takes less time over it.
constexpr int EASY_MOVE_MARGIN = 1500;

bool BooksMayAnswer(const SearchLimits& limits) { return use_books && limits.lines == 1 && limits.moves.empty(); }

namespace {

Move BookAnswer(int wtm, const SearchLimits& limits) {
  // A position the search refuses is not looked up either.
  if (BooksMayAnswer(limits) && PopCount(pos.occupied) > 2 && !PositionProblem(wtm)) {
    Move m = BookMove(wtm);
    if (m) book_move_found = 1;
    return m;
  }
  return 0;
}

}  // namespace

Move BookOrSearch(int wtm, const SearchLimits& limits, Move* ponder_move, Move expected) {
  book_move_found = 0;
  *ponder_move = 0;
  if (Move m = BookAnswer(wtm, limits)) return m;
  return Think(wtm, limits, ponder_move, expected);
}

Move GameMove(int wtm, const SearchLimits& limits, Move* ponder_move) {
  const int elo = PlayingElo();
  // Analysis, a mate search and a chosen set of lines or moves get the full strength.
  if (!elo || limits.analysis || limits.mate || limits.lines > 1 || !limits.moves.empty())
    return BookOrSearch(wtm, limits, ponder_move);
  book_move_found = 0;
  *ponder_move = 0;
  if (Move m = BookAnswer(wtm, limits)) return m;
  const StrengthPlan plan = PlanForElo(elo);
  SearchLimits weaker = limits;
  weaker.nodes = limits.nodes > 0 ? std::min(limits.nodes, plan.nodes) : plan.nodes;
  weaker.lines = plan.lines;
  weaker.shown_lines = limits.lines;
  Move m = Think(wtm, weaker, ponder_move);
  FinishedLine lines[MAX_MULTI_PV];
  int n = FinishedLines(lines, plan.lines);
  int k = 0;
  if (n >= 2) {
    int scores[MAX_MULTI_PV];
    for (int i = 0; i < n; i++) scores[i] = lines[i].score;
    k = ChooseLine(scores, n, plan.noise, &StrengthRandom());
    // The last line the GUI shows is the move played.
    if (k != 0) ShowChosenLine(lines[k].move, lines[k].score);
    *ponder_move = lines[k].reply;
    m = lines[k].move;
  }
  // A person takes time over a move: the level spends part of what full
  // strength would, less when the move is plain, reading input meanwhile
  // (a stop or a move-now ends the wait).
  if (m && limits.game_time_ms > 0) {
    bool easy = n < 2 || lines[0].score - lines[1].score >= EASY_MOVE_MARGIN;
    int64_t wait_ms = ThinkingTimeMs(limits.game_time_ms, easy, &StrengthRandom());
    IdleUntil(search_start + wait_ms / 10);
  }
  return m;
}
