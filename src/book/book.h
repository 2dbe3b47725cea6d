// The opening book in play: its index and the probe made before searching.
#pragma once
#include "board/position.h"

// Reads the index of the book; a missing or damaged book leaves play without one.
void OpenBook(const char* book_name, const char* index_name);
// A book move for side wtm in the current position, or 0.
Move BookMove(int wtm);
