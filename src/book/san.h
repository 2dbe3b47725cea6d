// Move tokens in standard algebraic notation, as PGN games and EPD "bm"
// operations write them.
#pragma once
#include "board/position.h"

// The move of side wtm (1 White, 0 Black) that the token names in the current
// position, or 0 when it names none. Reads nothing but the token and the
// position, so any reader of move text can use it.
Move TestMove(const char* token, int wtm);
