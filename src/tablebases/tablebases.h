// Endgame tablebases: start-up and the probe the main search makes.
#pragma once
#include <string>
#include <vector>

// Where the gaviotatb package puts its tables, in the compression scheme the
// probing library takes as its default.
constexpr const char* DEFAULT_TB_DIR = "/usr/share/gaviotatb/gtb4";

// Looks for tables in the directory (or ','/';' list of directories); what
// it found (the folders, the tables, how many men they cover) goes to messages.
void InitTB(const char* directory, std::vector<std::string>* messages);
// 1 with the score of the current position for side wtm when the tables know it.
int ProbeTB(int wtm, int* score);

// First square of a side board (piece types by square) holding the king, or
// the given piece type; 127 with "Not found !" when there is none.
int FindKing(const int* board);
int FindPiece(const int* board, int type);
