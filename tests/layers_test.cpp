// The folders of src/ form layers that only look down: every include of a
// project header names the file's own folder or one listed before it on the
// README's "Layers:" line, and every folder is listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The README's "Layers: a b c" line as folder -> position, lowest first.
std::map<std::string, int> DeclaredLayers() {
  std::ifstream readme(std::string(QUELM_SOURCE_DIR) + "/README.md");
  std::string line;
  std::map<std::string, int> rank;
  while (std::getline(readme, line)) {
    if (line.rfind("Layers: ", 0) != 0) continue;
    std::istringstream words(line.substr(8));
    std::string word;
    int n = 0;
    while (words >> word) rank[word] = n++;
  }
  return rank;
}

TEST(Layers, EveryIncludeLooksDownAndEveryFolderIsListed) {
  const std::map<std::string, int> rank = DeclaredLayers();
  ASSERT_FALSE(rank.empty()) << "README has no Layers: line";
  const fs::path src = fs::path(QUELM_SOURCE_DIR) / "src";
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(src))
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  for (const std::string& folder : folders) EXPECT_TRUE(rank.count(folder)) << folder << " is not on the Layers: line";
  for (const auto& r : rank) EXPECT_TRUE(folders.count(r.first)) << r.first << " is listed but not in src/";

  const std::regex include_line("^\\s*#\\s*include\\s*\"([a-z_]+)/[^\"]+\"");
  int includes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string own = fs::relative(entry.path(), src).begin()->string();
    if (!rank.count(own)) continue;
    std::ifstream in(entry.path());
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      number++;
      std::smatch m;
      if (!std::regex_search(line, m, include_line)) continue;
      includes++;
      const std::string target = m[1];
      ASSERT_TRUE(rank.count(target)) << entry.path() << ":" << number << " includes an unknown folder " << target;
      EXPECT_LE(rank.at(target), rank.at(own))
          << entry.path().string() << ":" << number << " includes " << target << ", a layer above " << own;
    }
  }
  EXPECT_GT(includes, 0) << "no includes found under " << src;
}

}  // namespace
