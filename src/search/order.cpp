/*
 * Learns from earlier search results which moves tend to be good, and turns that into an order for
 * trying moves. The Update, Add and Record functions write tables indexed by side, squares or
 * moving man. The score functions read them into an array that runs parallel to the move list, and
 * SortMoves or PickBest then reorders both arrays together. Captures are scored by playing out the
 * exchange on the target square without making moves on the board. The tables are per thread, so
 * clearing or ageing them touches just the calling thread's copy.
 */
#include "search/order.h"

#include <climits>
#include <cstring>
#include <initializer_list>

#include "board/tables.h"

PER_THREAD int history[2][4096];
PER_THREAD int quiet_history[2][4096];
PER_THREAD int16_t reply_history[8][64][8][64];
PER_THREAD int16_t followup_history[8][64][8][64];
PER_THREAD int correction_history[2][CORRECTION_SIZE];
PER_THREAD KillerSlot killers[1024];
PER_THREAD Move counter_move[2][7][4096];
PER_THREAD int counter_depth[7][4096];

// History grows by depth squared on every cutoff; it saturates here so that a
// very long search cannot overflow it.
static const int HISTORY_MAX = 1 << 30;

void ClearHistory() {
  std::memset(history, 0, sizeof history);
  std::memset(quiet_history, 0, sizeof quiet_history);
  std::memset(reply_history, 0, sizeof reply_history);
  std::memset(followup_history, 0, sizeof followup_history);
  std::memset(correction_history, 0, sizeof correction_history);
}

void UpdateQuietHistory(int wtm, Move move, int bonus) {
  int& h = quiet_history[wtm][move & 4095];
  // The second term pulls the entry back in proportion to its size, so it cannot pass
  // QUIET_HISTORY_MAX while the bonus itself stays within that bound. With h = 8192 and a bonus of
  // 1024 the step is 1024 - 512 = 512; at 16384 it is 0.
  h += bonus - h * (bonus < 0 ? -bonus : bonus) / QUIET_HISTORY_MAX;
}

void UpdateReplyHistory(Move previous, Move move, int bonus) {
  int16_t& h = ReplyHistory(previous, move);
  h = (int16_t)(h + bonus - h * (bonus < 0 ? -bonus : bonus) / QUIET_HISTORY_MAX);
}

void UpdateFollowupHistory(Move earlier, Move move, int bonus) {
  int16_t& h = FollowupHistory(earlier, move);
  h = (int16_t)(h + bonus - h * (bonus < 0 ? -bonus : bonus) / QUIET_HISTORY_MAX);
}

void UpdateCorrection(int wtm, uint64_t pawn_key, int error, int depth) {
  int& c = correction_history[wtm][pawn_key & (CORRECTION_SIZE - 1)];
  const int most = CORRECTION_MAX * CORRECTION_GRAIN;
  long long target = (long long)error * CORRECTION_GRAIN;
  // Clamping the target keeps one wild error, such as a mate score, from swamping the entry.
  target = target > most ? most : target < -most ? -most : target;
  int weight = depth / 100 + 1;
  if (weight > 16) weight = 16;
  // A weighted average over 256 parts: depth 700 gives weight 8, so an entry of 0 with an error of
  // 100 moves to 25600 * 8 / 256 = 800, which Correction reads as 3.
  c = (int)(((long long)c * (256 - weight) + target * weight) / 256);
}

void AddHistory(int wtm, int depth, Move move) {
  int& h = history[wtm][move & 4095];
  long long v = (long long)h + (long long)depth * depth;
  h = v > HISTORY_MAX ? HISTORY_MAX : (int)v;
}

void AgeHistory() {
  // What the last search learned counts half in the next.
  for (int c = 0; c < 2; c++)
    for (int i = 0; i < 4096; i++) quiet_history[c][i] /= 2;
  for (auto* table : {&reply_history, &followup_history})
    for (auto& a : *table)
      for (auto& b : a)
        for (auto& c : b)
          for (int16_t& h : c) h /= 2;
  int m = 0;
  for (int c = 0; c < 2; c++)
    for (int i = 0; i < 4096; i++)
      if (history[c][i] > m) m = history[c][i];
  // Without a positive entry there is nothing to shift down.
  if (m == 0) return;
  for (int c = 0; c < 2; c++)
    for (int i = 0; i < 4096; i++) {
      // Subtracting the maximum keeps the order but makes the best entry 0: 500, 200 and 0 become
      // 0, -300 and -500. The floor stops repeated ageing from running an entry out of range.
      long long v = (long long)history[c][i] - m;
      history[c][i] = v < -HISTORY_MAX ? -HISTORY_MAX : (int)v;
    }
}

void HistoryScores(const Move* begin, const Move* end, int* scores, int wtm) {
  for (const Move* m = begin; m < end; m++) *scores++ = history[wtm][*m & 4095];
}

void AddHistoryScores(const Move* begin, const Move* end, int* scores, int wtm) {
  for (const Move* m = begin; m < end; m++) *scores++ += history[wtm][*m & 4095];
}

void QuietHistoryScores(const Move* begin, const Move* end, int* scores, int wtm, Move previous, Move earlier) {
  for (const Move* m = begin; m < end; m++)
    *scores++ = quiet_history[wtm][*m & 4095] + ReplyHistory(previous, *m) + FollowupHistory(earlier, *m);
}

// ClearKillers resets the counts alone, so a move field means something only while its count is at
// least 1.
Move Killer1(int ply) { return killers[ply].count1 >= 1 ? (Move)killers[ply].move1 : 0; }
Move Killer2(int ply) { return killers[ply].count2 >= 1 ? (Move)killers[ply].move2 : 0; }

void RecordKiller(Move move, int ply) {
  if (move == 0) return;
  KillerSlot& k = killers[ply];
  if (k.count1 == 0) {
    k.move1 = (int)move;
    k.count1 = 1;
  } else if (k.move1 == (int)move) {
    k.count1 += 1;
  } else if (k.move2 == (int)move && k.count2 > 0) {
    // A second killer that cuts off again changes places with the first, each keeping its count.
    // The count2 test above keeps out a move left over from before a clear.
    KillerSlot s = k;
    k.move1 = s.move2;
    k.count1 = s.count2;
    k.move2 = s.move1;
    k.count2 = s.count1;
  } else {
    k.move2 = k.move1;
    k.count2 = k.count1;
    k.move1 = (int)move;
    k.count1 = 1;
  }
}

void ClearKillers(int ply) { killers[ply].count1 = killers[ply].count2 = 0; }
void ClearAllKillers() { std::memset(killers, 0, sizeof killers); }

// Moves and depths must be cleared together: a depth left behind would turn away shallower replies
// in the next search.
void ClearCounterMoves() {
  std::memset(counter_move, 0, sizeof counter_move);
  std::memset(counter_depth, 0, sizeof counter_depth);
}

void RecordCounterMove(Move prev, Move reply, int wtm, int depth) {
  int t = Piece(prev), i = prev & 4095;
  if (counter_depth[t][i] <= depth) {
    counter_depth[t][i] = depth;
    counter_move[wtm][t][i] = reply;
  }
}

Move CounterMove(Move prev, int wtm) { return counter_move[wtm][Piece(prev)][prev & 4095]; }

// ---------------------------------------------------------------- exchanges

// The first man behind x on the line from `to` through x, if it is a slider of
// the matching kind; `occ` holds the men that have not captured yet.
static Bitboard XrayAttacker(int to, int x, Bitboard occ) {
  int d = directions[to][x];
  if (d == 0) return 0;
  Bitboard beyond = Ray(d, x) & occ;
  if (!beyond) return 0;
  // Square numbers grow along a positive direction, so the nearest man is the lowest bit there and
  // the highest bit on a negative one.
  int s = d > 0 ? LSB(beyond) : MSB(beyond);
  Bitboard sliders = (d == 1 || d == -1 || d == 8 || d == -8) ? pos.rooks_queens : pos.bishops_queens;
  return sliders & set_mask[s];
}

int StaticExchange(int from, int to, int wtm) {
  Bitboard occ = pos.occupied;
  // Attackers of both sides go into one set. The pawn tables are crossed because a white pawn
  // attacks `to` from just those squares a black pawn on `to` would attack.
  Bitboard attackers = (b_pawn_attacks[to] & pos.w_pawns) | (w_pawn_attacks[to] & pos.b_pawns) |
                       (knight_attacks[to] & (pos.w_knights | pos.b_knights)) |
                       (king_attacks[to] & (pos.w_king | pos.b_king)) |
                       (BishopAttacks(to) & pos.bishops_queens) | (RookAttacks(to) & pos.rooks_queens);
  int gain[40];
  int n = 1;
  int victim = pos.sq[to];
  gain[0] = piece_values[victim < 0 ? -victim : victim];
  int target = pos.sq[from] < 0 ? -pos.sq[from] : pos.sq[from];

  attackers &= ~set_mask[from];
  occ &= ~set_mask[from];
  // Lifting the capturing man may open the line for a slider behind it, which then joins the
  // exchange.
  attackers |= XrayAttacker(to, from, occ);
  int side = 1 - wtm;
  int sign = -1;

  while (attackers && n < 40) {
    Bitboard own = attackers & (side ? pos.w_pieces : pos.b_pieces);
    if (!own) break;
    // The order serves twice: the first non-empty set is the cheapest attacker, and its index plus
    // 1 is the piece code used for piece_values.
    const Bitboard by_type[6] = {
      own & (pos.w_pawns | pos.b_pawns), own & (pos.w_knights | pos.b_knights),
      own & (pos.w_bishops | pos.b_bishops), own & (pos.w_rooks | pos.b_rooks),
      own & (pos.w_queens | pos.b_queens), own & (pos.w_king | pos.b_king)};
    int type = 0;
    while (type < 6 && !by_type[type]) type++;
    if (type == 6) break;
    int s = LSB(by_type[type]);
    // Each entry is the running balance from the first mover's view, should the exchange stop
    // there; `target` is the man that now stands on the square and is lost.
    gain[n] = gain[n - 1] + sign * piece_values[target];
    n++;
    target = type + 1;
    attackers &= ~set_mask[s];
    occ &= ~set_mask[s];
    attackers |= XrayAttacker(to, s, occ);
    side = 1 - side;
    sign = -sign;
  }
  // Works back from the end, letting each side stop when going on is worse for it: odd entries are
  // the opponent's captures and lower the balance, even ones raise it. Counting a pawn as 1 and a
  // rook as 5, a rook taking a guarded pawn gives 1, then -4, so the result is -4.
  for (int k = n - 1; k >= 1; k--) {
    if (k & 1) {
      if (gain[k] < gain[k - 1]) gain[k - 1] = gain[k];
    } else {
      if (gain[k] > gain[k - 1]) gain[k - 1] = gain[k];
    }
  }
  return gain[0];
}

void ScoreCaptures(const Move* begin, const Move* end, int* scores, int wtm) {
  int* s = scores;
  for (const Move* m = begin; m < end; m++, s++) {
    int v = StaticExchange(From(*m), To(*m), wtm);
    // The exchange counted the pawn alone, so a promotion swaps its value for the new piece's.
    if (Promotion(*m)) v = v - piece_values[Piece(*m)] + piece_values[Promotion(*m)];
    *s = 1000 * v;
  }
  AddHistoryScores(begin, end, scores, wtm);
}

void SortMoves(Move* moves, int* scores, int n) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = 0; i + 1 < n; i++) {
      // The strict comparison leaves equal scores in their generated order and lets the passes
      // end.
      if (scores[i] < scores[i + 1]) {
        int t = scores[i];
        scores[i] = scores[i + 1];
        scores[i + 1] = t;
        Move m = moves[i];
        moves[i] = moves[i + 1];
        moves[i + 1] = m;
        swapped = true;
      }
    }
  }
}

// Brings the highest score to the front in one pass and leaves the rest unsorted: 3, 5, 9 becomes
// 9, 3, 5. A list of one or none is left alone.
void PickBest(Move* begin, Move* end, int* scores) {
  int n = (int)(end - begin);
  for (int i = 1; i < n; i++) {
    if (scores[i] > scores[0]) {
      int t = scores[i];
      scores[i] = scores[0];
      scores[0] = t;
      Move m = begin[i];
      begin[i] = begin[0];
      begin[0] = m;
    }
  }
}
