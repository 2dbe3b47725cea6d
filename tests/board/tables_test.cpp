#include "board/tables.h"

#include "test_util.h"

TEST(Tables, RotatedMaps) {
  EXPECT_EQ(map_a1h8[A8], 0);
  EXPECT_EQ(map_a1h8[A7], 1);
  EXPECT_EQ(map_a1h8[B8], 2);
  EXPECT_EQ(map_a1h8[A1], 28);
  EXPECT_EQ(map_a1h8[B2], 29);
  EXPECT_EQ(map_a1h8[H8], 35);
  EXPECT_EQ(map_a1h8[B1], 36);
  EXPECT_EQ(map_a1h8[H1], 63);
  EXPECT_EQ(map_a8h1[H8], 0);
  EXPECT_EQ(map_a8h1[G8], 1);
  EXPECT_EQ(map_a8h1[H7], 2);
  EXPECT_EQ(map_a8h1[A8], 28);
  EXPECT_EQ(map_a8h1[B7], 29);
  EXPECT_EQ(map_a8h1[H1], 35);
  EXPECT_EQ(map_a8h1[A7], 36);
  EXPECT_EQ(map_a8h1[A1], 63);
  EXPECT_EQ(map_r90[A8], 0);
  EXPECT_EQ(map_r90[A1], 7);
  EXPECT_EQ(map_r90[H1], 63);
}
