// The score scale shared by the evaluation, the tablebases and the search.
#pragma once

// Score scale: thousandths of a pawn from the side to move's view.
constexpr int MATE = 327670;
constexpr int INF_SCORE = 327680;
constexpr int MATE_BOUND = 320000;

// A mate score in moves, as every protocol shows it: the moves the mating
// side needs, negative when the side to move is the one mated; 0 for a score
// that is no mate. A side mated p plies below the root scores -(MATE - 10 p).
constexpr int MateInMoves(int score) {
  return score >= MATE_BOUND ? ((MATE - score) / 10 + 1) / 2
         : score <= -MATE_BOUND ? -(((MATE + score) / 10 + 1) / 2)
                                : 0;
}
