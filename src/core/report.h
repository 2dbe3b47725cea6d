// The analysis report: a file that the EPD analysis opens and that the search
// and the game record write into when it is open.
#pragma once
#include <fstream>

extern std::ofstream report;
extern int report_open;
