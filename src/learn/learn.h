// The master opening book: annotated opening lines, written by hand in
// "learn.txt" and kept compiled in "learn.bin", that score the moves of the
// current position along the moves of the game.
#pragma once
#include <string>
#include <vector>
#include "board/position.h"

// Loads the tree from the tree file when it is newer than the text file, and
// otherwise rebuilds it from the text file and saves it there.
void OpenLearning(const char* text_name, const char* tree_name, std::vector<std::string>* messages);
// Follows the game's moves (history, n_history) down the tree and sets the
// score of each move the tree annotates there to ten million times the mark's
// value (-3..3); other scores are left alone. Prints what it finds.
void ScoreMoves(const Move* history, int n_history, const Move* moves, int* scores, int n_moves);
