// Entry points of the program's modes, called by the option dispatch.
// Each returns the program's exit status where it returns at all.
#pragma once

void RunBuildBook();     // -buildbook: temp file into book.bin/index.dat
void RunConvertPgn();    // -pgnsource: PGN games into the temp file
void RunInitTB();        // tablebase start-up
void RunAnalyseEpd();    // -analyse: EPD test suite
[[noreturn]] void RunXboard();  // xboard play: never returns
int RunPerft();          // -perft N [-fen ...]
int RunEval();           // -eval [-fen ...]
int RunBench();          // -bench
