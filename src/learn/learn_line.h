// The lines of "learn.txt": moves from the initial position, White first,
// each with an optional annotation mark ("!!", "!", "!?", "?!", "?", "??").
//
//   1. e4 e5! Nf3 Nc6 Bb5!? a6
//   d4 Nf6 c4 e6 Nc3 Bb4 Qc2 O-O
//   * e5!!                        (* stands for any move)
//
// Moves are short algebraic without check marks being needed: a piece letter
// (K Q R B N; O-O, O-O-O, also with o or 0), an optional from-file or
// from-rank, an optional x, the target square, and for a pawn reaching the
// first or eighth rank its promotion letter (e8Q, e8=q). Only one leading
// move number ("1." or "1") is allowed.
#pragma once
#include <string>
#include <vector>

#include "learn/learn_tree.h"

// Room for the moves of one line; a longer line keeps its first moves.
constexpr int MAX_LEARN_KEYS = 500;

// Whether a line (with its line end) is passed over without a message: shorter
// than 3 characters, or holding '[', '@' or ';' anywhere.
bool LearnLineSkipped(const std::string& line);

// Reads the keys of a line into keys (room for MAX_LEARN_KEYS) and their
// number into *n. Returns 0, or the number of the error that stops the line.
// *truncated tells whether moves after the last room were left unread.
int ReadLearnKeys(const std::string& line, LearnKey* keys, int* n, bool* truncated);

// Adds the line to the tree, or reports its error and drops it.
void ParseLearnLine(const std::string& line, std::vector<std::string>* messages);
