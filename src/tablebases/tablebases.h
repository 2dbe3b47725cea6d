// Endgame tablebases: start-up and the probe the main search makes.
#pragma once

// Looks for tables in the directory and reports how many men they cover.
void InitTB(const char* directory);
// 1 with the score of the current position for side wtm when the tables know it.
int ProbeTB(int wtm, int* score);
