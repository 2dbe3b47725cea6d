/*
 * Plays generated and hand-built moves on the global pos and checks that MakeMove keeps the
 * derived fields right and that UnmakeMove gives back the earlier bytes. The usual cycle is
 * SaveState for a ply, MakeMove with that ply and side, PositionError for the other side,
 * UnmakeMove with the same arguments, then memcmp against a copy. ply_state and ep_capture are
 * shared and indexed by ply, so a slot must survive until its move is taken back, or be refilled
 * first as the game-state test does. The death tests cover moves that stop the program instead.
 */
#include "movegen/make.h"

#include <unistd.h>

#include <cstdio>

#include "board/move_text.h"
#include "board/tables.h"
#include "movegen/attacks.h"
#include "movegen/position_check.h"
#include "movegen_helpers.h"
#include "search/search.h"

namespace {

class MakeTest : public PsqTest {};

// Every pseudo-legal move of every varied position: after MakeMove every
// derived field equals its value computed from scratch, and UnmakeMove
// brings the whole record back bit for bit. One SaveState serves all the
// moves of a position, as in the search.
TEST_F(MakeTest, MakeKeepsEveryFieldAndUnmakeRestoresTheRecord) {
  int moves = 0;
  ForEachVariedPosition([&](int wtm) {
    Position before;
    // A byte copy rather than an assignment, because the memcmp below also compares padding, which
    // an assignment need not carry over.
    std::memcpy(&before, &pos, sizeof pos);
    ASSERT_EQ(PositionError(wtm), nullptr) << WriteEpd();
    Move list[MAX_MOVES];
    Move* end = GenerateMoves(list, wtm);
    SaveState(1);
    for (Move* m = list; m < end; m++) {
      // Pseudo-legal moves may take a king, and MakeMove ends the program on such a capture, so
      // they are left out.
      if (Captured(*m) == KING) continue;
      MakeMove(*m, 1, wtm);
      moves++;
      // The result is kept and asserted only after UnmakeMove, so that WriteEpd in the message
      // prints the position before the move.
      const char* error = PositionError(1 - wtm);
      UnmakeMove(*m, 1, wtm);
      ASSERT_EQ(error, nullptr) << WriteEpd() << " after " << CoordinateText(*m);
      ASSERT_EQ(std::memcmp(&before, &pos, sizeof pos), 0) << WriteEpd() << " after " << CoordinateText(*m);
    }
  });
  // Guards against a walk that visits too little: with no positions or no moves the assertions in
  // the loop would pass without testing anything.
  EXPECT_GT(moves, 30000);
}

// The same through two plies, so that a move is made on a position that is
// itself the result of a move at the ply below.
TEST_F(MakeTest, NestedPliesComeBackToTheSamePosition) {
  SetUpWithTestPsq("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  Position before;
  std::memcpy(&before, &pos, sizeof pos);
  Move first[MAX_MOVES], second[MAX_MOVES];
  Move* end1 = GenerateMoves(first, WHITE);
  // No king test is needed in this outer loop, since no white man attacks e8 in this position. The
  // inner loop needs one, because a pseudo-legal white move may leave its own king to be taken.
  SaveState(1);
  for (Move* a = first; a < end1; a++) {
    MakeMove(*a, 1, WHITE);
    Position middle;
    std::memcpy(&middle, &pos, sizeof pos);
    Move* end2 = GenerateMoves(second, BLACK);
    // The replies use slot 2, so slot 1 still holds the state that taking back the outer move
    // needs.
    SaveState(2);
    for (Move* b = second; b < end2; b++) {
      if (Captured(*b) == KING) continue;
      MakeMove(*b, 2, BLACK);
      ASSERT_EQ(PositionError(WHITE), nullptr) << CoordinateText(*a) << " " << CoordinateText(*b);
      UnmakeMove(*b, 2, BLACK);
    }
    // One comparison after all the replies: a byte that any reply failed to restore shows up here
    // unless a later reply happened to repair it.
    ASSERT_EQ(std::memcmp(&middle, &pos, sizeof pos), 0) << CoordinateText(*a);
    UnmakeMove(*a, 1, WHITE);
  }
  EXPECT_EQ(std::memcmp(&before, &pos, sizeof pos), 0);
}

TEST_F(MakeTest, DoubleStepSetsTheTargetSquareAndChangesKeysByItsPawn) {
  SetUpWithTestPsq("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const uint64_t key = pos.hash_key, pawn_key = pos.pawn_hash_key;
  const int psq = pos.psq_score;
  SaveState(0);
  MakeMove(MakeMoveWord(E2, E4, PAWN), 0, WHITE);
  // The target square is set although no black pawn stands on d4 or f4 to capture there.
  EXPECT_EQ(pos.ep_square, E3);
  EXPECT_EQ(pos.castle, 15);
  EXPECT_EQ(ep_capture[0], 0);
  // The key changes by the pawn leaving e2, its arrival on e4 and the change of side. There is no
  // term for the target square e3. The pawn key below has no side term either.
  EXPECT_EQ(pos.hash_key, key ^ zobrist[PAWN + 7][E2] ^ zobrist[PAWN + 7][E4] ^ side_key);
  EXPECT_EQ(pos.pawn_hash_key, pawn_key ^ pawn_zobrist[WHITE][E2] ^ pawn_zobrist[WHITE][E4]);
  EXPECT_EQ(pos.psq_score, psq + psq_table[WHITE][PAWN][E4] - psq_table[WHITE][PAWN][E2]);
  EXPECT_EQ(PositionError(BLACK), nullptr);
}

TEST_F(MakeTest, EnPassantRemovesThePawnBehindEverywhere) {
  struct Case {
    const char* fen;
    int wtm;
    Move move;
    // The square of the captured pawn, one rank behind the target. White's target d6 is 43 and 43
    // - 8 = 35 is d5; Black's target d3 is 19 and 19 + 8 = 27 is d4.
    int removed;
  } cases[] = {
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", WHITE, MakeMoveWord(E5, D6, PAWN, PAWN), D5},
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", BLACK, MakeMoveWord(E4, D3, PAWN, PAWN), D4},
  };
  for (const Case& c : cases) {
    SetUpWithTestPsq(c.fen);
    Position before;
    std::memcpy(&before, &pos, sizeof pos);
    // A ply other than 0 shows that the en-passant flag goes into the slot of the move's own ply.
    SaveState(3);
    MakeMove(c.move, 3, c.wtm);
    EXPECT_EQ(ep_capture[3], 1);
    EXPECT_EQ(pos.sq[To(c.move)], c.wtm ? PAWN : -PAWN);
    EXPECT_EQ(pos.sq[c.removed], 0);
    EXPECT_EQ(pos.occupied & set_mask[c.removed], 0u);
    // The other three occupancy boards have their own masks for the same square, so the captured
    // pawn must be cleared from each one separately; a bit left behind would still block sliders
    // on that board's lines.
    EXPECT_EQ(pos.occupied_r90 & set_mask_r90[c.removed], 0u);
    EXPECT_EQ(pos.occupied_a1h8 & set_mask_a1h8[c.removed], 0u);
    EXPECT_EQ(pos.occupied_a8h1 & set_mask_a8h1[c.removed], 0u);
    // Material is White's minus Black's and starts level at one pawn each, so the capture leaves
    // 1000 for White or -1000 for Black.
    EXPECT_EQ(pos.material, c.wtm ? 1000 : -1000);
    EXPECT_EQ(PositionError(1 - c.wtm), nullptr) << c.fen;
    UnmakeMove(c.move, 3, c.wtm);
    EXPECT_EQ(std::memcmp(&before, &pos, sizeof pos), 0) << c.fen;
  }
}

TEST_F(MakeTest, CastlingMovesTheRookAndSetsTheCastledBit) {
  struct Case {
    int wtm;
    Move move;
    // Castling gives up both rights of the side that castles, not just the one used, and sets its
    // castled bit; the opponent's two rights stay.
    int rook_from, rook_to, castle_after;
  } cases[] = {
      {WHITE, MakeMoveWord(E1, G1, KING), H1, F1, CASTLED_W | CASTLE_BK | CASTLE_BQ},
      {WHITE, MakeMoveWord(E1, C1, KING), A1, D1, CASTLED_W | CASTLE_BK | CASTLE_BQ},
      {BLACK, MakeMoveWord(E8, G8, KING), H8, F8, CASTLED_B | CASTLE_WK | CASTLE_WQ},
      {BLACK, MakeMoveWord(E8, C8, KING), A8, D8, CASTLED_B | CASTLE_WK | CASTLE_WQ},
  };
  for (const Case& c : cases) {
    SetUpWithTestPsq(c.wtm ? "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -" : "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -");
    Position before;
    std::memcpy(&before, &pos, sizeof pos);
    const int colour = c.wtm ? WHITE : BLACK, sign = c.wtm ? 1 : -1;
    // Worked out before the move, from the king's and the rook's change of square. The sign is
    // negative for Black because the score is seen from White's side.
    const int expected_psq =
        pos.psq_score + sign * (psq_table[colour][KING][To(c.move)] - psq_table[colour][KING][From(c.move)] +
                                psq_table[colour][ROOK][c.rook_to] - psq_table[colour][ROOK][c.rook_from]);
    SaveState(0);
    MakeMove(c.move, 0, c.wtm);
    EXPECT_EQ(pos.castle, c.castle_after);
    EXPECT_EQ(pos.sq[c.rook_to], sign * ROOK);
    EXPECT_EQ(pos.sq[c.rook_from], 0);
    EXPECT_EQ(pos.psq_score, expected_psq);
    EXPECT_EQ(PositionError(1 - c.wtm), nullptr);
    UnmakeMove(c.move, 0, c.wtm);
    EXPECT_EQ(pos.castle, 15);
    EXPECT_EQ(std::memcmp(&before, &pos, sizeof pos), 0);
  }
}

TEST_F(MakeTest, RightsFollowTheKingsAndRooks) {
  struct Case {
    const char* fen;
    int wtm;
    Move move;
    // One move can cost both sides a right: h1 takes h8 ends White's short castling because the
    // rook leaves h1, and Black's because its rook is gone, leaving the two long ones.
    int castle_after;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", WHITE, MakeMoveWord(H1, H8, ROOK, ROOK), CASTLE_WQ | CASTLE_BQ},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", WHITE, MakeMoveWord(A1, A8, ROOK, ROOK), CASTLE_WK | CASTLE_BK},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", BLACK, MakeMoveWord(A8, A5, ROOK), CASTLE_WK | CASTLE_WQ | CASTLE_BK},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", BLACK, MakeMoveWord(E8, D8, KING), CASTLE_WK | CASTLE_WQ},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", BLACK, MakeMoveWord(H8, H1, ROOK, ROOK), CASTLE_WQ | CASTLE_BQ},
      // A man other than a rook taken on h8 leaves the rights alone.
      {"r3k2n/8/8/8/8/8/8/R3K2R w KQq -", WHITE, MakeMoveWord(H1, H8, ROOK, KNIGHT), CASTLE_WQ | CASTLE_BQ},
  };
  for (const Case& c : cases) {
    SetUpWithTestPsq(c.fen);
    Position before;
    std::memcpy(&before, &pos, sizeof pos);
    SaveState(0);
    MakeMove(c.move, 0, c.wtm);
    EXPECT_EQ(pos.castle, c.castle_after) << c.fen << " " << CoordinateText(c.move);
    EXPECT_EQ(PositionError(1 - c.wtm), nullptr);
    UnmakeMove(c.move, 0, c.wtm);
    EXPECT_EQ(std::memcmp(&before, &pos, sizeof pos), 0);
  }
}

TEST_F(MakeTest, PromotionWithCaptureMovesTheCounts) {
  SetUpWithTestPsq("r3k3/1P6/8/8/8/8/8/4K3 w - -");
  const int material = pos.material, n_b_pieces = pos.n_b_pieces;
  SaveState(0);
  MakeMove(MakeMoveWord(B7, A8, PAWN, ROOK, QUEEN), 0, WHITE);
  // White gains the taken rook and the new queen and gives up the pawn: 5000 + 9000 - 1000 =
  // 13000.
  EXPECT_EQ(pos.material, material + 5000 + 9000 - 1000);
  EXPECT_EQ(pos.n_pieces[BLACK][ROOK], 0);
  EXPECT_EQ(pos.n_b_pieces, n_b_pieces - 1);
  EXPECT_EQ(pos.n_pieces[WHITE][PAWN], 0);
  EXPECT_EQ(pos.n_pieces[WHITE][QUEEN], 1);
  EXPECT_EQ(pos.castle, 0);
  EXPECT_EQ(pos.sq[A8], QUEEN);
  EXPECT_EQ(PositionError(BLACK), nullptr);

  // Here White still has the right to castle long, so the capture on a1 must also clear it.
  // Black's gain of 5000 + 3000 - 1000 = 7000 is subtracted.
  SetUpWithTestPsq("4k3/8/8/8/8/8/1p6/R3K3 b Q -");
  const int black_before = pos.material;
  SaveState(0);
  MakeMove(MakeMoveWord(B2, A1, PAWN, ROOK, KNIGHT), 0, BLACK);
  EXPECT_EQ(pos.material, black_before - (5000 + 3000 - 1000));
  EXPECT_EQ(pos.n_pieces[BLACK][KNIGHT], 1);
  EXPECT_EQ(pos.castle, 0);
  EXPECT_EQ(pos.sq[A1], -KNIGHT);
  EXPECT_EQ(PositionError(WHITE), nullptr);
}

// The game record's way: its own saved state per move, and the en-passant
// flag handed back to ply 0 before the move is taken back.
TEST_F(MakeTest, GameStateTakesBackMovesMadeAtPlyZero) {
  SetUpWithTestPsq("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
  Position start;
  std::memcpy(&start, &pos, sizeof pos);
  const Move moves[3] = {MakeMoveWord(E2, E4, PAWN), MakeMoveWord(D4, E3, PAWN, PAWN),
                         MakeMoveWord(E1, E2, KING, 0)};
  int flags[3];
  Position after[3];
  int wtm = WHITE;
  for (int n = 0; n < 2; n++) {
    SaveGameState(n);
    MakeMove(moves[n], 0, wtm);
    // Each game move is made at ply 0 and overwrites this slot, so the flag is copied out at once.
    // The two moves give 0 for e2e4 and 1 for d4e3.
    flags[n] = ep_capture[0];
    after[n] = pos;
    wtm = 1 - wtm;
  }
  EXPECT_EQ(flags[1], 1);
  // A search at ply 0 in between overwrites both ply 0 slots.
  SaveState(0);
  // Two different marks tell a copy of the whole record from one that skips the search flag: after
  // RestoreGameState(1) slot 0 must hold 3, not 7.
  ply_state[0].search_flag = 7;
  game_state[1].search_flag = 3;
  MakeMove(MakeMoveWord(E1, D2, KING), 0, WHITE);
  UnmakeMove(MakeMoveWord(E1, D2, KING), 0, WHITE);
  // The king move has wiped the flag of d4e3. Unless it is handed back below, UnmakeMove is not
  // told that the pawn taken stood on e4 and not on e3.
  ASSERT_EQ(ep_capture[0], 0);

  for (int n = 1; n >= 0; n--) {
    // After two moves wtm is White again, so it is flipped first to name the side that made the
    // move being taken back: Black for d4e3, then White for e2e4.
    wtm = 1 - wtm;
    RestoreGameState(n);
    EXPECT_EQ(std::memcmp(&ply_state[0], &game_state[n], sizeof(StateRecord)), 0);
    ep_capture[0] = flags[n];
    UnmakeMove(moves[n], 0, wtm);
    if (n == 1) {
      EXPECT_EQ(std::memcmp(&after[0], &pos, sizeof pos), 0);
    }
  }
  EXPECT_EQ(std::memcmp(&start, &pos, sizeof pos), 0);
  EXPECT_EQ(ply_state[0].search_flag, game_state[0].search_flag);
}

TEST_F(MakeTest, StateRecordCopiesFourFieldsAndLeavesTheSearchFlag) {
  SetUpWithTestPsq("r3k2r/8/8/8/4Pp2/8/8/R3K2R b KQkq e3 0 1");
  ply_state[5].search_flag = 42;
  SaveState(5);
  EXPECT_EQ(ply_state[5].ep_square, E3);
  EXPECT_EQ(ply_state[5].castle, 15);
  EXPECT_EQ(ply_state[5].hash_key, pos.hash_key);
  EXPECT_EQ(ply_state[5].pawn_hash_key, pos.pawn_hash_key);
  EXPECT_EQ(ply_state[5].search_flag, 42);
  // Only the four saved fields are wiped and the board stays, so PositionError can pass again only
  // if RestoreState brings back keys that fit the board.
  pos.ep_square = 0;
  pos.castle = 0;
  pos.hash_key = pos.pawn_hash_key = 0;
  RestoreState(5);
  EXPECT_EQ(PositionError(BLACK), nullptr);
  EXPECT_EQ(pos.castle, 15);
}

// The diagnostics end the program; run them in a child with its output on
// the error stream (where the death test looks) and no input to wait for.
void RunDiagnostic(const char* fen, Move move, int wtm, int ply) {
  std::freopen("/dev/null", "r", stdin);
  dup2(2, 1);
  ::SetUp(fen);
  SaveState(ply);
  MakeMove(move, ply, wtm);
}

TEST(MakeDeathTest, CapturedKingPrintsTheLineAndStops) {
  InitEngineOnce();
  // The diagnostic prints the moves of current_line up to the ply of the failing move, so the line
  // is filled in by hand. The e4 in it is never played on the board; only the capture at ply 1 is.
  current_line[0] = MakeMoveWord(E2, E4, PAWN);
  current_line[1] = MakeMoveWord(H1, E1, ROOK, KING);
  EXPECT_EXIT(RunDiagnostic("4k3/8/8/8/8/8/8/4K2r b - -", current_line[1], BLACK, 1),
              ::testing::ExitedWithCode(255), "Captured king !\ne4 Rxe1\\(K\\) \n.*Error in file .*\nfalse");
  current_line[1] = MakeMoveWord(E1, E8, ROOK, KING);
  EXPECT_EXIT(RunDiagnostic("4k3/8/8/8/8/8/8/4R2K w - -", current_line[1], WHITE, 1),
              ::testing::ExitedWithCode(255), "Captured king !\ne4 Rxe8\\(K\\) \n");
}

// The move words are built by hand to break one rule each. The last one claims a pawn captured on
// the empty d6, so the pawn is looked for on to-8, 43 - 8 = 35, which is d5 and empty too.
TEST(MakeDeathTest, BadPromotionAndBrokenEnPassantStop) {
  InitEngineOnce();
  // A pawn reaching the last rank without a promotion type.
  EXPECT_EXIT(RunDiagnostic("4k3/P7/8/8/8/8/8/4K3 w - -", MakeMoveWord(A7, A8, PAWN), WHITE, 0),
              ::testing::ExitedWithCode(255), "a8 0\n.*false");
  // A promotion type on a move that does not reach the last rank.
  EXPECT_EXIT(RunDiagnostic("4k3/8/8/8/8/8/p7/4K3 b - -", MakeMoveWord(A2, A3, PAWN, 0, QUEEN), BLACK, 0),
              ::testing::ExitedWithCode(255), "false");
  // An en-passant capture with no pawn behind the target square.
  EXPECT_EXIT(RunDiagnostic("4k3/8/8/4P3/8/8/8/4K3 w - -", MakeMoveWord(E5, D6, PAWN, PAWN), WHITE, 0),
              ::testing::ExitedWithCode(255), "piece == PAWN && sq\\[to-8\\] == -PAWN");
}

}  // namespace
