// Perft: the number of leaves of the legal move tree, counted with the
// engine's own generators, make and unmake.
#pragma once
#include <cstdint>
#include <functional>

#include "board/position.h"

// Leaves of the tree of side wtm to move to the given depth (1 for depth 0);
// 0 for a position that PositionIsValid refuses. Depth at most 100.
uint64_t Perft(int depth, int wtm);

// The same for each legal root move in the generator's order, handed to each
// with its count (depth at least 1, position already checked); returns the total.
uint64_t PerftDivide(int depth, int wtm, const std::function<void(Move, uint64_t)>& each);
