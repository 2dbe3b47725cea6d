/*
 * Fills the global stats with nonzero bytes, then checks that ClearStats zeroes every byte,
 * padding included.
 */
#include "core/stats.h"

#include <cstring>

#include "test_util.h"

namespace {

TEST(SearchStatsTest, ClearStatsZeroesEveryField) {
  std::memset(&stats, 0x5a, sizeof stats);
  ClearStats();
  const char* bytes = reinterpret_cast<const char*>(&stats);
  for (size_t i = 0; i < sizeof stats; i++) ASSERT_EQ(bytes[i], 0) << i;
}

}  // namespace
