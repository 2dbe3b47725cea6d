// The root move list and the search of the root position.
#pragma once
#include "core/per_thread.h"
#include "board/position.h"
#include "movegen/make.h"

// A root entry keeps the whole row the search leaves (at most PV_ROWS moves).
constexpr int ROOT_PV_SIZE = 128;

struct RootMove {
  Move move;
  int nodes;
  int score;
  int depth;
  Move pv[ROOT_PV_SIZE];
  int pv_length;
};

struct RootInfo {
  int n_moves;
  int searching;  // the entry the root search is busy with, for status requests
  RootMove moves[MAX_MOVES];  // room for every legal move of an accepted set-up
};

extern PER_THREAD RootInfo root_info;

void BuildRootList(int wtm);
void SortRootMoves();
void MoveToFront(int move_number);
void RecordRootMove(int move_number, int score, int depth, int nodes);
int RootSearch(int alpha, int beta, int depth, int wtm);

// Several best lines: entry 0 gets the best move, entry 1 the best of the
// rest, and so on for `lines` entries, each with its own score and line; the
// finished ones end in order of score. Returns the score of entry 0.
int MultiLineRootSearch(int lines, int depth, int wtm);

// Keeps only the root moves that the list names; a list that names none
// leaves every move. Returns the number of moves kept.
int KeepRootMoves(const Move* allowed, int n_allowed);

// Progress reports for a protocol: the root move about to be searched (its
// number counted from 1), and a first move that fell outside the window it
// was searched with (FAIL_HIGH: the score is a lower bound, FAIL_LOW: an
// upper bound), before it is searched again.
void SetRootMoveHook(void (*hook)(Move move, int number));
void SetRootBoundHook(void (*hook)(Move move, int score, int flag));
