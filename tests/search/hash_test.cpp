#include "search/hash.h"

#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "test_util.h"

namespace {

// Every test starts from an empty 2^18 table and leaves one behind, with the
// position and the allocation limit as they were.
class HashTableTest : public testing::Test {
 protected:
  void SetUp() override {
    InitEngineOnce();
    saved_pos_ = pos;
    saved_limit_ = HashAllocLimit();
    CaptureOutput([] { InitHT(18); });
    ClearStats();
    pos.age = 0;
  }
  void TearDown() override {
    SetHashAllocLimit(saved_limit_);
    CaptureOutput([] { InitHT(18); });
    pos = saved_pos_;
  }
  static const HashEntry* Bucket(uint64_t key) { return hash_table + 2 * ((uint32_t)key & hash_mask); }

  Position saved_pos_;
  uint64_t saved_limit_ = 0;
};

// Two keys sharing a bucket (same key_lo) but not a position (key_hi differs).
constexpr uint64_t KEY_A = 0x0123456789abcdefULL;
constexpr uint64_t KEY_B = KEY_A ^ (1ULL << 40);

TEST_F(HashTableTest, InitHTPrintsAndSizes) {
  std::string out = CaptureOutput([] { InitHT(18); });
  EXPECT_EQ(out, "InitHT [18]\n");
  EXPECT_EQ(hash_buckets, 131072u);
  EXPECT_EQ(hash_mask, 131071u);
  EXPECT_EQ(HashTableBits(), 18);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(hash_table) % 64, 0u);

  CaptureOutput([] { InitHT(17); });
  EXPECT_EQ(hash_buckets, 65536u);
  EXPECT_EQ(hash_mask, 65535u);
}

TEST_F(HashTableTest, InitHTRefusesInvalidSizes) {
  pos.hash_key = KEY_A;
  StoreHT(7, EXACT, 100, 0, 0);
  HashEntry* before = hash_table;
  for (int n : {INT_MIN, -1, 0, 16, 26, 64, INT_MAX}) {
    std::string out = CaptureOutput([n] { InitHT(n); });
    EXPECT_EQ(out.rfind("InitHT [" + std::to_string(n) + "]\n", 0), 0u) << out;
    EXPECT_NE(out.find("Invalid hash table size"), std::string::npos) << out;
    EXPECT_EQ(hash_table, before);
    EXPECT_EQ(hash_buckets, 131072u);
  }
  // Refusal leaves the table as it was, contents included.
  int score = 0;
  Move move;
  EXPECT_EQ(ProbeHT(-INF_SCORE, INF_SCORE, 100, 0, &score, &move), 1);
  EXPECT_EQ(score, 7);
}

struct MemoryCase {
  long megabytes;
  const char* lines;  // everything before the InitHT line
  uint32_t buckets;
};

TEST_F(HashTableTest, SetHashMemorySizes) {
  const MemoryCase cases[] = {
      {32, "pawn hash = 7864320\nx1 = [25690112]\nx2 = [1605632]\nx3 = [802816]\n", 524288},
      // Just above and just below 2^17 buckets' worth.
      {12, "pawn hash = 7864320\nx1 = [4718592]\nx2 = [294912]\nx3 = [147456]\n", 131072},
      {11, "pawn hash = 7864320\nx1 = [3670016]\nx2 = [229376]\nx3 = [114688]\n", 65536},
      // No larger than the pawn table: the smallest table.
      {4, "pawn hash = 7864320\nx1 = [-3670016]\nx2 = [-229376]\nx3 = [-114688]\n", 65536},
      {0, "pawn hash = 7864320\nx1 = [-7864320]\nx2 = [-491520]\nx3 = [-245760]\n", 65536},
      {-5, "pawn hash = 7864320\nx1 = [-13107200]\nx2 = [-819200]\nx3 = [-409600]\n", 65536},
      // Saturated, not wrapped round to a positive size.
      {LONG_MIN,
       "pawn hash = 7864320\nx1 = [-9223372036854775808]\nx2 = [-576460752303423488]\n"
       "x3 = [-288230376151711744]\n",
       65536},
  };
  for (const MemoryCase& c : cases) {
    std::string out = CaptureOutput([&] { SetHashMemory(c.megabytes); });
    int n = HashTableBits();
    EXPECT_EQ(out, std::string(c.lines) + "InitHT [" + std::to_string(n) + "]\n") << c.megabytes;
    EXPECT_EQ(hash_buckets, c.buckets) << c.megabytes;
  }
}

// The largest request asks for 2^25 entries; under an allocation limit it gets
// the largest table the limit allows, with one line saying so.
TEST_F(HashTableTest, SetHashMemoryHugeFallsBackUnderLimit) {
  SetHashAllocLimit(16ULL << 20);
  std::string out = CaptureOutput([] { SetHashMemory(LONG_MAX); });
  // The product saturates at the largest 64-bit value before the pawn table is taken off.
  EXPECT_NE(out.find("x1 = [9223372036846911487]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("InitHT [25]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Cannot allocate a hash table of 2^25 entries (536870912 bytes); using 2^20 "
                     "entries (16777216 bytes)\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(hash_buckets, 1u << 19);
}

TEST_F(HashTableTest, AllocationFailureKeepsAWorkingTable) {
  pos.hash_key = KEY_A;
  SetHashAllocLimit(8ULL << 20);  // room for 2^19 entries

  // Growing: the largest size that fits.
  std::string out = CaptureOutput([] { InitHT(21); });
  EXPECT_EQ(out, "InitHT [21]\nCannot allocate a hash table of 2^21 entries (33554432 bytes); using 2^19 "
                 "entries (8388608 bytes)\n");
  EXPECT_EQ(HashTableBits(), 19);

  // Nothing fits: the current table stays, emptied as a new one would be.
  StoreHT(1, EXACT, 100, 0, 0);
  HashEntry* current = hash_table;
  SetHashAllocLimit(1);
  out = CaptureOutput([] { InitHT(22); });
  EXPECT_NE(out.find("using 2^19 entries"), std::string::npos) << out;
  EXPECT_EQ(hash_table, current);
  int score;
  Move move;
  EXPECT_EQ(ProbeHT(-INF_SCORE, INF_SCORE, 0, 0, &score, &move), 0);

  // Shrinking that fails also keeps the current table.
  out = CaptureOutput([] { InitHT(17); });
  EXPECT_NE(out.find("Cannot allocate a hash table of 2^17 entries"), std::string::npos) << out;
  EXPECT_EQ(HashTableBits(), 19);

  // The same size needs no new memory.
  out = CaptureOutput([] { InitHT(19); });
  EXPECT_EQ(out, "InitHT [19]\n");
  EXPECT_EQ(hash_table, current);
}

// Without any table (nothing could be had at start-up) the search still runs:
// probes miss, stores and clears do nothing.
TEST_F(HashTableTest, NoTableAtAll) {
  std::free(hash_table);
  hash_table = nullptr;
  hash_buckets = hash_mask = 0;
  SetHashAllocLimit(1);
  std::string out = CaptureOutput([] { InitHT(18); });
  EXPECT_EQ(out, "InitHT [18]\nCannot allocate a hash table of 2^18 entries (4194304 bytes); running "
                 "without one\n");
  EXPECT_EQ(hash_table, nullptr);
  pos.hash_key = KEY_A;
  StoreHT(5, EXACT, 100, 0, 77);
  ClearHT();
  int score = 0;
  Move move = 123;
  EXPECT_EQ(ProbeHT(-INF_SCORE, INF_SCORE, 0, 0, &score, &move), 0);
  EXPECT_EQ(move, 0u);
  EXPECT_EQ(stats.hash_probes, 1);

  SetHashAllocLimit(0);  // no limit: the next request succeeds
  CaptureOutput([] { InitHT(18); });
  EXPECT_EQ(hash_buckets, 131072u);
}

TEST_F(HashTableTest, EntryLayoutAndRoundTrip) {
  EXPECT_EQ(sizeof(HashEntry), 16u);
  EXPECT_EQ(2 * sizeof(HashEntry), 32u);

  const Move moves[] = {MakeMoveWord(E7, E8, PAWN, ROOK, QUEEN), MakeMoveWord(E1, G1, KING),
                        HASH_MOVE_MASK, 0};
  const int scores[] = {-MATE, MATE - 10, -(MATE - 30), -1, 0, INF_SCORE, INT_MIN, INT_MAX};
  for (Move m : moves)
    for (int s : scores) {
      HashEntry e;
      FillEntry(&e, 0xfedcba9876543210ULL, 7, HASH_MAX_DEPTH, FAIL_HIGH, m, s);
      EXPECT_EQ(EntryKeyLo(e), 0x76543210u);
      EXPECT_EQ(EntryKeyHi(e), 0xba98u);
      EXPECT_EQ(EntryAge(e), 7);
      EXPECT_EQ(EntryDepth(e), HASH_MAX_DEPTH);
      EXPECT_EQ(EntryFlag(e), FAIL_HIGH);
      EXPECT_EQ(EntryMove(e), m);
      EXPECT_EQ(EntryScore(e), s);
    }

  // Out-of-range depths are clipped, never wrapped into a huge depth.
  HashEntry e;
  FillEntry(&e, 1, 0, -250, EXACT, 0, 0);
  EXPECT_EQ(EntryDepth(e), 0);
  FillEntry(&e, 1, 0, 100000, EXACT, 0, 0);
  EXPECT_EQ(EntryDepth(e), HASH_MAX_DEPTH);
  EXPECT_EQ(EntryAge(e), 0);
  EXPECT_EQ(EntryFlag(e), EXACT);
}

// A mate found at one ply and met again at another keeps its distance from
// the node: the score seen is the distance from the new root.
TEST_F(HashTableTest, MateScoresKeepTheirDistanceFromTheNodeAcrossPlies) {
  struct Case {
    int stored, store_ply, probe_ply, seen;
  } cases[] = {
      {MATE - 10 * 7, 4, 4, MATE - 10 * 7},          // same ply: unchanged
      {MATE - 10 * 7, 4, 2, MATE - 10 * 5},          // mate in 3 plies from the node, met 2 plies higher
      {MATE - 10 * 7, 4, 6, MATE - 10 * 9},          // ... and 2 plies deeper
      {-(MATE - 10 * 6), 6, 0, -(MATE - 10 * 0)},    // mated at the stored node itself
      {-(MATE - 10 * 9), 3, 1, -(MATE - 10 * 7)},
      {1234, 3, 9, 1234},                            // no mate: as stored
  };
  for (const Case& c : cases) {
    ClearHT();
    pos.hash_key = KEY_A;
    StoreHT(c.stored, EXACT, 300, c.store_ply, 0);
    int score = 0;
    Move move = 0;
    ASSERT_EQ(ProbeHT(-INF_SCORE, INF_SCORE, 300, c.probe_ply, &score, &move), 1);
    EXPECT_EQ(score, c.seen) << c.stored << " stored at ply " << c.store_ply << ", probed at " << c.probe_ply;
  }
}

TEST_F(HashTableTest, StoreAndProbeRoundTripThroughTable) {
  const Move m = MakeMoveWord(A7, B8, PAWN, KNIGHT, QUEEN);
  pos.hash_key = KEY_A;
  StoreHT(-(MATE - 40), EXACT, 700, 0, m);
  int score = 0;
  Move move = 0;
  EXPECT_EQ(ProbeHT(-INF_SCORE, INF_SCORE, 700, 0, &score, &move), 1);
  EXPECT_EQ(score, -(MATE - 40));
  EXPECT_EQ(move, m);
  EXPECT_EQ(stats.hash_probes, 1);
  EXPECT_EQ(stats.hash_hits, 1);

  // Only 48 key bits are kept: bits 48-63 do not tell positions apart, bit 47 does.
  pos.hash_key = KEY_A ^ (0xffffULL << 48);
  EXPECT_EQ(ProbeHT(-INF_SCORE, INF_SCORE, 0, 0, &score, &move), 1);
  pos.hash_key = KEY_A ^ (1ULL << 47);
  move = 99;
  EXPECT_EQ(ProbeHT(-INF_SCORE, INF_SCORE, 0, 0, &score, &move), 0);
  EXPECT_EQ(move, 0u);
  EXPECT_EQ(stats.hash_probes, 3);
  EXPECT_EQ(stats.hash_hits, 2);

  ClearHT();
  pos.hash_key = KEY_A;
  EXPECT_EQ(ProbeHT(-INF_SCORE, INF_SCORE, 0, 0, &score, &move), 0);
}

TEST_F(HashTableTest, ReplacementBySlotAndAge) {
  const Move m1 = MakeMoveWord(G1, F3, KNIGHT), m2 = MakeMoveWord(B1, C3, KNIGHT);
  pos.hash_key = KEY_A;
  StoreHT(100, EXACT, 500, 0, m1);
  // Slot 0 holds a deeper result of the current age: the store goes to slot 1.
  pos.hash_key = KEY_B;
  StoreHT(200, FAIL_LOW, 300, 0, m2);
  const HashEntry* b = Bucket(KEY_A);
  ASSERT_EQ(Bucket(KEY_B), b);
  EXPECT_TRUE(EntryMatches(b[0], KEY_A));
  EXPECT_EQ(EntryDepth(b[0]), 500);
  EXPECT_TRUE(EntryMatches(b[1], KEY_B));
  EXPECT_EQ(EntryFlag(b[1]), FAIL_LOW);

  // One game move later the same store takes slot 0 and the old entry moves to slot 1.
  pos.age = 1;
  StoreHT(300, EXACT, 300, 0, m2);
  EXPECT_TRUE(EntryMatches(b[0], KEY_B));
  EXPECT_EQ(EntryAge(b[0]), 1);
  EXPECT_EQ(EntryScore(b[0]), 300);
  EXPECT_TRUE(EntryMatches(b[1], KEY_A));
  EXPECT_EQ(EntryAge(b[1]), 0);
  EXPECT_EQ(EntryDepth(b[1]), 500);
  EXPECT_EQ(EntryMove(b[1]), m1);

  // The displaced entry is still found, in slot 1.
  pos.hash_key = KEY_A;
  int score = 0;
  Move move = 0;
  EXPECT_EQ(ProbeHT(-INF_SCORE, INF_SCORE, 500, 0, &score, &move), 1);
  EXPECT_EQ(score, 100);
  EXPECT_EQ(move, m1);

  // Age counts modulo 8: age 9 is the age 1 of slot 0, so a shallower store goes to slot 1.
  pos.age = 9;
  pos.hash_key = KEY_B ^ (1ULL << 41);
  StoreHT(1, EXACT, 100, 0, 0);
  EXPECT_TRUE(EntryMatches(b[0], KEY_B));
  EXPECT_TRUE(EntryMatches(b[1], pos.hash_key));
}

TEST_F(HashTableTest, SamePositionDeeperStaysInSlotZero) {
  const Move m1 = MakeMoveWord(E2, E4, PAWN), m2 = MakeMoveWord(D2, D4, PAWN);
  pos.hash_key = KEY_A;
  StoreHT(10, EXACT, 500, 0, m1);
  StoreHT(20, EXACT, 300, 0, m2);
  const HashEntry* b = Bucket(KEY_A);
  EXPECT_EQ(EntryDepth(b[0]), 500);
  EXPECT_EQ(EntryDepth(b[1]), 300);
  int score = 0;
  Move move = 0;
  EXPECT_EQ(ProbeHT(-INF_SCORE, INF_SCORE, 200, 0, &score, &move), 1);
  EXPECT_EQ(score, 10);
  EXPECT_EQ(move, m1);

  // A deeper result of the same position overwrites slot 0 without a copy.
  ClearHT();
  StoreHT(10, EXACT, 300, 0, m1);
  StoreHT(20, EXACT, 500, 0, m2);
  EXPECT_EQ(EntryScore(b[0]), 20);
  EXPECT_EQ(EntryFlag(b[1]), 0);
}

TEST_F(HashTableTest, ShallowEntryStillGivesItsMove) {
  const Move m = MakeMoveWord(F1, C4, BISHOP);
  pos.hash_key = KEY_A;
  StoreHT(50, EXACT, 300, 0, m);
  int score = 12345;
  Move move = 0;
  EXPECT_EQ(ProbeHT(-INF_SCORE, INF_SCORE, 301, 0, &score, &move), 0);
  EXPECT_EQ(move, m);
  EXPECT_EQ(score, 12345);
  EXPECT_EQ(stats.hash_hits, 1);
}

struct BoundCase {
  int flag, stored, alpha, beta, result, score;
};

TEST_F(HashTableTest, BoundsDecideAndClip) {
  const BoundCase cases[] = {
      {FAIL_HIGH, 500, 0, 400, 1, 400},     {FAIL_HIGH, 500, 0, 600, 0, 0},
      {FAIL_HIGH, 500, 0, 500, 1, 500},     {FAIL_LOW, -500, -400, 0, 1, -400},
      {FAIL_LOW, -500, -600, 0, 0, 0},      {EXACT, 500, -100, 400, 1, 400},
      {EXACT, -500, -100, 400, 1, -100},    {EXACT, 50, -100, 400, 1, 50},
      {EXACT, -MATE, -INF_SCORE, INF_SCORE, 1, -MATE},
  };
  pos.hash_key = KEY_A;
  for (const BoundCase& c : cases) {
    ClearHT();
    StoreHT(c.stored, c.flag, 200, 0, 0);
    int score = 0;
    Move move;
    EXPECT_EQ(ProbeHT(c.alpha, c.beta, 200, 0, &score, &move), c.result)
        << c.flag << " " << c.stored << " " << c.alpha << " " << c.beta;
    EXPECT_EQ(score, c.score) << c.flag << " " << c.stored << " " << c.alpha << " " << c.beta;
  }
}

// An entry stored with a negative depth is a depth-0 entry, not one of depth 8191.
TEST_F(HashTableTest, NegativeDepthIsShallow) {
  pos.hash_key = KEY_A;
  StoreHT(5, EXACT, -100, 0, 0);
  int score;
  Move move;
  EXPECT_EQ(ProbeHT(-INF_SCORE, INF_SCORE, 1, 0, &score, &move), 0);
  EXPECT_EQ(ProbeHT(-INF_SCORE, INF_SCORE, 0, 0, &score, &move), 1);
}

// AssertFailed reports on standard output and waits for a word on standard input.
void AnswerAssertions() {
  if (!std::freopen("/dev/null", "r", stdin)) std::abort();
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

using HashTableDeathTest = HashTableTest;

TEST_F(HashTableDeathTest, StoreWithBadFlagAsserts) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  pos.hash_key = KEY_A;
  for (int flag : {0, 4, -1}) {
    EXPECT_EXIT(
        {
          AnswerAssertions();
          StoreHT(0, flag, 100, 0, 0);
        },
        testing::ExitedWithCode(255),
        "Error in file .*hash.cpp in line [0-9]+ \n"
        "flag == EXACT \\|\\| flag == FAIL_LOW \\|\\| flag == FAIL_HIGH");
  }
}

}  // namespace
