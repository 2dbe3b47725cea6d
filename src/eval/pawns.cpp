#include "eval/pawns.h"

#include "board/tables.h"

PER_THREAD int w_pawn_files;
PER_THREAD int b_pawn_files;

// Shelter units by the number of files (0..3) that are half open or open.
static const int half_open_units[4] = {0, 3, 7, 9};
static const int open_units[4] = {0, 8, 13, 16};

static const int DOUBLED_PENALTY = 85;
static const int ISOLATED_PENALTY = 100;
static const int BACKWARD_PENALTY = 80;
static const int MAJORITY_BONUS = 100;

static int PawnFiles(Bitboard pawns) {
  int files = 0;
  for (int f = 0; f < 8; f++)
    if (pawns & file_mask[f]) files |= 1 << f;
  return files;
}

static int DoubledPawns(Bitboard pawns) {
  int score = 0;
  for (int f = 0; f < 8; f++) {
    int n = PopCount(pawns & file_mask[f]);
    if (n > 1) score += DOUBLED_PENALTY - DOUBLED_PENALTY * n;
  }
  return score;
}

static int WhitePawnScore(Bitboard& passed) {
  int score = DoubledPawns(pos.w_pawns);
  for (Bitboard b = pos.w_pawns; b; b &= b - 1) {
    int s = LSB(b);
    int f = File(s);
    if (!(pos.w_pawns & adjacent_files[f])) {
      score -= ISOLATED_PENALTY;
    } else if (!(pos.w_pawns & w_support_mask[s]) && !(b_pawn_files & (1 << f)) && s < A8 &&
               (pos.b_pawns & w_pawn_attacks[s + 8])) {
      // Nothing can defend it, and the step forward runs into an enemy pawn's attack.
      score -= BACKWARD_PENALTY;
    }
    if (s >= A5 && !(pos.b_pawns & w_passed_mask[s])) passed |= set_mask[s];
  }
  return score + islands_bonus[w_pawn_files];
}

static int BlackPawnScore(Bitboard& passed) {
  int score = DoubledPawns(pos.b_pawns);
  for (Bitboard b = pos.b_pawns; b; b &= b - 1) {
    int s = LSB(b);
    int f = File(s);
    if (!(pos.b_pawns & adjacent_files[f])) {
      score -= ISOLATED_PENALTY;
    } else if (!(pos.b_pawns & b_support_mask[s]) && !(w_pawn_files & (1 << f)) && s > H1 &&
               (pos.w_pawns & b_pawn_attacks[s - 8])) {
      score -= BACKWARD_PENALTY;
    }
    if (s < A5 && !(pos.w_pawns & b_passed_mask[s])) passed |= set_mask[s];
  }
  return score + islands_bonus[b_pawn_files];
}

// The side with pawns on more files of a wing has the majority there.
static int WingMajorities() {
  int score = 0;
  for (int wing = 0; wing < 2; wing++) {
    int files = 0x0F << (4 * wing);
    int w = PopCount((Bitboard)(w_pawn_files & files));
    int b = PopCount((Bitboard)(b_pawn_files & files));
    if (w > b) score += MAJORITY_BONUS;
    else if (w < b) score -= MAJORITY_BONUS;
  }
  return score;
}

// Shelter of one side on the wing of files first..first+2 (the middle one is the
// knight file, where an advanced pawn hurts most). own_second and own_third are
// the side's second and third ranks; fianchetto is the side's pair of squares on
// that wing, which makes an advanced pawn less harmful.
static int Shelter(Bitboard own, int first, int own_second, int own_third,
                   int own_files, int enemy_files, Bitboard fianchetto) {
  int units = 0;
  int m_own = 0, m_enemy = 0, open = 0;
  for (int f = first; f < first + 3; f++) {
    int bit = 1 << f;
    if (own_files & bit) {
      if (!(own & set_mask[8 * own_second + f])) {
        units++;
        if (!(own & set_mask[8 * own_third + f])) units++;
        if (f == first + 1) units++;
      }
    }
    bool has_own = (own_files & bit) != 0, has_enemy = (enemy_files & bit) != 0;
    if (has_enemy && !has_own) m_own++;
    else if (has_own && !has_enemy) m_enemy++;
    else if (!has_own && !has_enemy) open++;
  }
  if (units > 0 && (own & fianchetto) == fianchetto) units--;
  return units + half_open_units[m_own] + half_open_units[m_enemy] / 2 + open_units[open];
}

void ComputePawnEntry(PawnEntry& entry) {
  w_pawn_files = PawnFiles(pos.w_pawns);
  b_pawn_files = PawnFiles(pos.b_pawns);

  // The entry is packed, so the passed set is gathered apart and written back.
  Bitboard passed = entry.passed;
  int bp = BlackPawnScore(passed);
  int wp = WhitePawnScore(passed);
  entry.passed = passed;
  entry.score = (int16_t)(wp - bp + WingMajorities());

  entry.shelter_wk = (int16_t)Shelter(pos.w_pawns, 5, 1, 2, w_pawn_files, b_pawn_files,
                                      set_mask[F3] | set_mask[G3]);
  entry.shelter_wq = (int16_t)Shelter(pos.w_pawns, 0, 1, 2, w_pawn_files, b_pawn_files,
                                      set_mask[A3] | set_mask[B3]);
  entry.shelter_bk = (int16_t)Shelter(pos.b_pawns, 5, 6, 5, b_pawn_files, w_pawn_files,
                                      set_mask[F6] | set_mask[G6]);
  entry.shelter_bq = (int16_t)Shelter(pos.b_pawns, 0, 6, 5, b_pawn_files, w_pawn_files,
                                      set_mask[A6] | set_mask[B6]);
  entry.files = (uint32_t)(w_pawn_files | (b_pawn_files << 8));
}
