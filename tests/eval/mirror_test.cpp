#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "eval/eval_fixture.h"
#include "eval/mirror_util.h"
#include "movegen/make.h"

namespace {

std::vector<std::string> SuitePositions() {
  std::vector<std::string> lines;
  for (const char* name : {"wac.epd", "ecm.epd", "bk.epd"}) {
    std::ifstream in(std::string(QUELM_TEST_DATA) + "/" + name);
    EXPECT_TRUE(in) << name;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
  }
  return lines;
}

// Terms kept as one White-minus-Black balance change sign under the mirror; the
// others change columns.
bool IsBalanceTerm(int t) {
  return t == TERM_MATERIAL || t == TERM_PIECE_SQUARE || t == TERM_PAWN_STRUCTURE ||
         t == TERM_MINOR_IMBALANCE || t == TERM_BISHOP_PAIR;
}

void ExpectMirrored(const EvalBreakdown& a, const EvalBreakdown& b) {
  for (int t = 0; t < EVAL_TERMS; t++) {
    SCOPED_TRACE(eval_term_names[t]);
    if (IsBalanceTerm(t)) {
      EXPECT_EQ(a.white[t], -b.white[t]);
    } else {
      EXPECT_EQ(a.white[t], b.black[t]);
      EXPECT_EQ(a.black[t], b.white[t]);
    }
  }
}

// Every field but age, which set-up and mirror leave alone.
void ExpectSamePosition(const Position& p) {
  EXPECT_EQ(std::memcmp(pos.sq, p.sq, sizeof pos.sq), 0);
  const Bitboard mine[] = {pos.w_pawns, pos.w_rooks, pos.w_knights, pos.w_bishops, pos.w_queens,
                           pos.w_king, pos.b_pawns, pos.b_rooks, pos.b_knights, pos.b_bishops,
                           pos.b_queens, pos.b_king, pos.occupied, pos.occupied_r90,
                           pos.occupied_a1h8, pos.occupied_a8h1, pos.w_pieces, pos.b_pieces,
                           pos.rooks_queens, pos.bishops_queens, pos.hash_key, pos.pawn_hash_key};
  const Bitboard theirs[] = {p.w_pawns, p.w_rooks, p.w_knights, p.w_bishops, p.w_queens,
                             p.w_king, p.b_pawns, p.b_rooks, p.b_knights, p.b_bishops,
                             p.b_queens, p.b_king, p.occupied, p.occupied_r90,
                             p.occupied_a1h8, p.occupied_a8h1, p.w_pieces, p.b_pieces,
                             p.rooks_queens, p.bishops_queens, p.hash_key, p.pawn_hash_key};
  for (size_t i = 0; i < sizeof mine / sizeof mine[0]; i++) EXPECT_EQ(mine[i], theirs[i]) << i;
  EXPECT_EQ(pos.ep_square, p.ep_square);
  EXPECT_EQ(pos.wtm, p.wtm);
  EXPECT_EQ(pos.castle, p.castle);
  EXPECT_EQ(pos.w_king_sq, p.w_king_sq);
  EXPECT_EQ(pos.b_king_sq, p.b_king_sq);
  EXPECT_EQ(pos.n_w_pieces, p.n_w_pieces);
  EXPECT_EQ(pos.n_w_pawns, p.n_w_pawns);
  EXPECT_EQ(pos.n_b_pieces, p.n_b_pieces);
  EXPECT_EQ(pos.n_b_pawns, p.n_b_pawns);
  EXPECT_EQ(pos.material, p.material);
  EXPECT_EQ(pos.psq_score, p.psq_score);
  EXPECT_EQ(std::memcmp(pos.n_pieces, p.n_pieces, sizeof pos.n_pieces), 0);
}

// King safety compares the king's file with one enemy queen: for the white king the
// black queen on the lowest square, for the black king the white queen on the
// highest. Mirrored, "lowest" becomes "highest rank, then lowest file", so with
// two queens of one colour on one rank the two rules may pick different files.
bool HasQueensSharingARank() {
  for (Bitboard queens : {pos.w_queens, pos.b_queens})
    for (int r = 0; r < 8; r++)
      if (PopCount(queens & rank_mask[r]) > 1) return true;
  return false;
}

TEST(EvalMirror, SuitePositionsScoreAsTheirMirrors) {
  ClassicEvaluation classic;
  std::vector<std::string> lines = SuitePositions();
  ASSERT_GE(lines.size(), 1000u);
  int compared = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    SetUpEval(line.c_str());
    if (HasQueensSharingARank()) continue;
    int score_a;
    EvalBreakdown a = CurrentBreakdown(&score_a);

    std::string mirrored = MirrorFen(line);
    SetUpEval(mirrored.c_str());
    int score_b;
    EvalBreakdown b = CurrentBreakdown(&score_b);
    Position from_text = pos;

    EXPECT_EQ(score_a, score_b);
    ExpectMirrored(a, b);

    // The in-place mirror gives the same position and score as the mirrored text.
    SetUpEval(line.c_str());
    MirrorPosition();
    ExpectSamePosition(from_text);
    EXPECT_EQ(Evaluate(-INF_SCORE, INF_SCORE, 0, pos.wtm), score_b);
    compared++;
    if (HasFailure()) break;  // one position's report is enough
  }
  EXPECT_GE(compared, 1000);
}

TEST(EvalMirror, MirrorFenText) {
  EXPECT_EQ(MirrorFen("r3k2r/p6p/8/3pP3/8/8/P6P/R3K2R w Kq d6 0 1"),
            "r3k2r/p6p/8/8/3Pp3/8/P6P/R3K2R b Qk d3");
  EXPECT_EQ(MirrorFen("4k3/8/8/8/8/8/8/4K3 b - -"), "4k3/8/8/8/8/8/8/4K3 w - -");
}

// Positions reached by moves carry has-castled flags and search-start tables that
// text cannot express; the in-place mirror keeps them, and twice is the identity.
TEST(EvalMirror, InPlaceMirrorKeepsSearchState) {
  ClassicEvaluation classic;
  SetUpEval("r3k2r/ppp2ppp/2n2n2/3pp3/3PP3/2N2N2/PPP2PPP/R3K2R w KQkq -");
  pos.castle = CASTLED_W | CASTLE_BK;  // White has castled, Black lost a right
  // psq_table from another position, as in a search that started elsewhere.
  psq_table[WHITE][KNIGHT][C3] += 7;
  ComputePsqScore();
  int score_a;
  EvalBreakdown a = CurrentBreakdown(&score_a);
  Position before = pos;

  MirrorPosition();
  EXPECT_EQ(pos.castle, CASTLED_B | CASTLE_WK);
  int score_b;
  EvalBreakdown b = CurrentBreakdown(&score_b);
  EXPECT_EQ(score_a, score_b);
  ExpectMirrored(a, b);

  MirrorPosition();
  ExpectSamePosition(before);
}

}  // namespace

// Positions reached by random legal play, castled kings and search-start tables
// of the game's first position included; the classic evaluation and the tuned one.
TEST(EvalMirror, PositionsFromRandomPlayScoreAsTheirMirrors) {
  ClassicEvaluation restore;
  for (int classic : {1, 0}) {
    SCOPED_TRACE(classic ? "classic" : "tuned");
    classic_search = classic;
    const char* const starts[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    };
    uint64_t state = 88172645463325252ULL;
    int compared = 0;
    for (const char* start : starts) {
      for (int game = 0; game < 5; game++) {
        SetUpEval(start);
        int wtm = pos.wtm;
        for (int ply = 0; ply < 60; ply++) {
          pos.wtm = wtm;
          if (!HasQueensSharingARank()) {
            int score_a = Evaluate(-INF_SCORE, INF_SCORE, 0, wtm);
            MirrorPosition();
            int score_b = Evaluate(-INF_SCORE, INF_SCORE, 0, pos.wtm);
            MirrorPosition();
            ASSERT_EQ(score_a, score_b) << WriteEpd();
            compared++;
          }
          Move legal[MAX_MOVES];
          int n = (int)(GenerateLegalMoves(legal, wtm) - legal);
          if (n == 0) break;
          state ^= state << 13;
          state ^= state >> 7;
          state ^= state << 17;
          MakeMove(legal[state % n], 0, wtm);
          wtm = 1 - wtm;
        }
      }
    }
    EXPECT_GE(compared, 1000);
  }
}
