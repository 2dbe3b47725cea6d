/*
 * Makes and unmakes moves on the global position, keeping the bitboards, rotated occupancies,
 * mailbox, counts, scores and hash keys in step. Making a move does not save the old state: the
 * caller stores it for that ply first, and unmaking reads it back from the same ply. What can be
 * reversed from the move itself is reversed step by step, helped by a per-ply mark for en passant
 * and for castling written as king takes rook. Legal move generation is built on this pair, trying
 * each generated move and keeping those that leave the own king unattacked. The text and castling
 * lookups then search that legal list.
 */
#include "movegen/make.h"

#include <cstring>
#include <iostream>

#include "board/move_text.h"
#include "board/tables.h"
#include "core/assert.h"
#include "movegen/attacks.h"
#include "movegen/movegen.h"

// The ply records and the en passant marks exist once per thread, while game_state is a single
// table shared by all threads.
PER_THREAD StateRecord ply_state[MAX_PLY];
StateRecord game_state[MAX_GAME_MOVES];
PER_THREAD int ep_capture[MAX_GAME_MOVES];

// ---------------------------------------------------------------- saved state

void SaveState(int ply) {
  // The search keeps its plies below MAX_PLY; beyond it the record would be
  // written outside the table.
  QUELM_ASSERT(ply >= 0 && ply < MAX_PLY);
  // These four fields cannot be worked out backwards from the move alone, so they are copied
  // before it is made. Everything else in the position is undone arithmetically.
  StateRecord& s = ply_state[ply];
  s.ep_square = pos.ep_square;
  s.castle = pos.castle;
  s.hash_key = pos.hash_key;
  s.pawn_hash_key = pos.pawn_hash_key;
}

// Reads whatever was last saved at this ply, so a SaveState for the same ply must come before the
// move that is being taken back.
void RestoreState(int ply) {
  const StateRecord& s = ply_state[ply];
  pos.ep_square = s.ep_square;
  pos.castle = s.castle;
  pos.hash_key = s.hash_key;
  pos.pawn_hash_key = s.pawn_hash_key;
}

// The game record stops before its table is full; getting past it would write
// outside the table.
void SaveGameState(int n) {
  QUELM_ASSERT(n >= 0 && n < MAX_GAME_MOVES);
  StateRecord& s = game_state[n];
  s.ep_square = pos.ep_square;
  s.castle = pos.castle;
  s.hash_key = pos.hash_key;
  s.pawn_hash_key = pos.pawn_hash_key;
}

void RestoreGameState(int n) {
  QUELM_ASSERT(n >= 0 && n < MAX_GAME_MOVES);
  const StateRecord& s = game_state[n];
  pos.ep_square = s.ep_square;
  pos.castle = s.castle;
  pos.hash_key = s.hash_key;
  pos.pawn_hash_key = s.pawn_hash_key;
  // Ply 0 gets the same record, so a move made at ply 0 from here can be unmade without a separate
  // SaveState.
  ply_state[0] = s;
}

// ---------------------------------------------------------------- diagnostics

// A king is never captured in correct operation; say so with the line that
// led here and stop. Both colours stop: going on would leave a board without
// one king.
static void (*line_printer)(int ply) = nullptr;

void SetLinePrinter(void (*printer)(int ply)) { line_printer = printer; }

[[noreturn]] static void CapturedKing(int ply) {
  std::cout << "Captured king !" << std::endl;
  if (line_printer) line_printer(ply);
  std::cout << std::endl;
  AssertFailed("false", __FILE__, __LINE__);
}

[[noreturn]] static void BadPromotion(Move move, int wtm) {
  if (wtm) {
    PrintMove(move);
    std::cout << ValidMove(move, WHITE) << std::endl;
  }
  AssertFailed("false", __FILE__, __LINE__);
}

// Everything about a move that would make the update index outside its tables
// is checked before anything changes. A promotion field belongs to a pawn
// reaching the last rank, and such a pawn must carry one.
static inline void CheckMove(Move move, int ply, int wtm) {
  const int p = Piece(move), c = Captured(move), q = Promotion(move), t = To(move);
  if (p < PAWN || p > KING) AssertFailed("false", __FILE__, __LINE__);
  // A captured king gets its own message with the line that led to it; any larger code would index
  // past the count and value tables. Neither path returns.
  if (c >= KING) {
    if (c == KING) CapturedKing(ply);
    AssertFailed("false", __FILE__, __LINE__);
  }
  // Squares run from a1 = 0 to h8 = 63, so the last rank for White is everything from a8 upwards
  // and for Black everything up to h1.
  const bool last_rank = wtm ? t >= A8 : t <= H1;
  if (q || (p == PAWN && last_rank)) {
    // Both directions are covered: a promotion field on the wrong man or rank fails, and so does a
    // pawn reaching the last rank with no field, since 0 is below KNIGHT.
    if (p != PAWN || !last_rank || q < KNIGHT || q > QUEEN) BadPromotion(move, wtm);
  }
}

// ---------------------------------------------------------------- helpers

static inline Bitboard Bit(int s) { return (Bitboard)1 << s; }

// A man leaves f for t in the occupancy and its three rotated copies.
static inline void MoveOccupancy(int f, int t) {
  // Clearing f and then setting t is right whether or not t was occupied, so an ordinary capture
  // needs no separate clearing of its target. Exclusive or would empty t in that case. All four
  // copies must change together, or the slider lookups would disagree with the board.
  pos.occupied = (pos.occupied & ~Bit(f)) | Bit(t);
  pos.occupied_r90 = (pos.occupied_r90 & clear_mask_r90[f]) | set_mask_r90[t];
  pos.occupied_a1h8 = (pos.occupied_a1h8 & clear_mask_a1h8[f]) | set_mask_a1h8[t];
  pos.occupied_a8h1 = (pos.occupied_a8h1 & clear_mask_a8h1[f]) | set_mask_a8h1[t];
}

static inline void ClearOccupancy(int s) {
  pos.occupied &= ~Bit(s);
  pos.occupied_r90 &= clear_mask_r90[s];
  pos.occupied_a1h8 &= clear_mask_a1h8[s];
  pos.occupied_a8h1 &= clear_mask_a8h1[s];
}

static inline void SetOccupancy(int s) {
  pos.occupied |= Bit(s);
  pos.occupied_r90 |= set_mask_r90[s];
  pos.occupied_a1h8 |= set_mask_a1h8[s];
  pos.occupied_a8h1 |= set_mask_a8h1[s];
}

// Unlike an exclusive or of both bits, this ends with t set even if it was set before.
static inline void MoveBit(Bitboard& b, int f, int t) { b = (b & ~Bit(f)) | Bit(t); }

static void AssertText(const char* text, int line) { AssertFailed(text, __FILE__, line); }

// ---------------------------------------------------------------- keys

// Inlined into each colour's make with the side known at compile time.
__attribute__((always_inline)) static inline void HashKeys(Move move, int wtm) {
  // Must run before the board changes, because an en passant capture is recognised below by its
  // empty target square. Only the men and the side to move enter the keys here; castling rights
  // and the en passant square are kept as separate fields.
  const int f = From(move), t = To(move), p = Piece(move), c = Captured(move), q = Promotion(move);
  // White's men use the zobrist rows 7 above Black's. With wtm 1, own is 7 and enemy 0; with wtm 0
  // they swap. This needs wtm to be exactly 0 or 1.
  const int own = 7 * wtm, enemy = 7 - own;
  if (q) {
    pos.hash_key ^= zobrist[q + own][t] ^ zobrist[p + own][f];
    // The pawn leaves the pawn key and nothing replaces it, since the new piece is not a pawn.
    pos.pawn_hash_key ^= pawn_zobrist[wtm][f];
  } else {
    pos.hash_key ^= zobrist[p + own][t] ^ zobrist[p + own][f];
    if (p == PAWN) pos.pawn_hash_key ^= pawn_zobrist[wtm][t] ^ pawn_zobrist[wtm][f];
  }
  pos.hash_key ^= side_key;
  if (c) {
    if (c == PAWN && p == PAWN && pos.sq[t] == 0) {
      // The captured pawn is not on t but one rank behind it. For White playing e5 takes d6, t is
      // 43 and the pawn's key is removed at 35, which is d5.
      const int s = wtm ? t - 8 : t + 8;
      pos.hash_key ^= zobrist[PAWN + enemy][s];
      pos.pawn_hash_key ^= pawn_zobrist[1 - wtm][s];
      return;
    }
    pos.hash_key ^= zobrist[c + enemy][t];
    if (c == PAWN) pos.pawn_hash_key ^= pawn_zobrist[1 - wtm][t];
  }
  // The king's own squares were handled above as for any other man, so castling only has to add
  // the rook's two squares. A king step of two files from its home square is what identifies
  // castling.
  if (p == KING) {
    if (wtm) {
      if (f == E1 && t == G1) pos.hash_key ^= zobrist[ROOK + 7][F1] ^ zobrist[ROOK + 7][H1];
      else if (f == E1 && t == C1) pos.hash_key ^= zobrist[ROOK + 7][D1] ^ zobrist[ROOK + 7][A1];
    } else {
      if (f == E8 && t == G8) pos.hash_key ^= zobrist[ROOK][F8] ^ zobrist[ROOK][H8];
      else if (f == E8 && t == C8) pos.hash_key ^= zobrist[ROOK][D8] ^ zobrist[ROOK][A8];
    }
  }
}

void UpdateHashKeys(Move move, int wtm) { HashKeys(move, wtm); }

// ---------------------------------------------------------------- make

// The steps are grouped by what the move does (capture, the man moved), each
// naming its Bitboards; the mailbox is read for the capture before it is
// written.
static inline void MakeWhite(Move move, int ply) {
  const int f = From(move), t = To(move), p = Piece(move), c = Captured(move), q = Promotion(move);
  const Bitboard from_bit = Bit(f), to_bit = Bit(t);
  // The keys come first, while pos.sq[t] still shows what stood on the target square.
  HashKeys(move, WHITE);
  // The right to capture en passant lasts for one move, so it is dropped here and set again only
  // by a double pawn step further down.
  pos.ep_square = 0;
  int en_passant = 0;
  if (c) {
    pos.n_pieces[BLACK][c]--;
    if (c > PAWN) pos.n_b_pieces--;
    else pos.n_b_pawns--;
    // Material is counted from White's side: losing a black man raises it. The square score
    // follows the same sign, which is why a black table value is added when its man disappears.
    pos.material += piece_values[c];
    if (pos.sq[t] == 0) {
      // En passant: the pawn that passed over t stands behind it.
      const int e = t - 8;
      // The range test stands first so that a target on the first rank, where e would be negative,
      // stops the program before pos.sq[e] is read.
      if (t < A2 || !(p == PAWN && c == PAWN && pos.sq[e] == -PAWN))
        AssertText("piece == PAWN && sq[to-8] == -PAWN", __LINE__);
      en_passant = 1;
      pos.psq_score += psq_table[BLACK][PAWN][e];
      pos.sq[e] = 0;
      pos.b_pawns &= ~Bit(e);
      ClearOccupancy(e);
      pos.b_pieces &= ~Bit(e);
    } else {
      pos.psq_score += psq_table[BLACK][c][t];
      pos.b_pieces &= ~to_bit;
      switch (c) {
        case PAWN:
          pos.b_pawns &= ~to_bit;
          break;
        case KNIGHT:
          pos.b_knights &= ~to_bit;
          break;
        case BISHOP:
          pos.b_bishops &= ~to_bit;
          pos.bishops_queens &= ~to_bit;
          break;
        case ROOK:
          // A rook taken on its castling square ends that right for good, even if another rook
          // later reaches the square. The indices are 0 and 1 for White's queen and king side, 2
          // and 3 for Black's. If the right is already gone, clearing it again changes nothing.
          if (t == pos.castle_rook[3]) pos.castle &= ~CASTLE_BK;
          else if (t == pos.castle_rook[2]) pos.castle &= ~CASTLE_BQ;
          pos.b_rooks &= ~to_bit;
          pos.rooks_queens &= ~to_bit;
          break;
        case QUEEN:
          pos.b_queens &= ~to_bit;
          pos.rooks_queens &= ~to_bit;
          pos.bishops_queens &= ~to_bit;
          break;
      }
    }
  }
  // Written on every move, not just on en passant, so that a mark left at this ply by an earlier
  // move cannot mislead UnmakeMove.
  ep_capture[ply] = en_passant;
  MoveOccupancy(f, t);
  // Exclusive or works because f holds a white man and t does not. A king taking its own rook
  // would break that, and MakeMove sends such moves elsewhere.
  pos.w_pieces ^= from_bit | to_bit;
  pos.psq_score += psq_table[WHITE][p][t] - psq_table[WHITE][p][f];
  pos.sq[f] = 0;
  pos.sq[t] = p;

  switch (p) {
    case PAWN:
      if (q) {
        pos.n_pieces[WHITE][q]++;
        pos.n_pieces[WHITE][PAWN]--;
        pos.n_w_pawns--;
        pos.n_w_pieces++;
        pos.material += piece_values[q] - piece_values[PAWN];
        // The general step above already credited a pawn on t, so that pawn value is taken out
        // again as the new piece's value goes in.
        pos.psq_score += psq_table[WHITE][q][t] - psq_table[WHITE][PAWN][t];
        pos.sq[t] = q;
        // Only the start square is cleared: the pawn set never received a bit on t.
        pos.w_pawns &= ~from_bit;
        switch (q) {
          case KNIGHT:
            pos.w_knights |= to_bit;
            break;
          case BISHOP:
            pos.w_bishops |= to_bit;
            pos.bishops_queens |= to_bit;
            break;
          case ROOK:
            pos.w_rooks |= to_bit;
            pos.rooks_queens |= to_bit;
            break;
          case QUEEN:
            pos.w_queens |= to_bit;
            pos.rooks_queens |= to_bit;
            pos.bishops_queens |= to_bit;
            break;
        }
      } else {
        pos.w_pawns ^= from_bit | to_bit;
        // Set after every double step, whether or not a black pawn stands ready to capture. From
        // e2 to e4, f is 12, t is 28, and the square passed over is 20, e3.
        if (t == f + 16) pos.ep_square = f + 8;
      }
      break;
    case KNIGHT:
      pos.w_knights ^= from_bit | to_bit;
      break;
    case BISHOP:
      pos.w_bishops ^= from_bit | to_bit;
      MoveBit(pos.bishops_queens, f, t);
      break;
    case ROOK:
      // Moving the rook off its castling square ends that side's right. The comparison uses the
      // recorded rook square, not a fixed corner.
      if (f == pos.castle_rook[1]) pos.castle &= ~CASTLE_WK;
      else if (f == pos.castle_rook[0]) pos.castle &= ~CASTLE_WQ;
      pos.w_rooks ^= from_bit | to_bit;
      MoveBit(pos.rooks_queens, f, t);
      break;
    case QUEEN:
      pos.w_queens ^= from_bit | to_bit;
      MoveBit(pos.rooks_queens, f, t);
      MoveBit(pos.bishops_queens, f, t);
      break;
    case KING:
      pos.w_king ^= from_bit | to_bit;
      pos.w_king_sq = t;
      // Rights stand only while the king is at home, so this clears nothing
      // in the usual game once it has left e1.
      pos.castle &= ~(CASTLE_WK | CASTLE_WQ);
      // A king cannot otherwise travel from e1 to g1 or c1 in one move, so the two squares alone
      // identify castling, and the rook must follow in every set that holds it.
      if (f == E1) {
        if (t == G1) {
          if (pos.sq[H1] != ROOK) AssertText("sq[H1] == ROOK", __LINE__);
          MoveOccupancy(H1, F1);
          MoveBit(pos.w_rooks, H1, F1);
          MoveBit(pos.rooks_queens, H1, F1);
          MoveBit(pos.w_pieces, H1, F1);
          pos.sq[F1] = ROOK;
          pos.sq[H1] = 0;
          // The mark that White has castled lives in the same field as the rights, so restoring
          // the saved field on unmake removes it too.
          pos.castle |= CASTLED_W;
          pos.psq_score += psq_table[WHITE][ROOK][F1] - psq_table[WHITE][ROOK][H1];
        } else if (t == C1) {
          if (pos.sq[A1] != ROOK) AssertText("sq[A1] == ROOK", __LINE__);
          MoveOccupancy(A1, D1);
          MoveBit(pos.w_rooks, A1, D1);
          MoveBit(pos.rooks_queens, A1, D1);
          MoveBit(pos.w_pieces, A1, D1);
          pos.sq[D1] = ROOK;
          pos.sq[A1] = 0;
          pos.castle |= CASTLED_W;
          pos.psq_score += psq_table[WHITE][ROOK][D1] - psq_table[WHITE][ROOK][A1];
        }
      }
      break;
  }
}

static inline void MakeBlack(Move move, int ply) {
  // The mirror of MakeWhite: ranks run the other way, mailbox codes are negative, and material and
  // square scores change with the opposite sign. A change to one of the two functions generally
  // needs its counterpart in the other.
  const int f = From(move), t = To(move), p = Piece(move), c = Captured(move), q = Promotion(move);
  const Bitboard from_bit = Bit(f), to_bit = Bit(t);
  HashKeys(move, BLACK);
  pos.ep_square = 0;
  int en_passant = 0;
  if (c) {
    pos.n_pieces[WHITE][c]--;
    if (c > PAWN) pos.n_w_pieces--;
    else pos.n_w_pawns--;
    pos.material -= piece_values[c];
    if (pos.sq[t] == 0) {
      // En passant: the pawn that passed over t stands behind it.
      const int e = t + 8;
      // Testing t against h7 first keeps t + 8 from running past the end of the mailbox.
      if (t > H7 || !(p == PAWN && c == PAWN && pos.sq[e] == PAWN))
        AssertText("piece == PAWN && sq[to+8] == PAWN", __LINE__);
      en_passant = 1;
      pos.psq_score -= psq_table[WHITE][PAWN][e];
      pos.sq[e] = 0;
      pos.w_pawns &= ~Bit(e);
      ClearOccupancy(e);
      pos.w_pieces &= ~Bit(e);
    } else {
      pos.psq_score -= psq_table[WHITE][c][t];
      pos.w_pieces &= ~to_bit;
      switch (c) {
        case PAWN:
          pos.w_pawns &= ~to_bit;
          break;
        case KNIGHT:
          pos.w_knights &= ~to_bit;
          break;
        case BISHOP:
          pos.w_bishops &= ~to_bit;
          pos.bishops_queens &= ~to_bit;
          break;
        case ROOK:
          if (t == pos.castle_rook[1]) pos.castle &= ~CASTLE_WK;
          else if (t == pos.castle_rook[0]) pos.castle &= ~CASTLE_WQ;
          pos.w_rooks &= ~to_bit;
          pos.rooks_queens &= ~to_bit;
          break;
        case QUEEN:
          pos.w_queens &= ~to_bit;
          pos.rooks_queens &= ~to_bit;
          pos.bishops_queens &= ~to_bit;
          break;
      }
    }
  }
  ep_capture[ply] = en_passant;
  MoveOccupancy(f, t);
  pos.b_pieces ^= from_bit | to_bit;
  // Black's square values count against the total, so the old square's value is given back and the
  // new one's is taken off.
  pos.psq_score += psq_table[BLACK][p][f] - psq_table[BLACK][p][t];
  pos.sq[f] = 0;
  pos.sq[t] = -p;

  switch (p) {
    case PAWN:
      if (q) {
        pos.n_pieces[BLACK][q]++;
        pos.n_pieces[BLACK][PAWN]--;
        pos.n_b_pawns--;
        pos.n_b_pieces++;
        pos.material -= piece_values[q] - piece_values[PAWN];
        pos.psq_score += psq_table[BLACK][PAWN][t] - psq_table[BLACK][q][t];
        pos.sq[t] = -q;
        pos.b_pawns &= ~from_bit;
        switch (q) {
          case KNIGHT:
            pos.b_knights |= to_bit;
            break;
          case BISHOP:
            pos.b_bishops |= to_bit;
            pos.bishops_queens |= to_bit;
            break;
          case ROOK:
            pos.b_rooks |= to_bit;
            pos.rooks_queens |= to_bit;
            break;
          case QUEEN:
            pos.b_queens |= to_bit;
            pos.rooks_queens |= to_bit;
            pos.bishops_queens |= to_bit;
            break;
        }
      } else {
        pos.b_pawns ^= from_bit | to_bit;
        // From e7 to e5, f is 52 and t is 36, which leaves 44, e6, as the en passant square.
        if (t == f - 16) pos.ep_square = f - 8;
      }
      break;
    case KNIGHT:
      pos.b_knights ^= from_bit | to_bit;
      break;
    case BISHOP:
      pos.b_bishops ^= from_bit | to_bit;
      MoveBit(pos.bishops_queens, f, t);
      break;
    case ROOK:
      if (f == pos.castle_rook[3]) pos.castle &= ~CASTLE_BK;
      else if (f == pos.castle_rook[2]) pos.castle &= ~CASTLE_BQ;
      pos.b_rooks ^= from_bit | to_bit;
      MoveBit(pos.rooks_queens, f, t);
      break;
    case QUEEN:
      pos.b_queens ^= from_bit | to_bit;
      MoveBit(pos.rooks_queens, f, t);
      MoveBit(pos.bishops_queens, f, t);
      break;
    case KING:
      pos.b_king ^= from_bit | to_bit;
      pos.b_king_sq = t;
      pos.castle &= ~(CASTLE_BK | CASTLE_BQ);
      if (f == E8) {
        if (t == G8) {
          if (pos.sq[H8] != -ROOK) AssertText("sq[H8] == -ROOK", __LINE__);
          MoveOccupancy(H8, F8);
          MoveBit(pos.b_rooks, H8, F8);
          MoveBit(pos.rooks_queens, H8, F8);
          MoveBit(pos.b_pieces, H8, F8);
          pos.sq[F8] = -ROOK;
          pos.sq[H8] = 0;
          pos.castle |= CASTLED_B;
          pos.psq_score += psq_table[BLACK][ROOK][H8] - psq_table[BLACK][ROOK][F8];
        } else if (t == C8) {
          if (pos.sq[A8] != -ROOK) AssertText("sq[A8] == -ROOK", __LINE__);
          MoveOccupancy(A8, D8);
          MoveBit(pos.b_rooks, A8, D8);
          MoveBit(pos.rooks_queens, A8, D8);
          MoveBit(pos.b_pieces, A8, D8);
          pos.sq[D8] = -ROOK;
          pos.sq[A8] = 0;
          pos.castle |= CASTLED_B;
          pos.psq_score += psq_table[BLACK][ROOK][A8] - psq_table[BLACK][ROOK][D8];
        }
      }
      break;
  }
}

// ---------------------------------------------------------------- Fischer random castling

// The mark ep_capture keeps at a ply whose move was a castling written as the
// king taking its own rook; UnmakeMove reads it back.
constexpr int FISCHER_CASTLE = 2;

// Where the king and the rook of such a castling end: g and f, or c and d.
static void FischerCastleTargets(Move move, int wtm, int* king_to, int* rook_to) {
  const int back = wtm ? 0 : 56;
  // In this form the target is the rook's square, so the rook standing to the right of the king
  // means king side, however many files lie between them.
  const bool king_side = To(move) > From(move);
  *king_to = back + (king_side ? 6 : 2);
  *rook_to = back + (king_side ? 5 : 3);
}

// Lifts the king and the rook first and then sets them down, since a target
// may be the other man's start square.
static void PlaceCastlingMen(int wtm, int king_from, int king_to, int rook_from, int rook_to) {
  const int king_code = wtm ? KING : -KING, rook_code = wtm ? ROOK : -ROOK;
  Bitboard& king = wtm ? pos.w_king : pos.b_king;
  Bitboard& rooks = wtm ? pos.w_rooks : pos.b_rooks;
  Bitboard& own = wtm ? pos.w_pieces : pos.b_pieces;
  const int side = wtm ? WHITE : BLACK, sign = wtm ? 1 : -1;
  // With the king on f1 and its rook on h1, the rook's target is the king's start square. Setting
  // the rook down first and lifting the king afterwards would erase the rook from the shared sets
  // and the mailbox.
  king &= ~Bit(king_from);
  rooks &= ~Bit(rook_from);
  pos.rooks_queens &= ~Bit(rook_from);
  own &= ~(Bit(king_from) | Bit(rook_from));
  ClearOccupancy(king_from);
  ClearOccupancy(rook_from);
  pos.sq[king_from] = pos.sq[rook_from] = 0;
  king |= Bit(king_to);
  rooks |= Bit(rook_to);
  pos.rooks_queens |= Bit(rook_to);
  own |= Bit(king_to) | Bit(rook_to);
  SetOccupancy(king_to);
  SetOccupancy(rook_to);
  pos.sq[king_to] = king_code;
  pos.sq[rook_to] = rook_code;
  (wtm ? pos.w_king_sq : pos.b_king_sq) = king_to;
  // Each man contributes its new square less its old one, so calling this with the start and end
  // squares exchanged cancels the score exactly. A man that stays put contributes 0.
  pos.psq_score += sign * (psq_table[side][KING][king_to] - psq_table[side][KING][king_from] +
                           psq_table[side][ROOK][rook_to] - psq_table[side][ROOK][rook_from]);
}

static void MakeFischerCastle(Move move, int ply, int wtm) {
  const int king_from = From(move), rook_from = To(move);
  int king_to, rook_to;
  FischerCastleTargets(move, wtm, &king_to, &rook_to);
  const int own = 7 * wtm;
  // If the king or the rook already stands on its target, its two terms are equal and cancel,
  // leaving its part of the key unchanged. No pawn moves, so the pawn key is left alone.
  pos.hash_key ^= zobrist[KING + own][king_from] ^ zobrist[KING + own][king_to] ^ zobrist[ROOK + own][rook_from] ^
                  zobrist[ROOK + own][rook_to] ^ side_key;
  pos.ep_square = 0;
  // The men's final squares do not tell which written form the move had, so the mark is what sends
  // the unmake down the matching path.
  ep_capture[ply] = FISCHER_CASTLE;
  pos.castle &= wtm ? ~(CASTLE_WK | CASTLE_WQ) : ~(CASTLE_BK | CASTLE_BQ);
  pos.castle |= wtm ? CASTLED_W : CASTLED_B;
  PlaceCastlingMen(wtm, king_from, king_to, rook_from, rook_to);
}

void MakeMove(Move move, int ply, int wtm) {
  CheckMove(move, ply, wtm);
  // A king moving onto a square held by its own side can only be castling written as king takes
  // rook. This has to be settled before MakeWhite or MakeBlack, whose exclusive or on the own set
  // assumes an empty or enemy target.
  if (Piece(move) == KING && ((wtm ? pos.w_pieces : pos.b_pieces) & Bit(To(move)))) {
    MakeFischerCastle(move, ply, wtm);
    return;
  }
  if (wtm) MakeWhite(move, ply);
  else MakeBlack(move, ply);
}

// ---------------------------------------------------------------- unmake

// The inverse of each make step; ep_square, castle and the keys come back
// from the saved record instead.
static inline void UnmakeWhite(Move move, int ply) {
  const int f = From(move), t = To(move), p = Piece(move), c = Captured(move), q = Promotion(move);
  // Types that would index outside the count and value tables.
  if (p < PAWN || p > KING || c > QUEEN || q > QUEEN) AssertText("false", __LINE__);
  const Bitboard from_bit = Bit(f), to_bit = Bit(t);
  const int en_passant = ep_capture[ply];
  // The keys, rights and en passant square return in one step here, so nothing below touches them.
  RestoreState(ply);
  // This empties t in all four occupancies even if the move was a capture; the captured man is put
  // back at the end of the function.
  MoveOccupancy(t, f);
  pos.w_pieces ^= from_bit | to_bit;
  pos.psq_score += psq_table[WHITE][p][f] - psq_table[WHITE][p][t];
  pos.sq[f] = p;
  pos.sq[t] = 0;

  switch (p) {
    case PAWN:
      // Promotion or not, a pawn goes back to f. The bit on t has to be cleared only for an
      // ordinary pawn move, since a promoted pawn was never entered there.
      pos.w_pawns |= from_bit;
      if (q) {
        pos.n_pieces[WHITE][q]--;
        pos.n_pieces[WHITE][PAWN]++;
        pos.n_w_pawns++;
        pos.n_w_pieces--;
        pos.material += piece_values[PAWN] - piece_values[q];
        // The step above removed a pawn's value from t although the promoted piece stood there, so
        // the difference between the two is settled here.
        pos.psq_score += psq_table[WHITE][PAWN][t] - psq_table[WHITE][q][t];
        switch (q) {
          case KNIGHT:
            pos.w_knights &= ~to_bit;
            break;
          case BISHOP:
            pos.w_bishops &= ~to_bit;
            pos.bishops_queens &= ~to_bit;
            break;
          case ROOK:
            pos.w_rooks &= ~to_bit;
            pos.rooks_queens &= ~to_bit;
            break;
          case QUEEN:
            pos.w_queens &= ~to_bit;
            pos.rooks_queens &= ~to_bit;
            pos.bishops_queens &= ~to_bit;
            break;
        }
      } else {
        pos.w_pawns &= ~to_bit;
      }
      break;
    case KNIGHT:
      pos.w_knights ^= from_bit | to_bit;
      break;
    case BISHOP:
      pos.w_bishops ^= from_bit | to_bit;
      MoveBit(pos.bishops_queens, t, f);
      break;
    case ROOK:
      pos.w_rooks ^= from_bit | to_bit;
      MoveBit(pos.rooks_queens, t, f);
      break;
    case QUEEN:
      pos.w_queens ^= from_bit | to_bit;
      MoveBit(pos.rooks_queens, t, f);
      MoveBit(pos.bishops_queens, t, f);
      break;
    case KING:
      pos.w_king ^= from_bit | to_bit;
      pos.w_king_sq = f;
      // The same test on the two king squares as in MakeWhite, with the rook now going back to its
      // corner.
      if (f == E1) {
        if (t == G1) {
          if (pos.sq[F1] != ROOK) AssertText("sq[F1] == ROOK", __LINE__);
          pos.sq[H1] = ROOK;
          pos.sq[F1] = 0;
          MoveOccupancy(F1, H1);
          MoveBit(pos.w_pieces, F1, H1);
          MoveBit(pos.w_rooks, F1, H1);
          MoveBit(pos.rooks_queens, F1, H1);
          pos.psq_score += psq_table[WHITE][ROOK][H1] - psq_table[WHITE][ROOK][F1];
        } else if (t == C1) {
          if (pos.sq[D1] != ROOK) AssertText("sq[D1] == ROOK", __LINE__);
          pos.sq[A1] = ROOK;
          pos.sq[D1] = 0;
          MoveOccupancy(D1, A1);
          MoveBit(pos.w_pieces, D1, A1);
          MoveBit(pos.w_rooks, D1, A1);
          MoveBit(pos.rooks_queens, D1, A1);
          pos.psq_score += psq_table[WHITE][ROOK][A1] - psq_table[WHITE][ROOK][D1];
        }
      }
      break;
  }

  // Comes after the moving man has left t: doing it earlier would let the steps above wipe the
  // restored man out of the mailbox and the occupancy.
  if (c) {
    pos.n_pieces[BLACK][c]++;
    if (c > PAWN) pos.n_b_pieces++;
    else pos.n_b_pawns++;
    pos.material -= piece_values[c];
    // At this point pos.sq[t] is 0 for every capture, so the board cannot tell en passant from an
    // ordinary one; only the mark recorded on making the move can.
    if (en_passant) {
      const int e = t - 8;
      pos.psq_score -= psq_table[BLACK][PAWN][e];
      pos.sq[e] = -PAWN;
      pos.b_pawns |= Bit(e);
      SetOccupancy(e);
      pos.b_pieces |= Bit(e);
    } else {
      pos.psq_score -= psq_table[BLACK][c][t];
      pos.sq[t] = -c;
      SetOccupancy(t);
      pos.b_pieces |= to_bit;
      switch (c) {
        case PAWN:
          pos.b_pawns |= to_bit;
          break;
        case KNIGHT:
          pos.b_knights |= to_bit;
          break;
        case BISHOP:
          pos.b_bishops |= to_bit;
          pos.bishops_queens |= to_bit;
          break;
        case ROOK:
          pos.b_rooks |= to_bit;
          pos.rooks_queens |= to_bit;
          break;
        case QUEEN:
          pos.b_queens |= to_bit;
          pos.rooks_queens |= to_bit;
          pos.bishops_queens |= to_bit;
          break;
      }
    }
  }
}

static inline void UnmakeBlack(Move move, int ply) {
  // The mirror of UnmakeWhite, keeping its order: saved state first, then the moving man, then the
  // captured one.
  const int f = From(move), t = To(move), p = Piece(move), c = Captured(move), q = Promotion(move);
  if (p < PAWN || p > KING || c > QUEEN || q > QUEEN) AssertText("false", __LINE__);
  const Bitboard from_bit = Bit(f), to_bit = Bit(t);
  const int en_passant = ep_capture[ply];
  RestoreState(ply);
  MoveOccupancy(t, f);
  pos.b_pieces ^= from_bit | to_bit;
  pos.psq_score += psq_table[BLACK][p][t] - psq_table[BLACK][p][f];
  pos.sq[f] = -p;
  pos.sq[t] = 0;

  switch (p) {
    case PAWN:
      pos.b_pawns |= from_bit;
      if (q) {
        pos.n_pieces[BLACK][q]--;
        pos.n_pieces[BLACK][PAWN]++;
        pos.n_b_pawns++;
        pos.n_b_pieces--;
        pos.material += piece_values[q] - piece_values[PAWN];
        pos.psq_score += psq_table[BLACK][q][t] - psq_table[BLACK][PAWN][t];
        switch (q) {
          case KNIGHT:
            pos.b_knights &= ~to_bit;
            break;
          case BISHOP:
            pos.b_bishops &= ~to_bit;
            pos.bishops_queens &= ~to_bit;
            break;
          case ROOK:
            pos.b_rooks &= ~to_bit;
            pos.rooks_queens &= ~to_bit;
            break;
          case QUEEN:
            pos.b_queens &= ~to_bit;
            pos.rooks_queens &= ~to_bit;
            pos.bishops_queens &= ~to_bit;
            break;
        }
      } else {
        pos.b_pawns &= ~to_bit;
      }
      break;
    case KNIGHT:
      pos.b_knights ^= from_bit | to_bit;
      break;
    case BISHOP:
      pos.b_bishops ^= from_bit | to_bit;
      MoveBit(pos.bishops_queens, t, f);
      break;
    case ROOK:
      pos.b_rooks ^= from_bit | to_bit;
      MoveBit(pos.rooks_queens, t, f);
      break;
    case QUEEN:
      pos.b_queens ^= from_bit | to_bit;
      MoveBit(pos.rooks_queens, t, f);
      MoveBit(pos.bishops_queens, t, f);
      break;
    case KING:
      pos.b_king ^= from_bit | to_bit;
      pos.b_king_sq = f;
      if (f == E8) {
        if (t == G8) {
          if (pos.sq[F8] != -ROOK) AssertText("sq[F8] == -ROOK", __LINE__);
          pos.sq[H8] = -ROOK;
          pos.sq[F8] = 0;
          MoveOccupancy(F8, H8);
          MoveBit(pos.b_pieces, F8, H8);
          MoveBit(pos.b_rooks, F8, H8);
          MoveBit(pos.rooks_queens, F8, H8);
          pos.psq_score += psq_table[BLACK][ROOK][F8] - psq_table[BLACK][ROOK][H8];
        } else if (t == C8) {
          if (pos.sq[D8] != -ROOK) AssertText("sq[D8] == -ROOK", __LINE__);
          pos.sq[A8] = -ROOK;
          pos.sq[D8] = 0;
          MoveOccupancy(D8, A8);
          MoveBit(pos.b_pieces, D8, A8);
          MoveBit(pos.b_rooks, D8, A8);
          MoveBit(pos.rooks_queens, D8, A8);
          pos.psq_score += psq_table[BLACK][ROOK][D8] - psq_table[BLACK][ROOK][A8];
        }
      }
      break;
  }

  if (c) {
    pos.n_pieces[WHITE][c]++;
    if (c > PAWN) pos.n_w_pieces++;
    else pos.n_w_pawns++;
    pos.material += piece_values[c];
    if (en_passant) {
      // The white pawn returns one rank above the target. After Black's e4 takes d3, t is 19 and
      // the pawn reappears on 27, d4.
      const int e = t + 8;
      pos.psq_score += psq_table[WHITE][PAWN][e];
      pos.sq[e] = PAWN;
      pos.w_pawns |= Bit(e);
      SetOccupancy(e);
      pos.w_pieces |= Bit(e);
    } else {
      pos.psq_score += psq_table[WHITE][c][t];
      pos.sq[t] = c;
      SetOccupancy(t);
      pos.w_pieces |= to_bit;
      switch (c) {
        case PAWN:
          pos.w_pawns |= to_bit;
          break;
        case KNIGHT:
          pos.w_knights |= to_bit;
          break;
        case BISHOP:
          pos.w_bishops |= to_bit;
          pos.bishops_queens |= to_bit;
          break;
        case ROOK:
          pos.w_rooks |= to_bit;
          pos.rooks_queens |= to_bit;
          break;
        case QUEEN:
          pos.w_queens |= to_bit;
          pos.rooks_queens |= to_bit;
          pos.bishops_queens |= to_bit;
          break;
      }
    }
  }
}

void UnmakeMove(Move move, int ply, int wtm) {
  if (ep_capture[ply] == FISCHER_CASTLE) {
    RestoreState(ply);
    int king_to, rook_to;
    FischerCastleTargets(move, wtm, &king_to, &rook_to);
    // The same helper runs with start and end squares exchanged, which also reverses the score.
    // The targets are computed again from the move, so they match those used when it was made.
    PlaceCastlingMen(wtm, king_to, From(move), rook_to, To(move));
    return;
  }
  if (wtm) UnmakeWhite(move, ply);
  else UnmakeBlack(move, ply);
}

// ---------------------------------------------------------------- legal moves

Move* GenerateLegalMoves(Move* list, int wtm) {
  Move scratch[MAX_MOVES];
  // One save serves the whole loop, because every UnmakeMove returns the position to this same
  // record.
  SaveState(LEGAL_PLY);
  Move* end = GenerateMoves(scratch, wtm);
  for (Move* m = scratch; m < end; m++) {
    // Making such a move would end the program in CheckMove, so it is dropped before it is tried.
    if (Captured(*m) == KING) continue;
    MakeMove(*m, LEGAL_PLY, wtm);
    // The king's square is read after the move, so a king move is judged by where the king
    // arrives. Survivors keep the order in which they were generated, and the result points just
    // past the last one.
    if (!Attacked(wtm ? pos.w_king_sq : pos.b_king_sq, 1 - wtm)) *list++ = *m;
    UnmakeMove(*m, LEGAL_PLY, wtm);
  }
  return list;
}

// The promotion must match exactly, with 0 for none, so a pawn move to the last rank is not found
// unless its piece is named. A result of 0 means no legal move fits.
Move FindLegalMove(int wtm, int from, int to, int promotion) {
  Move list[MAX_MOVES];
  Move* end = GenerateLegalMoves(list, wtm);
  for (Move* m = list; m < end; m++)
    if (From(*m) == from && To(*m) == to && Promotion(*m) == promotion) return *m;
  return 0;
}

Move FindCoordinateMove(int wtm, const char* text) {
  int length = CoordinateMoveLength(text);
  if (length == 0) return 0;
  // Files a to h give 0 to 7 and each rank adds 8, so "e2e4" becomes from 12 and to 28.
  int from = (text[0] - 'a') + 8 * (text[1] - '1');
  int to = (text[2] - 'a') + 8 * (text[3] - '1');
  Move m = FindLegalMove(wtm, from, to, length == 5 ? PromotionPiece(text[4]) : 0);
  // A five-character move names a promotion piece and so cannot be castling; the second search is
  // only for four characters.
  if (m || length == 5) return m;
  // Castling in the other written form: the king onto its rook for a
  // two-square step, or the step for a king taking its rook.
  Move list[MAX_MOVES];
  Move* end = GenerateLegalMoves(list, wtm);
  for (Move* c = list; c < end; c++) {
    const int side = CastlingSide(*c);
    if (From(*c) != from || !side) continue;
    // Keeps the rank and drops the file: a king on e8, square 60, gives 56, and one on e1 gives 0.
    // A nonzero value therefore selects Black's rights below.
    const int back = from & 56;
    if (to == back + (side > 0 ? 6 : 2) || to == pos.castle_rook[CastleIndex(side > 0 ? (back ? CASTLE_BK : CASTLE_WK) : (back ? CASTLE_BQ : CASTLE_WQ))])
      return *c;
  }
  return 0;
}

Move FindCastling(int wtm, bool king_side) {
  Move list[MAX_MOVES];
  Move* end = GenerateLegalMoves(list, wtm);
  for (Move* m = list; m < end; m++)
    if (CastlingSide(*m) == (king_side ? 1 : -1)) return *m;
  return 0;
}

// Compares the whole encoded move, so a move with the right squares but a different captured or
// promoted piece does not count as legal.
bool IsLegalMove(Move move, int wtm) {
  Move list[MAX_MOVES];
  Move* end = GenerateLegalMoves(list, wtm);
  for (Move* m = list; m < end; m++)
    if (*m == move) return true;
  return false;
}

Move FirstLegalReply(Move move, int wtm) {
  // The move is made at ply 0 and the replies are tried at LEGAL_PLY, so the two saved records
  // must be different ones. Whatever ply 0 held before is overwritten.
  SaveState(0);
  MakeMove(move, 0, wtm);
  Move list[MAX_MOVES];
  Move* end = GenerateLegalMoves(list, 1 - wtm);
  // The position is put back before the result is chosen, so the caller finds it unchanged. 0
  // means the other side has no legal reply, by mate or stalemate.
  UnmakeMove(move, 0, wtm);
  return end > list ? list[0] : 0;
}
