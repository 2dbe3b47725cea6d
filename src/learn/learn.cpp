#include "learn/learn.h"

// No master book yet: nothing is loaded and no move is scored.
void OpenLearning(const char*, const char*) {}

void ScoreMoves(const Move*, int, const Move*, int*, int) {}
