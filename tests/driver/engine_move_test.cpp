// The move the engine plays in a game at a level below full strength.
#include "driver/engine_move.h"

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

  // The thinking output shows the one line asked for, not the lines it chose
  // from, and its last line is the move played (shown again at its depth when
  // the level chose another than the best).
  iteration_output = ITERATION_STANDARD;
  std::set<std::string> differed;
  for (int start = 1; start <= 12; start++) {
    StrengthRandom().Start(start);
    ::SetUp(MIDDLEGAME);
    Move ponder = 0, played = 0;
    std::string out = CaptureOutput([&] { played = GameMove(pos.wtm, GameLimits(), &ponder); });
    std::vector<std::string> lines;
    for (size_t at = 0; at < out.size(); at = out.find('\n', at) + 1)
      if (std::isdigit((unsigned char)out[at])) lines.push_back(out.substr(at, out.find('\n', at) - at));
    ASSERT_FALSE(lines.empty()) << out;
    std::set<std::string> depths;
    for (const std::string& l : lines) depths.insert(l.substr(0, l.find(' ')));
    EXPECT_GE(depths.size() + 1, lines.size()) << out;
    std::istringstream last(lines.back());
    std::string depth, score, time, nodes, first;
    last >> depth >> score >> time >> nodes >> first;
    EXPECT_EQ(first, CoordinateText(played)) << out;
    if (depths.size() < lines.size()) differed.insert(first);
  }
  EXPECT_FALSE(differed.empty()) << "the lowest level sometimes plays a move that is not its best";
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

// A game move under a clock takes a weaker level a share of the time full
// strength would spend: it does not answer at once.
TEST_F(WeakerLevel, TakesTimeOverAGameMove) {
  limit_strength = true;
  strength_elo = STRENGTH_ELO_MIN;
  SearchLimits timed = GameLimits();
  timed.game_time_ms = 600;
  StrengthRandom().Start(3);
  const int64_t start = ReadClock();
  Move m = Play(MIDDLEGAME, timed);
  // At least the share of a plain move, less its spread: 600 ms * 20% * 75%.
  EXPECT_GE(ReadClock() - start, 9) << "hundredths";
  EXPECT_TRUE(IsLegalMove(m, pos.wtm));

  MixRandom random;
  random.Start(1);
  for (int i = 0; i < 200; i++) {
    int64_t hard = ThinkingTimeMs(1000, false, &random), easy = ThinkingTimeMs(1000, true, &random);
    EXPECT_GE(hard, 375);
    EXPECT_LE(hard, 625);
    EXPECT_GE(easy, 150);
    EXPECT_LE(easy, 250);
  }
  EXPECT_EQ(ThinkingTimeMs(0, false, &random), 0);
  EXPECT_LE(ThinkingTimeMs(3, false, &random), 3);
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

// A weaker level names a reply to ponder on whenever the opponent has one,
// even when the line it plays ends at its first move: a table entry without
// a move (a null-move cutoff, a replaced slot) cuts the line short there.
TEST_F(WeakerLevel, EveryMoveComesWithAPonderMove) {
  limit_strength = true;
  strength_elo = 1800;
  for (int start = 1; start <= 6; start++) {
    StrengthRandom().Start(start);
    ::SetUp(MIDDLEGAME);
    ResetGame(pos.wtm);
    ClearHT();
    const int wtm = pos.wtm;
    Move moves[MAX_MOVES];
    Move* end = GenerateLegalMoves(moves, wtm);
    for (Move* m = moves; m < end; m++) {
      SaveState(0);
      MakeMove(*m, 0, wtm);
      StoreHT(0, EXACT, 5000, 1, 0);
      UnmakeMove(*m, 0, wtm);
    }
    Move m = 0, ponder = 0;
    CaptureOutput([&] { m = GameMove(wtm, GameLimits(), &ponder); });
    ASSERT_TRUE(IsLegalMove(m, wtm)) << start;
    ASSERT_NE(ponder, 0) << "no ponder move after " << CoordinateText(m) << ", start " << start;
    SaveState(0);
    MakeMove(m, 0, wtm);
    EXPECT_TRUE(IsLegalMove(ponder, 1 - wtm)) << start;
    UnmakeMove(m, 0, wtm);
  }
}
