// The record of the game being played, and moves as text.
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

// Short algebraic text without disambiguation, ending in a space.
const char* MoveText(Move move);
// The same with "+" or "#" for the side now to move (the move already made).
const char* MoveTextWithCheck(Move move, int wtm);
// Long diagnostic form on standard output, no line end.
void PrintMove(Move move);
// PrintMove for each move of a zero-terminated list.
void PrintMoveList(const Move* moves);
// The variation in check-marking text to the analysis report; leaves it made on the board.
void WritePv(const Move* moves, int n, int wtm);
// Coordinate text ("e2e4", "e7e8q") in a static buffer.
const char* CoordinateText(Move move);
