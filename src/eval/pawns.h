// Everything that depends on the pawns alone: file masks, structure score,
// king shelter and passed pawns, cached per pawn configuration.
#pragma once
#include "core/per_thread.h"
#include "eval/pawn_hash.h"

// Bit f set when the side has a pawn on file f; left by the last evaluation.
extern PER_THREAD int w_pawn_files;
extern PER_THREAD int b_pawn_files;

// Fills entry (whose passed set the caller has cleared) for the current position
// and sets w_pawn_files and b_pawn_files. The key is not touched.
void ComputePawnEntry(PawnEntry& entry);
