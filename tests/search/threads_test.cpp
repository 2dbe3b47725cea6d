#include "search/threads.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/settings.h"
#include "eval/pawn_hash.h"
#include "game/game_record.h"
#include "movegen/make.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/search.h"
#include "search/search_memory.h"
#include "test_util.h"

namespace {

const char* const MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -";

class ThreadsSearch : public testing::Test {
 protected:
  void SetUp() override {
    InitEngineOnce();
    CaptureOutput([] { InitHT(17); });
    use_books = 0;
    iteration_output = ITERATION_DIAGNOSTIC;
  }
  void TearDown() override {
    SetSearchThreads(1);
    use_books = 1;
  }

  // A fresh game at the position, searched to the depth; the move and the output.
  Move ThinkAt(const char* fen, int depth, std::string* out = nullptr) {
    ::SetUp(fen);
    ResetGame(pos.wtm);
    SearchLimits limits;
    limits.depth = depth;
    limits.time = FixedBudget(100000);
    Move m = 0, ponder = 0;
    std::string text = CaptureOutput([&] { m = Think(pos.wtm, limits, &ponder); });
    if (out) *out = text;
    return m;
  }

  static std::vector<HashEntry> TableCopy() {
    return std::vector<HashEntry>(hash_table, hash_table + 2 * (size_t)hash_buckets);
  }
};

TEST_F(ThreadsSearch, HelpersHaveStoppedWhenTheSearchReturns) {
  SetSearchThreads(4);
  ASSERT_EQ(SearchThreads(), 4);
  for (int round = 0; round < 2; round++) {
    std::string out;
    Move m = ThinkAt(MIDDLEGAME, 7, &out);
    EXPECT_TRUE(IsLegalMove(m, WHITE)) << out;
    // The depth shown is the main thread's last, never a helper's deeper one.
    EXPECT_NE(out.find("\n7.\t"), std::string::npos) << out;
    EXPECT_EQ(out.find("\n8.\t"), std::string::npos) << out;
    // Every helper's nodes are in the total, and none is still counting.
    EXPECT_EQ(TotalNodes(), stats.nodes);
    EXPECT_EQ(TotalQNodes(), stats.qnodes);
    // A helper still searching would go on writing to the shared table.
    std::vector<HashEntry> before = TableCopy();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<HashEntry> after = TableCopy();
    EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(HashEntry)), 0);
  }
}

// Helpers started after earlier searches wait for the next one: none may
// take up the last search handed out, which nobody would stop or wait for.
TEST_F(ThreadsSearch, NewHelpersWaitForTheNextSearch) {
  SetSearchThreads(2);
  ThinkAt(MIDDLEGAME, 5);
  SetSearchThreads(3);
  std::vector<HashEntry> before = TableCopy();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<HashEntry> after = TableCopy();
  EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(HashEntry)), 0);
  // And the next search is answered as usual.
  EXPECT_TRUE(IsLegalMove(ThinkAt(MIDDLEGAME, 5), WHITE));
}

TEST_F(ThreadsSearch, BackToOneThreadTheSearchIsTheSameAsBefore) {
  auto nodes_at_depth = [&] {
    ::SetUp(MIDDLEGAME);  // a fresh position forgets the tables and the history
    CaptureOutput([] { ClearHT(); });
    ThinkAt(MIDDLEGAME, 6);
    return stats.nodes + stats.qnodes;
  };
  int64_t alone = nodes_at_depth();
  SetSearchThreads(3);
  nodes_at_depth();
  SetSearchThreads(1);
  EXPECT_EQ(nodes_at_depth(), alone);
}

TEST_F(ThreadsSearch, SeveralThreadsFindTheMateAndStopOnIt) {
  SetSearchThreads(3);
  std::string out;
  Move m = ThinkAt("6k1/5ppp/8/8/8/8/8/K3R3 w - -", 20, &out);
  EXPECT_EQ(m, MakeMoveWord(E1, E8, ROOK)) << out;
}

TEST(ThreadsHashTable, AnEntryMixedFromTwoWritesMatchesNeither) {
  const uint64_t a = 0x1111222233334444ULL, b = 0x5555666677778888ULL;
  HashEntry ea, eb;
  FillEntry(&ea, a, 1, 7, EXACT, MakeMoveWord(E2, E4, PAWN), 35);
  FillEntry(&eb, b, 2, 9, FAIL_HIGH, MakeMoveWord(G1, F3, KNIGHT), -120);
  const uint32_t* wa = &ea.word0;
  const uint32_t* wb = &eb.word0;
  for (int mask = 1; mask < 15; mask++) {  // each word from one write or the other, never all from one
    HashEntry mixed;
    uint32_t* w = &mixed.word0;
    for (int i = 0; i < 4; i++) w[i] = (mask >> i & 1) ? wb[i] : wa[i];
    EXPECT_FALSE(EntryMatches(mixed, a)) << mask;
    EXPECT_FALSE(EntryMatches(mixed, b)) << mask;
  }
  EXPECT_TRUE(EntryMatches(ea, a));
  EXPECT_TRUE(EntryMatches(eb, b));
}

// Threads storing and probing positions that share buckets: whatever a
// probe finds must be exactly what was stored for its own key.
TEST(ThreadsHashTable, ConcurrentStoresAndProbesNeverMixPositions) {
  InitEngineOnce();
  CaptureOutput([] { InitHT(17); });
  auto work = [](uint64_t salt, int* wrong) {
    for (int i = 0; i < 200000; i++) {
      // Eight keys per bucket row, the same few buckets for every thread.
      uint64_t key = ((uint64_t)(i % 8 + salt) << 32) | (uint64_t)(i % 4) << 40 | (uint64_t)(i % 3);
      pos.hash_key = key;
      pos.age = 0;
      int score = (int)(key >> 32 & 0xffff) * 3 + (int)(key & 3);
      Move move = (Move)((key >> 32) & HASH_MOVE_MASK) | 1;
      if (i % 2 == 0) {
        StoreHT(score, EXACT, 5, 0, move);
      } else {
        int s = 0;
        Move hm = 0;
        if (ProbeHT(-INF_SCORE, INF_SCORE, 5, 0, &s, &hm) && (s != score || hm != move)) (*wrong)++;
      }
    }
  };
  int wrong[3] = {0, 0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; t++) threads.emplace_back(work, (uint64_t)t * 16, &wrong[t]);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong[0] + wrong[1] + wrong[2], 0);
  CaptureOutput([] { ClearHT(); });
}

TEST(ThreadsPawnTable, AHelperUsesASmallerTableOfItsOwn) {
  InitEngineOnce();
  ClearPawnHash();
  PawnEntry entry{};
  entry.score = 77;
  pos.pawn_hash_key = 0xabcdef12345ULL;
  std::thread helper([&] {
    ASSERT_TRUE(UsePawnTable(1024));
    EXPECT_EQ(pawn_mask, 1023u);
    pos.pawn_hash_key = 0xabcdef12345ULL;
    StorePawnHash(entry);
    EXPECT_NE(ProbePawnHash(), nullptr);
    EXPECT_EQ(CountPawnEntries(), 1);
  });
  helper.join();
  EXPECT_EQ(pawn_mask + 1, (uint32_t)PAWN_ENTRIES);
  EXPECT_EQ(ProbePawnHash(), nullptr) << "the main thread's table is its own";
  EXPECT_EQ(CountPawnEntries(), 0);
}

}  // namespace
