// PGN move text: the forms a PGN reader expects, and every legal move of
// many positions reading back as itself.
#include "game/notation.h"

#include <fstream>
#include <string>

#include "book/san.h"
#include "movegen/make.h"
#include "movegen/position_check.h"
#include "test_util.h"

namespace {

Move Find(int from, int to, int promotion, int wtm) { return FindLegalMove(wtm, from, to, promotion); }

}  // namespace

TEST(PgnMoveText, Forms) {
  struct Case {
    const char* fen;
    int from, to, promotion;
    const char* text;
  } cases[] = {
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq -", E1, G1, 0, "O-O"},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq -", E8, C8, 0, "O-O-O"},
      // Two knights reach d7: the file; two rooks on a file: the rank; three queens: both.
      {"7k/8/1N3N2/8/8/8/8/4K3 w - -", B6, D7, 0, "Nbd7"},
      {"k7/8/8/8/4R3/8/4n3/K3R3 w - -", E4, E2, 0, "R4xe2"},
      {"1k6/8/8/8/4Q2Q/8/8/K6Q w - -", H4, E1, 0, "Qh4e1"},
      // A pinned rival does not count.
      {"4k3/4r3/2N5/8/8/8/4N3/4K3 w - -", C6, D4, 0, "Nd4"},
      {"3r3k/4P3/8/8/8/8/4p3/K7 w - -", E7, D8, KNIGHT, "exd8=N"},
      {"3r3k/4P3/8/8/8/8/4p3/K7 w - -", E7, E8, QUEEN, "e8=Q+"},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6", E5, F6, 0, "exf6"},
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -", A1, A8, 0, "Ra8#"},
  };
  for (const auto& c : cases) {
    ::SetUp(c.fen);
    Move m = Find(c.from, c.to, c.promotion, pos.wtm);
    ASSERT_NE(m, 0) << c.fen;
    EXPECT_STREQ(PgnMoveText(m, pos.wtm), c.text) << c.fen;
  }
}

// Over the perft suite's positions: the text of every legal move converts
// back to that move, and the position is left as it was.
TEST(PgnMoveText, ReadsBackAsItself) {
  std::ifstream suite(std::string(QUELM_TEST_DATA) + "/perftsuite.epd");
  std::string line;
  int checked = 0;
  while (std::getline(suite, line)) {
    ::SetUp(line.substr(0, line.find(';')).c_str());
    int wtm = pos.wtm;
    if (!PositionIsValid(wtm)) continue;
    Move list[MAX_MOVES];
    Move* end = GenerateLegalMoves(list, wtm);
    uint64_t key = pos.hash_key;
    for (Move* m = list; m < end; m++) {
      std::string text = PgnMoveText(*m, wtm);
      Move back = 0;
      CaptureOutput([&] { back = TestMove(text.c_str(), wtm); });
      EXPECT_EQ(back, *m) << line << " " << text;
      checked++;
    }
    EXPECT_EQ(pos.hash_key, key);
    EXPECT_EQ(PositionError(wtm), nullptr);
  }
  EXPECT_GT(checked, 1000);
}
