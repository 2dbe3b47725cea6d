/*
 * Tests the game record by playing moves from a set-up position, taking them back and comparing
 * the board, the repetition lists and the printed messages with what is expected. The position,
 * the record and the lists are global, so each test starts with NewGame. Take-backs are mostly
 * checked by comparing the whole Position byte for byte with a copy made beforehand. Further tests
 * cover unmatched moves, a full record and the check and mate signs.
 */
#include "game/game_record.h"

#include <cstring>

#include "game/notation.h"
#include "movegen/make.h"
#include "game/repetition.h"
#include "test_util.h"

namespace {

class Game : public testing::Test {
 protected:
  void SetUp() override { InitEngineOnce(); }

  // The :: is needed because a plain SetUp would name the fixture's own method. The board comes
  // first, since ResetGame is given its side to move.
  void NewGame(const char* fen) {
    ::SetUp(fen);
    ResetGame(pos.wtm);
  }
  // Returns what PlayMove printed; an empty string means the move was accepted without complaint.
  std::string Play(int from, int to, int promotion = 0) {
    return CaptureOutput([&] { PlayMove(from, to, promotion); });
  }
};

// Compares only the first n keys of each bucket, as a popped key may still lie beyond them.
bool SameLists(const HashListEntry* a, const HashListEntry* b) {
  for (int i = 0; i < HASH_LIST_BUCKETS; i++) {
    if (a[i].n != b[i].n || a[i].overflow != b[i].overflow) return false;
    if (std::memcmp(a[i].keys, b[i].keys, a[i].n * sizeof(uint64_t))) return false;
  }
  return true;
}

}  // namespace

TEST_F(Game, PlayAndTakeBackRestoreEverything) {
  NewGame("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  // Two moves from 6 wrap the age to 0, so the take-backs must also restore it across the wrap.
  pos.age = 6;
  Position before = pos;
  HashListEntry lists[HASH_LIST_BUCKETS];
  std::memcpy(lists, hash_list, sizeof lists);

  EXPECT_EQ(Play(E2, E4), "");
  EXPECT_EQ(Play(D7, D5), "");
  EXPECT_EQ(GameLength(), 2);
  EXPECT_EQ(game.wtm, WHITE);
  EXPECT_EQ(pos.age, 0) << "age counts modulo 8";
  EXPECT_EQ(pos.sq[D5], -PAWN);
  int n = 0;
  const Move* moves = GameMoves(&n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(moves[0], MakeMoveWord(E2, E4, PAWN));

  TakeBack();
  TakeBack();
  EXPECT_EQ(std::memcmp(&before, &pos, sizeof pos), 0);
  EXPECT_TRUE(SameLists(lists, hash_list));
  EXPECT_EQ(game.wtm, WHITE);
  EXPECT_EQ(CaptureOutput([] { TakeBack(); }), "UndoMove : cannot undo\n");
  EXPECT_EQ(std::memcmp(&before, &pos, sizeof pos), 0);
}

TEST_F(Game, EnPassantAndCastlingComeBack) {
  NewGame("r3k2r/8/8/8/1p6/8/P7/R3K2R w KQkq -");
  Position before = pos;
  Play(A2, A4);
  Play(B4, A3);  // en passant
  EXPECT_EQ(pos.sq[A4], 0);
  EXPECT_EQ(pos.sq[A3], -PAWN);
  Play(E1, G1);
  // The mask leaves out Black's bits; White must have the castled flag set and both rights gone.
  EXPECT_EQ(pos.castle & (CASTLED_W | CASTLE_WK | CASTLE_WQ), CASTLED_W);
  Play(E8, C8);
  // These three undo Black's castling, White's castling and the en passant capture, in that order;
  // the fourth undoes a2-a4.
  TakeBack();
  TakeBack();
  TakeBack();
  EXPECT_EQ(pos.sq[A4], PAWN) << "the captured pawn is back";
  TakeBack();
  EXPECT_EQ(std::memcmp(&before, &pos, sizeof pos), 0);
}

TEST_F(Game, MovesThatDoNotMatch) {
  NewGame("k7/4P3/8/8/8/8/8/4K3 w - -");
  Position before = pos;
  // A promotion typed without its letter matches no generated move.
  EXPECT_EQ(Play(E7, E8), "Make move : cannot find move 52 60 0\n");
  EXPECT_EQ(GameLength(), 0);
  EXPECT_EQ(std::memcmp(&before, &pos, sizeof pos), 0);
  // The message prints squares as 8 * rank + file from 0: e1 is 4 and e3 is 20, followed by the
  // promotion piece.
  EXPECT_EQ(Play(E1, E3), "Make move : cannot find move 4 20 0\n");
  // PlayGivenMove is silent.
  EXPECT_EQ(CaptureOutput([] { PlayGivenMove(MakeMoveWord(E1, E3, KING)); }), "");
  EXPECT_EQ(GameLength(), 0);
  EXPECT_EQ(Play(E7, E8, QUEEN), "");
  EXPECT_EQ(pos.sq[E8], QUEEN);
}

TEST_F(Game, PseudoLegalMoveIsAccepted) {
  NewGame("4k3/8/8/8/8/8/4r3/4K3 w - -");
  EXPECT_EQ(Play(E1, F1), "") << "the king walks along the rook's rank, into check";
  EXPECT_EQ(GameLength(), 1);
  EXPECT_EQ(pos.w_king_sq, F1);
}

TEST_F(Game, FullRecordForgetsItsOldestMove) {
  NewGame("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  Position start = pos;
  const int cycle[4][2] = {{G1, F3}, {G8, F6}, {F3, G1}, {F6, G8}};
  // Four knight moves bring the pieces back to their starting squares, so 1100 moves are 275 full
  // rounds.
  for (int i = 0; i < 1100; i++) Play(cycle[i % 4][0], cycle[i % 4][1]);
  EXPECT_EQ(GameLength(), MAX_GAME_MOVES);
  // A move that matches nothing costs the record nothing.
  Move oldest = game.moves[0];
  Play(E1, E5);
  EXPECT_EQ(GameLength(), MAX_GAME_MOVES);
  // Room must be made only once a move has matched, or a mistyped move would push the oldest one
  // out of a full record.
  EXPECT_EQ(game.moves[0], oldest);
  EXPECT_EQ(pos.sq[G1], KNIGHT);
  EXPECT_EQ(pos.sq[G8], -KNIGHT);
  for (int i = 0; i < MAX_GAME_MOVES; i++) TakeBack();
  EXPECT_EQ(GameLength(), 0);
  EXPECT_EQ(CaptureOutput([] { TakeBack(); }), "UndoMove : cannot undo\n");
  // 76 moves were forgotten: the board is where move 76 left it (1100 % 4 == 0, 76 % 4 == 0).
  EXPECT_EQ(pos.hash_key, start.hash_key);
  EXPECT_EQ(pos.sq[G1], KNIGHT);
}

TEST_F(Game, CheckAndMateSigns) {
  // Back-rank mate: Rd8#.
  NewGame("6k1/5ppp/8/8/8/8/8/3R2K1 w - -");
  Play(D1, D8);
  // The move is already on the board, so the side passed is the one now to move, whose replies
  // decide between # and +.
  EXPECT_STREQ(MoveTextWithCheck(MakeMoveWord(D1, D8, ROOK), BLACK), "Rd8# ");
  // With an escape square the same move only checks.
  NewGame("6k1/5pp1/8/8/8/8/8/3R2K1 w - -");
  // Without the h7 pawn the king can step to h7.
  Play(D1, D8);
  EXPECT_STREQ(MoveTextWithCheck(MakeMoveWord(D1, D8, ROOK), BLACK), "Rd8+ ");
  NewGame("6k1/5pp1/8/8/8/8/8/3R2K1 w - -");
  Play(D1, D7);
  EXPECT_STREQ(MoveTextWithCheck(MakeMoveWord(D1, D7, ROOK), BLACK), "Rd7 ");
}
