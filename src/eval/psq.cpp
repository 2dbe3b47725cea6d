/*
 * Sets up psq_table and the development and castling switches before a search, from the pieces on
 * the board, the castling rights and the length of the game. They describe the position the search
 * starts from, so they do not follow exchanges made deeper in the tree. Both sides share one set
 * of base tables, which Black reads through Mirror.
 */
#include "eval/psq.h"

#include <cstring>

#include "game/game_record.h"
#include "board/position.h"

bool develop_flag;
int lost_castle_w;
int lost_castle_b;

// Base tables from White's side, rank 1 first; multipliers are applied when copied.
static const int pawn_psq[64] = {
     0,   0,   0,    0,    0,   0,   0,   0,
     0,   0,   0, -400, -400,   0,   0,   0,
    10,  20,  30,  -80,  -80,  30,  20,  10,
    20,  45,  60,   80,   80,  60,  45,  20,
    10,  35,  40,   60,   60,  40,  35,  10,
    40,  80, 120,  160,  160, 120,  80,  40,
    50, 100, 150,  200,  200, 150, 100,  50,
     0,   0,   0,    0,    0,   0,   0,   0};

// Knight, bishop and king values are multiplied by 10 when copied, so a knight on a1 gets 10 * -10
// = -100; pawn values go in as written.
static const int knight_psq[64] = {
    -10, -30, -10, -10, -10, -10, -30, -10,
    -10,   0,   0,   0,   0,   0,   0, -10,
    -10,   0,   5,   5,   5,   5,   0, -10,
      0,   0,   5,  10,  10,   5,   0,   0,
      0,   0,   5,  10,  10,   5,   0,   0,
    -10,   0,   5,   5,   5,   5,   0, -10,
    -10,   0,   0,   0,   0,   0,   0, -10,
    -10, -10, -10, -10, -10, -10, -10, -10};

static const int bishop_psq[64] = {
    -10, -10, -20, -10, -10, -20, -10, -10,
    -10,   0,   0,   0,   0,   0,   0, -10,
    -10,   0,   5,   5,   5,   5,   0, -10,
    -10,   0,   5,  10,  10,   5,   0, -10,
    -10,   0,   5,  10,  10,   5,   0, -10,
    -10,   0,   5,   5,   5,   5,   0, -10,
    -10,   0,   0,   0,   0,   0,   0, -10,
    -10, -10, -10, -10, -10, -10, -10, -10};

// While the opponent keeps material: stay at home, preferably castled.
static const int king_psq_mg[64] = {
     9,  9,  8, -4,  0, -4,  8,  3,
     8,  7, -4, -4, -4, -4,  3,  0,
    -8, -8, -8, -8, -8, -8, -8, -8,
    -8, -8, -8, -8, -8, -8, -8, -8,
    -8, -8, -8, -8, -8, -8, -8, -8,
    -8, -8, -8, -8, -8, -8, -8, -8,
    -8, -8, -8, -8, -8, -8, -8, -8,
    -8, -8, -8, -8, -8, -8, -8, -8};

// With little enemy material left: head for the centre.
static const int king_psq_eg[64] = {
     0, 10, 20, 30, 30, 20, 10,  0,
    10, 20, 30, 40, 40, 30, 20, 10,
    20, 30, 40, 50, 50, 40, 30, 20,
    30, 40, 50, 60, 60, 50, 40, 30,
    30, 40, 50, 60, 60, 50, 40, 30,
    20, 30, 40, 50, 50, 40, 30, 20,
    10, 20, 30, 40, 40, 30, 20, 10,
     0, 10, 20, 30, 30, 20, 10,  0};

// Below this much enemy material a king uses the late-game table.
static const int KING_ENDGAME_MATERIAL = 9000;
// Counted in entries of the game record, which grows by one with each side's move: 30 entries are
// fifteen moves by each player.
static const int LATE_GAME_MOVES = 30;

void PrepareEval() { PrepareEvalAtLength(GameLength()); }

void PrepareEvalAtLength(int game_length) {
  // Nothing below writes the queen's squares or the rook's squares off the enemy back rank, so
  // this clearing is what makes them zero.
  std::memset(psq_table, 0, sizeof psq_table);

  int w_material = 9000 * PopCount(pos.w_queens) + 5000 * PopCount(pos.w_rooks) +
                   3000 * (PopCount(pos.w_bishops) + PopCount(pos.w_knights));
  int b_material = 9000 * PopCount(pos.b_queens) + 5000 * PopCount(pos.b_rooks) +
                   3000 * (PopCount(pos.b_bishops) + PopCount(pos.b_knights));

  if (game_length >= LATE_GAME_MOVES) {
    develop_flag = false;
    lost_castle_w = 0;
    lost_castle_b = 0;
  } else {
    // The charge is armed only while a castling right still exists. A side that has none when the
    // search starts, castled or not, has nothing left to lose and gets 0.
    lost_castle_w = (pos.castle & (CASTLE_WQ | CASTLE_WK)) ? -300 : 0;
    lost_castle_b = (pos.castle & (CASTLE_BQ | CASTLE_BK)) ? -300 : 0;
    develop_flag = true;
  }

  // Each king's table depends on the other side's pieces, pawns not counted. Facing a rook and a
  // bishop, 5000 + 3000 = 8000, the king heads for the centre; a lone queen's 9000 is not below
  // the limit and keeps it at home.
  const int* king_w = b_material < KING_ENDGAME_MATERIAL ? king_psq_eg : king_psq_mg;
  const int* king_b = w_material < KING_ENDGAME_MATERIAL ? king_psq_eg : king_psq_mg;
  for (int s = 0; s < 64; s++) {
    int m = Mirror(s);  // Black's tables are White's read from the other side
    psq_table[WHITE][PAWN][s] = pawn_psq[s];
    psq_table[WHITE][KNIGHT][s] = 10 * knight_psq[s];
    psq_table[WHITE][BISHOP][s] = 10 * bishop_psq[s];
    psq_table[BLACK][PAWN][s] = pawn_psq[m];
    psq_table[BLACK][KNIGHT][s] = 10 * knight_psq[m];
    psq_table[BLACK][BISHOP][s] = 10 * bishop_psq[m];
    psq_table[WHITE][KING][s] = 10 * king_w[s];
    psq_table[BLACK][KING][s] = 10 * king_b[m];
  }
  // A rook on the enemy's back rank.
  for (int s = A8; s <= H8; s++) psq_table[WHITE][ROOK][s] = 50;
  for (int s = A1; s <= H1; s++) psq_table[BLACK][ROOK][s] = 50;
}
