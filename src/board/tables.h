// Constant tables built once at start-up, the random-number generator and the
// from-scratch hash keys.
#pragma once
#include <cstdint>
#include "board/position.h"

// Square -> bit position within each rotated occupancy.
extern const int map_r90[64];
extern const int map_a1h8[64];
extern const int map_a8h1[64];

extern Bitboard set_mask[64];
extern Bitboard set_mask_r90[64], set_mask_a1h8[64], set_mask_a8h1[64];
extern Bitboard clear_mask_r90[64], clear_mask_a1h8[64], clear_mask_a8h1[64];
extern Bitboard rank_mask[8], file_mask[8];
extern Bitboard not_file_a, not_file_h;
extern Bitboard castle_empty_wk, castle_empty_wq, castle_empty_bk, castle_empty_bq;

extern Bitboard knight_attacks[64], king_attacks[64];
extern Bitboard w_pawn_attacks[64], b_pawn_attacks[64];

extern Bitboard rank_attacks[64][256];
extern Bitboard file_attacks[64][256];

// Both diagonal tables of one square kept together.
struct DiagonalAttacks {
  Bitboard a1h8[256];
  int a1h8_shift;
  Bitboard a8h1[256];
  int a8h1_shift;
};
extern DiagonalAttacks diag_attacks[64];

// Rays by step: index 0..7 for steps +1, +7, +8, +9, -1, -7, -8, -9.
extern Bitboard ray_p1[64], ray_p7[64], ray_p8[64], ray_p9[64];
extern Bitboard ray_m1[64], ray_m7[64], ray_m8[64], ray_m9[64];
extern int directions[64][64];

extern uint64_t zobrist[14][64];
extern uint64_t white_key, black_key, side_key;
extern uint64_t pawn_zobrist[2][64];

// Pawn-structure masks of the evaluation.
extern Bitboard adjacent_files[8];
extern Bitboard w_support_mask[64], b_support_mask[64];
extern Bitboard w_passed_mask[64], b_passed_mask[64];
extern Bitboard w_outpost_mask[64], b_outpost_mask[64];
extern Bitboard w_square_mask[64], b_square_mask[64];
extern int islands_bonus[256];

void InitTables();

uint32_t Random32();
uint64_t Random64();
// Puts the generator back to its start (tests only: the keys stay as built).
void ResetRandom();

uint64_t HashKey(int wtm);
uint64_t PawnHashKey();

int LineAttacks(int occ, int p);
int ReverseByte(int b);
Bitboard FlipBitboard(Bitboard b);
Bitboard ConvertBitboard(Bitboard b, const int map[64]);

// Ray of a given step (one of the eight) from a square, empty otherwise.
Bitboard Ray(int step, int s);

// Sliding attacks from a square with the current occupancy.
inline Bitboard RankAttacks(int s) { return rank_attacks[s][(pos.occupied >> (8 * Rank(s))) & 255]; }
inline Bitboard FileAttacks(int s) { return file_attacks[s][(pos.occupied_r90 >> (8 * File(s))) & 255]; }
inline Bitboard A1H8Attacks(int s) {
  const DiagonalAttacks& d = diag_attacks[s];
  return d.a1h8[(pos.occupied_a1h8 >> d.a1h8_shift) & 255];
}
inline Bitboard A8H1Attacks(int s) {
  const DiagonalAttacks& d = diag_attacks[s];
  return d.a8h1[(pos.occupied_a8h1 >> d.a8h1_shift) & 255];
}
inline Bitboard RookAttacks(int s) { return RankAttacks(s) | FileAttacks(s); }
inline Bitboard BishopAttacks(int s) { return A1H8Attacks(s) | A8H1Attacks(s); }
inline Bitboard QueenAttacks(int s) { return RookAttacks(s) | BishopAttacks(s); }
