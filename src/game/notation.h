// Move text that needs the move machinery: check and mate signs, and whole
// variations written to the analysis report.
#pragma once
#include "board/position.h"

// Short algebraic text with "+" or "#" for the side now to move (the move
// already made), ending in a space.
const char* MoveTextWithCheck(Move move, int wtm);
// "#" when side wtm, now to move, is checkmated, "+" when it is in check,
// "" otherwise.
const char* CheckSign(int wtm);
// The move of side wtm in the current position (not yet made) as PGN writes
// it: "O-O"/"O-O-O", a piece's from-file, from-rank or both when another
// piece of its kind could reach the same square, "=" before a promotion
// letter, "+" or "#" after. No trailing space.
const char* PgnMoveText(Move move, int wtm);
// The variation in check-marking text to the analysis report; leaves it made on the board.
void WritePv(const Move* moves, int n, int wtm);
