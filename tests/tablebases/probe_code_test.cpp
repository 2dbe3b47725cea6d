#include "tablebases/probe_code.h"

#include <dirent.h>
#include <gtb-probe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "core/score.h"
#include "movegen/make.h"
#include "search/iterate.h"
#include "tablebases/tb_fixture.h"

namespace {

// A folder of its own under the test's temporary directory, removed when
// the test ends.
std::vector<std::string> made_folders;
std::string MakeFolder(const std::string& name) {
  std::string dir = testing::TempDir() + "quelm_tb_" + std::to_string(getpid()) + "_" + name;
  mkdir(dir.c_str(), 0755);
  made_folders.push_back(dir);
  return dir;
}
void RemoveFolders() {
  for (const std::string& dir : made_folders) std::filesystem::remove_all(dir);
  made_folders.clear();
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put32(std::vector<unsigned char>* b, uint32_t v) {
  for (int i = 0; i < 4; i++) b->push_back((unsigned char)(v >> (8 * i)));
}

// A table file whose layout is sound (header, five block offsets, end) but
// whose blocks hold nothing a decoder could read.
std::vector<unsigned char> HollowTable() {
  std::vector<unsigned char> b;
  for (uint32_t w : {0u, 0u, 16384u, 0u, 100u, 0u, 100u, 0u, 60u, 0u}) Put32(&b, w);
  for (uint32_t at : {60u, 62u, 64u, 66u, 68u}) Put32(&b, at);
  for (int i = 0; i < 8; i++) b.push_back(0xa5);
  return b;
}

// The files this process holds open.
std::vector<std::string> OpenFiles() {
  std::vector<std::string> files;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = d ? readdir(d) : nullptr) {
    char target[4096];
    ssize_t n = readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), target, sizeof target - 1);
    if (n > 0) files.push_back(std::string(target, (size_t)n));
  }
  if (d) closedir(d);
  return files;
}

// The answer the tables give for a position: +p a win in p plies, -p a loss,
// 0 a draw; 999 for no answer.
int TableDistance(const char* fen) {
  ::SetUp(fen);
  int s = 0;
  if (!ProbeTB(pos.wtm, &s)) return 999;
  return s == 0 ? 0 : s > 0 ? 32767 - s / 10 : -(32767 + s / 10);
}

int Init(const std::string& dirs, std::string* out = nullptr) {
  int men = 0;
  std::string text = CollectMessages([&](std::vector<std::string>* m) { men = InitProbeCode(dirs.c_str(), m); });
  if (out) *out = text;
  return men;
}

// Side boards of a position given as (colour, type, square) triples.
struct Man {
  int white, type, square;
};
void Boards(const std::vector<Man>& men, int white[64], int black[64]) {
  for (int s = 0; s < 64; s++) white[s] = black[s] = 0;
  for (const Man& m : men) (m.white ? white : black)[m.square] = m.type;
}

class ProbeCodeTest : public testing::Test {
 protected:
  void SetUp() override { InitEngineOnce(); }
  void TearDown() override {
    Init("");
    RemoveFolders();
  }
};

}  // namespace

TEST(ProbeCodeConversion, EveryDistanceKeepsItsOwnValue) {
  struct Case {
    int result;
    unsigned plies;
    int value;
  } cases[] = {
      {TB_RESULT_DRAW, 0, 0},
      {TB_RESULT_WIN, 1, 32766},
      {TB_RESULT_WIN, 126, 32641},
      {TB_RESULT_WIN, 127, 32640},
      {TB_RESULT_WIN, 300, 32467},
      {TB_RESULT_LOSS, 1, -32766},
      {TB_RESULT_LOSS, 127, -32640},
      {TB_RESULT_LOSS, 254, -32513},
      {TB_RESULT_WIN, 0, TB_UNREADABLE_VALUE},   // cannot happen: a win takes a move
      {TB_RESULT_LOSS, 0, TB_UNREADABLE_VALUE},  // mated already: no answer, the search sees the mate
      {TB_RESULT_NONE, 5, TB_UNREADABLE_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "result " << c.result << " plies " << c.plies);
    EXPECT_EQ(ValueOfResult(c.result, c.plies), c.value);
  }
  // A shorter win is worth more and a shorter loss less, up to the longest
  // distance that stays a mate score at the deepest ply of a search; the
  // longer ones share the last value.
  const unsigned longest = (MATE - MATE_BOUND) / 10 - MAX_PLY;
  for (unsigned p = 1; p < 2 * longest; p++) {
    SCOPED_TRACE(p);
    int win = ValueOfResult(TB_RESULT_WIN, p), loss = ValueOfResult(TB_RESULT_LOSS, p);
    EXPECT_EQ(loss, -win);
    EXPECT_EQ(win, 32767 - (int)std::min(p, longest));
    EXPECT_GE(10 * win - 10 * MAX_PLY, MATE_BOUND);
    // Shown as a mate in as many moves as the winner needs.
    if (p <= longest) {
      EXPECT_EQ(StandardScore(10 * win), 100000 + ((int)p + 1) / 2);
    }
  }
}

TEST_F(ProbeCodeTest, FolderListsOfAnyLengthAndMissingFolders) {
  std::string out;
  EXPECT_EQ(Init("/no/such/folder", &out), 0);
  EXPECT_NE(out.find("Tablebase folder missing : /no/such/folder"), std::string::npos) << out;
  EXPECT_EQ(Init("", &out), 0);
  EXPECT_EQ(Init(" ; , ;", &out), 0);

  SKIP_WITHOUT_TABLES();
  EXPECT_EQ(Init(std::string("/missing/a; ") + DEFAULT_TB_DIR + " ,/missing/b", &out), 3);
  EXPECT_NE(out.find("Tablebase folder : " + std::string(DEFAULT_TB_DIR) + " : 5 table files"),
            std::string::npos)
      << out;
  std::string many;
  for (int i = 0; i < 2000; i++) many += "/missing/folder/number/" + std::to_string(i) + (i % 2 ? ";" : ",");
  EXPECT_EQ(Init(many + DEFAULT_TB_DIR), 3);
}

TEST_F(ProbeCodeTest, TableNumbersByOrientation) {
  SKIP_WITHOUT_TABLES();
  ASSERT_EQ(Init(DEFAULT_TB_DIR), 3);
  //                       P  N  B  R  Q   p  n  b  r  q
  const int krk_white[10] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  const int krk_black[10] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  const int kqkr[10] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  const int kk[10] = {0};
  const int six_men[10] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0};
  int t = FindTable(krk_white);
  EXPECT_GT(t, 0);
  EXPECT_EQ(FindTable(krk_black), -t);
  EXPECT_EQ(FindTable(kqkr), 0);
  EXPECT_EQ(FindTable(kk), 0);
  EXPECT_EQ(FindTable(six_men), 0);
  EXPECT_TRUE(TablePresent(t, 0));
  EXPECT_TRUE(TablePresent(t, 1));
  EXPECT_FALSE(TablePresent(0, 0));
  EXPECT_FALSE(TablePresent(99, 0));
}

TEST_F(ProbeCodeTest, DamagedFilesAreNotRegistered) {
  SKIP_WITHOUT_TABLES();
  std::string dir = MakeFolder("damaged");
  std::vector<unsigned char> kqk = ReadFile(std::string(DEFAULT_TB_DIR) + "/kqk.gtb.cp4");
  ASSERT_GT(kqk.size(), 100u);
  // Truncated at several lengths; an empty file; a folder with a table's name.
  WriteFile(dir + "/kqk.gtb.cp4", std::vector<unsigned char>(kqk.begin(), kqk.begin() + kqk.size() / 2));
  WriteFile(dir + "/krk.gtb.cp4", std::vector<unsigned char>(kqk.begin(), kqk.begin() + 10));
  WriteFile(dir + "/kbk.gtb.cp4", {});
  mkdir((dir + "/knk.gtb.cp4").c_str(), 0755);
  // Not table names at all.
  WriteFile(dir + "/kqkq.txt", kqk);
  WriteFile(dir + "/qkk.gtb.cp4", kqk);
  WriteFile(dir + "/kpppkpp.gtb.cp4", kqk);
  std::string out;
  EXPECT_EQ(Init(dir, &out), 0);
  EXPECT_NE(out.find("Tablebase file damaged : " + dir + "/kqk.gtb.cp4"), std::string::npos) << out;
  EXPECT_NE(out.find("Tablebase file damaged : " + dir + "/krk.gtb.cp4"), std::string::npos) << out;
  EXPECT_NE(out.find("Tablebase file damaged : " + dir + "/kbk.gtb.cp4"), std::string::npos) << out;
  EXPECT_NE(out.find("Tablebase file not readable : " + dir + "/knk.gtb.cp4"), std::string::npos) << out;
  EXPECT_NE(out.find(" : 0 table files"), std::string::npos) << out;
}

TEST_F(ProbeCodeTest, DamagedCopyInAnEarlierFolderLeavesTheGoodCopyInUse) {
  SKIP_WITHOUT_TABLES();
  std::string dir = MakeFolder("truncated");
  std::vector<unsigned char> kqk = ReadFile(std::string(DEFAULT_TB_DIR) + "/kqk.gtb.cp4");
  WriteFile(dir + "/kqk.gtb.cp4", std::vector<unsigned char>(kqk.begin(), kqk.begin() + kqk.size() / 2));
  ASSERT_EQ(Init(dir + ";" + DEFAULT_TB_DIR), 3);
  SetProbeCache(2097152);
  // Both sides to move, both colours: the blocks of the whole file are read.
  EXPECT_EQ(TableDistance("8/8/8/5k2/8/8/1Q6/K7 w - -"), 19);
  EXPECT_EQ(TableDistance("8/8/8/5k2/8/8/1Q6/K7 b - -"), -20);
  EXPECT_EQ(TableDistance("k7/1q6/8/8/5K2/8/8/8 b - -"), 19);
  EXPECT_EQ(TableDistance("k7/1q6/8/8/5K2/8/8/8 w - -"), -20);
  for (const std::string& file : OpenFiles()) EXPECT_EQ(file.find(dir), std::string::npos) << file;

  // The library reads links to the checked files, in a folder of the
  // engine's own that goes when the tables are closed.
  std::string links = TableLinkFolder();
  ASSERT_FALSE(links.empty());
  char target[4096];
  ssize_t n = readlink((links + "/kqk.gtb.cp4").c_str(), target, sizeof target - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(target, (size_t)n), std::string(DEFAULT_TB_DIR) + "/kqk.gtb.cp4");
  Init("");
  EXPECT_EQ(TableLinkFolder(), std::string());
  struct stat st;
  EXPECT_NE(stat(links.c_str(), &st), 0) << links;
}

TEST_F(ProbeCodeTest, UnreadableBlocksWithdrawTheTable) {
  SKIP_WITHOUT_TABLES();
  std::string dir = MakeFolder("hollow");
  WriteFile(dir + "/kqk.gtb.cp4", HollowTable());
  ASSERT_EQ(Init(dir), 3);
  SetProbeCache(2097152);
  const int kqk[10] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  int t = FindTable(kqk);
  ASSERT_GT(t, 0);
  int white[64], black[64];
  Boards({{1, KING, A1}, {1, QUEEN, D4}, {0, KING, H8}}, white, black);
  uint32_t index = TableIndex(t, 0, white, black, 127, 0, 0);
  EXPECT_EQ(ProbeTable(t, 0, index), TB_UNREADABLE_VALUE);
  EXPECT_FALSE(TablePresent(t, 0));
  EXPECT_FALSE(TablePresent(t, 1));
  EXPECT_EQ(ProbeTable(t, 1, index), TB_UNREADABLE_VALUE);
}

TEST_F(ProbeCodeTest, AFailedReadWithdrawsTheTableOnlyWhenTheFileIsDamaged) {
  SKIP_WITHOUT_TABLES();
  std::string dir = MakeFolder("replaced");
  std::string path = dir + "/kqk.gtb.cp4";
  std::vector<unsigned char> kqk = ReadFile(std::string(DEFAULT_TB_DIR) + "/kqk.gtb.cp4");
  WriteFile(path, kqk);
  ASSERT_EQ(Init(dir), 3);
  SetProbeCache(2097152);
  const int kqk_counts[10] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  int t = FindTable(kqk_counts);
  EXPECT_EQ(TableDistance("8/8/8/5k2/8/8/1Q6/K7 w - -"), 19);

  // The copy the library holds open is cut short and a sound copy takes its
  // name, as when tables are updated under a running engine: the read fails
  // once, the file checks out, and the sound copy answers.
  ASSERT_EQ(truncate(path.c_str(), (off_t)kqk.size() / 2), 0);
  WriteFile(dir + "/kqk.new", kqk);
  ASSERT_EQ(std::rename((dir + "/kqk.new").c_str(), path.c_str()), 0);
  EXPECT_EQ(TableDistance("8/8/8/5k2/8/8/1Q6/K7 b - -"), -20);
  EXPECT_TRUE(TablePresent(t, 0));
  EXPECT_TRUE(TablePresent(t, 1));

  // Cut short for good: the next read that fails withdraws the table.
  ASSERT_EQ(truncate(path.c_str(), 60), 0);
  EXPECT_EQ(TableDistance("k7/1q6/8/8/5K2/8/8/8 b - -"), 999);
  EXPECT_FALSE(TablePresent(t, 0));
  EXPECT_FALSE(TablePresent(t, 1));
}

TEST_F(ProbeCodeTest, IndexCarriesEnPassantCastlingAndInversion) {
  SKIP_WITHOUT_TABLES();
  // Layout-sound files: the index needs only the registry.
  std::string dir = MakeFolder("index");
  for (const char* name : {"kpkp", "krpkp", "krk", "krrkr"}) WriteFile(dir + "/" + name + ".gtb.cp4", HollowTable());
  ASSERT_EQ(Init(dir), 5);
  int white[64], black[64];
  TablePosition p;

  // White has just played e2e4 beside Black's d4 pawn; Black to move.
  const int kpkp[10] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  int t = FindTable(kpkp);
  ASSERT_GT(t, 0);
  Boards({{1, KING, E1}, {1, PAWN, E4}, {0, KING, E8}, {0, PAWN, D4}}, white, black);
  ASSERT_TRUE(DecodeIndex(t, TableIndex(t, 1, white, black, E3, 0, 0), &p));
  EXPECT_EQ(p.w_sq[0], (unsigned)E1);
  EXPECT_EQ(p.w_sq[1], (unsigned)E4);
  EXPECT_EQ(p.w_pc[1], PAWN);
  EXPECT_EQ(p.b_sq[1], (unsigned)D4);
  EXPECT_EQ(p.ep, (unsigned)E3);
  EXPECT_EQ(p.castles, 0u);
  // No en-passant square: the pawn stays where it is.
  ASSERT_TRUE(DecodeIndex(t, TableIndex(t, 1, white, black, 127, 0, 0), &p));
  EXPECT_EQ(p.ep, (unsigned)tb_NOSQUARE);
  EXPECT_EQ(p.w_sq[1], (unsigned)E4);

  // Black has rook and pawn: the table's first side is Black, the board is
  // turned over, and the first side plays White in the library's terms.
  const int kpkrp[10] = {1, 0, 0, 0, 0, 1, 0, 0, 1, 0};
  t = FindTable(kpkrp);
  ASSERT_LT(t, 0);
  t = -t;
  Boards({{1, KING, E1}, {1, PAWN, E4}, {0, KING, E8}, {0, ROOK, A8}, {0, PAWN, D4}}, white, black);
  // Black to move is the first side to move (side 0).
  ASSERT_TRUE(DecodeIndex(t, TableIndex(t, 0, black, white, E3, 1, CASTLE_BQ), &p));
  EXPECT_EQ(p.w_sq[0], (unsigned)E1);   // Black's king on e8, turned over
  EXPECT_EQ(p.w_sq[1], (unsigned)A1);   // its rook, which may castle
  EXPECT_EQ(p.w_sq[2], (unsigned)D5);   // its pawn on d4
  EXPECT_EQ(p.b_sq[0], (unsigned)E8);
  EXPECT_EQ(p.b_sq[1], (unsigned)E5);   // White's pawn on e4
  EXPECT_EQ(p.ep, (unsigned)E6);
  EXPECT_EQ(p.castles, (unsigned)tb_WOOO);

  // Rights on both wings of one side and on the other side; a right whose
  // rook is not at home is not passed.
  const int krrkr[10] = {0, 0, 0, 2, 0, 0, 0, 0, 1, 0};
  t = FindTable(krrkr);
  ASSERT_GT(t, 0);
  Boards({{1, KING, E1}, {1, ROOK, A1}, {1, ROOK, H1}, {0, KING, E8}, {0, ROOK, H8}}, white, black);
  ASSERT_TRUE(DecodeIndex(t, TableIndex(t, 0, white, black, 127, 0, CASTLE_WK | CASTLE_WQ | CASTLE_BK), &p));
  EXPECT_EQ(p.castles, (unsigned)(tb_WOO | tb_WOOO | tb_BOO));
  EXPECT_EQ(p.w_sq[1], (unsigned)A1);
  EXPECT_EQ(p.w_sq[2], (unsigned)H1);
  EXPECT_EQ(p.b_sq[1], (unsigned)H8);
  ASSERT_TRUE(DecodeIndex(t, TableIndex(t, 0, white, black, 127, 0, CASTLE_BQ), &p));
  EXPECT_EQ(p.castles, 0u);

  // A man missing from its board: "Not found !" and an index that stands for nothing.
  Boards({{1, KING, E1}, {0, KING, E8}, {0, ROOK, H8}}, white, black);
  std::string out = CaptureOutput([&] { EXPECT_FALSE(DecodeIndex(t, TableIndex(t, 0, white, black, 127, 0, 0), &p)); });
  EXPECT_NE(out.find("Not found !"), std::string::npos);
}

TEST(TableLinkFolderAtExit, TheEngineLeavesNoneBehind) {
  SKIP_WITHOUT_TABLES();
  std::string tmp = MakeFolder("tmpdir");
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  int status = -1;
  std::string by_quit = RunQuelm("", "quit\n", &status);
  std::string by_end = RunQuelm("", "", &status);
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_NE(by_quit.find("Initialized tablebases : 3"), std::string::npos) << by_quit;
  EXPECT_NE(by_end.find("Initialized tablebases : 3"), std::string::npos) << by_end;
  DIR* d = opendir(tmp.c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) EXPECT_EQ(std::string(e->d_name).find("quelm-tb-"), std::string::npos) << e->d_name;
  closedir(d);
  RemoveFolders();
}
