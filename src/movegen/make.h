// Making and taking back moves, the saved state of each ply and of each game
// move, and the legal-move filter.
#pragma once
#include "core/per_thread.h"
#include <cstdint>

#include "board/position.h"

constexpr int MAX_PLY = 128;         // rows of ply_state
constexpr int LEGAL_PLY = 100;       // the ply_state row of GenerateLegalMoves
constexpr int MAX_GAME_MOVES = 1024; // rows of game_state and ep_capture
// Room for every pseudo-legal move of a side with at most 16 men (each man
// reaches at most 27 squares): the size of every move list filled from an
// arbitrary valid position.
constexpr int MAX_MOVES = 512;

// What MakeMove cannot reverse arithmetically.
struct StateRecord {
  int ep_square;
  int castle;
  uint64_t hash_key;
  uint64_t pawn_hash_key;
  int search_flag;  // the search's own per-ply mark; never touched here
};

extern PER_THREAD StateRecord ply_state[MAX_PLY];
extern StateRecord game_state[MAX_GAME_MOVES];
// 1 at a ply whose move was an en-passant capture, 2 where it was a castling
// written as the king taking its own rook; UnmakeMove reads it back.
extern PER_THREAD int ep_capture[MAX_GAME_MOVES];

// Copies ep_square, castle and both keys into ply_state[ply] / back from it.
void SaveState(int ply);
void RestoreState(int ply);
// The same for the n-th game move (n from 0); RestoreGameState also copies the
// whole record into ply_state[0], from which UnmakeMove(move, 0, wtm) restores.
void SaveGameState(int n);
void RestoreGameState(int n);

// Plays a pseudo-legal move of side wtm, keeping every field of the position
// but wtm and age up to date. SaveState(ply) must precede the first move made
// at the ply if it is to be taken back.
void MakeMove(Move move, int ply, int wtm);
// The key changes of a move; called by MakeMove before the board changes.
void UpdateHashKeys(Move move, int wtm);
// Takes back MakeMove(move, ply, wtm) exactly.
void UnmakeMove(Move move, int ply, int wtm);

// Prints the line of moves that led to the given ply, for the diagnostic of a
// captured king; the search, which keeps that line, installs it.
void SetLinePrinter(void (*printer)(int ply));

// The legal moves of side wtm in the order of GenerateMoves. A capture of the
// king is never made nor returned, so a position in which the side to move
// could take the enemy king (refused by PositionIsValid) cannot reach the
// captured-king diagnostic through here.
Move* GenerateLegalMoves(Move* list, int wtm);
// The legal move of side wtm from one square to another with the promotion
// piece (0 for none), or 0 when there is none.
Move FindLegalMove(int wtm, int from, int to, int promotion);
// The legal move that the coordinate text at the start of text names
// ("e2e4", "e7e8q"); 0 when the text starts with no such move. Castling is
// found from either form, the king's step or the king onto its rook.
Move FindCoordinateMove(int wtm, const char* text);
// The legal castling of side wtm on the king's side or the queen's, 0 when
// there is none.
Move FindCastling(int wtm, bool king_side);
// Whether the move is one of the legal moves of side wtm.
bool IsLegalMove(Move move, int wtm);
// The first legal reply of the other side after side wtm's legal move, 0
// when it has none (mate or stalemate); the position is left as it was.
Move FirstLegalReply(Move move, int wtm);
