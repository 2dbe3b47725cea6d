// The record of the game being played: its moves, the state before each, and
// playing and taking back moves on the board.
#pragma once
#include "board/position.h"
#include "movegen/make.h"

struct GameRecord {
  int n_played;
  Move moves[MAX_GAME_MOVES];
  int ep_flag[MAX_GAME_MOVES];
  int wtm;
};

extern GameRecord game;

void ResetGame(int wtm);
void PlayMove(int from, int to, int promotion);
void PlayGivenMove(Move move);
void TakeBack();
int GameLength();
// The moves played so far, oldest first; their number goes to *n.
const Move* GameMoves(int* n);

// Called for every move played into the record, just before it is made on the
// board; the search installs the ageing of its history here.
void SetPlayedMoveHook(void (*hook)());
