#include "movegen/movegen.h"

#include <set>

#include "board/move_text.h"
#include "movegen/attacks.h"
#include "movegen/position_check.h"
#include "movegen_helpers.h"

namespace {

std::vector<Move> Captures(int wtm) {
  Move list[MAX_MOVES];
  return MoveList(list, GenerateCaptures(list, wtm));
}
std::vector<Move> NonCaptures(int wtm) {
  Move list[MAX_MOVES];
  return MoveList(list, GenerateNonCaptures(list, wtm));
}
std::vector<Move> Evasions(int wtm) {
  Move list[MAX_MOVES];
  return MoveList(list, GenerateCheckEvasions(list, wtm));
}
std::vector<Move> Legal(int wtm) {
  Move list[MAX_MOVES];
  return MoveList(list, GenerateLegalMoves(list, wtm));
}

std::vector<Move> PawnMoves(const std::vector<Move>& moves) {
  std::vector<Move> pawns;
  for (Move m : moves)
    if (Piece(m) == PAWN) pawns.push_back(m);
  return pawns;
}

// Castling is the king's two-file step; nothing else moves a king that far.
std::string CastlingText(const std::vector<Move>& moves) {
  std::vector<Move> castles;
  for (Move m : moves)
    if (Piece(m) == KING && (From(m) - To(m) == 2 || To(m) - From(m) == 2)) castles.push_back(m);
  return ListText(castles);
}

TEST(MoveOrder, InitialPosition) {
  ::SetUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_TRUE(Captures(WHITE).empty());
  const std::string expected =
      "b1a3 b1c3 g1f3 g1h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 "
      "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3";
  EXPECT_EQ(ListText(NonCaptures(WHITE)), expected);
  EXPECT_EQ(ListText(Legal(WHITE)), expected);

  ::SetUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_TRUE(Captures(BLACK).empty());
  EXPECT_EQ(ListText(NonCaptures(BLACK)),
            "b8a6 b8c6 g8f6 g8h6 a7a5 b7b5 c7c5 d7d5 e7e5 f7f5 g7g5 h7h5 "
            "a7a6 b7b6 c7c6 d7d6 e7e6 f7f6 g7g6 h7h6");
}

TEST(MoveOrder, PiecesByTypeThenPawnSets) {
  // Captures: knights, rooks, bishops, queens, king, then the pawns.
  ::SetUp("r3k3/8/2r5/3p4/1N1Q4/2p5/1P6/R3K2B w - - 0 1");
  EXPECT_EQ(ListText(Captures(WHITE)), "b4d5 b4c6 a1a8 h1d5 d4c3 d4d5 b2c3");
  // The evasion generator takes bishops before rooks.
  ::SetUp("1k6/8/8/Q3r3/8/7R/2B5/4K1N1 w - - 0 1");
  EXPECT_EQ(ListText(Evasions(WHITE)), "e1d1 e1f1 e1d2 e1f2 g1e2 c2e4 h3e3 a5e5");
}

TEST(MoveOrder, PromotionTriplesAndQueenPromotions) {
  struct Case {
    const char* fen;
    int wtm;
    const char* captures;
    const char* pawn_non_captures;
  } cases[] = {
      {"r3k3/1P6/8/8/8/8/8/4K3 w - -", WHITE, "b7b8q b7a8q", "b7a8r b7a8b b7a8n b7b8n b7b8r b7b8b"},
      {"4k3/8/8/8/8/8/1p6/R3K3 b - -", BLACK, "b2b1q b2a1q", "b2a1r b2a1b b2a1n b2b1n b2b1r b2b1b"},
      // Pawn captures are walked by destination, promotions among them.
      {"4kr2/6P1/p7/1P6/8/8/8/4K3 w - -", WHITE, "g7g8q b5a6 g7f8q", "b5b6 g7f8r g7f8b g7f8n g7g8n g7g8r g7g8b"},
      {"4k3/8/8/8/1p6/P7/6p1/4KR2 b - -", BLACK, "g2g1q g2f1q b4a3", "b4b3 g2f1r g2f1b g2f1n g2g1n g2g1r g2g1b"},
  };
  for (const Case& c : cases) {
    ::SetUp(c.fen);
    std::vector<Move> captures = Captures(c.wtm);
    EXPECT_EQ(ListText(PawnMoves(captures)), c.captures) << c.fen;
    EXPECT_EQ(ListText(PawnMoves(NonCaptures(c.wtm))), c.pawn_non_captures) << c.fen;
  }
  ::SetUp("r3k3/1P6/8/8/8/8/8/4K3 w - -");
  EXPECT_EQ(Captures(WHITE)[1], MakeMoveWord(B7, A8, PAWN, ROOK, QUEEN));
}

TEST(MoveGeneration, EnPassantOnlyOntoATrueTargetSquare) {
  ::SetUp("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  ASSERT_EQ(pos.ep_square, D6);
  std::vector<Move> captures = Captures(WHITE);
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0], MakeMoveWord(E5, D6, PAWN, PAWN));
  EXPECT_EQ(pos.sq[D6], 0);
  EXPECT_EQ(ValidMove(captures[0], WHITE), 1);

  // No target square: A1 is never one, even for a pawn that could reach it.
  ::SetUp("4k3/8/8/8/8/8/1p6/4K3 b - - 0 1");
  ASSERT_EQ(pos.ep_square, 0);
  EXPECT_EQ(ListText(Captures(BLACK)), "b2b1q");
  EXPECT_EQ(ValidMove(MakeMoveWord(B2, A1, PAWN, PAWN, QUEEN), BLACK), 0);
  EXPECT_EQ(ValidMove(MakeMoveWord(B2, A1, PAWN, 0, QUEEN), BLACK), 0);

  // A target square without the pawn that passed it is dropped at setup,
  // so no capture onto it is generated.
  ::SetUp("4k3/8/8/3P4/8/8/8/4K3 w - c6 0 1");
  EXPECT_EQ(pos.ep_square, 0);
  EXPECT_TRUE(Captures(WHITE).empty());
}

TEST(MoveGeneration, CastlingConditions) {
  struct Case {
    const char* fen;
    int wtm;
    const char* castles;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", WHITE, "e1g1 e1c1"},
      {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq -", WHITE, ""},          // in check
      {"r3kr2/8/8/8/8/8/8/R3K2R w KQq -", WHITE, "e1c1"},          // f1 attacked
      {"r3k1r1/8/8/8/8/8/8/R3K2R w KQq -", WHITE, "e1c1"},         // g1 attacked
      {"r2rk3/8/8/8/8/8/8/R3K2R w KQ -", WHITE, "e1g1"},           // d1 attacked
      {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq -", WHITE, "e1g1"},        // a man on b1
      {"1r2k2r/8/8/8/8/8/8/R3K2R w KQk -", WHITE, "e1g1 e1c1"},    // b1 attacked only
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq -", WHITE, "e1g1"},          // one right
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", BLACK, "e8g8 e8c8"},
      {"r3k2r/8/8/8/8/8/8/R2RK2R b Kkq -", BLACK, "e8g8"},         // d8 attacked
      {"r3k2r/8/8/8/8/8/8/1R2K1R1 b kq -", BLACK, "e8c8"},         // g8 attacked, b8 attacked
      {"r3k2r/8/8/8/8/8/8/4K3 b - -", BLACK, ""},                  // no rights
  };
  for (const Case& c : cases) {
    ::SetUp(c.fen);
    std::vector<Move> non_captures = NonCaptures(c.wtm);
    EXPECT_EQ(CastlingText(non_captures), c.castles) << c.fen;
    // The validity test agrees on all four castling moves.
    for (int from : {(int)E1, (int)E8})
      for (int to : {from + 2, from - 2}) {
        Move m = MakeMoveWord(from, to, KING);
        bool generated = std::find(non_captures.begin(), non_captures.end(), m) != non_captures.end();
        EXPECT_EQ(ValidMove(m, c.wtm), generated ? 1 : 0) << c.fen << " " << CoordinateText(m);
      }
  }
}

// Fischer random castling is the king taking its own rook; the squares both
// men cross must be empty and the king's path safe, also where the castling
// rook itself shields a square of it.
TEST(MoveGeneration, FischerRandomCastlingConditions) {
  struct Case {
    const char* fen;
    const char* castles;  // the king onto its rook, in generation order
  } cases[] = {
      {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1h1 g1b1"},       // the king already on g1: only the rook moves
      {"4k3/8/8/8/8/8/8/RK4R1 w GA - 0 1", "b1g1 b1a1"},
      {"4k3/8/8/8/8/8/8/RK3NR1 w GA - 0 1", "b1a1"},               // f1, the rook's target, taken
      {"4k3/8/8/8/8/8/8/RKN3R1 w GA - 0 1", ""},                   // c1 taken: on both kings' paths
      {"4k3/8/8/8/8/8/8/RK1N2R1 w GA - 0 1", ""},                  // d1 taken: the long rook's target
      {"4k3/8/8/8/8/8/3r4/RK4R1 w GA - 0 1", "b1a1"},              // d1 attacked: only O-O crosses it
      {"3rk3/8/8/8/8/8/8/RK4R1 w GA - 0 1", "b1a1"},               // the same from d8: the long rook may land there
      {"4k3/8/8/8/8/8/8/rR3K2 w B - 0 1", ""},                     // the b1 rook shields c1 and d1 from a1
      {"4k3/8/8/8/8/8/8/1R3K2 w B - 0 1", "f1b1"},
      {"2r1k3/8/8/8/8/8/8/1R3K2 w B - 0 1", ""},                   // c1 attacked
      {"bbrknq1r/ppppppp1/8/7p/5n2/3P4/PPP1PNPP/BBKRNQR1 b c - 0 9", "d8c8"},  // king and rook swap squares
  };
  for (const Case& c : cases) {
    ::SetUp(c.fen);
    EXPECT_EQ(pos.chess960, 1) << c.fen;
    std::vector<Move> non_captures = NonCaptures(pos.wtm);
    std::vector<Move> castles;
    for (Move m : non_captures)
      if (CastlingSide(m)) castles.push_back(m);
    EXPECT_EQ(ListText(castles), c.castles) << c.fen;
    // A king step of two files is no castling here.
    const int king = pos.wtm ? pos.w_king_sq : pos.b_king_sq;
    for (int to : {king + 2, king - 2}) {
      if (to >= 0 && to < 64 && Rank(to) == Rank(king)) {
        EXPECT_EQ(ValidMove(MakeMoveWord(king, to, KING), pos.wtm), 0) << c.fen;
      }
    }
    // The validity test agrees with the generator on each castling.
    for (Move m : castles) EXPECT_EQ(ValidMove(m, pos.wtm), 1) << c.fen << " " << CoordinateText(m);
  }
}

// Castling text in both written forms: the king's step and the king onto
// its rook, in the usual game and in Fischer random.
TEST(MoveText, CastlingInBothForms) {
  ::SetUp("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  const Move short_castle = MakeMoveWord(E1, G1, KING);
  EXPECT_STREQ(KingTakesRookText(short_castle), "e1h1");
  EXPECT_STREQ(KingTakesRookText(MakeMoveWord(E1, C1, KING)), "e1a1");
  EXPECT_STREQ(KingTakesRookText(MakeMoveWord(E1, F1, KING)), "e1f1");
  EXPECT_EQ(FindCoordinateMove(WHITE, "e1g1"), short_castle);
  EXPECT_EQ(FindCoordinateMove(WHITE, "e1h1"), short_castle);
  EXPECT_EQ(FindCastling(WHITE, true), short_castle);
  ::SetUp("4k3/8/8/8/8/8/8/RK4R1 w GA - 0 1");
  const Move long_castle = MakeMoveWord(B1, A1, KING);
  EXPECT_EQ(FindCoordinateMove(WHITE, "b1a1"), long_castle);
  EXPECT_EQ(FindCoordinateMove(WHITE, "b1g1"), MakeMoveWord(B1, G1, KING));
  EXPECT_EQ(FindCastling(WHITE, false), long_castle);
  EXPECT_STREQ(KingTakesRookText(long_castle), "b1a1");
  // The king's step to c1 is a plain king move here, not the castling.
  EXPECT_EQ(FindCoordinateMove(WHITE, "b1c1"), MakeMoveWord(B1, C1, KING));
  EXPECT_EQ(CastlingSide(MakeMoveWord(B1, C1, KING)), 0);
  EXPECT_EQ(CastlingSide(long_castle), -1);
  // A rook two files from the king: its castling is no two-file king step
  // of the usual game, in either direction of the text.
  ::SetUp("4k3/8/8/8/8/8/8/3K1R2 w F - 0 1");
  const Move rook_two_away = MakeMoveWord(D1, F1, KING);
  EXPECT_STREQ(KingTakesRookText(rook_two_away), "d1f1");
  EXPECT_EQ(FindCoordinateMove(WHITE, "d1f1"), rook_two_away);
  EXPECT_EQ(FindCoordinateMove(WHITE, "d1g1"), rook_two_away);
  EXPECT_EQ(FindCoordinateMove(WHITE, "d1h1"), 0u);
}

TEST(CheckEvasions, Examples) {
  struct Case {
    const char* fen;
    int wtm;
    const char* evasions;
  } cases[] = {
      // Double check: the king alone moves; not back along the rook's line.
      {"4k3/8/8/8/8/5n2/7R/r3K3 w - -", WHITE, "e1e2 e1f2"},
      // The king takes an undefended adjacent checker, not a defended one.
      {"4k3/8/8/8/8/8/8/3qK3 w - -", WHITE, "e1d1 e1f2"},
      {"3rk3/8/8/8/8/8/8/3qK3 w - -", WHITE, "e1f2"},
      // A knight's check can only be answered by taking it or by the king.
      {"4k3/8/8/8/8/3n4/6Q1/R3KB1R w KQ -", WHITE, "e1d1 e1d2 e1e2 f1d3"},
      // A pawn's check likewise; no blocking squares.
      {"4k3/8/8/8/8/8/3p1Q2/1N2K3 w - -", WHITE, "e1d1 e1f1 e1d2 e1e2 b1d2 f2d2"},
      // Blocking and capturing a slider; the pinned rook stays.
      {"4k3/4r3/8/8/1b6/6N1/3R4/B3K2n w - -", WHITE, "e1d1 e1f1 g3e2 g3e4 a1e5"},
      // A pawn checker that just stepped two squares may be taken en passant...
      {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", WHITE, "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5 e5d6"},
      // ...unless that opens a line to the king (the bishop on e7).
      {"6k1/4b1p1/8/2pP4/1K6/8/6P1/R7 w - c6 0 40", WHITE, "b4a3 b4b3 b4c3 b4a4 b4c4 b4a5 b4b5"},
      {"r7/6p1/8/1k6/2Pp4/8/4B1P1/6K1 b - c3 0 40", BLACK, "b5a4 b5b4 b5a5 b5c5 b5a6 b5b6 b5c6"},
      // Taking the checker on a1 is a promotion, whatever ep_square (0) says.
      {"4K3/8/8/8/8/8/1pk5/N7 b - - 0 1", BLACK, "c2b1 c2c1 c2d1 c2d2 c2c3 c2d3 b2a1q b2a1r b2a1b b2a1n"},
  };
  for (const Case& c : cases) {
    ::SetUp(c.fen);
    const int k = c.wtm ? pos.w_king_sq : pos.b_king_sq;
    ASSERT_TRUE(Attacked(k, 1 - c.wtm)) << c.fen;
    std::vector<Move> evasions = Evasions(c.wtm);
    EXPECT_EQ(ListText(evasions), c.evasions) << c.fen;
    EXPECT_EQ(Sorted(evasions), Sorted(Legal(c.wtm))) << c.fen;
  }
}

// Everything the generators promise, checked in many positions:
// the two halves split captures from quiet moves without overlap, every
// generated move passes ValidMove, the evasions are exactly the legal moves
// in check, and ValidMove accepts nothing that is not generated.
class GeneratorProperties : public PsqTest {};

TEST_F(GeneratorProperties, HoldInVariedPositions) {
  int positions = 0, in_check = 0, probed = 0;
  ForEachVariedPosition([&](int wtm) {
    positions++;
    std::vector<Move> captures = Captures(wtm), quiet = NonCaptures(wtm);
    for (Move m : captures)
      ASSERT_TRUE(Captured(m) != 0 || Promotion(m) == QUEEN) << WriteEpd() << CoordinateText(m);
    for (Move m : quiet)
      ASSERT_TRUE(Captured(m) == 0 || (Promotion(m) >= KNIGHT && Promotion(m) <= ROOK)) << WriteEpd();
    std::vector<Move> all = captures;
    all.insert(all.end(), quiet.begin(), quiet.end());
    std::set<Move> unique(all.begin(), all.end());
    ASSERT_EQ(unique.size(), all.size()) << WriteEpd();
    for (Move m : all) ASSERT_EQ(ValidMove(m, wtm), 1) << WriteEpd() << " " << CoordinateText(m);

    Move list[MAX_MOVES];
    ASSERT_EQ(MoveList(list, GenerateMoves(list, wtm)), all);

    const int k = wtm ? pos.w_king_sq : pos.b_king_sq;
    if (Attacked(k, 1 - wtm)) {
      in_check++;
      std::vector<Move> evasions = Evasions(wtm);
      ASSERT_EQ(Sorted(evasions), Sorted(Legal(wtm))) << WriteEpd();
    }

    // Every word that names an own man and a square, with each plausible
    // captured and promotion field, is valid exactly when generated.
    if (positions % 4 == 0) {
      for (int from = 0; from < 64; from++) {
        const int code = wtm ? pos.sq[from] : -pos.sq[from];
        if (code <= 0) continue;
        for (int to = 0; to < 64; to++) {
          const int on_to = pos.sq[to] < 0 ? -pos.sq[to] : pos.sq[to];
          for (int captured : {on_to, (int)PAWN, 0})
            for (int promotion : {0, (int)KNIGHT, (int)QUEEN, (int)KING}) {
              Move m = MakeMoveWord(from, to, code, captured, promotion);
              probed++;
              ASSERT_EQ(ValidMove(m, wtm), unique.count(m) ? 1 : 0) << WriteEpd() << " " << std::hex << m;
            }
        }
      }
    }
  });
  EXPECT_GT(positions, 1000);
  EXPECT_GT(in_check, 30);
  EXPECT_GT(probed, 100000);
}

TEST(ValidMove, RejectsInconsistentMoves) {
  ::SetUp("r3k3/1P6/8/8/8/8/7P/R3K1NR w KQq - 0 1");
  EXPECT_EQ(ValidMove(0, WHITE), 0);
  EXPECT_EQ(ValidMove(MakeMoveWord(B7, A8, PAWN, ROOK, QUEEN), WHITE), 1);
  EXPECT_EQ(ValidMove(MakeMoveWord(B7, A8, PAWN, KNIGHT, QUEEN), WHITE), 0);  // wrong captured type
  EXPECT_EQ(ValidMove(MakeMoveWord(B7, B8, PAWN), WHITE), 0);                 // no promotion
  EXPECT_EQ(ValidMove(MakeMoveWord(H2, H3, PAWN, 0, QUEEN), WHITE), 0);       // promotion too early
  EXPECT_EQ(ValidMove(MakeMoveWord(E1, G1, KING), WHITE), 0);                 // g1 holds a knight
  EXPECT_EQ(ValidMove(MakeMoveWord(E1, C1, KING), WHITE), 1);
  EXPECT_EQ(ValidMove(MakeMoveWord(E1, C1, KING), BLACK), 0);                 // not Black's man
  EXPECT_EQ(ValidMove(MakeMoveWord(A1, A8, ROOK, ROOK), WHITE), 1);
  EXPECT_EQ(ValidMove(MakeMoveWord(A1, A8, QUEEN, ROOK), WHITE), 0);          // wrong piece
  EXPECT_EQ(ValidMove(MakeMoveWord(A1, A8, ROOK, ROOK) | (1u << 21), WHITE), 0);
  // A pawn's diagonal step never wraps round the board edge.
  ::SetUp("4k3/8/8/8/p7/8/7P/4K3 w - - 0 1");
  EXPECT_EQ(ValidMove(MakeMoveWord(H2, A4, PAWN, PAWN), WHITE), 0);
}

TEST(LegalMoves, EmptyExactlyWhenMatedOrStalemated) {
  ::SetUp("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
  EXPECT_TRUE(Legal(WHITE).empty());
  ::SetUp("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_TRUE(Legal(BLACK).empty());
  ::SetUp("7k/8/8/8/8/8/8/6RK b - - 0 1");
  EXPECT_EQ(ListText(Legal(BLACK)), "h8h7");
}

TEST(LegalMoves, NeverTakesTheKing) {
  // Black, not to move, is in check: White could take the king.
  ::SetUp("4k3/8/8/8/8/8/8/4RK2 w - - 0 1");
  EXPECT_EQ(KingCapturePossible(WHITE), 1);
  EXPECT_EQ(KingCapturePossible(BLACK), 0);
  const Position before = pos;
  std::vector<Move> legal = Legal(WHITE);
  EXPECT_FALSE(legal.empty());
  for (Move m : legal) EXPECT_NE(Captured(m), KING) << CoordinateText(m);
  EXPECT_EQ(std::memcmp(&before, &pos, sizeof pos), 0);
}

TEST(PositionProblem, RefusesWhatCannotBePlayed) {
  struct Case {
    const char* fen;
    const char* problem;  // nullptr: playable
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", nullptr},
      {"4k3/8/8/8/8/8/8/4RK2 w - -", "the side not to move is in check"},
      {"4k3/8/8/8/8/8/8/4RK2 b - -", nullptr},  // Black to move, in check: fine
      {"8/8/8/8/8/8/8/4K3 w - -", "the black king is missing"},
      {"4k3/8/8/8/8/8/8/8 b - -", "the white king is missing"},
      {"4k3/8/8/8/8/8/8/K3K3 w - -", "White has more than one king"},
      {"4k1k1/8/8/8/8/8/8/4K3 w - -", "Black has more than one king"},
      {"4k3/8/8/8/8/QQQQQQQQ/QQQQQQQQ/K7 b - -", "White has more than 16 men"},
      {"qqqqqqqq/qqqqqqqq/k7/8/8/8/8/4K3 w - -", "Black has more than 16 men"},
      {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - -", "White has more than 8 pawns"},
      {"4k3/pppppppp/6pp/8/8/8/8/4K3 w - -", "Black has more than 8 pawns"},
  };
  for (const Case& c : cases) {
    ::SetUp(c.fen);
    const char* problem = PositionProblem(pos.wtm);
    if (c.problem) {
      ASSERT_NE(problem, nullptr) << c.fen;
      EXPECT_STREQ(problem, c.problem) << c.fen;
      EXPECT_EQ(PositionIsValid(pos.wtm), 0);
    } else {
      EXPECT_EQ(problem, nullptr) << c.fen << ": " << problem;
      EXPECT_EQ(PositionIsValid(pos.wtm), 1);
    }
  }
}

}  // namespace
