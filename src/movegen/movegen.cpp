#include "movegen/movegen.h"

#include <initializer_list>

#include "board/tables.h"
#include "movegen/attacks.h"

namespace {

// Bit 0 is a1, so each byte of the word is one rank, the lowest being rank 1.
constexpr Bitboard RANK_1 = 0x00000000000000FFULL;
constexpr Bitboard RANK_2 = 0x000000000000FF00ULL;
constexpr Bitboard RANK_7 = 0x00FF000000000000ULL;
constexpr Bitboard RANK_8 = 0xFF00000000000000ULL;

inline Bitboard Bit(int s) { return (Bitboard)1 << s; }

// What differs between the colours, resolved at compile time so that each
// colour's generator names its own Bitboards directly.
template <int W> struct Side;

// Steps are differences of square numbers. The capture shifts first mask off the edge file, or a
// pawn would wrap round the board: a2 (8) plus 7 is 15, which is h2.
template <> struct Side<WHITE> {
  static constexpr int ENEMY = BLACK;
  static constexpr int FORWARD = 8;
  static constexpr int TOWARD_A = 7;   // capture step towards file a
  static constexpr int TOWARD_H = 9;   // capture step towards file h
  static constexpr Bitboard INITIAL_RANK = RANK_2;
  static constexpr Bitboard SEVENTH_RANK = RANK_7;
  static constexpr Bitboard LAST_RANK = RANK_8;
  static constexpr int KING_START = E1, KING_SHORT = G1, KING_LONG = C1;
  static constexpr int CROSS_SHORT = F1, CROSS_LONG = D1;
  static constexpr int RIGHT_SHORT = CASTLE_WK, RIGHT_LONG = CASTLE_WQ;
  static Bitboard Pawns() { return pos.w_pawns; }
  static Bitboard Knights() { return pos.w_knights; }
  static Bitboard Bishops() { return pos.w_bishops; }
  static Bitboard Rooks() { return pos.w_rooks; }
  static Bitboard Queens() { return pos.w_queens; }
  static Bitboard King() { return pos.w_king; }
  static Bitboard Own() { return pos.w_pieces; }
  static Bitboard Enemy() { return pos.b_pieces; }
  static Bitboard EnemyKing() { return pos.b_king; }
  static int KingSquare() { return pos.w_king_sq; }
  static Bitboard EmptyShort() { return castle_empty_wk; }
  static Bitboard EmptyLong() { return castle_empty_wq; }
  static Bitboard Advance(Bitboard b) { return b << 8; }
  static Bitboard CaptureTowardA(Bitboard b) { return (b & not_file_a) << 7; }
  static Bitboard CaptureTowardH(Bitboard b) { return (b & not_file_h) << 9; }
  static Bitboard PawnAttacks(int s) { return w_pawn_attacks[s]; }
  // The man on a square as this side sees it: positive own, negative enemy.
  static int Seen(int s) { return pos.sq[s]; }
};

// Ranks are relative to the side: Black's SEVENTH_RANK is rank 2, one step from promotion. The
// steps are negative, so a target minus its step still gives the origin, as in 39 - (-9) = 48.
template <> struct Side<BLACK> {
  static constexpr int ENEMY = WHITE;
  static constexpr int FORWARD = -8;
  static constexpr int TOWARD_A = -9;
  static constexpr int TOWARD_H = -7;
  static constexpr Bitboard INITIAL_RANK = RANK_7;
  static constexpr Bitboard SEVENTH_RANK = RANK_2;
  static constexpr Bitboard LAST_RANK = RANK_1;
  static constexpr int KING_START = E8, KING_SHORT = G8, KING_LONG = C8;
  static constexpr int CROSS_SHORT = F8, CROSS_LONG = D8;
  static constexpr int RIGHT_SHORT = CASTLE_BK, RIGHT_LONG = CASTLE_BQ;
  static Bitboard Pawns() { return pos.b_pawns; }
  static Bitboard Knights() { return pos.b_knights; }
  static Bitboard Bishops() { return pos.b_bishops; }
  static Bitboard Rooks() { return pos.b_rooks; }
  static Bitboard Queens() { return pos.b_queens; }
  static Bitboard King() { return pos.b_king; }
  static Bitboard Own() { return pos.b_pieces; }
  static Bitboard Enemy() { return pos.w_pieces; }
  static Bitboard EnemyKing() { return pos.w_king; }
  static int KingSquare() { return pos.b_king_sq; }
  static Bitboard EmptyShort() { return castle_empty_bk; }
  static Bitboard EmptyLong() { return castle_empty_bq; }
  static Bitboard Advance(Bitboard b) { return b >> 8; }
  static Bitboard CaptureTowardA(Bitboard b) { return (b & not_file_a) >> 9; }
  static Bitboard CaptureTowardH(Bitboard b) { return (b & not_file_h) >> 7; }
  static Bitboard PawnAttacks(int s) { return b_pawn_attacks[s]; }
  static int Seen(int s) { return -pos.sq[s]; }
};

// The type of the man on a square, whatever its colour.
inline int TypeOn(int s) {
  // An empty square gives 0, which is also the "no capture" value of a move word, so quiet king
  // moves can use it too.
  int code = pos.sq[s];
  return code < 0 ? -code : code;
}

// One move per target square; captured types come from the mailbox.
inline Move* AddMoves(Move* list, int from, int piece, Bitboard targets) {
  // targets & (targets - 1) drops the lowest set bit: 0x14 gives square 4, becomes 0x10, gives
  // square 16, then ends. An empty set adds nothing.
  for (; targets; targets &= targets - 1) {
    int to = LSB(targets);
    *list++ = MakeMoveWord(from, to, piece, TypeOn(to));
  }
  return list;
}

// Quiet targets: nothing to read from the mailbox.
inline Move* AddQuietMoves(Move* list, int from, int piece, Bitboard targets) {
  for (; targets; targets &= targets - 1) *list++ = MakeMoveWord(from, LSB(targets), piece);
  return list;
}

// Pawn moves of a whole target set whose origin is the target minus step.
inline Move* AddPawnMoves(Move* list, Bitboard targets, int step) {
  // Works because the whole set came from one shift, so a single step leads each target back to
  // its pawn: 28 - 16 = 12 for e2-e4.
  for (; targets; targets &= targets - 1) {
    int to = LSB(targets);
    *list++ = MakeMoveWord(to - step, to, PAWN);
  }
  return list;
}

// Pawn captures of a target set: a queen promotion on the last rank, and an
// empty target is the en-passant square.
inline Move* AddPawnCaptures(Move* list, Bitboard targets, int step, Bitboard last_rank) {
  for (; targets; targets &= targets - 1) {
    int to = LSB(targets);
    int captured = pos.sq[to] ? TypeOn(to) : PAWN;
    // Only the queen is offered here; NonCaptures adds the rook, bishop and knight captures on the
    // last rank.
    int promotion = (Bit(to) & last_rank) ? QUEEN : 0;
    *list++ = MakeMoveWord(to - step, to, PAWN, captured, promotion);
  }
  return list;
}

template <int W>
Move* Captures(Move* list) {
  typedef Side<W> S;
  // Includes the enemy king, so a king capture can appear in the list; GenerateLegalMoves skips
  // it.
  const Bitboard targets = S::Enemy();
  for (Bitboard b = S::Knights(); b; b &= b - 1) {
    int from = LSB(b);
    list = AddMoves(list, from, KNIGHT, knight_attacks[from] & targets);
  }
  for (Bitboard b = S::Rooks(); b; b &= b - 1) {
    int from = LSB(b);
    list = AddMoves(list, from, ROOK, RookAttacks(from) & targets);
  }
  for (Bitboard b = S::Bishops(); b; b &= b - 1) {
    int from = LSB(b);
    list = AddMoves(list, from, BISHOP, BishopAttacks(from) & targets);
  }
  for (Bitboard b = S::Queens(); b; b &= b - 1) {
    int from = LSB(b);
    list = AddMoves(list, from, QUEEN, QueenAttacks(from) & targets);
  }
  for (Bitboard b = S::King(); b; b &= b - 1) {
    int from = LSB(b);
    list = AddMoves(list, from, KING, king_attacks[from] & targets);
  }

  const Bitboard pawns = S::Pawns();
  // Pushes to the last rank count as captures when they make a queen, because they change the
  // material just as much. The pawns are narrowed to the seventh rank first, so other pushes are
  // left to NonCaptures.
  for (Bitboard t = S::Advance(pawns & S::SEVENTH_RANK) & ~pos.occupied; t; t &= t - 1) {
    int to = LSB(t);
    *list++ = MakeMoveWord(to - S::FORWARD, to, PAWN, 0, QUEEN);
  }

  // ep_square 0 means none: A1 is never a target.
  const Bitboard pawn_targets = targets | (pos.ep_square ? Bit(pos.ep_square) : 0);
  list = AddPawnCaptures(list, S::CaptureTowardA(pawns) & pawn_targets, S::TOWARD_A, S::LAST_RANK);
  return AddPawnCaptures(list, S::CaptureTowardH(pawns) & pawn_targets, S::TOWARD_H, S::LAST_RANK);
}

// The first man met from square s along a ray, within the occupancy occ.
inline Bitboard FirstUp(const Bitboard* ray, int s, Bitboard occ) {
  // Square numbers grow along these rays, so the nearest man is the lowest bit. The test for an
  // empty ray keeps LSB from being called on 0.
  Bitboard b = ray[s] & occ;
  return b ? Bit(LSB(b)) : 0;
}
// On these rays the numbers fall away from s, so the nearest man is the highest bit.
inline Bitboard FirstDown(const Bitboard* ray, int s, Bitboard occ) {
  Bitboard b = ray[s] & occ;
  return b ? Bit(MSB(b)) : 0;
}

// Whether an enemy slider would reach the king square k with the occupancy
// occ. The rotated occupancies describe only the current board, so this walks
// the rays instead; it serves the rare en-passant evasion and Fischer random
// castling only.
inline bool SliderReaches(int k, Bitboard occ, Bitboard rooks_queens, Bitboard bishops_queens) {
  // Keeps just the nearest man of either colour in each direction; a man of any other kind there
  // blocks the line. The steps 1 and 8 run along ranks and files, 7 and 9 along diagonals.
  Bitboard straight = FirstUp(ray_p1, k, occ) | FirstUp(ray_p8, k, occ) |
                      FirstDown(ray_m1, k, occ) | FirstDown(ray_m8, k, occ);
  Bitboard diagonal = FirstUp(ray_p7, k, occ) | FirstUp(ray_p9, k, occ) |
                      FirstDown(ray_m7, k, occ) | FirstDown(ray_m9, k, occ);
  return (straight & rooks_queens) || (diagonal & bishops_queens);
}

// Whether a right's castling may be made now in a Fischer random position:
// the squares it crosses empty but for the king and the rook, and no square
// of the king's path attacked, also with the king and the rook gone from
// where they stood (either may shield a square of the path along the rank).
template <int W>
bool FischerCastleAllowed(int right) {
  typedef Side<W> S;
  const int i = CastleIndex(right);
  if (!(pos.castle & right) || (pos.occupied & pos.castle_empty[i])) return false;
  const Bitboard occ = pos.occupied & ~Bit(S::KingSquare()) & ~Bit(pos.castle_rook[i]);
  const Bitboard enemy = S::Enemy();
  for (Bitboard b = pos.castle_path[i]; b; b &= b - 1) {
    const int s = LSB(b);
    if (Attacked(s, S::ENEMY) || SliderReaches(s, occ, enemy & pos.rooks_queens, enemy & pos.bishops_queens))
      return false;
  }
  return true;
}

// Castling in a Fischer random position, written as the king taking its rook.
template <int W>
Move* FischerCastles(Move* list) {
  typedef Side<W> S;
  for (int right : {S::RIGHT_SHORT, S::RIGHT_LONG})
    if (FischerCastleAllowed<W>(right))
      *list++ = MakeMoveWord(S::KingSquare(), pos.castle_rook[CastleIndex(right)], KING);
  return list;
}

template <int W>
Move* NonCaptures(Move* list) {
  typedef Side<W> S;
  const Bitboard empty = ~pos.occupied;

  if (pos.castle & (S::RIGHT_SHORT | S::RIGHT_LONG)) {
    if (pos.chess960) {
      list = FischerCastles<W>(list);
    } else {
      if ((pos.castle & S::RIGHT_SHORT) && !(pos.occupied & S::EmptyShort()) &&
          !Attacked(S::KING_START, S::ENEMY) && !Attacked(S::CROSS_SHORT, S::ENEMY) &&
          !Attacked(S::KING_SHORT, S::ENEMY))
        *list++ = MakeMoveWord(S::KING_START, S::KING_SHORT, KING);
      if ((pos.castle & S::RIGHT_LONG) && !(pos.occupied & S::EmptyLong()) &&
          !Attacked(S::KING_LONG, S::ENEMY) && !Attacked(S::CROSS_LONG, S::ENEMY) &&
          !Attacked(S::KING_START, S::ENEMY))
        *list++ = MakeMoveWord(S::KING_START, S::KING_LONG, KING);
    }
  }

  for (Bitboard b = S::Knights(); b; b &= b - 1) {
    int from = LSB(b);
    list = AddQuietMoves(list, from, KNIGHT, knight_attacks[from] & empty);
  }
  for (Bitboard b = S::Rooks(); b; b &= b - 1) {
    int from = LSB(b);
    list = AddQuietMoves(list, from, ROOK, RookAttacks(from) & empty);
  }
  for (Bitboard b = S::Bishops(); b; b &= b - 1) {
    int from = LSB(b);
    list = AddQuietMoves(list, from, BISHOP, BishopAttacks(from) & empty);
  }
  for (Bitboard b = S::Queens(); b; b &= b - 1) {
    int from = LSB(b);
    list = AddQuietMoves(list, from, QUEEN, QueenAttacks(from) & empty);
  }
  for (Bitboard b = S::King(); b; b &= b - 1) {
    int from = LSB(b);
    list = AddQuietMoves(list, from, KING, king_attacks[from] & empty);
  }

  const Bitboard pawns = S::Pawns();
  const Bitboard single = S::Advance(pawns) & empty;
  list = AddPawnMoves(list, S::Advance(single & S::Advance(S::INITIAL_RANK)) & empty, 2 * S::FORWARD);
  list = AddPawnMoves(list, single & ~S::LAST_RANK, S::FORWARD);

  const Bitboard enemy_last = S::Enemy() & S::LAST_RANK;
  for (Bitboard t = S::CaptureTowardA(pawns) & enemy_last; t; t &= t - 1) {
    int to = LSB(t), from = to - S::TOWARD_A, captured = TypeOn(to);
    *list++ = MakeMoveWord(from, to, PAWN, captured, ROOK);
    *list++ = MakeMoveWord(from, to, PAWN, captured, BISHOP);
    *list++ = MakeMoveWord(from, to, PAWN, captured, KNIGHT);
  }
  for (Bitboard t = S::CaptureTowardH(pawns) & enemy_last; t; t &= t - 1) {
    int to = LSB(t), from = to - S::TOWARD_H, captured = TypeOn(to);
    *list++ = MakeMoveWord(from, to, PAWN, captured, ROOK);
    *list++ = MakeMoveWord(from, to, PAWN, captured, BISHOP);
    *list++ = MakeMoveWord(from, to, PAWN, captured, KNIGHT);
  }
  for (Bitboard t = single & S::LAST_RANK; t; t &= t - 1) {
    int to = LSB(t), from = to - S::FORWARD;
    *list++ = MakeMoveWord(from, to, PAWN, 0, KNIGHT);
    *list++ = MakeMoveWord(from, to, PAWN, 0, ROOK);
    *list++ = MakeMoveWord(from, to, PAWN, 0, BISHOP);
  }
  return list;
}

template <int W>
Move* Evasions(Move* list) {
  typedef Side<W> S;
  const int k = S::KingSquare();
  const Bitboard enemy = S::Enemy();
  const Bitboard checkers = AttacksTo(k) & enemy;
  // The count decides what can answer the check: one checker may be taken or blocked, two leave
  // only king moves.
  const int n = PopCount(checkers);

  // A sliding checker still covers the square just behind the king on its
  // line once the king steps there; Attacked cannot see that while the king
  // itself blocks the line. Collect those squares for every sliding checker.
  Bitboard behind = 0;
  for (Bitboard c = checkers; c; c &= c - 1) {
    int s = LSB(c), type = TypeOn(s);
    // Example: a rook on e8 checks a king on e4. The ray goes on from e4 down the file, and the
    // king's reach cuts it to e3.
    if (type == BISHOP || type == ROOK || type == QUEEN) behind |= king_attacks[k] & Ray(directions[s][k], k);
  }

  if (S::King()) {
    for (Bitboard t = king_attacks[k] & ~S::Own() & ~behind; t; t &= t - 1) {
      int to = LSB(t);
      // The king's own captures pass the same test, so a guarded checker is not taken.
      if (!Attacked(to, S::ENEMY)) *list++ = MakeMoveWord(k, to, KING, TypeOn(to));
    }
  }
  // With no checker this returns as well, after king steps alone, so the function gives a full
  // list only for a side in check.
  if (n != 1) return list;

  const int c1 = LSB(checkers);
  const int type1 = TypeOn(c1);
  const int d1 = (type1 == BISHOP || type1 == ROOK || type1 == QUEEN) ? directions[c1][k] : 0;
  // Squares that block the line, or the checker itself. For a knight or pawn d1 is 0, as there is
  // no line to block. The enemy king's square is added, so a man attacking it yields a king
  // capture.
  const Bitboard targets = SquaresBetween(d1, k, c1) | Bit(c1) | S::EnemyKing();

  for (Bitboard b = S::Knights(); b; b &= b - 1) {
    int from = LSB(b);
    // A pinned man is no help against a check from elsewhere: it may move only along its pin line,
    // which meets the checking line at the king alone.
    if (!IsPinned(W, from)) list = AddMoves(list, from, KNIGHT, knight_attacks[from] & targets);
  }
  for (Bitboard b = S::Bishops(); b; b &= b - 1) {
    int from = LSB(b);
    if (!IsPinned(W, from)) list = AddMoves(list, from, BISHOP, BishopAttacks(from) & targets);
  }
  for (Bitboard b = S::Rooks(); b; b &= b - 1) {
    int from = LSB(b);
    if (!IsPinned(W, from)) list = AddMoves(list, from, ROOK, RookAttacks(from) & targets);
  }
  for (Bitboard b = S::Queens(); b; b &= b - 1) {
    int from = LSB(b);
    if (!IsPinned(W, from)) list = AddMoves(list, from, QUEEN, QueenAttacks(from) & targets);
  }

  const Bitboard pawns = S::Pawns();
  const Bitboard empty = ~pos.occupied;
  const Bitboard single = S::Advance(pawns) & empty;
  // The middle square needs only to be empty; the landing square must also answer the check.
  for (Bitboard t = S::Advance(single & S::Advance(S::INITIAL_RANK)) & empty & targets; t; t &= t - 1) {
    int to = LSB(t), from = to - 2 * S::FORWARD;
    if (!IsPinned(W, from)) *list++ = MakeMoveWord(from, to, PAWN);
  }
  for (Bitboard t = single & targets; t; t &= t - 1) {
    int to = LSB(t), from = to - S::FORWARD;
    if (IsPinned(W, from)) continue;
    // All four pieces are listed here, because an evasion list is not divided between two
    // generators as the ordinary moves are.
    if (Bit(to) & S::LAST_RANK) {
      *list++ = MakeMoveWord(from, to, PAWN, 0, QUEEN);
      *list++ = MakeMoveWord(from, to, PAWN, 0, ROOK);
      *list++ = MakeMoveWord(from, to, PAWN, 0, BISHOP);
      *list++ = MakeMoveWord(from, to, PAWN, 0, KNIGHT);
    } else {
      *list++ = MakeMoveWord(from, to, PAWN);
    }
  }

  // En passant answers a check only by taking the pawn that has just stepped.
  Bitboard pawn_targets = targets & enemy;
  const int ep = pos.ep_square;
  // ep is the square passed over and the stepped pawn stands one step behind it: for White, ep d6
  // (43) and pawn d5 (35). The other target squares between checker and king are empty, so a match
  // means that this pawn gives the check.
  if (ep && (Bit(ep - S::FORWARD) & targets)) pawn_targets |= Bit(ep);
  auto add_captures = [&](Bitboard t, int step) {
    for (; t; t &= t - 1) {
      int to = LSB(t), from = to - step;
      if (IsPinned(W, from)) continue;
      if (ep && to == ep) {
        // Both pawns leave their squares: a slider behind either of them may
        // now reach the king, which the pin test cannot see.
        Bitboard occ = (pos.occupied ^ Bit(from) ^ Bit(ep - S::FORWARD)) | Bit(to);
        if (SliderReaches(k, occ, enemy & pos.rooks_queens, enemy & pos.bishops_queens)) continue;
        *list++ = MakeMoveWord(from, to, PAWN, PAWN);
      } else if (Bit(to) & S::LAST_RANK) {
        int captured = TypeOn(to);
        *list++ = MakeMoveWord(from, to, PAWN, captured, QUEEN);
        *list++ = MakeMoveWord(from, to, PAWN, captured, ROOK);
        *list++ = MakeMoveWord(from, to, PAWN, captured, BISHOP);
        *list++ = MakeMoveWord(from, to, PAWN, captured, KNIGHT);
      } else {
        *list++ = MakeMoveWord(from, to, PAWN, TypeOn(to));
      }
    }
  };
  // The step passed must belong to the shift that made the set, or the origins would come out
  // wrong.
  add_captures(S::CaptureTowardA(pawns) & pawn_targets, S::TOWARD_A);
  add_captures(S::CaptureTowardH(pawns) & pawn_targets, S::TOWARD_H);
  return list;
}

template <int W>
int Valid(Move move) {
  typedef Side<W> S;
  if (move == 0 || (move >> 21)) return 0;
  const int from = From(move), to = To(move), piece = Piece(move);
  const int captured = Captured(move), promotion = Promotion(move);
  const int p = S::Seen(from);
  const int c = -S::Seen(to);
  // Fischer random castling: the king onto its own rook.
  if (pos.chess960 && p == KING && c == -ROOK && piece == KING && !captured && !promotion && from == S::KingSquare()) {
    for (int right : {S::RIGHT_SHORT, S::RIGHT_LONG})
      if (pos.castle_rook[CastleIndex(right)] == to) return FischerCastleAllowed<W>(right);
    return 0;
  }
  if (p != piece || p < PAWN || c < 0) return 0;
  const bool en_passant = c == 0 && pos.ep_square != 0 && to == pos.ep_square && p == PAWN && captured == PAWN;
  if (c != captured && !en_passant) return 0;

  // A promotion field only on a pawn move to the last rank, and there always.
  const bool last_rank = (Bit(to) & S::LAST_RANK) != 0;
  if (p == PAWN && last_rank) {
    if (promotion < KNIGHT || promotion > QUEEN) return 0;
  } else if (promotion) {
    return 0;
  }

  switch (p) {
    case PAWN:
      if (!(S::Pawns() & Bit(from))) return 0;
      if (to == from + S::FORWARD) return c == 0;
      if (to == from + 2 * S::FORWARD)
        return (Bit(from) & S::INITIAL_RANK) && pos.sq[from + S::FORWARD] == 0 && c == 0;
      // Diagonal steps only to a neighbouring file (the table knows the edges).
      if (S::PawnAttacks(from) & Bit(to)) return c != 0 || en_passant;
      return 0;
    case KNIGHT:
      return (S::Knights() & Bit(from)) && (knight_attacks[from] & Bit(to));
    case BISHOP:
      return (S::Bishops() & Bit(from)) && (BishopAttacks(from) & Bit(to));
    case ROOK:
      return (S::Rooks() & Bit(from)) && (RookAttacks(from) & Bit(to));
    case QUEEN:
      return (S::Queens() & Bit(from)) && (QueenAttacks(from) & Bit(to));
    case KING:
      if (from != S::KingSquare()) return 0;
      if (pos.chess960) return (king_attacks[from] & Bit(to)) != 0;
      if (from == S::KING_START && to == S::KING_SHORT)
        return (pos.castle & S::RIGHT_SHORT) && !(pos.occupied & S::EmptyShort()) &&
               !Attacked(S::KING_START, S::ENEMY) && !Attacked(S::CROSS_SHORT, S::ENEMY) &&
               !Attacked(S::KING_SHORT, S::ENEMY);
      if (from == S::KING_START && to == S::KING_LONG)
        return (pos.castle & S::RIGHT_LONG) && !(pos.occupied & S::EmptyLong()) &&
               !Attacked(S::KING_LONG, S::ENEMY) && !Attacked(S::CROSS_LONG, S::ENEMY) &&
               !Attacked(S::KING_START, S::ENEMY);
      return (king_attacks[from] & Bit(to)) != 0;
  }
  return 0;
}

}  // namespace

Move* GenerateCaptures(Move* list, int wtm) { return wtm ? Captures<WHITE>(list) : Captures<BLACK>(list); }

Move* GenerateNonCaptures(Move* list, int wtm) {
  return wtm ? NonCaptures<WHITE>(list) : NonCaptures<BLACK>(list);
}

// Meant for a side in check; see the early return in Evasions for what comes back otherwise.
Move* GenerateCheckEvasions(Move* list, int wtm) {
  return wtm ? Evasions<WHITE>(list) : Evasions<BLACK>(list);
}

// The end returned by the captures is where the other moves begin, so captures and queen
// promotions come first in the list.
Move* GenerateMoves(Move* list, int wtm) { return GenerateNonCaptures(GenerateCaptures(list, wtm), wtm); }

int ValidMove(Move move, int wtm) { return wtm ? Valid<WHITE>(move) : Valid<BLACK>(move); }
