// The opening book: building it from the temporary file and probing it in play.
#pragma once
#include "board/position.h"

// A book move for side wtm in the current position, or 0.
Move BookMove(int wtm);
