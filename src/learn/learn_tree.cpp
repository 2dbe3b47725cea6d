#include "learn/learn_tree.h"

#include <deque>
#include <iostream>
#include <vector>

namespace {

LearnNode root;
// Every node but the root, freed together: a chain of a million brothers or
// sons costs no recursion to free.
std::deque<LearnNode> nodes;

}  // namespace

bool SameKey(const LearnKey& a, const LearnKey& b) {
  return a.from_rank == b.from_rank && a.from_file == b.from_file && a.to == b.to && a.piece == b.piece &&
         a.score == b.score && a.promotion == b.promotion;
}

LearnNode* LearnRoot() { return &root; }

void ClearTree() {
  root = LearnNode{};
  nodes.clear();
}

LearnNode* NewNode(const LearnKey& key) {
  nodes.push_back(LearnNode{key, nullptr, nullptr});
  return &nodes.back();
}

// The node of the key on the level that starts at n (never empty), appended
// at the end of the level when absent.
static LearnNode* FindOrAppend(LearnNode* n, const LearnKey& key) {
  for (;;) {
    if (SameKey(n->key, key)) return n;
    if (!n->brother) break;
    n = n->brother;
  }
  n->brother = NewNode(key);
  return n->brother;
}

LearnNode* AddBrother(LearnNode* first, const LearnKey& key) {
  if (first->key.piece == 0) {
    first->key = key;
    return first;
  }
  return FindOrAppend(first, key);
}

LearnNode* AddSon(LearnNode* node, const LearnKey& key) {
  if (!node->son) {
    node->son = NewNode(key);
    return node->son;
  }
  return FindOrAppend(node->son, key);
}

void AddLine(int n, const LearnKey* keys) {
  if (n <= 0) return;
  LearnNode* p = AddBrother(&root, keys[0]);
  for (int i = 1; i < n; i++) p = AddSon(p, keys[i]);
}

long CountNodes(const LearnNode* start) {
  long count = 0;
  std::vector<const LearnNode*> pending{start};
  while (!pending.empty()) {
    const LearnNode* n = pending.back();
    pending.pop_back();
    count++;
    if (n->brother) pending.push_back(n->brother);
    if (n->son) pending.push_back(n->son);
  }
  return count;
}

bool NodeMatchesMove(const LearnNode* node, Move move) {
  const LearnKey& k = node->key;
  if (k.piece == ANY_MOVE) return true;
  int from = From(move);
  return Piece(move) == k.piece && To(move) == k.to && (k.from_file == 0 || k.from_file == File(from) + 1) &&
         (k.from_rank == 0 || k.from_rank == Rank(from) + 1) && Promotion(move) == k.promotion;
}

void PrintNode(const LearnNode* node) {
  static const char piece_letters[] = "  NBRQK";
  const LearnKey& k = node->key;
  if (k.piece == ANY_MOVE) {
    std::cout << "* ";
    return;
  }
  if (k.piece < PAWN || k.piece > KING) {
    std::cout << "wrong piece type ";
    return;
  }
  if (k.piece != PAWN) std::cout << piece_letters[k.piece];
  // The from-square hint as written in the line: file letter, then rank digit.
  // A tree file from elsewhere may hold anything: out-of-range values show as '?'.
  if (k.from_file) std::cout << (k.from_file <= 8 ? (char)('a' + k.from_file - 1) : '?');
  if (k.from_rank) std::cout << (k.from_rank <= 8 ? (char)('0' + k.from_rank) : '?');
  if (k.to < 64) std::cout << (char)('a' + File(k.to)) << (char)('1' + Rank(k.to));
  else std::cout << "??";
  if (k.promotion >= KNIGHT && k.promotion <= QUEEN) std::cout << '=' << piece_letters[k.promotion];
  static const char* const marks[] = {"??", "?", "?!", "", "!?", "!", "!!"};
  if (k.score >= -3 && k.score <= 3) std::cout << marks[k.score + 3];
  std::cout << ' ';
}
