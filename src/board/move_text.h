// Moves as text: short algebraic, the long diagnostic form and coordinates.
#pragma once
#include "board/position.h"

// Short algebraic text without disambiguation, ending in a space.
const char* MoveText(Move move);
// The short text without the space into out (at least 32 bytes); false, with
// a complaint in out, when the piece or promotion field is out of range.
bool ShortMoveText(Move move, char* out);
// Long diagnostic form on standard output, no line end.
void PrintMove(Move move);
// PrintMove for each move of a zero-terminated list.
void PrintMoveList(const Move* moves);
// Coordinate text ("e2e4", "e7e8q") in a static buffer.
const char* CoordinateText(Move move);
