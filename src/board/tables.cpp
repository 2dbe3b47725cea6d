/*
 * Builds the lookup tables for attacks, rays, pawn structure and hashing, and computes hash keys
 * of the global position from them. Sliding attacks rest on rotated boards: each map renumbers the
 * squares so that a file or diagonal becomes a run of neighbouring bits, which can index a table
 * of 256 occupancies. InitTables has to run before the tables or keys are used, and its masks come
 * first because later builders read them. The random numbers start from a fixed table, so the
 * order of the draws decides the keys.
 */
#include "board/tables.h"

#include <cstdlib>
#include <cstring>

#include "core/assert.h"

// Square to bit with each file in one byte: bit 8 * file + 7 - rank, counting both from 0. a1 goes
// to bit 7 and a8 to bit 0.
const int map_r90[64] = {
   7, 15, 23, 31, 39, 47, 55, 63,
   6, 14, 22, 30, 38, 46, 54, 62,
   5, 13, 21, 29, 37, 45, 53, 61,
   4, 12, 20, 28, 36, 44, 52, 60,
   3, 11, 19, 27, 35, 43, 51, 59,
   2, 10, 18, 26, 34, 42, 50, 58,
   1,  9, 17, 25, 33, 41, 49, 57,
   0,  8, 16, 24, 32, 40, 48, 56};

// Start bit of each diagonal when the fifteen diagonals are laid end to end.
static const int diag_start[15] = {0, 1, 3, 6, 10, 15, 21, 28, 36, 43, 49, 54, 58, 61, 63};

// Diagonals parallel to a1-h8, from the a8 corner to the h1 corner, each filled upwards: a1 is bit
// 28, b2 bit 29, h8 bit 35.
const int map_a1h8[64] = {
  28, 36, 43, 49, 54, 58, 61, 63,
  21, 29, 37, 44, 50, 55, 59, 62,
  15, 22, 30, 38, 45, 51, 56, 60,
  10, 16, 23, 31, 39, 46, 52, 57,
   6, 11, 17, 24, 32, 40, 47, 53,
   3,  7, 12, 18, 25, 33, 41, 48,
   1,  4,  8, 13, 19, 26, 34, 42,
   0,  2,  5,  9, 14, 20, 27, 35};

// Diagonals parallel to a8-h1, from the h8 corner to the a1 corner, each filled downwards: a8 is
// bit 28, b7 bit 29, h1 bit 35.
const int map_a8h1[64] = {
  63, 62, 60, 57, 53, 48, 42, 35,
  61, 59, 56, 52, 47, 41, 34, 27,
  58, 55, 51, 46, 40, 33, 26, 20,
  54, 50, 45, 39, 32, 25, 19, 14,
  49, 44, 38, 31, 24, 18, 13,  9,
  43, 37, 30, 23, 17, 12,  8,  5,
  36, 29, 22, 16, 11,  7,  4,  2,
  28, 21, 15, 10,  6,  3,  1,  0};

Bitboard set_mask[64];
Bitboard set_mask_r90[64], set_mask_a1h8[64], set_mask_a8h1[64];
Bitboard clear_mask_r90[64], clear_mask_a1h8[64], clear_mask_a8h1[64];
Bitboard rank_mask[8], file_mask[8];
Bitboard not_file_a, not_file_h;
Bitboard castle_empty_wk, castle_empty_wq, castle_empty_bk, castle_empty_bq;

Bitboard knight_attacks[64], king_attacks[64];
Bitboard w_pawn_attacks[64], b_pawn_attacks[64];

Bitboard rank_attacks[64][256];
Bitboard file_attacks[64][256];
DiagonalAttacks diag_attacks[64];

Bitboard ray_p1[64], ray_p7[64], ray_p8[64], ray_p9[64];
Bitboard ray_m1[64], ray_m7[64], ray_m8[64], ray_m9[64];
int directions[64][64];

uint64_t zobrist[14][64];
uint64_t white_key, black_key, side_key;
uint64_t pawn_zobrist[2][64];

Bitboard adjacent_files[8];
Bitboard w_support_mask[64], b_support_mask[64];
Bitboard w_passed_mask[64], b_passed_mask[64];
Bitboard w_outpost_mask[64], b_outpost_mask[64];
Bitboard w_square_mask[64], b_square_mask[64];
int islands_bonus[256];

// ---------------------------------------------------------------- random

static const uint32_t random_start[55] = {
  1410651636u, 3012776752u, 3497475623u, 2892145026u, 1571949714u, 3253082284u, 3489895018u,
  387949491u,  2597396737u, 1981903553u, 3160251843u, 129444464u,  1851443344u, 4156445905u,
  224604922u,  1455067070u, 3953493484u, 1460937157u, 2528362617u, 317430674u,  3229354360u,
  117491133u,  832845075u,  1961600170u, 1321557429u, 747750121u,  545747446u,  810476036u,
  503334515u,  4088144633u, 2824216555u, 3738252341u, 3493754131u, 3672533954u, 29494241u,
  1180928407u, 4213624418u, 33062851u,   3221315737u, 1145213552u, 2957984897u, 4078668503u,
  2262661702u, 65478801u,   2527208841u, 1960622036u, 315685891u,  1196037864u, 804614524u,
  1421733266u, 2017105031u, 3882325900u, 810735053u,  384606609u,  2393861397u};

static uint32_t random_state[55];
static int random_j, random_k;
static bool random_started = false;

// An additive generator over 55 words, with sums wrapping modulo 2^32. Both indices step down
// together and wrap from 0 to 54, so they keep their distance around the ring.
uint32_t Random32() {
  if (!random_started) {
    std::memcpy(random_state, random_start, sizeof random_state);
    random_j = 23;
    random_k = 54;
    random_started = true;
  }
  random_state[random_k] += random_state[random_j];
  uint32_t r = random_state[random_k];
  if (--random_j < 0) random_j = 54;
  if (--random_k < 0) random_k = 54;
  return r;
}

uint64_t Random64() {
  // Two separate statements fix the order of the draws: the low half comes first.
  uint64_t lo = Random32();
  uint64_t hi = Random32();
  return lo | (hi << 32);
}

// Only drops the flag; the next draw reloads the start table and repeats the sequence.
void ResetRandom() { random_started = false; }

// ---------------------------------------------------------------- helpers

int LineAttacks(int occ, int p) {
  // Each direction stops at the first occupied bit and includes it, whichever side it belongs to;
  // bit p itself is not examined. With p = 2 and bits 0, 2 and 5 occupied the result is bits 0, 1,
  // 3, 4 and 5, or 0x3B.
  int a = 0;
  for (int q = p - 1; q >= 0; q--) {
    a |= 1 << q;
    if (occ & (1 << q)) break;
  }
  for (int q = p + 1; q <= 7; q++) {
    a |= 1 << q;
    if (occ & (1 << q)) break;
  }
  return a;
}

int ReverseByte(int b) {
  int r = 0;
  for (int i = 0; i < 8; i++)
    if (b & (1 << i)) r |= 1 << (7 - i);
  return r;
}

// A rank is one byte, so swapping the bytes mirrors the board top to bottom and keeps the files:
// a1 becomes a8.
Bitboard FlipBitboard(Bitboard b) { return __builtin_bswap64(b); }

Bitboard ConvertBitboard(Bitboard b, const int map[64]) {
  Bitboard r = 0;
  // Visits just the set bits, since b &= b - 1 removes the lowest one each time.
  while (b) {
    r |= (Bitboard)1 << map[LSB(b)];
    b &= b - 1;
  }
  return r;
}

static Bitboard* RayTable(int step) {
  switch (step) {
    case 1: return ray_p1;
    case 7: return ray_p7;
    case 8: return ray_p8;
    case 9: return ray_p9;
    case -1: return ray_m1;
    case -7: return ray_m7;
    case -8: return ray_m8;
    case -9: return ray_m9;
  }
  return nullptr;
}

// A step that is no queen direction gives an empty set; this includes the 0 that directions holds
// for squares not on a common line.
Bitboard Ray(int step, int s) {
  Bitboard* t = RayTable(step);
  return t ? t[s] : 0;
}

static bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

// ---------------------------------------------------------------- builders

static void InitMasks() {
  for (int s = 0; s < 64; s++) set_mask[s] = (Bitboard)1 << s;
  for (int r = 0; r < 8; r++) rank_mask[r] = (Bitboard)0xFF << (8 * r);
  for (int f = 0; f < 8; f++) file_mask[f] = (Bitboard)0x0101010101010101ULL << f;
  not_file_a = ~file_mask[0];
  not_file_h = ~file_mask[7];
  for (int s = 0; s < 64; s++) {
    set_mask_r90[s] = (Bitboard)1 << map_r90[s];
    set_mask_a1h8[s] = (Bitboard)1 << map_a1h8[s];
    set_mask_a8h1[s] = (Bitboard)1 << map_a8h1[s];
    clear_mask_r90[s] = ~set_mask_r90[s];
    clear_mask_a1h8[s] = ~set_mask_a1h8[s];
    clear_mask_a8h1[s] = ~set_mask_a8h1[s];
  }
  castle_empty_wk = set_mask[F1] | set_mask[G1];
  // b1 has to be empty too, because the rook passes over it although the king does not.
  castle_empty_wq = set_mask[B1] | set_mask[C1] | set_mask[D1];
  castle_empty_bk = set_mask[F8] | set_mask[G8];
  castle_empty_bq = set_mask[B8] | set_mask[C8] | set_mask[D8];
}

static void InitLineAttacks() {
  for (int k = 0; k < 256; k++) {
    for (int f = 0; f < 8; f++) rank_attacks[f][k] = (Bitboard)LineAttacks(k, f);
    // The other ranks are copies of the rank below moved up by 8 bits, so the first rank must be
    // done before them.
    for (int s = 8; s < 64; s++) rank_attacks[s][k] = rank_attacks[s - 8][k] << 8;

    // The file byte holds rank 8 in its lowest bit: reverse it into rank order.
    for (int r = 0; r < 8; r++) {
      // For a rook on a1 and a man on a4, the key has bit 4 set; reversed it is bit 3, and the
      // attacks are bits 1 to 3, that is a2, a3 and a4.
      int a = LineAttacks(ReverseByte(k), r);
      Bitboard b = 0;
      for (int i = 0; i < 8; i++)
        if (a & (1 << i)) b |= (Bitboard)1 << (8 * i);
      file_attacks[8 * r][k] = b;
    }
    // Each file is the one to its left moved by one bit, so the files must be filled from left to
    // right.
    for (int f = 1; f < 8; f++)
      for (int r = 0; r < 8; r++) file_attacks[8 * r + f][k] = file_attacks[8 * r + f - 1][k] << 1;
  }
}

static void InitDiagonalAttacks() {
  for (int s = 0; s < 64; s++) {
    int f = File(s), r = Rank(s);
    DiagonalAttacks& d = diag_attacks[s];

    // len is the length of the diagonal, p the place of s on it and first its lowest square. For
    // c5 that is 6, 2 and a3, with shift 15, which is also map_a1h8 of a3.
    int len = 8 - std::abs(f - r);
    int p = f < r ? f : r;
    int first = s - 9 * p;
    d.a1h8_shift = diag_start[f - r + 7];
    for (int k = 0; k < 256; k++) {
      // All 256 keys are filled even for short diagonals. Cutting the result to len bits makes key
      // bits beyond the diagonal harmless.
      int a = LineAttacks(k, p) & ((1 << len) - 1);
      Bitboard b = 0;
      for (int i = 0; i < len; i++)
        if (a & (1 << i)) b |= (Bitboard)1 << (first + 9 * i);
      d.a1h8[k] = b;
    }

    int sum = f + r;
    len = 8 - std::abs(sum - 7);
    // This diagonal is counted from its upper left end, on file a or on rank 8, and then runs down
    // in steps of -7. For c5 the first square is a7, p is 2, len is 7 and the shift is 36.
    first = sum <= 7 ? 8 * sum : 8 * 7 + (sum - 7);
    p = (sum < 7 ? sum : 7) - r;
    d.a8h1_shift = diag_start[14 - sum];
    for (int k = 0; k < 256; k++) {
      int a = LineAttacks(k, p) & ((1 << len) - 1);
      Bitboard b = 0;
      for (int i = 0; i < len; i++)
        if (a & (1 << i)) b |= (Bitboard)1 << (first - 7 * i);
      d.a8h1[k] = b;
    }
  }
}

static void InitPawnAttacks() {
  for (int s = 0; s < 64; s++) {
    w_pawn_attacks[s] = b_pawn_attacks[s] = 0;
    if (Rank(s) < 7) {
      // The file tests stop wrapping round the edge: from a2, square 8, a step of 7 would land on
      // h2, square 15.
      if (File(s) > 0) w_pawn_attacks[s] |= set_mask[s + 7];
      if (File(s) < 7) w_pawn_attacks[s] |= set_mask[s + 9];
    }
    if (Rank(s) > 0) {
      if (File(s) > 0) b_pawn_attacks[s] |= set_mask[s - 9];
      if (File(s) < 7) b_pawn_attacks[s] |= set_mask[s - 7];
    }
  }
}

static Bitboard LeaperAttacks(int s, const int (*steps)[2], int n) {
  Bitboard b = 0;
  for (int i = 0; i < n; i++) {
    // File and rank are stepped separately, so a leap over the edge shows up as off the board
    // instead of wrapping to another rank.
    int f = File(s) + steps[i][0], r = Rank(s) + steps[i][1];
    if (OnBoard(f, r)) b |= set_mask[8 * r + f];
  }
  return b;
}

static void InitLeaperAttacks() {
  static const int knight_steps[8][2] = {{1, 2}, {-1, 2}, {1, -2}, {-1, -2},
                                         {2, 1}, {-2, 1}, {2, -1}, {-2, -1}};
  static const int king_steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1},
                                       {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (int s = 0; s < 64; s++) knight_attacks[s] = LeaperAttacks(s, knight_steps, 8);
  for (int s = 0; s < 64; s++) king_attacks[s] = LeaperAttacks(s, king_steps, 8);
}

// The draws must keep this order, because moving, adding or dropping one changes the keys drawn
// after it.
static void InitZobrist() {
  for (int s = 0; s < 64; s++)
    for (int row = 0; row < 7; row++) zobrist[row][s] = Random64();
  for (int s = 0; s < 64; s++)
    for (int row = 7; row < 14; row++) zobrist[row][s] = Random64();
  white_key = Random64();
  black_key = Random64();
  // XOR with this turns white_key into black_key and back, so a key can change sides in one step.
  side_key = white_key ^ black_key;
  for (int c = 0; c < 2; c++)
    for (int s = 0; s < 64; s++) pawn_zobrist[c][s] = Random64();
}

static void InitRays() {
  static const int steps[8] = {-9, -7, 7, 9, -1, -8, 1, 8};
  // The rays are built with |=, so they are cleared first.
  std::memset(directions, 0, sizeof directions);
  for (int d : steps) std::memset(RayTable(d), 0, 64 * sizeof(Bitboard));
  for (int s = 0; s < 64; s++) {
    for (int d : steps) {
      Bitboard* ray = RayTable(d);
      if (!ray) AssertFailed("false", __FILE__, __LINE__);
      bool diagonal = d == 7 || d == -7 || d == 9 || d == -9;
      int prev = s;
      for (int t = s + d; t >= 0 && t < 64; t += d) {
        // Comparing with the previous square catches the wrap at the edge: h4 + 1 is a5, seven
        // files away, and ends the ray.
        int df = std::abs(File(t) - File(prev)), dr = std::abs(Rank(t) - Rank(prev));
        bool ok = diagonal ? (df == 1 && dr == 1) : ((df == 1 && dr == 0) || (df == 0 && dr == 1));
        if (!ok) break;
        ray[s] |= set_mask[t];
        prev = t;
      }
    }
  }
  for (int s = 0; s < 64; s++)
    for (int d : steps) {
      Bitboard b = RayTable(d)[s];
      while (b) {
        // The step that leads from s towards the target: 9 from a1 to h8, -1 from h1 to a1. Pairs
        // on no common line keep 0.
        directions[s][LSB(b)] = d;
        b &= b - 1;
      }
    }
}

static Bitboard AdjacentFiles(int f) {
  Bitboard b = 0;
  if (f > 0) b |= file_mask[f - 1];
  if (f < 7) b |= file_mask[f + 1];
  return b;
}

// Counts files whose left neighbour is not in the set: a, b, e, f and h make three islands.
static int CountIslands(int files) {
  int n = 0;
  for (int f = 0; f < 8; f++)
    if ((files & (1 << f)) && (f == 0 || !(files & (1 << (f - 1))))) n++;
  return n;
}

static void InitPawnMasks() {
  // Passed and outpost masks.
  for (int s = 0; s < 64; s++) {
    int f = File(s), r = Rank(s);
    Bitboard three = AdjacentFiles(f) | file_mask[f];
    Bitboard above = 0, below = 0;
    for (int i = r + 1; i < 8; i++) above |= rank_mask[i];
    for (int i = 0; i < r; i++) below |= rank_mask[i];
    // For a white pawn on e4 this ends up as e5 to e8, d6 to d8 and f6 to f8, once the two squares
    // diagonally in front are removed.
    w_passed_mask[s] = three & above;
    b_passed_mask[s] = three & below;
    // The squares diagonally in front do not stop the pawn from being passed.
    if (r < 7) {
      if (f > 0) w_passed_mask[s] &= ~set_mask[s + 7];
      if (f < 7) w_passed_mask[s] &= ~set_mask[s + 9];
    }
    if (r > 0) {
      if (f > 0) b_passed_mask[s] &= ~set_mask[s - 9];
      if (f < 7) b_passed_mask[s] &= ~set_mask[s - 7];
    }
    // The neighbouring files on all ranks ahead, here with the squares diagonally in front kept.
    w_outpost_mask[s] = AdjacentFiles(f) & above;
    b_outpost_mask[s] = AdjacentFiles(f) & below;
  }
  // Support masks: own rank and the ranks behind, down to rank 2 (up to rank 7 for Black).
  for (int s = 0; s < 64; s++) {
    int f = File(s), r = Rank(s);
    Bitboard w = rank_mask[r], b = rank_mask[r];
    // Stops at index 1, rank 2, since white pawns never stand on rank 1.
    for (int i = r - 1; i >= 1; i--) w |= rank_mask[i];
    for (int i = r + 1; i <= 6; i++) b |= rank_mask[i];
    w_support_mask[s] = AdjacentFiles(f) & w;
    b_support_mask[s] = AdjacentFiles(f) & b;
  }
  for (int f = 0; f < 8; f++) adjacent_files[f] = AdjacentFiles(f);
  // The square of the pawn; a pawn on its start rank may step twice, so it takes
  // the square of the pawn one rank further on.
  for (int s = 0; s < 64; s++) {
    int f = File(s), r = Rank(s);
    w_square_mask[s] = 0;
    if (r < 2 || r > 6) continue;
    for (int rr = r; rr < 8; rr++)
      for (int ff = 0; ff < 8; ff++)
        if (std::abs(ff - f) <= 7 - r) w_square_mask[s] |= set_mask[8 * rr + ff];
  }
  // Needs the rank 3 entries from the loop above, and must come before the black masks are
  // mirrored from the white ones.
  for (int f = 0; f < 8; f++) w_square_mask[8 + f] = w_square_mask[16 + f];
  for (int s = 0; s < 64; s++) b_square_mask[s] = FlipBitboard(w_square_mask[s ^ 56]);

  // Eight files can form at most four islands, so five entries cover every set of files.
  static const int bonus_by_islands[5] = {0, 50, 50, -50, -50};
  for (int m = 0; m < 256; m++) islands_bonus[m] = bonus_by_islands[CountIslands(m)];
}

void InitTables() {
  InitMasks();
  InitLineAttacks();
  InitDiagonalAttacks();
  InitPawnAttacks();
  InitLeaperAttacks();
  InitZobrist();
  InitRays();
  InitPawnMasks();
}

// ---------------------------------------------------------------- keys

uint64_t HashKey(int wtm) {
  uint64_t key = 0;
  for (int s = 0; s < 64; s++) {
    int p = pos.sq[s];
    if (p > 0) key ^= zobrist[p + 7][s];
    else if (p < 0) key ^= zobrist[-p][s];
  }
  return key ^ (wtm ? white_key : black_key);
}

// Depends on the pawns alone, not on the side to move; a board without pawns gives 0.
uint64_t PawnHashKey() {
  uint64_t key = 0;
  for (int s = 0; s < 64; s++) {
    if (pos.sq[s] == PAWN) key ^= pawn_zobrist[1][s];
    else if (pos.sq[s] == -PAWN) key ^= pawn_zobrist[0][s];
  }
  return key;
}
