#include "driver/engine_move.h"

#include "book/book.h"
#include "core/settings.h"
#include "movegen/attacks.h"
#include "movegen/position_check.h"
#include "search/iterate.h"

int book_move_found;

bool BooksMayAnswer(const SearchLimits& limits) { return use_books && limits.lines == 1 && limits.moves.empty(); }

Move BookOrSearch(int wtm, const SearchLimits& limits, Move* ponder_move, Move expected) {
  book_move_found = 0;
  *ponder_move = 0;
  // A position the search refuses is not looked up either.
  if (BooksMayAnswer(limits) && PopCount(pos.occupied) > 2 && !PositionProblem(wtm)) {
    Move m = BookMove(wtm);
    if (m) {
      book_move_found = 1;
      return m;
    }
  }
  return Think(wtm, limits, ponder_move, expected);
}
