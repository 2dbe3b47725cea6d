/*
 * Checks the conversions between packed move words and text in both directions: moves are built
 * directly from squares and pieces and then formatted, while typed coordinates, promotion letters
 * and castling are parsed from plain strings. No test here sets up a position first.
 */
#include "board/move_text.h"

#include <utility>

#include "test_util.h"

namespace {

TEST(CoordinateText, PromotionsInLowerCase) {
  EXPECT_STREQ(CoordinateText(MakeMoveWord(E2, E4, PAWN)), "e2e4");
  EXPECT_STREQ(CoordinateText(MakeMoveWord(E7, E8, PAWN, 0, QUEEN)), "e7e8q");
  // The fourth argument is the captured piece and the fifth the promotion piece; the captured rook
  // leaves no trace in coordinates.
  EXPECT_STREQ(CoordinateText(MakeMoveWord(B2, A1, PAWN, ROOK, KNIGHT)), "b2a1n");
  EXPECT_STREQ(CoordinateText(MakeMoveWord(E8, C8, KING)), "e8c8");
}TEST(MoveText, ShortLongAndDiagnosticForms) {
  // Valid moves end in a space, so they can be printed in a row; the two diagnostics do not.
  // Castling appears as a plain king move.
  const struct {
    Move move;
    const char* text;
  } cases[] = {
    {MakeMoveWord(G1, F3, KNIGHT), "Nf3 "},
    {MakeMoveWord(E4, D5, PAWN, PAWN), "exd5 "},
    {MakeMoveWord(E7, E8, PAWN, 0, QUEEN), "e8Q "},
    {MakeMoveWord(D7, E8, PAWN, ROOK, QUEEN), "dxe8Q "},
    {MakeMoveWord(E1, G1, KING), "Kg1 "},
    {MakeMoveWord(D1, H7, QUEEN, ROOK), "Qxh7 "},
    {MakeMoveWord(E2, E4, 7), "wrong piece type"},
    {MakeMoveWord(E7, E8, PAWN, 0, 6), "wrong piece type to promote to"},
  };
  for (const auto& c : cases) EXPECT_STREQ(MoveText(c.move), c.text);
  EXPECT_EQ(CaptureOutput([] { PrintMove(MakeMoveWord(D1, H7, QUEEN, ROOK)); }), "Qxh7(R) ");
  EXPECT_EQ(CaptureOutput([] { PrintMove(MakeMoveWord(E4, D5, PAWN, PAWN)); }), "exd5(p) ");
  EXPECT_EQ(CaptureOutput([] { PrintMove(MakeMoveWord(B7, A8, PAWN, ROOK, KNIGHT)); }), "bxa8N(R) ");
  // The zero ends the list, as PrintMoveList is given no length.
  Move list[3] = {MakeMoveWord(G1, F3, KNIGHT), MakeMoveWord(E1, G1, KING), 0};
  EXPECT_EQ(CaptureOutput([&] { PrintMoveList(list); }), "Nf3 Kg1 ");
}

}  // namespace

TEST(CoordinateMoveLength, CoordinatesAndAnOptionalPromotionLetter) {
  // The number is the length matched, 0 for no move: "e7e8x" gives 4 because x is no promotion
  // letter.
  const std::pair<const char*, int> cases[] = {
      {"e2e4", 4}, {"a1h8", 4}, {"e7e8q", 5}, {"e7e8N", 5}, {"h8a1 extra", 4}, {"e7e8x", 4}, {"i2e4", 0},
      {"e0e4", 0}, {"e2e9", 0}, {"e2", 0},    {"", 0},      {"E2e4", 0},       {"e2-e4", 0},
  };
  for (auto& c : cases) EXPECT_EQ(CoordinateMoveLength(c.first), c.second) << c.first;
  EXPECT_EQ(PromotionPiece('n'), KNIGHT);
  EXPECT_EQ(PromotionPiece('R'), ROOK);
  EXPECT_EQ(PromotionPiece('k'), 0);
}

TEST(MoveTextCastling, WrittenForms) {
  // 1 is kingside, -1 queenside, 0 not castling. Marks may follow, but then the text must end or
  // be separated by whitespace: "O-O+" gives 1, "O-O+x" 0.
  const struct {
    const char* text;
    int side;
  } cases[] = {
      {"O-O", 1}, {"O-O-O", -1}, {"o-o", 1}, {"0-0-0", -1}, {"O-O+", 1}, {"O-O-O#!?", -1}, {"O-O rest", 1},
      {"O-O\t", 1}, {"O-O-", 0}, {"O-Ox", 0}, {"O-O+x", 0}, {"OO", 0}, {"O-", 0}, {"", 0}, {"e1g1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CastlingTextSide(c.text), c.side) << c.text;
}
