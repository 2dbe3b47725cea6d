// The one global position record, square and piece encodings, the Move word.
#pragma once
#include "core/per_thread.h"
#include <cstdint>

typedef uint64_t Bitboard;
typedef uint32_t Move;

enum Square {
  A1, B1, C1, D1, E1, F1, G1, H1,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A8, B8, C8, D8, E8, F8, G8, H8
};

enum { EMPTY = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };
enum { BLACK = 0, WHITE = 1 };

enum {
  CASTLE_WQ = 1,
  CASTLE_WK = 2,
  CASTLE_BQ = 4,
  CASTLE_BK = 8,
  CASTLED_W = 0x10,
  CASTLED_B = 0x20
};

// 0..3 for CASTLE_WQ, CASTLE_WK, CASTLE_BQ, CASTLE_BK.
inline int CastleIndex(int right) { return __builtin_ctz(right); }

inline int File(int s) { return s & 7; }
inline int Rank(int s) { return s >> 3; }
inline int Mirror(int s) { return s ^ 56; }
// King steps between two squares.
inline int Distance(int a, int b) {
  int df = File(a) - File(b), dr = Rank(a) - Rank(b);
  if (df < 0) df = -df;
  if (dr < 0) dr = -dr;
  return df > dr ? df : dr;
}

// Move word: from 0-5, to 6-11, piece 12-14, captured 15-17, promotion 18-20.
inline int From(Move m) { return m & 63; }
inline int To(Move m) { return (m >> 6) & 63; }
inline int Piece(Move m) { return (m >> 12) & 7; }
inline int Captured(Move m) { return (m >> 15) & 7; }
inline int Promotion(Move m) { return (m >> 18) & 7; }
inline Move MakeMoveWord(int from, int to, int piece, int captured = 0, int promotion = 0) {
  return (Move)(from | (to << 6) | (piece << 12) | (captured << 15) | (promotion << 18));
}

inline int LSB(Bitboard b) { return __builtin_ctzll(b); }
inline int MSB(Bitboard b) { return 63 - __builtin_clzll(b); }
inline int PopCount(Bitboard b) { return __builtin_popcountll(b); }

struct Position {
  Bitboard w_pawns, w_rooks, w_knights, w_bishops, w_queens, w_king;
  Bitboard b_pawns, b_rooks, b_knights, b_bishops, b_queens, b_king;
  int ep_square;
  int wtm;
  int castle;
  uint8_t age;
  Bitboard occupied;
  Bitboard occupied_r90;
  Bitboard occupied_a1h8;
  Bitboard occupied_a8h1;
  Bitboard w_pieces;
  Bitboard b_pieces;
  Bitboard rooks_queens;
  Bitboard bishops_queens;
  int w_king_sq;
  int b_king_sq;
  int sq[64];
  uint64_t hash_key;
  uint64_t pawn_hash_key;
  int n_w_pieces;
  int n_w_pawns;
  int n_b_pieces;
  int n_b_pawns;
  int material;
  int psq_score;
  int n_pieces[2][6];
  // Castling as set up for the game: each right's rook start square (by
  // CastleIndex), and the squares its castling needs empty and the king's
  // path that must not be attacked. chess960 is set when some right leaves
  // the usual e-file king or corner rook; castling is then encoded as the
  // king taking its own rook.
  int castle_rook[4];
  Bitboard castle_empty[4];
  Bitboard castle_path[4];
  int chess960;
};

extern PER_THREAD Position pos;

// 1 for a castling on the king's side, -1 on the queen's, 0 for any other
// move; read before the move is made. Castling is the king's two-square step
// in the usual game and the king taking its own rook in Fischer random.
inline int CastlingSide(Move m) {
  if (Piece(m) != KING) return 0;
  const int f = From(m), t = To(m);
  if (pos.sq[t] && (pos.sq[t] > 0) == (pos.sq[f] > 0)) return t > f ? 1 : -1;
  return t - f == 2 ? 1 : f - t == 2 ? -1 : 0;
}

extern const int piece_values[8];

// Both sides' material in pawns (queen 9, rook 5, bishop and knight 3, pawn 1).
inline int MaterialInPawns(const Position& p) {
  return PopCount(p.w_pawns | p.b_pawns) + 3 * PopCount(p.w_knights | p.b_knights | p.w_bishops | p.b_bishops) +
         5 * PopCount(p.w_rooks | p.b_rooks) + 9 * PopCount(p.w_queens | p.b_queens);
}

// Piece-square tables by colour, type and square; rebuilt before every search.
extern int psq_table[2][7][64];

// Reading order (rank 8 first, files a..h) to square, and back: index i is square i ^ 56.
extern const uint8_t reading_order[64];
extern const int reading_order32[64];

// Colour unions, slider unions and the occupancies (rotated ones too) from the twelve piece sets.
void ComputeDerivedSets();
void ComputeMaterial();
void ComputePieceCounts();
void ComputePsqScore();
// The castling fields from the kings, pos.castle and pos.castle_rook: rights
// whose king or rook is not at home are dropped, the masks computed and
// chess960 set. Rook squares of rights not held are set to the corners.
void ComputeCastling();
