// The bench node counts recorded in the README are the signatures of the
// default and the classic search.
#include <fstream>
#include <string>

#include "test_util.h"

TEST(Bench, SignaturesMatchReadme) {
  const struct {
    const char* search;
    const char* args;
    const char* environment;
  } cases[] = {{"default", "-bench", ""},
               {"classic", "-bench -classic", ""},
               // The network's sums without AVX2 are the same integers.
               {"default", "-bench", "QUELM_NO_AVX2=1 "}};
  for (const auto& c : cases) {
    std::ifstream readme(std::string(QUELM_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme.good());
    std::string prefix = std::string("Bench signature (") + c.search + " search): ";
    std::string line, recorded;
    while (std::getline(readme, line))
      if (line.rfind(prefix, 0) == 0) recorded = line.substr(prefix.size());
    ASSERT_FALSE(recorded.empty()) << "README records no bench signature of the " << c.search << " search";

    int status = -1;
    std::string out = RunCommand(std::string(c.environment) + "'" + QUELM_EXE + "' " + c.args + " 2>&1 </dev/null", &status);
    EXPECT_EQ(status, 0);
    size_t at = out.find("Nodes searched: ");
    ASSERT_NE(at, std::string::npos) << out;
    std::string count = out.substr(at + 16, out.find('\n', at) - at - 16);
    EXPECT_EQ(count, recorded) << "the " << c.search << " search changed: update the README's bench signature";
  }
}
