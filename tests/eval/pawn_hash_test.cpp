#include "eval/pawn_hash.h"

#include <cstddef>
#include <cstring>

#include "core/stats.h"
#include "test_util.h"

namespace {

class PawnHashTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_pos_ = pos;
    ClearPawnHash();
    ClearStats();
  }
  void TearDown() override {
    ClearPawnHash();
    pos = saved_pos_;
  }
  static PawnEntry Entry(int16_t score, Bitboard passed) {
    PawnEntry e{};
    e.key = 0xdeadbeef;  // the store replaces it with the position's key
    e.files = 0x2418;
    e.score = score;
    e.shelter_bk = 1;
    e.shelter_wk = -2;
    e.shelter_bq = 3;
    e.shelter_wq = 16;
    e.passed = passed;
    return e;
  }
  Position saved_pos_;
};

TEST_F(PawnHashTest, Layout) {
  EXPECT_EQ(sizeof(PawnEntry), 30u);
  EXPECT_EQ(offsetof(PawnEntry, files), 8u);
  EXPECT_EQ(offsetof(PawnEntry, score), 12u);
  EXPECT_EQ(offsetof(PawnEntry, shelter_wq), 20u);
  EXPECT_EQ(offsetof(PawnEntry, passed), 22u);
  EXPECT_EQ(PAWN_TABLE_BYTES, 7864320);
  EXPECT_EQ(pawn_mask + 1, (uint32_t)PAWN_ENTRIES);
}

TEST_F(PawnHashTest, StoreProbeAndReplace) {
  const uint64_t key = 0x1234567890abcdefULL;
  const uint64_t same_slot = key ^ (1ULL << 50);
  EXPECT_EQ(CountPawnEntries(), 0);

  pos.pawn_hash_key = key;
  EXPECT_EQ(ProbePawnHash(), nullptr);
  StorePawnHash(Entry(-170, 1ULL << 36));
  PawnEntry* e = ProbePawnHash();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e, &pawn_table[key & 0x3ffff]);
  // Fields of a packed entry are read by value: a reference to one may be misaligned.
  EXPECT_EQ(uint64_t{e->key}, key);
  EXPECT_EQ(uint32_t{e->files}, 0x2418u);
  EXPECT_EQ(int{e->score}, -170);
  EXPECT_EQ(int{e->shelter_wk}, -2);
  EXPECT_EQ(int{e->shelter_wq}, 16);
  EXPECT_EQ(Bitboard{e->passed}, 1ULL << 36);
  EXPECT_EQ(CountPawnEntries(), 1);

  // Always replace: a different configuration of the same slot overwrites it.
  pos.pawn_hash_key = same_slot;
  EXPECT_EQ(ProbePawnHash(), nullptr);  // all 64 bits must match
  StorePawnHash(Entry(40, 0));
  EXPECT_NE(ProbePawnHash(), nullptr);
  pos.pawn_hash_key = key;
  EXPECT_EQ(ProbePawnHash(), nullptr);
  EXPECT_EQ(CountPawnEntries(), 1);

  EXPECT_EQ(stats.pawn_stores, 2);
  EXPECT_EQ(stats.pawn_replaced, 1);
  EXPECT_EQ(stats.pawn_hits, 2);
  EXPECT_EQ(stats.pawn_misses, 3);

  ClearPawnHash();
  EXPECT_EQ(CountPawnEntries(), 0);
}

// Key 0 (no pawns) with score 0 looks like an empty slot: it is not counted,
// overwriting it is no replacement, and it is never handed out as a hit, since
// an empty slot would otherwise pass for the pawnless entry.
TEST_F(PawnHashTest, ZeroKeyAndScoreIsEmpty) {
  pos.pawn_hash_key = 0;
  EXPECT_EQ(ProbePawnHash(), nullptr);
  StorePawnHash(Entry(0, 0));
  EXPECT_EQ(CountPawnEntries(), 0);
  StorePawnHash(Entry(0, 0));
  EXPECT_EQ(stats.pawn_replaced, 0);
  EXPECT_EQ(ProbePawnHash(), nullptr);

  // With a non-zero score the same slot is used.
  StorePawnHash(Entry(5, 0));
  EXPECT_EQ(CountPawnEntries(), 1);
  EXPECT_NE(ProbePawnHash(), nullptr);
  StorePawnHash(Entry(6, 0));
  EXPECT_EQ(stats.pawn_replaced, 1);
}

}  // namespace
