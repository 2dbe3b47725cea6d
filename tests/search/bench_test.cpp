// The bench node count recorded in the README is the search's signature.
#include <fstream>
#include <regex>
#include <string>

#include "test_util.h"

TEST(Bench, SignatureMatchesReadme) {
  std::ifstream readme(std::string(QUELM_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme.good());
  std::string line, recorded;
  // The prefix is 17 characters long, so substr(17) keeps what follows it; if several lines match,
  // the last wins.
  while (std::getline(readme, line))
    if (line.rfind("Bench signature: ", 0) == 0) recorded = line.substr(17);
  ASSERT_FALSE(recorded.empty()) << "README records no bench signature";

  // Starts nonzero so that a status never filled in fails the check.
  int status = -1;
  std::string out = RunQuelm("-bench", "", &status);
  EXPECT_EQ(status, 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("Nodes searched: ([0-9]+)\n")));
  // Compared as text, so a trailing space or digit separator in the README also fails.
  EXPECT_EQ(m[1].str(), recorded) << "the search changed: update the README's bench signature";
}
