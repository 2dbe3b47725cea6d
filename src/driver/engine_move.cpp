#include "driver/engine_move.h"

#include <algorithm>

#include "book/book.h"
#include "core/settings.h"
#include "movegen/attacks.h"
#include "movegen/position_check.h"
#include "search/iterate.h"
#include "search/strength.h"

int book_move_found;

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
  if (n < 2) return m;
  int scores[MAX_MULTI_PV];
  for (int i = 0; i < n; i++) scores[i] = lines[i].score;
  int k = ChooseLine(scores, n, plan.noise, &StrengthRandom());
  *ponder_move = lines[k].reply;
  return lines[k].move;
}
