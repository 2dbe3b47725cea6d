/*
 * Checks the lookup tables behind move generation and evaluation: rotated square maps, slider and
 * leaper attacks, pawn masks and hash keys. Small cases are compared with hand-made bitboards,
 * while sliders are also compared with a slow walk over random boards. The tables are filled once
 * by InitEngineOnce; tests that need a position change the shared pos.
 */
#include "board/tables.h"

#include <random>

#include "test_util.h"

namespace {

class Tables : public testing::Test {
 protected:
  void SetUp() override { InitEngineOnce(); }
};

// The cast must come before the shift, as shifting a plain int by 32 or more is undefined.
Bitboard Bit(int s) { return (Bitboard)1 << s; }

// Slider attacks by walking the board square by square.
Bitboard SlowAttacks(int s, Bitboard occ, const int (*steps)[2]) {
  Bitboard a = 0;
  for (int d = 0; d < 4; d++) {
    int f = File(s) + steps[d][0], r = Rank(s) + steps[d][1];
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      a |= Bit(8 * r + f);
      // The square is added before this test, so the first blocker in each direction counts as
      // attacked and the ones behind it do not.
      if (occ & Bit(8 * r + f)) break;
      f += steps[d][0];
      r += steps[d][1];
    }
  }
  return a;
}

const int rook_steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int bishop_steps[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};

}  // namespace

TEST_F(Tables, RotatedMaps) {
  const struct { const int* map; int square, bit; } cases[] = {
    {map_a1h8, A8, 0}, {map_a1h8, A7, 1}, {map_a1h8, B8, 2},  {map_a1h8, A1, 28},
    {map_a1h8, B2, 29}, {map_a1h8, H8, 35}, {map_a1h8, B1, 36}, {map_a1h8, H1, 63},
    {map_a8h1, H8, 0}, {map_a8h1, G8, 1}, {map_a8h1, H7, 2},  {map_a8h1, A8, 28},
    {map_a8h1, B7, 29}, {map_a8h1, H1, 35}, {map_a8h1, A7, 36}, {map_a8h1, A1, 63},
    {map_r90, A8, 0},  {map_r90, A1, 7},  {map_r90, B8, 8},   {map_r90, H1, 63},
  };
  // In map_r90 the bit is 8 * file + 7 - rank, counting both from 0: A1 gives 7, B8 gives 8 and H1
  // gives 63. A file thus becomes one byte.
  for (const auto& c : cases) EXPECT_EQ(c.map[c.square], c.bit) << "square " << c.square;
  for (const int* map : {map_r90, map_a1h8, map_a8h1}) {
    Bitboard all = 0;
    for (int s = 0; s < 64; s++) all |= Bit(map[s]);
    // If two squares shared a bit, another bit would stay clear and the union would not be full.
    EXPECT_EQ(all, ~(Bitboard)0) << "a map is a permutation";
  }
}

TEST_F(Tables, FirstRandomDraws) {
  ResetRandom();
  // state[54] + state[23], then state[53] + state[22], modulo 2^32.
  EXPECT_EQ(Random32(), 60494271u);
  EXPECT_EQ(Random32(), 1217451684u);
  ResetRandom();
  uint64_t lo = Random32(), hi = Random32();
  // The generator is rewound so that Random64 consumes the same two draws, the first becoming its
  // low half.
  ResetRandom();
  EXPECT_EQ(Random64(), lo | (hi << 32));
  // The Zobrist keys were the first 2052 draws; the first is black pawn-row 0 of A1.
  ResetRandom();
  EXPECT_EQ(zobrist[0][A1], Random64());
  // The second key belongs to the next row on the same square, so rows run faster than squares
  // when the keys are drawn. Changing that order would change the keys.
  EXPECT_EQ(zobrist[1][A1], Random64());
}

TEST_F(Tables, LineAttacksAndBitHelpers) {
  EXPECT_EQ(LineAttacks(0, 0), 0xFE);
  // From bit 3 the line reaches the blocker on 2, then 4 and the blocker on 5: 0x04 + 0x10 + 0x20
  // = 0x34.
  EXPECT_EQ(LineAttacks(0x24, 3), 0x34);  // blockers on bits 2 and 5
  EXPECT_EQ(LineAttacks(0xFF, 7), 0x40);
  EXPECT_EQ(ReverseByte(0x01), 0x80);
  EXPECT_EQ(ReverseByte(0x36), 0x6C);
  EXPECT_EQ(FlipBitboard(Bit(A1) | Bit(C2)), Bit(A8) | Bit(C7));
  EXPECT_EQ(ConvertBitboard(Bit(A1) | Bit(H8), map_a1h8), Bit(28) | Bit(35));
}

TEST_F(Tables, SliderEdgeCases) {
  EXPECT_EQ(rank_attacks[A1][0], 0xFEull);
  // Blockers on C1 and F1: the rook on D1 reaches C1, E1, F1.
  EXPECT_EQ(rank_attacks[D1][(1 << 2) | (1 << 5)], Bit(C1) | Bit(E1) | Bit(F1));
  // File a byte of occupied_r90 holding only A3.
  int file_byte = 1 << (7 - 2);
  // Rank 3 has index 2 and lands on bit 7 - 2 = 5, because the file bytes run from rank 8 down.
  EXPECT_EQ(file_attacks[A1][file_byte], Bit(A2) | Bit(A3));
  // A8 is alone on its diagonal in this direction, so no occupancy byte can give it an attack.
  for (int k = 0; k < 256; k++) EXPECT_EQ(diag_attacks[A8].a1h8[k], 0u);
  Bitboard b7_to_h1 = Bit(B7) | Bit(C6) | Bit(D5) | Bit(E4) | Bit(F3) | Bit(G2) | Bit(H1);
  EXPECT_EQ(diag_attacks[A8].a8h1[0], b7_to_h1);
}

TEST_F(Tables, SlidersMatchRayWalkOnRandomBoards) {
  std::mt19937_64 rng(12345);
  Position saved = pos;
  for (int trial = 0; trial < 400; trial++) {
    // Combining two draws leaves about a quarter of the squares occupied, enough for both blocked
    // and open lines.
    Bitboard occ = rng() & rng();
    // All four forms must come from the same occupancy, as the slider lookups read different ones.
    // The other fields of pos no longer match, hence the saved copy.
    pos.occupied = occ;
    pos.occupied_r90 = ConvertBitboard(occ, map_r90);
    pos.occupied_a1h8 = ConvertBitboard(occ, map_a1h8);
    pos.occupied_a8h1 = ConvertBitboard(occ, map_a8h1);
    for (int s = 0; s < 64; s++) {
      ASSERT_EQ(RookAttacks(s), SlowAttacks(s, occ, rook_steps)) << "square " << s;
      ASSERT_EQ(BishopAttacks(s), SlowAttacks(s, occ, bishop_steps)) << "square " << s;
    }
  }
  pos = saved;
}

TEST_F(Tables, LeapersRaysAndDirections) {
  // An entry is the step from the first square towards the second, or 0 when no line joins them or
  // they are the same.
  EXPECT_EQ(directions[E1][E8], 8);
  EXPECT_EQ(directions[H1][A8], 7);
  EXPECT_EQ(directions[A1][H1], 1);
  EXPECT_EQ(directions[A1][B3], 0);
  EXPECT_EQ(directions[E4][E4], 0);
  EXPECT_EQ(directions[H8][A1], -9);
  // Edge pawns attack one square only; a shift that wrapped round the board would add one on the
  // far file.
  EXPECT_EQ(w_pawn_attacks[A2], Bit(B3));
  EXPECT_EQ(w_pawn_attacks[H2], Bit(G3));
  EXPECT_EQ(w_pawn_attacks[E8], 0u);
  for (int s = A1; s <= H1; s++) EXPECT_EQ(b_pawn_attacks[s], 0u);
  EXPECT_EQ(knight_attacks[A1], Bit(B3) | Bit(C2));
  EXPECT_EQ(PopCount(knight_attacks[E4]), 8);
  EXPECT_EQ(king_attacks[H8], Bit(G8) | Bit(G7) | Bit(H7));
  // A ray leaves out its starting square and runs to the edge: here B2 up to H8.
  EXPECT_EQ(Ray(9, A1), 0x8040201008040200ull);
  EXPECT_EQ(Ray(-1, C1), Bit(B1) | Bit(A1));
  EXPECT_EQ(Ray(1, H1), 0u);
  EXPECT_EQ(Ray(3, A1), 0u);
  EXPECT_EQ(castle_empty_wk, 0x60u);
  // The queen's side needs B1 empty as well as C1 and D1, so the mask has three squares.
  EXPECT_EQ(castle_empty_wq, 0x0Eu);
}

TEST_F(Tables, PawnMasks) {
  // White pawn on e5: d6..f8 minus d6 and f6.
  Bitboard e5 = (file_mask[3] | file_mask[4] | file_mask[5]) & (rank_mask[5] | rank_mask[6] | rank_mask[7]);
  e5 &= ~(Bit(D6) | Bit(F6));
  EXPECT_EQ(w_passed_mask[E5], e5);
  // B8 is missing because the squares the pawn attacks are taken out of the mask.
  EXPECT_EQ(w_passed_mask[A7], Bit(A8));
  EXPECT_EQ(b_passed_mask[H2], Bit(H1));
  EXPECT_EQ(w_outpost_mask[E5], (file_mask[3] | file_mask[5]) & (rank_mask[5] | rank_mask[6] | rank_mask[7]));
  EXPECT_EQ(adjacent_files[0], file_mask[1]);
  // Support covers the neighbouring files on the pawn's own rank and behind it, but not the first
  // rank.
  EXPECT_EQ(w_support_mask[E3], (file_mask[3] | file_mask[5]) & (rank_mask[1] | rank_mask[2]));
  EXPECT_EQ(b_support_mask[E6], (file_mask[3] | file_mask[5]) & (rank_mask[5] | rank_mask[6]));
  // The square of a pawn on a7 is a7, b7, a8, b8; a pawn on its start rank takes the mask one rank on.
  EXPECT_EQ(w_square_mask[A7], Bit(A7) | Bit(B7) | Bit(A8) | Bit(B8));
  EXPECT_EQ(w_square_mask[E2], w_square_mask[E3]);
  EXPECT_EQ(w_square_mask[E1], 0u);
  EXPECT_EQ(b_square_mask[A2], Bit(A2) | Bit(B2) | Bit(A1) | Bit(B1));
  EXPECT_EQ(b_square_mask[E7], b_square_mask[E6]);
  const struct { int mask, bonus; } islands[] = {
    {0x00, 0}, {0xFF, 50}, {0x81, 50}, {0x15, -50}, {0x55, -50}, {0x07, 50}};
  // Each bit is a file with pawns. One or two groups of adjacent files earn 50, three or four cost
  // 50: 0x81 has two groups, 0x15 has three.
  for (const auto& c : islands) EXPECT_EQ(islands_bonus[c.mask], c.bonus) << c.mask;
}

// The leading :: picks the engine's SetUp, since the fixture's method of the same name would hide
// it.
TEST_F(Tables, KeysFromScratch) {
  ::SetUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  uint64_t white = pos.hash_key;
  EXPECT_EQ(white, HashKey(1));
  EXPECT_EQ(HashKey(0) ^ white, side_key);
  ::SetUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
  EXPECT_EQ(pos.hash_key ^ white, side_key);
  // Castling rights and en passant never enter the keys.
  ::SetUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -");
  EXPECT_EQ(pos.hash_key, white);
  uint64_t pawns = pos.pawn_hash_key;
  EXPECT_EQ(pawns, PawnHashKey());
  ::SetUp("4k3/8/8/8/8/8/8/4K3 w - -");
  // With no pawns the pawn key is zero, so kings do not enter it.
  EXPECT_EQ(pos.pawn_hash_key, 0u);
  ::SetUp("4k3/8/8/8/8/8/8/4K3 w - -");
  // A black man's row is its piece code and a white man's is 7 higher.
  EXPECT_EQ(pos.hash_key, zobrist[KING + 7][E1] ^ zobrist[KING][E8] ^ white_key);
}
