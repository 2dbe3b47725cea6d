// Move generation in a fixed order, and the validity test for stored moves.
//
// A move list is a plain array of Move words: each generator writes from the
// pointer it is given and returns the pointer past its last move. Nothing is
// terminated or bounds-checked; 256 entries hold every position.
#pragma once
#include "board/position.h"

// Every capture (the enemy king and en passant included) and every queen
// promotion, by push or by capture.
Move* GenerateCaptures(Move* list, int wtm);

// Castling, quiet moves and the under-promotions.
Move* GenerateNonCaptures(Move* list, int wtm);

// The legal replies when side wtm is in check (callers test that first).
Move* GenerateCheckEvasions(Move* list, int wtm);

// GenerateCaptures followed by GenerateNonCaptures.
Move* GenerateMoves(Move* list, int wtm);

// 1 if the move is pseudo-legal for side wtm here, i.e. exactly when
// GenerateMoves would produce it; 0 otherwise. Never changes the position.
int ValidMove(Move move, int wtm);
