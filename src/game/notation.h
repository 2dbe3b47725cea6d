// Move text that needs the move machinery: check and mate signs, and whole
// variations written to the analysis report.
#pragma once
#include "board/position.h"

// Short algebraic text with "+" or "#" for the side now to move (the move
// already made), ending in a space.
const char* MoveTextWithCheck(Move move, int wtm);
// The variation in check-marking text to the analysis report; leaves it made on the board.
void WritePv(const Move* moves, int n, int wtm);
