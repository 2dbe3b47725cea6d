#include "board/epd.h"

#include <cstring>

#include "board/position.h"
#include "board/tables.h"
#include "test_util.h"

namespace {

class Epd : public testing::Test {
 protected:
  void SetUp() override { InitEngineOnce(); }

  // Returns only what was printed during the read; the position stays in pos for the caller to
  // inspect.
  std::string Read(const char* text) {
    return CaptureOutput([&] { ReadEpd(text); });
  }
};

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

}  // namespace

TEST_F(Epd, InitialPositionRecord) {
  std::string out = CaptureOutput([] { SetInitialPosition(); });
  EXPECT_EQ(out, "");
  // Each castling right has its own bit, so all four together make 15.
  EXPECT_EQ(pos.castle, 15);
  EXPECT_EQ(pos.wtm, 1);
  EXPECT_EQ(pos.ep_square, 0);
  EXPECT_EQ(pos.w_king_sq, E1);
  EXPECT_EQ(pos.b_king_sq, E8);
  EXPECT_EQ(pos.sq[D1], QUEEN);
  // Black men are stored as the negated piece code, White's as the positive one.
  EXPECT_EQ(pos.sq[G8], -KNIGHT);
  EXPECT_EQ(pos.occupied, 0xFFFF00000000FFFFull);
  EXPECT_EQ(pos.rooks_queens, (1ull << A1) | (1ull << H1) | (1ull << D1) | (1ull << A8) | (1ull << H8) | (1ull << D8));
  // The rotated board must describe the same men as occupied, since slider attacks are looked up
  // through it.
  EXPECT_EQ(pos.occupied_r90, ConvertBitboard(pos.occupied, map_r90));
  // The king and the pawns are not in this count: one queen, two rooks, two bishops and two
  // knights make 7.
  EXPECT_EQ(pos.n_w_pieces, 7);
  EXPECT_EQ(pos.n_b_pawns, 8);
  EXPECT_EQ(pos.material, 0);
  EXPECT_EQ(pos.n_pieces[WHITE][KNIGHT], 2);
  EXPECT_EQ(pos.n_pieces[BLACK][QUEEN], 1);
  EXPECT_EQ(pos.age, 0);
  EXPECT_STREQ(WriteEpd(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ");
}

TEST_F(Epd, RoundTrips) {
  const char* const cases[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - ",
    "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
    "rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w Kq e6",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - ",
    "4k3/8/8/8/8/8/8/4K3 b - - ",
  };
  for (const char* text : cases) {
    EXPECT_EQ(Read(text), "");
    // The copy is needed because the second Read below overwrites pos.
    Position first = pos;
    // The match goes down to the last space: a record without an en passant square ends in "- ",
    // one with a square ends right after it, as in "e3".
    EXPECT_STREQ(WriteEpd(), text);
    std::string again = WriteEpd();
    Read(again.c_str());
    // Comparing the raw bytes takes in the whole record, so a field left over from an earlier
    // position would show up as a difference.
    EXPECT_EQ(std::memcmp(&first, &pos, sizeof pos), 0) << text;
  }
}

TEST_F(Epd, FieldsAndMessages) {
  struct Case {
    const char* text;
    const char* output;
    int wtm, castle, ep;
  };
  // The number in a decoding message is the count of squares covered so far, checked at a slash
  // and at the end of the board. A rank written as 7 gives 8 + 7 = 15 at its slash, and the
  // missing square carries on through 23 and 31 up to 63. A text of seven full ranks passes its
  // slashes and fails only at the end, with 56.
  const Case cases[] = {
    // Board problems.
    {"8/8/8/8/8/8/8/8 w", "Error in position : king not found\n", 1, 0, 0},
    {"4k3/8/8/8/8/8/4K3 w", "Error in epd decoding 56\n", 1, 0, 0},
    {"4k3/8/8/8/8/8/8/8/8/4K3 w", "Error in position : king not found\n", 1, 0, 0},
    {"4k3/7/8/8/8/8/8/4K3 w",
     "Error in epd decoding 15\nError in epd decoding 23\nError in epd decoding 31\nError in epd decoding 39\n"
     "Error in epd decoding 47\nError in epd decoding 55\nError in epd decoding 63\n", 1, 0, 0},
    {"4k3/8/8/8/8/8/8/4K2999 w", "Error in epd decoding 63\n", 1, 0, 0},  // "9" is skipped
    {"4k3/8/8/8/8/8/8/4K38 b", "", 1, 0, 0},  // the walk stops at 64, before the "8"
    {"", "Error in epd decoding 0\nError in position : king not found\n", 1, 0, 0},
    // Side to move.
    {"4k3/8/8/8/8/8/8/4K3 b", "", 0, 0, 0},
    {"4k3/8/8/8/8/8/8/4K3  b", "", 1, 0, 0},
    {"4k3/8/8/8/8/8/8/4K3", "", 1, 0, 0},
    {"4k3/8/8/8/8/8/8/4K3 x KQ", "", 1, 0, 0},
    // Castling letters count only in the order K, Q, k, q and need their men.
    {"r3k2r/8/8/8/8/8/8/R3K2R w kK -", "", 1, CASTLE_BK, 0},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", 1, 15, 0},
    {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq -", "", 1, CASTLE_WQ | CASTLE_BK | CASTLE_BQ, 0},
    {"r3k2r/8/8/8/8/8/8/R3K2R w \t Qq -", "", 1, CASTLE_WQ | CASTLE_BQ, 0},
    {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq -", "", 1, CASTLE_BK | CASTLE_BQ, 0},
    // En passant: only the rank that fits the side to move, with the pawn behind it.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "", 1, 0, D6},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d3", "", 1, 0, 0},
    {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", "", 0, 0, D3},
    {"4k3/8/8/8/4P3/8/8/4K3 w - e6", "", 1, 0, 0},
    {"4k3/8/4n3/4p3/8/8/8/4K3 w - e6", "", 1, 0, 0},
    {"4k3/8/8/4p3/8/8/8/4K3 w -    e6", "", 1, 0, E6},
    {"4k3/8/8/4p3/8/8/8/4K3 w - e", "", 1, 0, 0},
    {"4k3/8/8/4p3/8/8/8/4K3 w -", "", 1, 0, 0},
    // Bytes that are no part of a field.
    {"4k3/8/8/8/8/8/8/4K3 w \xff\xfe", "", 1, 0, 0},
    {"4k3/8/8/\xc3\xa9/8/8/8/8/4K3 b", "", 0, 0, 0},
    {"4k3/8/\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9/8/8/8/8/4K3 b", "Error in epd decoding 56\n", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.text), c.output) << c.text;
    EXPECT_EQ(pos.wtm, c.wtm) << c.text;
    EXPECT_EQ(pos.castle, c.castle) << c.text;
    // Zero means no en passant square, which is what a rejected one leaves.
    EXPECT_EQ(pos.ep_square, c.ep) << c.text;
  }
}

// Fischer random castling fields: KQkq, X-FEN and Shredder-FEN in, the rook
// squares found, and both forms out.
TEST_F(Epd, FischerRandomCastlingFields) {
  struct Case {
    const char* text;
    int fischer;  // the game is Fischer random
    int castle;
    int rooks[4];  // castle_rook by right: WQ, WK, BQ, BK
    int chess960;
    const char* xfen;
    const char* shredder;
  };
  const Case cases[] = {
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 1, 15, {F1, H1, F8, H8}, 1, "KQkq", "HFhf"},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", 1, 15, {F1, H1, F8, H8}, 1, "KQkq", "HFhf"},
      // In the usual game KQkq need the e-file king: written as files.
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", 0, 0, {A1, H1, A8, H8}, 0, "-", "-"},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 0, 15, {F1, H1, F8, H8}, 1, "HFhf", "HFhf"},
      // Two rooks on one side of the king: the inner one needs its file.
      {"4k3/8/8/8/8/8/8/1K3RR1 w F - 0 1", 1, CASTLE_WK, {A1, F1, A8, H8}, 1, "F", "F"},
      {"4k3/8/8/8/8/8/8/1K3RR1 w K - 0 1", 1, CASTLE_WK, {A1, G1, A8, H8}, 1, "K", "G"},
      // The usual start: corner rooks, the usual letters, the usual game.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 0, 15, {A1, H1, A8, H8}, 0, "KQkq", "HAha"},
      // With the king on e1 K means the h1 rook in the usual game, the
      // outermost rook in Fischer random.
      {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", 0, 0, {A1, H1, A8, H8}, 0, "-", "-"},
      {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", 1, CASTLE_WK, {A1, G1, A8, H8}, 1, "K", "G"},
      {"4k3/8/8/8/8/8/8/4K1R1 w G - 0 1", 0, CASTLE_WK, {A1, G1, A8, H8}, 1, "G", "G"},
      // A file without a rook, or on the wrong rank for the king: no right.
      {"4k3/8/8/8/8/8/8/1K3RR1 w C - 0 1", 0, 0, {A1, H1, A8, H8}, 0, "-", "-"},
      {"r3k3/8/8/8/8/8/8/1K4R1 w Ga - 0 1", 0, CASTLE_WK | CASTLE_BQ, {A1, G1, A8, H8}, 1, "Gq", "Ga"},
      {"r3k3/8/8/8/8/8/8/1K4R1 w Ga - 0 1", 1, CASTLE_WK | CASTLE_BQ, {A1, G1, A8, H8}, 1, "Kq", "Ga"},
  };
  for (const Case& c : cases) {
    fischer_random = c.fischer;
    EXPECT_EQ(Read(c.text), "") << c.text;
    EXPECT_EQ(pos.castle, c.castle) << c.text;
    for (int i = 0; i < 4; i++) EXPECT_EQ(pos.castle_rook[i], c.rooks[i]) << c.text << " right " << i;
    EXPECT_EQ(pos.chess960, c.chess960) << c.text;
    std::string x = WriteEpd(), sh = WriteEpd(true);
    EXPECT_EQ(x.substr(x.find(' ', x.find(' ') + 1) + 1, std::strlen(c.xfen)), c.xfen) << c.text;
    EXPECT_EQ(sh.substr(sh.find(' ', sh.find(' ') + 1) + 1, std::strlen(c.shredder)), c.shredder) << c.text;
    // What is written reads back to the same record.
    Position first = pos;
    Read(x.c_str());
    EXPECT_EQ(std::memcmp(&first, &pos, sizeof pos), 0) << x;
    Read(sh.c_str());
    EXPECT_EQ(std::memcmp(&first, &pos, sizeof pos), 0) << sh;
  }
  fischer_random = 0;
}

// Zero is also the number of A1, so a king square of 0 does not by itself show that the king is
// missing.
TEST_F(Epd, MissingKingsLeaveSquaresAtZero) {
  EXPECT_EQ(Read("8/8/8/8/8/8/8/8 w"), "Error in position : king not found\n");
  EXPECT_EQ(pos.w_king_sq, 0);
  EXPECT_EQ(pos.b_king_sq, 0);
  EXPECT_EQ(pos.occupied, 0u);
  EXPECT_STREQ(WriteEpd(), "8/8/8/8/8/8/8/8 w - - ");
  // Seven ranks: rank 1 stays empty.
  Read("4k3/8/8/8/8/8/4K3 w");
  // Ranks are read from the eighth down, so the seventh one in the text is rank 2.
  EXPECT_EQ(pos.w_king_sq, E2);
  EXPECT_EQ(pos.occupied & 0xFF, 0u);
}

TEST_F(Epd, LongTextStaysInBounds) {
  std::string text(100000, 'P');
  EXPECT_EQ(Read(text.c_str()), "Error in position : king not found\n");
  // The first 64 letters fill the board exactly, so there is no decoding message, only the one
  // about kings.
  EXPECT_EQ(pos.n_w_pawns, 64);
  std::string digits(5000, '7');
  // Nine sevens cover 63 squares and the tenth brings the count to 70, where the walk ends.
  EXPECT_EQ(Read(digits.c_str()), "Error in epd decoding 70\nError in position : king not found\n");
}

TEST_F(Epd, WriteCastlingAfterCastledAndBadCodes) {
  Read("r3k2r/8/8/8/8/8/8/R4RK1 b kq -");
  // This value records that White has castled and holds no rights, so the writer must print a dash
  // and not letters.
  pos.castle = CASTLED_W;
  EXPECT_STREQ(WriteEpd(), "r3k2r/8/8/8/8/8/8/R4RK1 b - - ");
  Read("4k3/8/8/8/8/8/8/4K3 w - -");
  pos.sq[A1] = 9;
  std::string text;
  std::string out = CaptureOutput([&] { text = WriteEpd(); });
  EXPECT_EQ(out, "Print EPD : cannot identify piece on square 0\n");
  // Only B1, C1 and D1 count as empty before the king, hence 3K3 where an empty A1 would give 4K3.
  EXPECT_EQ(text, "4k3/8/8/8/8/8/8/3K3 w - - ");  // neither a letter nor an empty square
}

TEST_F(Epd, Diagram) {
  Read("4k3/8/8/8/8/8/8/R3K2R w KQ -");
  const std::string frame = "+---+---+---+---+---+---+---+---+\n";
  std::string empty_rank = "|   |   |   |   |   |   |   |   |\n";
  std::string expected = frame + "|   |   |   |   | k |   |   |   |\n" + frame;
  for (int i = 0; i < 6; i++) expected += empty_rank + frame;
  expected += "| R |   |   |   | K |   |   | R |\n" + frame + "\n";
  EXPECT_EQ(BoardDiagram(), expected);
  EXPECT_EQ(CaptureOutput([] { PrintBoard(); }), expected);
  // The letter comes from the Bitboards, the last matching set winning.
  pos.b_queens |= 1ull << A1;
  // Eight frame lines and seven ranks come before rank 1. A1 is now in White's rook set and
  // Black's queen set at once, and the queen's letter is the one shown.
  EXPECT_EQ(std::string(BoardDiagram()).substr(frame.size() * 8 + empty_rank.size() * 7, 5), "| q |");
}
