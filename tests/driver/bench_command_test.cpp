// The bench node count recorded in the README is the search's signature.
#include <fstream>
#include <string>

#include "test_util.h"

TEST(Bench, SignatureMatchesReadme) {
  std::ifstream readme(std::string(QUELM_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme.good());
  std::string line, recorded;
  while (std::getline(readme, line))
    if (line.rfind("Bench signature: ", 0) == 0) recorded = line.substr(17);
  ASSERT_FALSE(recorded.empty()) << "README records no bench signature";

  int status = -1;
  std::string out = RunQuelm("-bench", "", &status);
  EXPECT_EQ(status, 0);
  size_t at = out.find("Nodes searched: ");
  ASSERT_NE(at, std::string::npos) << out;
  std::string count = out.substr(at + 16, out.find('\n', at) - at - 16);
  EXPECT_EQ(count, recorded) << "the search changed: update the README's bench signature";
}
