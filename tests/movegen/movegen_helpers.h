// Helpers shared by the move-machinery tests: distinctive piece-square values,
// a varied set of positions reached by random legal play, move-list text.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/move_text.h"
#include "board/epd.h"
#include "board/position.h"
#include "movegen/make.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "test_util.h"

// Every entry nonzero and different, so that a wrong square or type in an
// incremental piece-square update shows.
inline void FillTestPsq() {
  for (int colour = 0; colour < 2; colour++)
    for (int type = 0; type < 7; type++)
      for (int s = 0; s < 64; s++) psq_table[colour][type][s] = 1 + s * 17 + type * 1201 + colour * 9001;
}

// Sets a position up with the test values in the piece-square tables (after
// the setup, which may prepare tables of its own).
inline void SetUpWithTestPsq(const char* fen) {
  ::SetUp(fen);
  FillTestPsq();
  ComputePsqScore();
}

// Tests that change psq_table put it back afterwards.
class PsqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitEngineOnce();
    std::memcpy(saved_psq_, psq_table, sizeof saved_psq_);
  }
  void TearDown() override { std::memcpy(psq_table, saved_psq_, sizeof saved_psq_); }

 private:
  int saved_psq_[2][7][64];
};

// A small fixed pseudo-random sequence for choosing moves reproducibly.
class MoveChooser {
 public:
  uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return (uint32_t)(state_ >> 33);
  }

 private:
  uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

// Positions that exercise castling, en passant, promotions, pins and checks.
inline const std::vector<std::string>& VariedStartPositions() {
  static const std::vector<std::string> fens = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
      "6k1/4b1p1/8/2pP4/1K6/8/6P1/R7 w - c6 0 40",
      "r7/6p1/8/1k6/2Pp4/8/4B1P1/6K1 b - c3 0 40",
      // Fischer random: king and rook swapping squares (d8, c8), a king that
      // castles without moving (g1), rooks next to the king.
      "bbrknq1r/ppppppp1/8/7p/5n2/3P4/PPP1PNPP/BBKRNQR1 w c - 0 9",
      "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1",
      "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w EAea - 0 1",
      "qnbnr1kr/ppp1b1pp/4p3/3p1p2/8/2NPP3/PPP1BPPP/QNB1R1KR w HEhe - 1 9",
  };
  return fens;
}

// Calls visit(wtm) (inside a PsqTest) in each start position and in every position along a few
// random legal games from it. The games' moves are made at ply 0 and never
// taken back, so visit may use plies from 1 on.
template <class F>
void ForEachVariedPosition(F visit, int games = 3, int plies = 60) {
  MoveChooser chooser;
  for (const std::string& fen : VariedStartPositions()) {
    for (int g = 0; g < games; g++) {
      SetUpWithTestPsq(fen.c_str());
      int wtm = pos.wtm;
      for (int ply = 0; ply <= plies; ply++) {
        visit(wtm);
        Move legal[MAX_MOVES];
        int n = (int)(GenerateLegalMoves(legal, wtm) - legal);
        if (n == 0) break;
        MakeMove(legal[chooser.Next() % n], 0, wtm);
        wtm = 1 - wtm;
      }
    }
  }
}

inline std::vector<Move> MoveList(Move* begin, Move* end) { return std::vector<Move>(begin, end); }

// The moves as coordinate text, in order, separated by spaces.
inline std::string ListText(const std::vector<Move>& moves) {
  std::string text;
  for (Move m : moves) {
    if (!text.empty()) text += ' ';
    text += CoordinateText(m);
  }
  return text;
}

inline std::vector<Move> Sorted(std::vector<Move> moves) {
  std::sort(moves.begin(), moves.end());
  return moves;
}
