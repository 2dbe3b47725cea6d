// The search with the tables: won positions become mates over the board, by
// the shortest way, and the protocol shows them as mate scores.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "board/position.h"
#include "core/settings.h"
#include "core/stats.h"
#include "game/game_record.h"
#include "movegen/attacks.h"
#include "movegen/make.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/search.h"
#include "tablebases/tb_fixture.h"

namespace {

class TablebasePlayTest : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    if (IsSkipped()) return;
    InitTestHashTable();
    use_books = 0;
  }
  void TearDown() override {
    use_books = 1;
    TablesTest::TearDown();
  }

  // The engine plays both sides from the position, searching each move to
  // the given depth. Returns the plies until the side to move is mated, or -1
  // when the game does not end in a mate within the limit; adds the nodes.
  int PlayOut(const char* fen, int depth, int limit, long* nodes) {
    ::SetUp(fen);
    ResetGame(pos.wtm);
    int wtm = pos.wtm;
    for (int ply = 0; ply <= limit; ply++) {
      Move list[MAX_MOVES];
      if (GenerateLegalMoves(list, wtm) == list)
        return Attacked(wtm ? pos.w_king_sq : pos.b_king_sq, 1 - wtm) ? ply : -1;
      SearchLimits limits;
      limits.depth = depth;
      limits.time = FixedBudget(1000000000);
      Move move = 0, ponder = 0;
      CaptureOutput([&] { move = Think(wtm, limits, &ponder); });
      *nodes += stats.nodes + stats.qnodes;
      if (move == 0) return -1;
      PlayGivenMove(move);
      wtm = 1 - wtm;
    }
    return -1;
  }
};

// Fields of the last iteration line ("depth. score seconds nodes qnodes pv").
struct Iteration {
  int score = 0;
  long nodes = -1;
};
// The last line of the standard thinking output (after "protover 2"):
// depth, score, hundredths, nodes, variation.
Iteration LastIteration(const std::string& out) {
  std::istringstream in(out);
  std::string line;
  Iteration last;
  while (std::getline(in, line)) {
    if (line.empty() || line.find_first_not_of("0123456789") != line.find(' ') || line.find('\t') != std::string::npos)
      continue;
    std::istringstream fields(line);
    long depth = 0, time = 0;
    Iteration it;
    if (fields >> depth >> it.score >> time >> it.nodes) last = it;
  }
  return last;
}

std::string EmptyFolder() {
  std::string dir = testing::TempDir() + "quelm_no_tables_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0755);
  return dir;
}

}  // namespace

TEST_F(TablebasePlayTest, LongestWinsAreMatedByTheShortestWay) {
  // Both sides play from the tables: the winner mates in exactly the table's
  // distance, the loser holds out as long as it can; no shuffling.
  long nodes = 0;
  EXPECT_EQ(PlayOut("8/8/8/5k2/8/8/1Q6/K7 w - -", 4, 60, &nodes), 19);
  EXPECT_EQ(PlayOut("k7/1r6/2K5/8/8/8/8/8 b - -", 4, 80, &nodes), 31);
  EXPECT_EQ(PlayOut("4k3/8/4K3/4P3/8/8/8/8 b - -", 4, 60, &nodes), 24);
}

TEST_F(TablebasePlayTest, MatesAtOnceWhenItCan) {
  // Qb8 mates; every other move wins more slowly. The mated position gets no
  // table answer, so the search scores the mate in one it sees.
  ::SetUp("7k/8/6K1/8/8/8/8/1Q6 w - -");
  ResetGame(pos.wtm);
  SearchLimits limits;
  limits.depth = 4;
  limits.time = FixedBudget(time_budget);
  Move move = 0, ponder = 0;
  CaptureOutput([&] { move = Think(WHITE, limits, &ponder); });
  EXPECT_EQ(From(move), B1);
  EXPECT_EQ(To(move), B8);
  EXPECT_EQ(root_score, MATE - 10);
}

TEST_F(TablebasePlayTest, WithoutTablesTheSearchStillMatesWithMoreNodes) {
  const char* fen = "8/8/8/8/8/k7/8/1K5Q w - -";
  long with_tables = 0, without = 0;
  int plies = PlayOut(fen, 6, 40, &with_tables);
  EXPECT_EQ(plies, 7);
  CollectMessages([](std::vector<std::string>* m) { InitTB(EmptyFolder().c_str(), m); });
  int plies_without = PlayOut(fen, 6, 40, &without);
  EXPECT_GE(plies_without, plies);
  EXPECT_GT(without, with_tables);
}

TEST(TablebaseProtocol, SetboardFindsTheMateAtOnceAndNamesItsDistance) {
  SKIP_WITHOUT_TABLES();
  // The longest KQK win: mate in 19 plies, 10 moves, shown as 100010.
  const std::string input = "protover 2\nsetboard 8/8/8/5k2/8/8/1Q6/K7 w - - 0 1\nsd 6\ngo\n";
  int status = -1;
  std::string out = RunQuelm("", input, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("Initialized tablebases : 3"), std::string::npos) << out;
  Iteration with = LastIteration(out);
  EXPECT_EQ(with.score, 100010) << out;
  EXPECT_NE(out.find("\nmove b2"), std::string::npos) << out;
  EXPECT_NE(out.find("\n2 100010 "), std::string::npos) << out;  // found at the first iteration

  // Without tables the search alone finds a mate, with more nodes. It needs
  // a ply or two more than the mate is long and may find a longer one first,
  // since quiet moves late in the order are searched shallower.
  const std::string near = "protover 2\nsetboard 8/8/8/8/8/k7/8/1K5Q w - - 0 1\nsd 10\ngo\n";
  with = LastIteration(RunQuelm("", near, &status));
  std::string bare = RunQuelm("-tbdir " + EmptyFolder(), near, &status);
  EXPECT_NE(bare.find("Initialized tablebases : 0"), std::string::npos) << bare;
  Iteration without = LastIteration(bare);
  EXPECT_EQ(with.score, 100004);
  EXPECT_GE(without.score, 100004) << bare;
  EXPECT_GT(without.nodes, with.nodes) << bare;
}

TEST(TablebaseProtocol, AFileCutToItsHeaderInAnEarlierFolderIsNeverRead) {
  SKIP_WITHOUT_TABLES();
  // The library, handed such a file, crashed at the first probe of its table.
  std::string dir = EmptyFolder() + "_cut";
  mkdir(dir.c_str(), 0755);
  {
    std::ifstream in(std::string(DEFAULT_TB_DIR) + "/kqk.gtb.cp4", std::ios::binary);
    std::ofstream out(dir + "/kqk.gtb.cp4", std::ios::binary);
    char header[20];
    in.read(header, sizeof header);
    out.write(header, sizeof header);
  }
  const std::string input = "protover 2\nsetboard 8/8/8/5k2/8/8/1Q6/K7 b - - 0 1\nsd 4\ngo\n";
  int status = -1;
  std::string out = RunQuelm("-tbdir \"" + dir + ";" + DEFAULT_TB_DIR + "\"", input, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Tablebase file damaged : " + dir + "/kqk.gtb.cp4"), std::string::npos) << out;
  EXPECT_EQ(LastIteration(out).score, -100010) << out;  // mated in 20 plies, 10 moves
  std::filesystem::remove_all(dir);
}
