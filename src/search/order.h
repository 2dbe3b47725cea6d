// Move ordering: history, killers, counter moves and the static exchange evaluator.
#pragma once
#include "core/per_thread.h"
#include "board/position.h"

struct KillerSlot {
  int move1, count1, move2, count2;
};

extern PER_THREAD int history[2][4096];
extern PER_THREAD KillerSlot killers[1024];
extern PER_THREAD Move counter_move[2][7][4096];
extern PER_THREAD int counter_depth[7][4096];

// The selective search's history of quiet moves by side and from-to squares:
// it rises with every cutoff a move makes and falls for the quiet moves tried
// in vain before it, each step the smaller the nearer the bound.
constexpr int QUIET_HISTORY_MAX = 16384;
extern PER_THREAD int quiet_history[2][4096];
void UpdateQuietHistory(int wtm, Move move, int bonus);
// Quiet history of a move as the reply to the move before it, by the moving
// man and target square of both: how well it answered that move before.
extern PER_THREAD int16_t reply_history[8][64][8][64];
inline int16_t& ReplyHistory(Move previous, Move move) {
  return reply_history[Piece(previous)][To(previous)][Piece(move)][To(move)];
}
void UpdateReplyHistory(Move previous, Move move, int bonus);
// The same of a move as the follow-up to the side's own move before, two
// plies back: plans that take two moves.
extern PER_THREAD int16_t followup_history[8][64][8][64];
inline int16_t& FollowupHistory(Move earlier, Move move) {
  return followup_history[Piece(earlier)][To(earlier)][Piece(move)][To(move)];
}
void UpdateFollowupHistory(Move earlier, Move move, int bonus);

// Correction history: how far searches found the static evaluation off, by
// side to move and pawn structure, in 1/CORRECTION_GRAIN of a thousandth of a
// pawn. The selective search adds it to the evaluation its pruning reads.
constexpr int CORRECTION_SIZE = 16384;
constexpr int CORRECTION_GRAIN = 256;
constexpr int CORRECTION_MAX = 1000;  // thousandths of a pawn
extern PER_THREAD int correction_history[2][CORRECTION_SIZE];
inline int Correction(int wtm, uint64_t pawn_key) {
  return correction_history[wtm][pawn_key & (CORRECTION_SIZE - 1)] / CORRECTION_GRAIN;
}
// Moves the entry towards `error` (search result less static evaluation),
// the more the deeper the search.
void UpdateCorrection(int wtm, uint64_t pawn_key, int error, int depth);

// All the histories.
void ClearHistory();
void AddHistory(int wtm, int depth, Move move);
void AgeHistory();
void HistoryScores(const Move* begin, const Move* end, int* scores, int wtm);
void AddHistoryScores(const Move* begin, const Move* end, int* scores, int wtm);
// Quiet move scores of the selective search: the quiet history plus the reply
// history of each move as the answer to `previous` and its follow-up history
// after `earlier`, the side's own move before.
void QuietHistoryScores(const Move* begin, const Move* end, int* scores, int wtm, Move previous, Move earlier);

Move Killer1(int ply);
Move Killer2(int ply);
void RecordKiller(Move move, int ply);
void ClearKillers(int ply);
void ClearAllKillers();

void ClearCounterMoves();
void RecordCounterMove(Move prev, Move reply, int wtm, int depth);
Move CounterMove(Move prev, int wtm);

int StaticExchange(int from, int to, int wtm);
void ScoreCaptures(const Move* begin, const Move* end, int* scores, int wtm);
void SortMoves(Move* moves, int* scores, int n);
void PickBest(Move* begin, Move* end, int* scores);
