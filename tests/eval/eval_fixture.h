// Set-up helpers shared by the evaluation tests.
#pragma once
#include "board/position.h"
#include "core/settings.h"
#include "eval/eval.h"
#include "eval/psq.h"
#include "search/hash.h"
#include "test_util.h"

// The classic evaluation answers every call while the guard lives.
struct ClassicEvaluation {
  int saved = classic_search;
  ClassicEvaluation() { classic_search = 1; }
  ~ClassicEvaluation() { classic_search = saved; }
};

// Sets a position up as a search started from it would see it, game_length moves
// into the game (the game record is not consulted, so tests do not depend on it).
inline void SetUpEval(const char* fen, int game_length = 0) {
  SetUp(fen);
  PrepareEvalAtLength(game_length);
  ComputePsqScore();
}

// Every term of the current position, with pos.wtm to move.
inline EvalBreakdown CurrentBreakdown(int* score = nullptr) {
  EvalBreakdown b{};
  int s = Evaluate(-INF_SCORE, INF_SCORE, 0, pos.wtm, &b);
  if (score) *score = s;
  return b;
}

inline EvalBreakdown BreakdownOf(const char* fen, int game_length = 0) {
  SetUpEval(fen, game_length);
  return CurrentBreakdown();
}
