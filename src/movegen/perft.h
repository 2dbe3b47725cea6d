// Perft: the number of leaves of the legal move tree, counted with the
// engine's own generators, make and unmake.
#pragma once
#include <cstdint>

#include "board/position.h"

// Leaves of the tree of side wtm to move to the given depth (1 for depth 0);
// 0 for a position that PositionIsValid refuses. Depth at most 100.
uint64_t Perft(int depth, int wtm);
