// "learn.txt" text through the master book: the tree is built, saved to
// "learn.bin", scored along a short game, and must read back from its file
// with the same number of nodes.
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "learn/learn.h"
#include "learn_fuzz_util.h"
#include "learn/learn_file.h"
#include "learn/learn_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  if (size > 65536) return 0;
  const std::string text = ScratchDir() + "/learn.txt", tree = ScratchDir() + "/learn.bin";
  WriteBytes(text, data, size);
  unlink(tree.c_str());  // rebuilt from the text every time
  std::vector<std::string> messages;
  OpenLearning(text.c_str(), tree.c_str(), &messages);
  const long built = CountNodes(LearnRoot());

  // Score the replies along 1. e4 e5 2. Nf3.
  ScoreRepliesAfter({{E2, E4}, {E7, E5}, {G1, F3}});

  LoadTree(tree.c_str(), &messages);
  DropOutput();
  if (CountNodes(LearnRoot()) != built)
    FuzzFailure("learn.bin reads back with another node count", std::to_string(built));
  return 0;
}
