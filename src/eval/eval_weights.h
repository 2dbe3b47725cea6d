// Weights of the default evaluation: one table of (middlegame, endgame) pairs in
// thousandths of a pawn, fitted to game results by bench/tune_eval, which writes
// eval_weights.cpp. The blocks of the table are named below; the classic
// evaluation keeps its own constants and never reads this table.
#pragma once

struct Weight {
  int mg, eg;
};

// Piece-square blocks hold 32 entries per piece: ranks 1-8 (from the piece's own
// side) by files a-d, the files e-h reading their mirror image.
constexpr int PSQ_SQUARES = 32;
// Attack units on a king's surroundings are capped here.
constexpr int KING_ATTACK_UNITS = 40;
// Pawn distance in front of a king, 0-6; 7 when the file holds none.
constexpr int SHELTER_RANKS = 8;

enum EvalWeightIndex {
  W_MATERIAL = 0,                                // pawn .. queen
  W_PSQ = W_MATERIAL + 5,                        // [piece type - 1][PSQ_SQUARES]
  W_KNIGHT_MOBILITY = W_PSQ + 6 * PSQ_SQUARES,   // safe squares 0-8
  W_BISHOP_MOBILITY = W_KNIGHT_MOBILITY + 9,     // 0-13
  W_ROOK_MOBILITY = W_BISHOP_MOBILITY + 14,      // 0-14
  W_QUEEN_MOBILITY = W_ROOK_MOBILITY + 15,       // 0-27
  W_KING_ATTACK = W_QUEEN_MOBILITY + 28,         // by attack units
  W_KING_SHELTER = W_KING_ATTACK + KING_ATTACK_UNITS,  // own pawn by distance
  W_KING_STORM = W_KING_SHELTER + SHELTER_RANKS,       // enemy pawn by distance
  W_DOUBLED_PAWN = W_KING_STORM + SHELTER_RANKS,
  W_ISOLATED_PAWN,
  W_BACKWARD_PAWN,
  W_SUPPORTED_PAWN,                              // by relative rank
  W_PHALANX_PAWN = W_SUPPORTED_PAWN + 8,         // by relative rank
  W_PASSED_PAWN = W_PHALANX_PAWN + 8,            // by relative rank
  W_PASSED_FREE = W_PASSED_PAWN + 8,             // square in front empty, by rank
  W_PASSED_OWN_KING = W_PASSED_FREE + 8,         // times king distance, by rank
  W_PASSED_ENEMY_KING = W_PASSED_OWN_KING + 8,   // times king distance, by rank
  W_UNSTOPPABLE_PAWN = W_PASSED_ENEMY_KING + 8,
  W_BISHOP_PAIR,
  W_ROOK_OPEN_FILE,
  W_ROOK_HALF_OPEN_FILE,
  W_ROOK_SEVENTH,
  W_KNIGHT_OUTPOST,
  W_BISHOP_OUTPOST,
  W_THREAT_BY_PAWN,                              // enemy piece attacked by a pawn
  W_THREAT_BY_MINOR,                             // enemy rook or queen by a minor
  W_THREAT_BY_ROOK,                              // enemy queen by a rook
  W_HANGING,                                     // enemy piece attacked and undefended
  // Squares from which a knight, bishop, rook or queen of the side could check
  // and the king's side does not guard.
  W_SAFE_CHECK,
  W_TEMPO = W_SAFE_CHECK + 4,
  EVAL_WEIGHTS
};

extern const Weight eval_weights[EVAL_WEIGHTS];

// Names of the blocks, for the tuner's output and the listing of weights.
struct WeightBlock {
  const char* name;
  int first;
  int count;
};
extern const WeightBlock weight_blocks[];
extern const int weight_block_count;
