// "learn.bin" bytes through the tree loader: whatever loads must score moves
// without harm and save and load again to the same tree size.
#include <cstdint>
#include <string>

#include "board/epd.h"
#include "board/position.h"
#include "fuzz_util.h"
#include "game/game_record.h"
#include "learn/learn.h"
#include "learn/learn_file.h"
#include "learn/learn_tree.h"
#include "movegen/make.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  if (size > 1 << 20) return 0;
  const std::string tree = ScratchDir() + "/learn.bin", again = ScratchDir() + "/learn2.bin";
  WriteBytes(tree, data, size);
  LoadTree(tree.c_str());
  const long loaded = CountNodes(LearnRoot());

  SetInitialPosition();
  ResetGame(WHITE);
  PlayMove(D2, D4, 0);
  int n_history = 0;
  const Move* history = GameMoves(&n_history);
  Move list[MAX_MOVES];
  int scores[MAX_MOVES] = {};
  int n = (int)(GenerateLegalMoves(list, BLACK) - list);
  ScoreMoves(history, n_history, list, scores, n);

  SaveTree(again.c_str());
  LoadTree(again.c_str());
  DropOutput();
  if (CountNodes(LearnRoot()) != loaded) FuzzFailure("a saved tree reads back with another node count", "");
  return 0;
}
