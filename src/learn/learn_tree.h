// The tree of the master opening book: one node per move of a line, the
// alternatives of a position linked as brothers, the replies as sons.
#pragma once
#include <cstdint>

#include "board/position.h"

// The piece of a wildcard node, which stands for any move.
constexpr int ANY_MOVE = 127;

// The six bytes that name a move of a line; two nodes are the same move only
// when all six are equal, the annotation included.
struct LearnKey {
  uint8_t from_rank;  // rank of the from-square + 1, 0 when not given
  uint8_t from_file;  // file of the from-square + 1, 0 when not given
  uint8_t to;
  uint8_t piece;      // PAWN..KING or ANY_MOVE; 0 only in the root of an empty tree
  int8_t score;       // annotation value, -3 ("??") .. 3 ("!!")
  uint8_t promotion;  // KNIGHT..QUEEN, 0 for none
};
constexpr int LEARN_KEY_BYTES = 6;

bool SameKey(const LearnKey& a, const LearnKey& b);

struct LearnNode {
  LearnKey key;
  LearnNode* brother;
  LearnNode* son;
};

// The root: the first of White's first moves. It exists for the whole run.
LearnNode* LearnRoot();
// Back to the zeroed root alone; every other node is freed.
void ClearTree();
// A new node with the key and no links, owned by the tree.
LearnNode* NewNode(const LearnKey& key);

// The node of the key on the level that starts at first, appended when absent;
// the empty root takes the key itself.
LearnNode* AddBrother(LearnNode* first, const LearnKey& key);
// The node of the key among the replies of node, added when absent.
LearnNode* AddSon(LearnNode* node, const LearnKey& key);
// Inserts a line of n keys from the root.
void AddLine(int n, const LearnKey* keys);

// Nodes of the tree from root, sons and brothers included (an empty tree counts 1).
long CountNodes(const LearnNode* root);

// Whether the node stands for the move (a wildcard stands for any).
bool NodeMatchesMove(const LearnNode* node, Move move);
// The node in move notation with its annotation mark, then a space.
void PrintNode(const LearnNode* node);
