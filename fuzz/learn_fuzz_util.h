// Scoring the replies of a short game with the master book, for the two
// master book targets.
#pragma once
#include <initializer_list>
#include <utility>

#include "board/epd.h"
#include "board/position.h"
#include "game/game_record.h"
#include "learn/learn.h"
#include "movegen/make.h"

// Plays the moves (from, to) from the initial position and lets the master
// book score the replies, along the game and from an empty history.
inline void ScoreRepliesAfter(std::initializer_list<std::pair<int, int>> moves) {
  SetInitialPosition();
  ResetGame(WHITE);
  for (const auto& m : moves) PlayMove(m.first, m.second, 0);
  int n_history = 0;
  const Move* history = GameMoves(&n_history);
  Move list[MAX_MOVES];
  int scores[MAX_MOVES] = {};
  int n = (int)(GenerateLegalMoves(list, game.wtm) - list);
  ScoreMoves(history, n_history, list, scores, n);
  ScoreMoves(history, 0, list, scores, n);
}
