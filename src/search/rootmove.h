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
