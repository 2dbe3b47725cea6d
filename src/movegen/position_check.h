// Whether a position can be played from, and a full consistency check of the
// position record against its own bitboards and mailbox.
#pragma once

// 1 if side wtm attacks the enemy king, i.e. could capture it.
int KingCapturePossible(int wtm);

// Why the position, with side wtm to move, cannot be played or searched
// (a missing or extra king, more men than a side can have, the side not to
// move in check); nullptr when it can. Every position reached from an
// accepted one by legal moves is accepted too.
const char* PositionProblem(int wtm);
inline int PositionIsValid(int wtm) { return PositionProblem(wtm) == nullptr; }

// Recomputes every derived field (unions, rotated occupancies, mailbox, king
// squares, counts, material, piece-square sum, both keys for side wtm) and
// names the first one that disagrees; nullptr when all agree. Slow: for tests
// and diagnostics.
const char* PositionError(int wtm);
