// Tuning constants of the selective search (the default; the classic search
// uses none of them). Depths in hundredths of a ply, scores in thousandths of
// a pawn.
#pragma once

// Late move reductions: quiet moves late in the order are searched this much
// shallower, LMR_BASE + ln(depth) * ln(move number) / LMR_DIVISOR plies.
constexpr double LMR_BASE = 0.75;
constexpr double LMR_DIVISOR = 3.0;
// Nodes shallower than this reduce nothing: the saving is small and the
// reduced search would drop straight into the quiescence search.
constexpr int LMR_MIN_DEPTH = 300;
// The first moves of a node are never reduced, whatever their kind.
constexpr int LMR_MIN_MOVES = 3;
// PV nodes reduce this much less: their result is the one shown and played.
constexpr int LMR_PV_LESS = 100;
// More where the side's evaluation fell since its last move, and off the
// principal variation where the table's move is a capture.
constexpr int LMR_FALLING_MORE = 100;
constexpr int LMR_HASH_CAPTURE_MORE = 100;

// Reverse futility pruning: a non-PV node at most this deep whose static
// evaluation exceeds beta by RFP_MARGIN per ply returns the evaluation.
constexpr int RFP_MAX_DEPTH = 800;
constexpr int RFP_MARGIN = 900;

// Null move: tried only when the static evaluation is at least beta, and
// reduced by NULL_BASE plus a ply per NULL_DEPTH_DIV of depth plus a ply per
// NULL_EVAL_DIV of evaluation above beta (at most NULL_EVAL_MAX).
constexpr int NULL_BASE = 300;
constexpr int NULL_DEPTH_DIV = 6;
constexpr int NULL_EVAL_DIV = 2000;
constexpr int NULL_EVAL_MAX = 300;
// A null-move cutoff is verified by a search of the same depth without the
// null move when the side has at most NULL_VERIFY_PIECES pieces or the node
// is at least NULL_VERIFY_DEPTH deep.
constexpr int NULL_VERIFY_PIECES = 1;
constexpr int NULL_VERIFY_DEPTH = 1000;

// Internal iterative reduction: a non-PV node at least this deep without a
// move from the table is searched a ply shallower.
constexpr int IIR_MIN_DEPTH = 400;

// Singular extension: at least this deep, a hash move whose entry is a lower
// bound (or exact) from at most SE_DEPTH_GAP shallower is extended a ply when
// every other move, searched to half the depth, stays SE_MARGIN per ply below
// the entry's score. If even that bound is at or above beta, several moves
// cut off and the node returns it (multi-cut).
constexpr int SE_MIN_DEPTH = 800;
constexpr int SE_DEPTH_GAP = 300;
constexpr int SE_MARGIN = 20;

// Futility pruning: in a non-PV node at most this deep whose evaluation plus
// FUTILITY_BASE plus FUTILITY_MARGIN per ply stays at or below alpha, quiet
// moves after the first (not giving check) are not searched.
constexpr int FUTILITY_MAX_DEPTH = 600;
constexpr int FUTILITY_BASE = 200;
constexpr int FUTILITY_MARGIN = 1000;

// Late move pruning: in a non-PV node at most this deep, quiet moves (not
// giving check) after the first LMP_BASE + plies^2 moves are not searched.
constexpr int LMP_MAX_DEPTH = 800;
constexpr int LMP_BASE = 3;

// SEE pruning: in a non-PV node at most this deep, a capture that loses more
// than SEE_MARGIN per ply in the exchange is not searched.
constexpr int SEE_MAX_DEPTH = 500;
constexpr int SEE_MARGIN = 1000;

// Quiet history: a cutoff adds HISTORY_BONUS per ply squared (at most
// HISTORY_BONUS_MAX) to its move and takes as much from the quiet moves tried
// before it, in the history of the side's moves, in that of replies to the
// move before and in that of follow-ups to the side's own move before. Late
// move reductions shrink by a ply per LMR_HISTORY_DIV of the three
// histories' mean and grow as much for a move with a bad one.
constexpr int HISTORY_BONUS = 32;
constexpr int HISTORY_BONUS_MAX = 2000;
constexpr int LMR_HISTORY_DIV = 8192;
// Quiet moves a node remembers for the history's penalty.
constexpr int QUIETS_KEPT = 64;
