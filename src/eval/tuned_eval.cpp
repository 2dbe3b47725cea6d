/*
 * Scores a position by adding weights into a middlegame and an endgame sum, White's terms positive
 * and Black's negative, and then blending the two by the pieces left. The piece pass runs first
 * for both sides, because the threat terms need the attack sets of each. Pawn terms, king shelter
 * and tempo follow, and the endgame scale is chosen last, from the finished endgame sum. One
 * template serves three uses: plain scoring, which goes through two per-thread caches, a breakdown
 * by term, and a trace of how often each weight was used; the last two bypass the caches.
 */
#include "eval/tuned_eval.h"

#include <algorithm>
#include <cstring>

#include "board/position.h"
#include "board/tables.h"
#include "core/per_thread.h"

const char* const tuned_term_names[TUNED_TERMS] = {
    "Material", "Piece-square", "Mobility", "King safety", "Pawn structure",
    "Passed pawns", "Pieces",   "Threats",  "Tempo"};

// Name, first index and length of each run of weights. The piece-square blocks must stay in
// piece-type order, since PiecesOfSide finds them by (type - 1) * PSQ_SQUARES. A mobility block
// has one entry more than the piece's largest move count: a knight reaches 0 to 8 squares, hence
// 9.
const WeightBlock weight_blocks[] = {
    {"material", W_MATERIAL, 5},
    {"pawn_psq", W_PSQ + 0 * PSQ_SQUARES, PSQ_SQUARES},
    {"knight_psq", W_PSQ + 1 * PSQ_SQUARES, PSQ_SQUARES},
    {"bishop_psq", W_PSQ + 2 * PSQ_SQUARES, PSQ_SQUARES},
    {"rook_psq", W_PSQ + 3 * PSQ_SQUARES, PSQ_SQUARES},
    {"queen_psq", W_PSQ + 4 * PSQ_SQUARES, PSQ_SQUARES},
    {"king_psq", W_PSQ + 5 * PSQ_SQUARES, PSQ_SQUARES},
    {"knight_mobility", W_KNIGHT_MOBILITY, 9},
    {"bishop_mobility", W_BISHOP_MOBILITY, 14},
    {"rook_mobility", W_ROOK_MOBILITY, 15},
    {"queen_mobility", W_QUEEN_MOBILITY, 28},
    {"king_attack", W_KING_ATTACK, KING_ATTACK_UNITS},
    {"king_shelter", W_KING_SHELTER, SHELTER_RANKS},
    {"king_storm", W_KING_STORM, SHELTER_RANKS},
    {"doubled_pawn", W_DOUBLED_PAWN, 1},
    {"isolated_pawn", W_ISOLATED_PAWN, 1},
    {"backward_pawn", W_BACKWARD_PAWN, 1},
    {"supported_pawn", W_SUPPORTED_PAWN, 8},
    {"phalanx_pawn", W_PHALANX_PAWN, 8},
    {"passed_pawn", W_PASSED_PAWN, 8},
    {"passed_free", W_PASSED_FREE, 8},
    {"passed_own_king", W_PASSED_OWN_KING, 8},
    {"passed_enemy_king", W_PASSED_ENEMY_KING, 8},
    {"unstoppable_pawn", W_UNSTOPPABLE_PAWN, 1},
    {"bishop_pair", W_BISHOP_PAIR, 1},
    {"rook_open_file", W_ROOK_OPEN_FILE, 1},
    {"rook_half_open_file", W_ROOK_HALF_OPEN_FILE, 1},
    {"rook_seventh", W_ROOK_SEVENTH, 1},
    {"knight_outpost", W_KNIGHT_OUTPOST, 1},
    {"bishop_outpost", W_BISHOP_OUTPOST, 1},
    {"threat_by_pawn", W_THREAT_BY_PAWN, 1},
    {"threat_by_minor", W_THREAT_BY_MINOR, 1},
    {"threat_by_rook", W_THREAT_BY_ROOK, 1},
    {"hanging", W_HANGING, 1},
    {"safe_check", W_SAFE_CHECK, 4},
    {"tempo", W_TEMPO, 1},
};
const int weight_block_count = sizeof weight_blocks / sizeof weight_blocks[0];

namespace {

// Attack units a piece of each type brings to a king's surroundings.
constexpr int king_attack_unit[7] = {0, 0, 2, 2, 3, 5, 0};

inline Bitboard Pieces(int white, int type) {
  switch (type) {
    case PAWN: return white ? pos.w_pawns : pos.b_pawns;
    case KNIGHT: return white ? pos.w_knights : pos.b_knights;
    case BISHOP: return white ? pos.w_bishops : pos.b_bishops;
    case ROOK: return white ? pos.w_rooks : pos.b_rooks;
    case QUEEN: return white ? pos.w_queens : pos.b_queens;
    default: return white ? pos.w_king : pos.b_king;
  }
}

// Edge pawns are masked out before the shift, or their attacks would wrap round the board: a pawn
// on h4 (31) shifted by 9 would land on a6 (40).
inline Bitboard PawnAttacks(int white) {
  Bitboard p = Pieces(white, PAWN);
  if (white) return ((p & not_file_a) << 7) | ((p & not_file_h) << 9);
  return ((p & not_file_a) >> 9) | ((p & not_file_h) >> 7);
}

// Rank from the side's own view, 0 for its back rank and 7 for its promotion rank; the weights
// indexed by rank rely on this.
inline int RelativeRank(int white, int s) { return white ? Rank(s) : 7 - Rank(s); }

// Index into a piece's 32-square block: its own side's view, files folded.
inline int PsqIndex(int white, int s) {
  int r = white ? s : Mirror(s);
  int f = File(r);
  // Files e to h fold onto d to a, so mirrored squares share a weight. White's e4 has rank 3 and
  // file 4, giving 3 * 4 + (7 - 4) = 15, the same index as d4.
  return Rank(r) * 4 + (f < 4 ? f : 7 - f);
}

inline bool LightSquare(int s) { return ((File(s) + Rank(s)) & 1) != 0; }

// Squares of the ranks in front of rank r, that rank included.
inline Bitboard FrontRanks(int white, int r) {
  // With r from 0 to 7 the shift is at most 56 bits, never the undefined 64. For White r = 2 keeps
  // ranks 3 to 8, for Black ranks 1 to 3.
  return white ? ~0ULL << (8 * r) : ~0ULL >> (8 * (7 - r));
}

// Adds weights and, in the tracing instances, records them.
template <bool kTrace, bool kBreakdown>
struct Accumulator {
  // Only plain instances may take pawn sums from the cache, because a cached sum no longer tells
  // which weights or terms it came from.
  static constexpr bool kPlain = !kTrace && !kBreakdown;
  int mg = 0, eg = 0;
  EvalTrace* trace = nullptr;
  // Left uninitialised here; EvaluateWhite clears both arrays in the breakdown instance, and the
  // others never touch them.
  int term_mg[2][TUNED_TERMS];
  int term_eg[2][TUNED_TERMS];

  // Adds weight w n times for one side. The sums and the trace take Black's share as negative,
  // while the breakdown keeps each side's own points unsigned: a Black term added twice gives coef
  // -2 but +2 times the weight in Black's column.
  inline void Add(int white, TunedTerm term, int w, int n = 1) {
    int signed_n = white ? n : -n;
    mg += eval_weights[w].mg * signed_n;
    eg += eval_weights[w].eg * signed_n;
    if constexpr (kTrace) trace->coef[w] = (int16_t)(trace->coef[w] + signed_n);
    if constexpr (kBreakdown) {
      term_mg[white][term] += eval_weights[w].mg * n;
      term_eg[white][term] += eval_weights[w].eg * n;
    }
  }
};

// What the piece pass leaves for the threat terms.
struct SideAttacks {
  // These are unions, so a square attacked twice looks the same as one attacked once. The set
  // named all also holds the king's and the pawns' attacks.
  Bitboard all, by_pawns, by_minors, by_rooks;
  Bitboard by_type[7];
};

template <typename Acc>
inline void PiecesOfSide(Acc& acc, int white, SideAttacks& att) {
  int enemy_king = white ? pos.b_king_sq : pos.w_king_sq;
  Bitboard own = white ? pos.w_pieces : pos.b_pieces;
  Bitboard enemy_pawns = Pieces(!white, PAWN);
  Bitboard enemy_pawn_att = PawnAttacks(!white);
  Bitboard own_pawns = Pieces(white, PAWN);
  // Mobility counts captures and empty squares, but no square held by an own piece or covered by
  // an enemy pawn.
  Bitboard safe = ~own & ~enemy_pawn_att;
  Bitboard zone = king_attacks[enemy_king] | set_mask[enemy_king];
  int units = 0;
  // Pawn attacks must be known before the loop, since the outpost test reads them.
  att.by_pawns = PawnAttacks(white);
  att.all = att.by_pawns | king_attacks[white ? pos.w_king_sq : pos.b_king_sq];
  att.by_minors = att.by_rooks = 0;
  std::memset(att.by_type, 0, sizeof att.by_type);

  for (int type = PAWN; type <= KING; type++) {
    for (Bitboard set = Pieces(white, type); set; set &= set - 1) {
      int s = LSB(set);
      // The king has no material weight: the material block holds five entries, pawn to queen.
      if (type != KING) acc.Add(white, TT_MATERIAL, W_MATERIAL + type - 1);
      acc.Add(white, TT_PIECE_SQUARE, W_PSQ + (type - 1) * PSQ_SQUARES + PsqIndex(white, s));
      if (type == PAWN || type == KING) continue;

      Bitboard a = type == KNIGHT ? knight_attacks[s]
                   : type == BISHOP ? BishopAttacks(s)
                   : type == ROOK   ? RookAttacks(s)
                                    : QueenAttacks(s);
      att.all |= a;
      att.by_type[type] |= a;
      int mobility = PopCount(a & safe);
      if (type == KNIGHT) {
        att.by_minors |= a;
        acc.Add(white, TT_MOBILITY, W_KNIGHT_MOBILITY + mobility);
      } else if (type == BISHOP) {
        att.by_minors |= a;
        acc.Add(white, TT_MOBILITY, W_BISHOP_MOBILITY + mobility);
      } else if (type == ROOK) {
        att.by_rooks |= a;
        acc.Add(white, TT_MOBILITY, W_ROOK_MOBILITY + mobility);
      } else {
        acc.Add(white, TT_MOBILITY, W_QUEEN_MOBILITY + (mobility > 27 ? 27 : mobility));
      }
      // A piece adds its type's units plus one for every zone square it hits: a rook reaching two
      // of them adds 3 + 2 = 5. A piece that hits none adds nothing.
      if (a & zone) units += king_attack_unit[type] + PopCount(a & zone);

      int rr = RelativeRank(white, s);
      if (type == KNIGHT || type == BISHOP) {
        // A piece on ranks 4-6 guarded by a pawn that no enemy pawn can chase away.
        Bitboard chasers = white ? w_outpost_mask[s] : b_outpost_mask[s];
        if (rr >= 3 && rr <= 5 && (att.by_pawns & set_mask[s]) && !(enemy_pawns & chasers))
          acc.Add(white, TT_PIECES, type == KNIGHT ? W_KNIGHT_OUTPOST : W_BISHOP_OUTPOST);
      } else if (type == ROOK) {
        Bitboard file = file_mask[File(s)];
        if (!(own_pawns & file))
          acc.Add(white, TT_PIECES, (enemy_pawns & file) ? W_ROOK_HALF_OPEN_FILE : W_ROOK_OPEN_FILE);
        // On its seventh rank a rook scores only with something to bite on: the enemy king shut on
        // its back rank, or enemy pawns still on this rank.
        if (rr == 6 && (RelativeRank(white, enemy_king) == 7 ||
                        (enemy_pawns & rank_mask[white ? 6 : 1])))
          acc.Add(white, TT_PIECES, W_ROOK_SEVENTH);
      }
    }
  }
  // Clearing the lowest bit leaves something only when there are at least two bishops; their
  // square colours are not compared.
  if (Pieces(white, BISHOP) & (Pieces(white, BISHOP) - 1)) acc.Add(white, TT_PIECES, W_BISHOP_PAIR);

  // Without a queen an attack on the king rarely breaks through.
  if (!Pieces(white, QUEEN)) units /= 2;
  // Added even for zero units, so entry 0 is a real weight. Larger totals share the last entry,
  // which keeps the index inside the block.
  acc.Add(white, TT_KING_SAFETY,
          W_KING_ATTACK + (units >= KING_ATTACK_UNITS ? KING_ATTACK_UNITS - 1 : units));
}

template <typename Acc>
inline void Threats(Acc& acc, int white, const SideAttacks& own, const SideAttacks& enemy) {
  // Targets are knights, bishops, rooks and queens. The terms overlap on purpose of the sums: an
  // undefended rook attacked by a pawn counts both as threatened by a pawn and as hanging.
  Bitboard targets = (white ? pos.b_pieces : pos.w_pieces) & ~Pieces(!white, PAWN) &
                     ~Pieces(!white, KING);
  Bitboard majors = Pieces(!white, ROOK) | Pieces(!white, QUEEN);
  if (int n = PopCount(targets & own.by_pawns)) acc.Add(white, TT_THREATS, W_THREAT_BY_PAWN, n);
  if (int n = PopCount(majors & own.by_minors)) acc.Add(white, TT_THREATS, W_THREAT_BY_MINOR, n);
  if (int n = PopCount(Pieces(!white, QUEEN) & own.by_rooks))
    acc.Add(white, TT_THREATS, W_THREAT_BY_ROOK, n);
  if (int n = PopCount(targets & own.all & ~enemy.all)) acc.Add(white, TT_THREATS, W_HANGING, n);

  // Checks the enemy cannot answer by taking the checking piece with anything.
  int king = white ? pos.b_king_sq : pos.w_king_sq;
  Bitboard safe = ~(white ? pos.w_pieces : pos.b_pieces) & ~enemy.all;
  // Attacks are looked up from the king's square outward, since a slider or knight checks from
  // just the squares the king would reach moving like it. Intersecting with the side's own attacks
  // leaves the squares where it can give check next move.
  Bitboard diagonal = BishopAttacks(king), straight = RookAttacks(king);
  const Bitboard checks[4] = {knight_attacks[king] & own.by_type[KNIGHT],
                              diagonal & own.by_type[BISHOP], straight & own.by_type[ROOK],
                              (diagonal | straight) & own.by_type[QUEEN]};
  // The order of checks matches the four weights: knight, bishop, rook, queen. More than three
  // safe squares count as three, so a queen with five adds its weight three times.
  for (int i = 0; i < 4; i++)
    if (int n = PopCount(checks[i] & safe)) acc.Add(white, TT_KING_SAFETY, W_SAFE_CHECK + i, n > 3 ? 3 : n);
}

// Terms of the pawns alone; returns the side's passed pawns.
template <typename Acc>
inline Bitboard PawnStructure(Acc& acc, int white) {
  Bitboard own = Pieces(white, PAWN), enemy = Pieces(!white, PAWN);
  Bitboard own_att = PawnAttacks(white), enemy_att = PawnAttacks(!white);
  Bitboard passed = 0;
  for (int f = 0; f < 8; f++) {
    int n = PopCount(own & file_mask[f]);
    // Charged per extra pawn: three pawns on a file add the weight twice.
    if (n > 1) acc.Add(white, TT_PAWN_STRUCTURE, W_DOUBLED_PAWN, n - 1);
  }
  for (Bitboard set = own; set; set &= set - 1) {
    int s = LSB(set), rr = RelativeRank(white, s), front = white ? s + 8 : s - 8;
    // Set-up text may put a pawn on its last rank; it has no square in front.
    if (rr == 7) continue;
    // A pawn is isolated or backward, not both. Backward means no own pawn in its support mask, no
    // enemy pawn on its file, and an enemy pawn attacking the square in front.
    if (!(own & adjacent_files[File(s)])) {
      acc.Add(white, TT_PAWN_STRUCTURE, W_ISOLATED_PAWN);
    } else if (!(own & (white ? w_support_mask[s] : b_support_mask[s])) &&
               !(enemy & file_mask[File(s)]) && (enemy_att & set_mask[front])) {
      acc.Add(white, TT_PAWN_STRUCTURE, W_BACKWARD_PAWN);
    }
    if (own_att & set_mask[s]) acc.Add(white, TT_PAWN_STRUCTURE, W_SUPPORTED_PAWN + rr);
    if (own & adjacent_files[File(s)] & rank_mask[Rank(s)])
      acc.Add(white, TT_PAWN_STRUCTURE, W_PHALANX_PAWN + rr);

    // An enemy pawn on the file ahead, or on a square from which it could come to attack the
    // pawn's path, stops it from being passed. Own pawns are not tested, so both of two doubled
    // pawns can be passed.
    Bitboard span = (white ? ray_p8[s] | w_outpost_mask[s] : ray_m8[s] | b_outpost_mask[s]);
    if (enemy & span) continue;
    passed |= set_mask[s];
    acc.Add(white, TT_PASSED_PAWNS, W_PASSED_PAWN + rr);
  }
  return passed;
}

// Passed pawns by what stands in their way and how near the kings are.
template <typename Acc>
inline void PassedPawns(Acc& acc, int white, Bitboard passed, int wtm) {
  // The passed set comes from PawnStructure, which leaves out pawns on their last rank, so the
  // square in front exists for each pawn here.
  int own_king = white ? pos.w_king_sq : pos.b_king_sq;
  int enemy_king = white ? pos.b_king_sq : pos.w_king_sq;
  bool enemy_has_pieces = (white ? pos.n_b_pieces : pos.n_w_pieces) != 0;
  bool unstoppable = false;
  for (; passed; passed &= passed - 1) {
    int s = LSB(passed), rr = RelativeRank(white, s), front = white ? s + 8 : s - 8;
    if (!(pos.occupied & set_mask[front])) acc.Add(white, TT_PASSED_PAWNS, W_PASSED_FREE + rr);
    // The distance is the count, so the weight is added once for every step between the king and
    // the square in front of the pawn.
    acc.Add(white, TT_PASSED_PAWNS, W_PASSED_OWN_KING + rr, Distance(own_king, front));
    acc.Add(white, TT_PASSED_PAWNS, W_PASSED_ENEMY_KING + rr, Distance(enemy_king, front));

    // Against a bare king and pawns: the enemy king outside the pawn's square.
    Bitboard ahead = white ? ray_p8[s] : ray_m8[s];
    if (!enemy_has_pieces && !unstoppable && !(pos.occupied & ahead)) {
      int promotion = white ? 56 + File(s) : File(s);
      // A pawn on its starting rank saves a step by its double move. The defending king gains one
      // when it is to move. For a White pawn on e5 and a Black king on a8, steps is 3 and the
      // distance to e8 is 4: with White to move 3 < 4 wins the race, with Black to move 3 < 3 does
      // not.
      int steps = rr == 1 ? 5 : 7 - rr;
      int king_steps = Distance(enemy_king, promotion) - (wtm != white ? 1 : 0);
      if (steps < king_steps) unstoppable = true;
    }
  }
  if (unstoppable) acc.Add(white, TT_PASSED_PAWNS, W_UNSTOPPABLE_PAWN);
}

// The pawn terms of a pawn configuration, kept by its pawn key: most
// evaluations of a search meet a configuration already seen.
struct PawnCacheSlot {
  uint64_t key;
  int mg, eg;
  Bitboard passed[2];
};
constexpr int PAWN_CACHE_SLOTS = 1 << 12;
static PER_THREAD PawnCacheSlot pawn_cache[PAWN_CACHE_SLOTS];

template <typename Acc>
inline void Pawns(Acc& acc, int wtm) {
  Bitboard passed[2];
  if constexpr (Acc::kPlain) {
    // The low bits of the key pick the slot and the full key confirms it. A fresh slot is zeroed
    // and would seem to match key 0, so that key is computed anew each time.
    PawnCacheSlot& slot = pawn_cache[pos.pawn_hash_key & (PAWN_CACHE_SLOTS - 1)];
    if (slot.key != pos.pawn_hash_key || pos.pawn_hash_key == 0) {
      Acc pawns;
      slot.passed[WHITE] = PawnStructure(pawns, WHITE);
      slot.passed[BLACK] = PawnStructure(pawns, BLACK);
      slot.mg = pawns.mg;
      slot.eg = pawns.eg;
      slot.key = pos.pawn_hash_key;
    }
    acc.mg += slot.mg;
    acc.eg += slot.eg;
    passed[WHITE] = slot.passed[WHITE];
    passed[BLACK] = slot.passed[BLACK];
  } else {
    passed[WHITE] = PawnStructure(acc, WHITE);
    passed[BLACK] = PawnStructure(acc, BLACK);
  }
  // Not cached: these terms also depend on the kings, the other pieces and the side to move, which
  // the pawn key does not cover.
  PassedPawns(acc, WHITE, passed[WHITE], wtm);
  PassedPawns(acc, BLACK, passed[BLACK], wtm);
}

// The pawns on the king's file and its neighbours: own ones in front shelter
// it, enemy ones coming close open lines against it.
template <typename Acc>
inline void KingShelter(Acc& acc, int white) {
  int k = white ? pos.w_king_sq : pos.b_king_sq;
  Bitboard front = FrontRanks(white, Rank(k));
  // Pawns behind the king are cut off here; those on its own rank stay and give distance 0.
  Bitboard own = Pieces(white, PAWN) & front, enemy = Pieces(!white, PAWN) & front;
  int first = File(k) == 0 ? 0 : File(k) - 1, last = File(k) == 7 ? 7 : File(k) + 1;
  for (int f = first; f <= last; f++) {
    Bitboard o = own & file_mask[f], e = enemy & file_mask[f];
    int od = SHELTER_RANKS - 1, ed = SHELTER_RANKS - 1;
    // The nearest pawn on the file is the lowest bit for White and the highest for Black. With the
    // king on g1, a pawn on g2 gives 1 and one on g3 gives 2; a file without a pawn keeps the last
    // entry.
    if (o) od = std::min(6, white ? Rank(LSB(o)) - Rank(k) : Rank(k) - Rank(MSB(o)));
    if (e) ed = std::min(6, white ? Rank(LSB(e)) - Rank(k) : Rank(k) - Rank(MSB(e)));
    acc.Add(white, TT_KING_SAFETY, W_KING_SHELTER + od);
    acc.Add(white, TT_KING_SAFETY, W_KING_STORM + ed);
  }
}

inline int Phase() {
  int phase = 0;
  for (int side = 0; side < 2; side++)
    phase += pos.n_pieces[side][KNIGHT] + pos.n_pieces[side][BISHOP] +
             2 * pos.n_pieces[side][ROOK] + 4 * pos.n_pieces[side][QUEEN];
  // The starting pieces give 2 * (4 + 2 * 2 + 4) = 24. Promotions can push the sum higher, and
  // without the cap the endgame part would get a negative weight.
  return phase > PHASE_FULL ? PHASE_FULL : phase;
}

inline int PieceMaterial(int side) {
  return 3000 * (pos.n_pieces[side][KNIGHT] + pos.n_pieces[side][BISHOP]) +
         5000 * pos.n_pieces[side][ROOK] + 9000 * pos.n_pieces[side][QUEEN];
}

// Endings the weights would call won that are mostly drawn: no pawns left to
// the stronger side and at most a minor piece more, or bishops of opposite
// colours alone.
inline int EndgameScale(int eg) {
  // The scale belongs to the side the endgame sum favours, so this must run after all terms are
  // added.
  int strong = eg > 0 ? WHITE : BLACK;
  if (pos.n_pieces[strong][PAWN] == 0) {
    int own = PieceMaterial(strong), other = PieceMaterial(!strong);
    if (own <= 3000) return 0;
    // A rook against a bishop, 5000 - 3000 = 2000, keeps a quarter of the endgame score; a rook
    // against a bare king, 5000, keeps all of it.
    if (own - other < 4000) return SCALE_FULL / 4;
  }
  // Both bishop sets are tested before LSB is taken, so it never sees an empty set. Pawns may
  // still be present.
  if (pos.n_w_pieces == 1 && pos.n_b_pieces == 1 && pos.w_bishops && pos.b_bishops &&
      LightSquare(LSB(pos.w_bishops)) != LightSquare(LSB(pos.b_bishops)))
    return SCALE_FULL / 2;
  return SCALE_FULL;
}

// Score from White's view.
template <bool kTrace, bool kBreakdown>
inline int EvaluateWhite(int wtm, EvalTrace* trace, TunedBreakdown* breakdown) {
  Accumulator<kTrace, kBreakdown> acc;
  acc.trace = trace;
  if constexpr (kBreakdown) {
    std::memset(acc.term_mg, 0, sizeof acc.term_mg);
    std::memset(acc.term_eg, 0, sizeof acc.term_eg);
  }
  SideAttacks white_att, black_att;
  PiecesOfSide(acc, WHITE, white_att);
  PiecesOfSide(acc, BLACK, black_att);
  Threats(acc, WHITE, white_att, black_att);
  Threats(acc, BLACK, black_att, white_att);
  Pawns(acc, wtm);
  KingShelter(acc, WHITE);
  KingShelter(acc, BLACK);
  acc.Add(wtm, TT_TEMPO, W_TEMPO);

  int phase = Phase(), scale = EndgameScale(acc.eg);
  if constexpr (kTrace) {
    trace->phase = phase;
    trace->eg_scale = scale;
  }
  if constexpr (kBreakdown) {
    for (int t = 0; t < TUNED_TERMS; t++) {
      // Each term is divided and rounded by itself, so the listed terms can differ slightly from
      // the total.
      breakdown->white[t] = TaperedScore(acc.term_mg[WHITE][t], acc.term_eg[WHITE][t], phase, scale);
      breakdown->black[t] = TaperedScore(acc.term_mg[BLACK][t], acc.term_eg[BLACK][t], phase, scale);
    }
  }
  return TaperedScore(acc.mg, acc.eg, phase, scale);
}

}  // namespace

// Searches meet the same positions again (transpositions, the quiescence
// search below a node whose own evaluation was taken); the score depends on the
// position and the side to move alone, so it is kept by the full key.
struct EvalCacheSlot {
  // The score is stored from White's view and the side to move is compared as well as the key. The
  // key says nothing of eval_weights, so an entry belongs to the weights it was computed with.
  uint64_t key;
  int score;
  int wtm;
};
constexpr int EVAL_CACHE_SLOTS = 1 << 14;
static PER_THREAD EvalCacheSlot eval_cache[EVAL_CACHE_SLOTS];

int EvaluateTuned(int wtm, TunedBreakdown* breakdown) {
  if (breakdown) {
    int score = EvaluateWhite<false, true>(wtm, nullptr, breakdown);
    return wtm ? score : -score;
  }
  EvalCacheSlot& slot = eval_cache[pos.hash_key & (EVAL_CACHE_SLOTS - 1)];
  if (slot.key != pos.hash_key || slot.wtm != wtm || pos.hash_key == 0) {
    slot.key = pos.hash_key;
    slot.wtm = wtm;
    slot.score = EvaluateWhite<false, false>(wtm, nullptr, nullptr);
  }
  return wtm ? slot.score : -slot.score;
}

// Uses the side to move stored in the position and computes afresh, since the coefficients exist
// only when each weight is actually added.
int TraceEvaluation(EvalTrace& trace) {
  std::memset(&trace, 0, sizeof trace);
  return EvaluateWhite<true, false>(pos.wtm, &trace, nullptr);
}
