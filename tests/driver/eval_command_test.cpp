// The -eval command: the board, the terms in order and the score.
#include <string>

#include "eval/eval.h"
#include "eval/tuned_eval.h"
#include "test_util.h"

namespace {

TEST(EvalMode, PrintsBoardTermsAndScore) {
  int status = -1;
  std::string out = RunQuelm("-eval -classic", "", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("| r | n | b | q | k | b | n | r |"), std::string::npos);
  EXPECT_NE(out.find("Development           -1000    -1000\n"), std::string::npos);
  EXPECT_NE(out.find("\nEvaluation: 0\n"), std::string::npos);

  out = RunQuelm("-eval -classic -fen \"8/8/4K3/4P3/8/8/8/k7 b - -\"", "", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("Pawn ending            2000        0\n"), std::string::npos);
  EXPECT_NE(out.find("\nEvaluation: -5340\n"), std::string::npos);
  // Terms appear in the order they are added, one line each.
  size_t last = 0;
  for (int t = 0; t < EVAL_TERMS; t++) {
    size_t at = out.find(std::string("\n") + eval_term_names[t] + " ");
    ASSERT_NE(at, std::string::npos) << eval_term_names[t];
    EXPECT_GT(at, last);
    last = at;
  }

  // Without -classic the tuned terms: in the initial position only the side
  // to move's tempo is left over.
  out = RunQuelm("-eval", "", &status);
  EXPECT_EQ(status, 0);
  last = 0;
  for (int t = 0; t < TUNED_TERMS; t++) {
    size_t at = out.find(std::string("\n") + tuned_term_names[t] + " ");
    ASSERT_NE(at, std::string::npos) << tuned_term_names[t];
    EXPECT_GT(at, last);
    last = at;
  }
  EXPECT_NE(out.find("\nEvaluation: " + std::to_string(eval_weights[W_TEMPO].mg) + "\n"),
            std::string::npos)
      << out;
}

}  // namespace
