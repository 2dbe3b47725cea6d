// The -eval mode: the evaluation of one position, term by term.
#include <cstdio>
#include <iostream>

#include "board/epd.h"
#include "board/position.h"
#include "core/score.h"
#include "driver/tools.h"
#include "driver/options.h"
#include "eval/eval.h"
#include "eval/network.h"
#include "eval/psq.h"
#include "eval/tuned_eval.h"
#include "core/settings.h"

static void PrintRow(const char* name, int white, int black) {
  char line[80];
  std::snprintf(line, sizeof line, "%-18s %8d %8d", name, white, black);
  std::cout << line << std::endl;
}

int RunEval() {
  if (fen.empty()) SetInitialPosition();
  else ReadEpd(fen.c_str());
  // Prepare again, as a search from here would: the initial position gets its
  // castling rights only after its setup has prepared the tables.
  PrepareEval();
  ComputePsqScore();
  PrintBoard();

  std::cout << "Term                  White    Black" << std::endl;
  int white = 0, black = 0, score;
  if (classic_search) {
    EvalBreakdown breakdown;
    score = Evaluate(-INF_SCORE, INF_SCORE, 0, pos.wtm, &breakdown);
    for (int t = 0; t < EVAL_TERMS; t++) {
      PrintRow(eval_term_names[t], breakdown.white[t], breakdown.black[t]);
      white += breakdown.white[t];
      black += breakdown.black[t];
    }
  } else {
    // Each term blended between middlegame and endgame as the total is, so
    // the rows may miss the total by rounding.
    TunedBreakdown breakdown;
    score = EvaluateTuned(pos.wtm, &breakdown);
    for (int t = 0; t < TUNED_TERMS; t++) {
      PrintRow(tuned_term_names[t], breakdown.white[t], breakdown.black[t]);
      white += breakdown.white[t];
      black += breakdown.black[t];
    }
  }
  PrintRow("Total", white, black);
  std::cout << "Evaluation: " << score << std::endl;
  if (!classic_search)
    std::cout << "Network (" << NetworkSource() << "): " << EvaluateNetwork(pos.wtm, 0)
              << (use_network ? " (in use)" : " (not in use: Use Network is off)") << std::endl;
  return 0;
}
