// "learn.bin" bytes through the tree loader: whatever loads must score moves
// without harm and save and load again to the same tree size.
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "learn_fuzz_util.h"
#include "learn/learn_file.h"
#include "learn/learn_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  if (size > 1 << 20) return 0;
  const std::string tree = ScratchDir() + "/learn.bin", again = ScratchDir() + "/learn2.bin";
  WriteBytes(tree, data, size);
  std::vector<std::string> messages;
  LoadTree(tree.c_str(), &messages);
  const long loaded = CountNodes(LearnRoot());

  ScoreRepliesAfter({{D2, D4}});

  SaveTree(again.c_str(), &messages);
  LoadTree(again.c_str(), &messages);
  DropOutput();
  if (CountNodes(LearnRoot()) != loaded) FuzzFailure("a saved tree reads back with another node count", "");
  return 0;
}
