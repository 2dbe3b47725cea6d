#include "core/progress.h"

#include <gtest/gtest.h>

#include <algorithm>

// Progress lines go to standard error, one per interval, with the count, the
// share of the input and the rate; a short run shows none, not even the last.
TEST(Progress, LinesOnStandardErrorOnlyWhenTheRunTakesLong) {
  testing::internal::CaptureStderr();
  {
    Progress quick("PGN conversion", "games", 1000);
    quick.Update(10, 100);
    quick.Finish(20, 1000);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  Progress::SetInterval(0);
  testing::internal::CaptureStderr();
  Progress slow("PGN conversion", "games", 1000);
  slow.Update(50, 500);
  slow.Update(60, 2000);  // a file that grew: never above 100%
  slow.Finish(70, 1000);
  std::string err = testing::internal::GetCapturedStderr();
  Progress::SetInterval(1000);
  EXPECT_NE(err.find("PGN conversion : 50 games, 50% of the file, "), std::string::npos) << err;
  EXPECT_NE(err.find("PGN conversion : 60 games, 100% of the file, "), std::string::npos) << err;
  EXPECT_NE(err.find("PGN conversion : 70 games, 100% of the file, "), std::string::npos) << err;
  EXPECT_NE(err.find(" games/s\n"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;

  Progress unknown("Book building", "positions", 0);
  EXPECT_EQ(unknown.Line(5, 80).find("% of the file"), std::string::npos);
}
