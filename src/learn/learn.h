// The master opening book: annotated opening lines that score book moves
// along the moves of the current game.
#pragma once
#include "board/position.h"

// Loads the tree from the text file, or from its compiled form when that is current.
void OpenLearning(const char* text_name, const char* tree_name);
// Scores the moves the tree annotates after the game's moves (history, n_history).
void ScoreMoves(const Move* history, int n_history, const Move* moves, int* scores, int n_moves);
