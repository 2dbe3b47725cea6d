#include "book/san.h"

#include <string>

#include "test_util.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const char* const CASTLING = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq -";
const char* const PROMOTION = "3r3k/4P3/8/8/8/8/4p3/K7 w - -";

struct Case {
  const char* fen;
  const char* token;
  int wtm;
  int from, to, promotion;  // from -1: no move expected
  const char* printed;      // a line the conversion must print, or nullptr
};

}  // namespace

// Every token rule, with what is printed beside the move.
TEST(TestMove, TokenRules) {
  const Case cases[] = {
      {START, "e4", 1, E2, E4, 0, nullptr},
      {START, "Nf3", 1, G1, F3, 0, nullptr},
      {START, "Nf3+!?", 1, G1, F3, 0, nullptr},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", "exd5", 1, E4, D5, 0, nullptr},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", "ed5", 1, E4, D5, 0, nullptr},
      // Two knights reach d7: the from-file decides; with a capture too.
      {"7k/8/1N3N2/8/8/8/8/4K3 w - -", "Nbd7", 1, B6, D7, 0, nullptr},
      {"7k/8/1N3N2/8/8/8/8/4K3 w - -", "Nfd5", 1, F6, D5, 0, nullptr},
      {"7k/3r4/1N3N2/8/8/8/8/4K3 w - -", "Nfxd7", 1, F6, D7, 0, nullptr},
      // Two rooks on the e-file: the from-rank decides.
      {"k7/8/8/8/4R3/8/8/K3R3 w - -", "R1e2", 1, E1, E2, 0, nullptr},
      {"k7/8/8/8/4R3/8/4n3/K3R3 w - -", "R4xe2", 1, E4, E2, 0, nullptr},
      // Three queens reach e1: from-file and from-rank both written.
      {"1k6/8/8/8/4Q2Q/8/8/K6Q w - -", "Qh4e1", 1, H4, E1, 0, nullptr},
      {"1k6/8/8/8/4Q2Q/8/8/K6Q w - -", "Qe4xe1", 1, E4, E1, 0, nullptr},
      {"1k6/8/8/8/4Q2Q/8/8/K6Q w - -", "Qa1e1", 1, -1, 0, 0, "Find move : can't find 0\n4\n5\n"},
      // Only legal moves count: the knight on e2 is pinned.
      {"4k3/4r3/2N5/8/8/8/4N3/4K3 w - -", "Nd4", 1, C6, D4, 0, nullptr},
      // Promotions honour their letter; without one the queen is taken.
      {PROMOTION, "e8=N", 1, E7, E8, KNIGHT, nullptr},
      {PROMOTION, "e8N", 1, E7, E8, KNIGHT, nullptr},
      {PROMOTION, "e8=B+", 1, E7, E8, BISHOP, nullptr},
      {PROMOTION, "exd8=R+", 1, E7, D8, ROOK, nullptr},
      {PROMOTION, "exd8", 1, E7, D8, QUEEN, nullptr},
      {PROMOTION, "e8", 1, E7, E8, QUEEN, nullptr},
      {PROMOTION, "e8+", 1, E7, E8, QUEEN, nullptr},
      {PROMOTION, "e1=N", 0, E2, E1, KNIGHT, nullptr},
      {PROMOTION, "e8=K", 1, -1, 0, 0, "move e8=K is not valid\n"},
      // Castling, with a sign or in lower case; zeros are no castling.
      {CASTLING, "O-O", 1, E1, G1, 0, nullptr},
      {CASTLING, "o-o-o", 1, E1, C1, 0, nullptr},
      {CASTLING, "O-O+", 1, E1, G1, 0, nullptr},
      {CASTLING, "O-O-O#", 0, E8, C8, 0, nullptr},
      {CASTLING, "0-0", 1, -1, 0, 0, "move 0-0 is not valid\n"},
      {CASTLING, "O-O-O-O", 1, -1, 0, 0, "move O-O-O-O is not valid\n"},
      {START, "O-O", 1, -1, 0, 0, "Find move : can't find 4\n6\n6\n"},
      // A well-formed move that is not there: the search's report.
      {START, "Nf4", 1, -1, 0, 0, "Find move : can't find -1\n29\n2\n"},
      {START, "Ndf3", 1, -1, 0, 0, "Find move file : can't find 3\n21\n2\n"},
      {START, "R3e2", 1, -1, 0, 0, "Find move rank : can't find 2\n12\n4\n"},
      // Results end a game silently; other non-moves are reported.
      {START, "1-0", 1, -1, 0, 0, nullptr},
      {START, "0-1", 0, -1, 0, 0, nullptr},
      {START, "1/2-1/2", 1, -1, 0, 0, nullptr},
      {START, "*", 1, -1, 0, 0, "move * is not valid\n"},
      {START, "{best}", 1, -1, 0, 0, "move {best} is not valid\n"},
      {START, "", 1, -1, 0, 0, "move  is not valid\n"},
      {START, "N", 1, -1, 0, 0, "move N is not valid\n"},
      {START, "Nz9", 1, -1, 0, 0, "move Nz9 is not valid\n"},
      {START, "ex", 1, -1, 0, 0, "move ex is not valid\n"},
      {START, "e9", 1, -1, 0, 0, "move e9 is not valid\n"},
      // An EPD "bm" field may hold two moves: the first is read.
      {START, "Nf3 e4", 1, G1, F3, 0, nullptr},
  };
  for (const Case& c : cases) {
    ::SetUp(c.fen);
    Move m = 0;
    std::string out = CaptureOutput([&] { m = TestMove(c.token, c.wtm); });
    SCOPED_TRACE(std::string(c.token) + " in " + c.fen);
    EXPECT_EQ(out.rfind(std::string("Test move : [") + c.token + "]\n", 0), 0u) << out;
    if (c.from < 0) {
      EXPECT_EQ(m, 0u);
    } else {
      ASSERT_NE(m, 0u) << out;
      EXPECT_EQ(From(m), c.from);
      EXPECT_EQ(To(m), c.to);
      EXPECT_EQ(Promotion(m), c.promotion);
    }
    if (c.printed) {
      EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    } else {
      EXPECT_EQ(out.find('\n'), out.size() - 1) << "only the echo: " << out;
    }
  }
}

// Tokens of any length and content are read without reading past them.
TEST(TestMove, LongAndOddTokens) {
  ::SetUp(START);
  std::string long_token(5000, 'N');
  std::string odd = "e\xff\x80";
  CaptureOutput([&] {
    EXPECT_EQ(TestMove(long_token.c_str(), 1), 0u);
    EXPECT_EQ(TestMove(odd.c_str(), 1), 0u);
    EXPECT_EQ(TestMove("Qx", 1), 0u);
    EXPECT_EQ(TestMove("Bx1", 1), 0u);
  });
}
