// The move the engine plays in a game at a level below full strength.
#include "driver/engine_move.h"

#include <cctype>
#include <set>
#include <string>

#include "board/move_text.h"
#include "core/clock.h"
#include "core/settings.h"
#include "game/game_record.h"
#include "movegen/attacks.h"
#include "movegen/make.h"
#include "movegen/movegen.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "test_util.h"

namespace {

// A middlegame with several reasonable moves.
const char* const MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/P3BPPP/R2QKB1R w KQ -";

class WeakerLevel : public testing::Test {
 protected:
  void SetUp() override {
    InitEngineOnce();
    InitTestHashTable();
    use_books = 0;
    iteration_output = ITERATION_SILENT;
  }
  void TearDown() override {
    use_books = 1;
    limit_strength = false;
    strength_elo = STRENGTH_ELO_DEFAULT;
    iteration_output = ITERATION_DIAGNOSTIC;
  }
  // The move played in the position, and the nodes it took.
  Move Play(const char* fen, const SearchLimits& limits, int64_t* nodes = nullptr) {
    ::SetUp(fen);
    ResetGame(pos.wtm);
    ClearHT();
    Move m = 0, ponder = 0;
    CaptureOutput([&] { m = GameMove(pos.wtm, limits, &ponder); });
    if (nodes) *nodes = TotalNodes();
    return m;
  }
  static SearchLimits GameLimits() {
    SearchLimits limits;
    limits.time = FixedBudget(500);
    return limits;
  }
};

}  // namespace

// The lowest level searches within its budget and varies its legal moves;
// full strength searches beyond it; analysis and a mate search are never
// weakened.
TEST_F(WeakerLevel, SearchesLessAndVaries) {
  limit_strength = true;
  strength_elo = STRENGTH_ELO_MIN;
  const int64_t budget = PlanForElo(STRENGTH_ELO_MIN).nodes;
  std::set<std::string> moves;
  for (int start = 1; start <= 20; start++) {
    StrengthRandom().Start(start);
    int64_t nodes = 0;
    Move m = Play(MIDDLEGAME, GameLimits(), &nodes);
    EXPECT_TRUE(IsLegalMove(m, pos.wtm)) << start;
    EXPECT_LE(nodes, budget + budget / 2) << start;
    moves.insert(CoordinateText(m));
  }
  EXPECT_GE(moves.size(), 2u);

  // The thinking output shows the one line asked for, not the lines it chose from.
  iteration_output = ITERATION_STANDARD;
  ::SetUp(MIDDLEGAME);
  Move ponder = 0;
  std::string out = CaptureOutput([&] { GameMove(pos.wtm, GameLimits(), &ponder); });
  std::set<std::string> depths;
  int lines = 0;
  for (size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
    if (!std::isdigit((unsigned char)out[at])) continue;
    depths.insert(out.substr(at, out.find(' ', at) - at));
    lines++;
  }
  EXPECT_GT(lines, 0) << out;
  EXPECT_EQ((size_t)lines, depths.size()) << out;
  iteration_output = ITERATION_SILENT;

  SearchLimits analysis = GameLimits();
  analysis.analysis = true;
  analysis.depth = 7;
  int64_t nodes = 0;
  Play(MIDDLEGAME, analysis, &nodes);
  EXPECT_GT(nodes, 4 * budget);

  limit_strength = false;
  SearchLimits full = GameLimits();
  full.depth = 7;
  Play(MIDDLEGAME, full, &nodes);
  EXPECT_GT(nodes, 4 * budget);
}

// However weak, a level takes a mate in one and does not walk into one.
TEST_F(WeakerLevel, MatesInOne) {
  limit_strength = true;
  strength_elo = STRENGTH_ELO_MIN;
  const struct {
    const char* fen;
    const char* move;  // the only move, or nullptr: any move but into a mate
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -", "a1a8"},
      // Re1 mates unless the knight covers e1 or a pawn gives the king air.
      {"4r1k1/5ppp/8/8/8/8/5PPP/N5K1 w - -", nullptr},
  };
  for (const auto& c : cases) {
    for (int start = 1; start <= 10; start++) {
      StrengthRandom().Start(start);
      Move m = Play(c.fen, GameLimits());
      const int wtm = pos.wtm;
      ASSERT_TRUE(IsLegalMove(m, wtm)) << c.fen;
      if (c.move) {
        EXPECT_STREQ(CoordinateText(m), c.move) << start;
        continue;
      }
      const std::string played = CoordinateText(m);
      SaveState(0);
      MakeMove(m, 0, wtm);
      Move replies[MAX_MOVES];
      Move* end = GenerateLegalMoves(replies, 1 - wtm);
      for (Move* r = replies; r < end; r++) {
        SaveState(1);
        MakeMove(*r, 1, 1 - wtm);
        Move answers[MAX_MOVES];
        bool mated =
            GenerateLegalMoves(answers, wtm) == answers && Attacked(wtm ? pos.w_king_sq : pos.b_king_sq, 1 - wtm);
        EXPECT_FALSE(mated) << played << " allows " << CoordinateText(*r);
        UnmakeMove(*r, 1, 1 - wtm);
      }
      UnmakeMove(m, 0, wtm);
    }
  }
}
