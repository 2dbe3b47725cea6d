// "learn.bin": the tree of the master opening book in pre-order. Each node is
// its six key bytes, a flag byte (1 = a brother follows, then the brother's
// node), and a flag byte (1 = a son follows, then the son's node); no header.
// An empty tree is eight zero bytes.
#pragma once
#include <string>
#include <vector>
#include "learn/learn_tree.h"

// Writes the tree from the root into the file; "Cannot write <name>" when it
// cannot be created.
void SaveTree(const char* name, std::vector<std::string>* messages);
// Replaces the tree by the one in the file. "Cannot read <name>" when it
// cannot be opened; "Damaged file!" once when it ends inside a node, keeping
// the nodes read whole before that point.
void LoadTree(const char* name, std::vector<std::string>* messages);
