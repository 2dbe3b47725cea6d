// The main search. Only the current line exists so far: the move made at each
// ply of the line being searched, read by the captured-king diagnostic.
#pragma once
#include "board/position.h"

constexpr int MAX_LINE = 128;
extern Move current_line[MAX_LINE];
