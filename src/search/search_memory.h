// What the search remembers from one search to the next, and its connection
// to the lower layers that must keep that memory right.
#pragma once

// Forgets everything learnt about earlier positions: the transposition table,
// the pawn table, the history and the lazy-evaluation margin.
void ResetSearchMemory();

// Installs the search's hooks in the lower layers, once at program start:
// every position setup resets the search memory and prepares the evaluation,
// every move played into the game record ages the history, and a captured
// king's diagnostic shows the line being searched.
void InitSearch();
