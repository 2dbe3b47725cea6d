// Piece-square tables and the switches fixed at the start of every search.
#pragma once

// Search-start switches read by the evaluation.
extern bool develop_flag;   // minor-piece development still counts
extern int lost_castle_w;   // 0 or -300: charged if White loses its rights without castling
extern int lost_castle_b;

// Rebuilds psq_table and the switches for the current position and game record.
// Callers recompute psq_score afterwards (ComputePsqScore).
void PrepareEval();
// The same with the number of moves in the game record given, so that the switch
// to the late-game settings can be set up directly.
void PrepareEvalAtLength(int game_length);
