#include "learn/learn.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "board/move_text.h"
#include "core/output.h"
#include "learn/learn_file.h"
#include "learn/learn_line.h"
#include "learn/learn_tree.h"

namespace {

constexpr int MARK_SCORE = 10000000;

// Whether the first file was modified strictly later than the second, to the
// file system's full resolution; false when either is missing.
bool ModifiedLater(const char* a, const char* b) {
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  if (sa.st_mtim.tv_sec != sb.st_mtim.tv_sec) return sa.st_mtim.tv_sec > sb.st_mtim.tv_sec;
  return sa.st_mtim.tv_nsec > sb.st_mtim.tv_nsec;
}

// Scores the moves below the nodes of one level that the history leads to.
// The recursion is as deep as the history, which the game record bounds.
void ScoreNodes(const LearnNode* level, const Move* history, int depth, const Move* moves, int* scores,
                int n_moves) {
  for (const LearnNode* node = level; node; node = node->brother) {
    if (depth > 0) {
      // Every matching node is followed: e4 and e4! are different nodes.
      if (node->son && NodeMatchesMove(node, history[0]))
        ScoreNodes(node->son, history + 1, depth - 1, moves, scores, n_moves);
      continue;
    }
    for (int j = 0; j < n_moves; j++) {
      if (node->key.score != 0 && NodeMatchesMove(node, moves[j])) {
        PrintNode(node);
        scores[j] = node->key.score * MARK_SCORE;
      }
    }
  }
}

}  // namespace

void OpenLearning(const char* text_name, const char* tree_name, std::vector<std::string>* messages) {
  ClearTree();
  if (ModifiedLater(tree_name, text_name)) {
    messages->push_back(std::string("Reading the master opening book from ") + tree_name);
    LoadTree(tree_name, messages);
  } else {
    messages->push_back(std::string("(Re)building ") + tree_name + " from " + text_name);
    std::ifstream in(text_name, std::ios::binary);
    if (!in) {
      messages->push_back(std::string("Cannot open ") + text_name + " ! (" + ErrorText(errno) + ")");
      return;
    }
    // Whole lines of any length, each with its line end when it had one.
    std::string line;
    while (std::getline(in, line)) {
      if (!in.eof()) line += '\n';
      if (!LearnLineSkipped(line)) ParseLearnLine(line, messages);
    }
    SaveTree(tree_name, messages);
  }
  messages->push_back(std::to_string(CountNodes(LearnRoot())) + " nodes");
}

void ScoreMoves(const Move* history, int n_history, const Move* moves, int* scores, int n_moves) {
  std::cout << "Score Moves :" << std::endl;
  std::cout << "Move number = " << n_history << std::endl;
  std::cout << "Moves so far : [ ";
  for (int i = 0; i < n_history; i++) PrintMove(history[i]);
  std::cout << "]" << std::endl;
  std::cout << "master book moves found in this position : [";
  ScoreNodes(LearnRoot(), history, n_history, moves, scores, n_moves);
  std::cout << "]" << std::endl;
}
