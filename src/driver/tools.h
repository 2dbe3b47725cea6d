// Command-line tools for users and testers: perft, the evaluation breakdown
// and the bench. Each returns the program's exit status.
#pragma once

int RunPerft();  // -perft N [-fen ...]
int RunEval();   // -eval [-fen ...]
int RunBench();  // -bench
