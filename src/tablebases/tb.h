// Endgame tablebase glue.
#pragma once

// 1 with the score of the current position for side wtm when the tables know it.
int ProbeTB(int wtm, int* score);
