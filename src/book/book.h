// The opening book in play: its index, the cluster of the position probed,
// and the move chosen from it before searching.
#pragma once
#include <string>
#include <vector>
#include "board/position.h"
#include "book/book_format.h"

// Reads the index file and opens the book file for the probes. Prints "Cannot
// open index file" or "Cannot open index book " with the path and the reason,
// or "Index file size isn't right"
// and leaves play without a book when one of them fails.
void OpenBook(const char* book_name, const char* index_name, std::vector<std::string>* messages);
// Loads the cluster of the key: as many records as the book file really
// holds, those filed under another cluster left out with a message.
void LoadCluster(uint64_t key);
// The record of the key in the loaded cluster, or nullptr.
const BookRecord* FindInCluster(uint64_t key);
// True when the own opening book (book.bin with its index.dat) is open.
bool OwnBookOpen();
// A book move for side wtm (1 White, 0 Black) in the current position, or 0:
// from the polyglot book when one is open and has a move, otherwise from the
// own book with the master book.
Move BookMove(int wtm);
// Whether move m of side wtm is one the books in use offer in the current
// position (a polyglot move with a weight, or one the own book scores).
bool IsBookMove(Move m, int wtm);
// True when the last move BookMove returned came from the polyglot book.
bool BookMoveFromPolyglot();
// Sorts moves and scores together, highest score first, keeping the order of
// equal scores.
void SortByScore(Move* moves, int* scores, int n);
// How many of the sorted scores are candidates for the choice: the best, and
// those after it that are above 3 and less than 100 below it, in a row.
int CountCandidates(const int* scores, int n);

// Tests fix the starting value of the choice among candidates (taken from the clock
// otherwise); a negative value goes back to the clock.
void SetBookRandomStart(long start);
