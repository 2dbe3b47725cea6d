#include "game/repetition.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "test_util.h"

namespace {

class RepetitionTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_key_ = pos.hash_key;
    ClearRepetitions();
  }
  void TearDown() override {
    ClearRepetitions();
    pos.hash_key = saved_key_;
  }
  static void Push(uint64_t key) {
    pos.hash_key = key;
    PushPosition();
  }
  static void Pop(uint64_t key) {
    pos.hash_key = key;
    PopPosition();
  }
  static int Repeated(uint64_t key) {
    pos.hash_key = key;
    return IsRepetition();
  }
  uint64_t saved_key_ = 0;
};

// Buckets are equal when they hold the same keys; slots past n do not count.
bool SameBuckets(const HashListEntry* a, const HashListEntry* b) {
  for (int i = 0; i < HASH_LIST_BUCKETS; i++) {
    if (a[i].n != b[i].n || a[i].overflow != b[i].overflow) return false;
    if (std::memcmp(a[i].keys, b[i].keys, a[i].n * sizeof(uint64_t)) != 0) return false;
  }
  return true;
}

TEST_F(RepetitionTest, FindsPushedKeysOnly) {
  const uint64_t a = 0x1234567890abcde3ULL;
  EXPECT_EQ(Repeated(a), 0);
  Push(a);
  EXPECT_EQ(Repeated(a), 1);
  EXPECT_EQ(Repeated(a ^ (1ULL << 63)), 0);  // same bucket, other key
  EXPECT_EQ(Repeated(a ^ 1), 0);             // other bucket
  EXPECT_EQ(hash_list[3].n, 1);
  Pop(a);
  EXPECT_EQ(Repeated(a), 0);
}

TEST_F(RepetitionTest, NestedPushesAndPopsRestoreTheList) {
  // Game history with keys in several buckets, two of them sharing one.
  const uint64_t game[] = {0x11, 0x22, 0x31, 0x44};
  for (uint64_t k : game) Push(k);
  HashListEntry before[HASH_LIST_BUCKETS];
  std::memcpy(before, hash_list, sizeof before);

  // A search path: out and back again reaches a key twice.
  const uint64_t path[] = {0x55, 0x61, 0x55, 0x71};
  for (uint64_t k : path) Push(k);
  EXPECT_EQ(Repeated(0x55), 1);
  EXPECT_EQ(Repeated(0x31), 1);
  EXPECT_EQ(hash_list[1].n, 4);
  for (int i = 3; i >= 0; i--) Pop(path[i]);

  EXPECT_TRUE(SameBuckets(before, hash_list));
  EXPECT_EQ(Repeated(0x55), 0);
}

// A full bucket remembers no further keys but counts them, so pops stay paired
// and nothing is written past the bucket.
TEST_F(RepetitionTest, FullBucketKeepsPushesAndPopsPaired) {
  HashListEntry neighbour_before = hash_list[6];
  const int pushes = HASH_LIST_KEYS + 3;
  for (int i = 0; i < pushes; i++) Push(5 + 16 * (uint64_t)(i + 1));
  EXPECT_EQ(hash_list[5].n, HASH_LIST_KEYS);
  EXPECT_EQ(hash_list[5].overflow, 3);
  // keys[128] of bucket 5 would be the start of bucket 6.
  EXPECT_EQ(std::memcmp(&neighbour_before, &hash_list[6], sizeof neighbour_before), 0);
  EXPECT_EQ(Repeated(5 + 16 * 1), 1);
  EXPECT_EQ(Repeated(5 + 16 * (uint64_t)HASH_LIST_KEYS), 1);
  EXPECT_EQ(Repeated(5 + 16 * (uint64_t)pushes), 0);  // did not fit

  for (int i = pushes - 1; i >= 0; i--) Pop(5 + 16 * (uint64_t)(i + 1));
  EXPECT_EQ(hash_list[5].n, 0);
  EXPECT_EQ(hash_list[5].overflow, 0);
}

TEST_F(RepetitionTest, ClearEmptiesEveryBucket) {
  for (uint64_t k = 0; k < 40; k++) Push(k);
  for (int i = 0; i < HASH_LIST_KEYS + 2; i++) Push(9);
  ClearRepetitions();
  for (const HashListEntry& hle : hash_list) {
    EXPECT_EQ(hle.n, 0);
    EXPECT_EQ(hle.overflow, 0);
  }
  EXPECT_EQ(Repeated(9), 0);
}

using RepetitionDeathTest = RepetitionTest;

TEST_F(RepetitionDeathTest, PopOfEmptyBucketAsserts) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  Push(0x42);  // another bucket holding a key does not help
  EXPECT_EXIT(
      {
        // AssertFailed writes to standard output and waits for a word on input.
        if (!std::freopen("/dev/null", "r", stdin)) std::abort();
        std::fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        Pop(0x43);
      },
      testing::ExitedWithCode(255), "Error in file .*repetition.cpp in line [0-9]+ \nhle.n");
}

}  // namespace
