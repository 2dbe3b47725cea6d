// The engine's answer in a position: from the opening books when they may
// answer, else from the search.
#pragma once
#include "board/position.h"
#include "search/limits.h"

// The books answer only a request for one line of all moves while they are
// on; several lines or a chosen set of moves are an analysis of the position.
bool BooksMayAnswer(const SearchLimits& limits);

// A book move when the books may answer and hold one, else Think's move.
Move BookOrSearch(int wtm, const SearchLimits& limits, Move* ponder_move, Move expected = 0);

// The move to play in a game: BookOrSearch at the playing strength set. A
// weaker level searches less and chooses among its best lines; analysis, a
// mate search and a request for several lines or chosen moves are always
// answered at full strength.
Move GameMove(int wtm, const SearchLimits& limits, Move* ponder_move);

// 1 when the last BookOrSearch or GameMove answered from the books without searching.
extern int book_move_found;
