#include "movegen/perft.h"


#include "board/tables.h"
#include "movegen/attacks.h"
#include "movegen/make.h"
#include "movegen/movegen.h"
#include "movegen/position_check.h"

constexpr int MAX_PERFT_DEPTH = 100;

// One stack for the whole tree: each ply's moves start where its parent's end.
static Move move_stack[MAX_PERFT_DEPTH * MAX_MOVES];

// Every node saves its state once and makes, tests and takes back each move;
// the last ply only counts the moves that survive the test. In check the
// evasion generator supplies the moves, so its output is counted too.
//
// The test after a move is Attacked on the own king, except where the answer
// is known without it: out of check, a man other than the king that does not
// stand on a line with its own king, and does not capture en passant, cannot
// uncover an attack on it.
static uint64_t PerftNode(Move* list, int depth, int ply, int wtm) {
  const int king_sq = wtm ? pos.w_king_sq : pos.b_king_sq;
  const bool in_check = Attacked(king_sq, 1 - wtm);
  Move* end = in_check ? GenerateCheckEvasions(list, wtm) : GenerateMoves(list, wtm);
  // Squares on a line with the king; in check every move is tested.
  const Bitboard lines = in_check ? ~(Bitboard)0
                                  : ray_p1[king_sq] | ray_p7[king_sq] | ray_p8[king_sq] | ray_p9[king_sq] |
                                        ray_m1[king_sq] | ray_m7[king_sq] | ray_m8[king_sq] | ray_m9[king_sq];
  SaveState(ply);
  uint64_t nodes = 0;
  for (Move* m = list; m < end; m++) {
    const Move move = *m;
    const bool safe = !(lines & ((Bitboard)1 << From(move))) && Piece(move) != KING &&
                      !(Captured(move) && pos.sq[To(move)] == 0);
    MakeMove(move, ply, wtm);
    if (safe || !Attacked(wtm ? pos.w_king_sq : pos.b_king_sq, 1 - wtm))
      nodes += depth == 1 ? 1 : PerftNode(end, depth - 1, ply + 1, 1 - wtm);
    UnmakeMove(move, ply, wtm);
  }
  return nodes;
}

uint64_t Perft(int depth, int wtm) {
  if (!PositionIsValid(wtm) || depth > MAX_PERFT_DEPTH) return 0;
  if (depth <= 0) return 1;
  return PerftNode(move_stack, depth, 0, wtm);
}


uint64_t PerftDivide(int depth, int wtm, const std::function<void(Move, uint64_t)>& each) {
  Move* end = GenerateLegalMoves(move_stack, wtm);
  uint64_t total = 0;
  for (Move* m = move_stack; m < end; m++) {
    uint64_t nodes = 1;
    if (depth > 1) {
      SaveState(0);
      MakeMove(*m, 0, wtm);
      nodes = PerftNode(end, depth - 1, 1, 1 - wtm);
      UnmakeMove(*m, 0, wtm);
    }
    total += nodes;
    each(*m, nodes);
  }
  return total;
}
