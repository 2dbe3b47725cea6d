#include "learn/learn_file.h"

#include <cstdio>
#include <iostream>
#include <vector>

// Both walks keep the nodes whose son flag is still due on a stack of their
// own instead of recursing: a file may hold chains of any length.

namespace {

void EncodeKey(const LearnKey& k, unsigned char out[LEARN_KEY_BYTES]) {
  out[0] = k.from_rank;
  out[1] = k.from_file;
  out[2] = k.to;
  out[3] = k.piece;
  out[4] = (unsigned char)k.score;
  out[5] = k.promotion;
}

LearnKey DecodeKey(const unsigned char in[LEARN_KEY_BYTES]) {
  LearnKey k;
  k.from_rank = in[0];
  k.from_file = in[1];
  k.to = in[2];
  k.piece = in[3];
  k.score = (int8_t)in[4];
  k.promotion = in[5];
  return k;
}

}  // namespace

void SaveTree(const char* name, std::vector<std::string>* messages) {
  FILE* f = std::fopen(name, "wb");
  if (!f) {
    messages->push_back(std::string("Cannot write ") + name);
    return;
  }
  std::vector<const LearnNode*> awaiting_son;
  const LearnNode* node = LearnRoot();
  while (node) {
    unsigned char bytes[LEARN_KEY_BYTES + 1];
    EncodeKey(node->key, bytes);
    bytes[LEARN_KEY_BYTES] = node->brother ? 1 : 0;
    std::fwrite(bytes, 1, sizeof bytes, f);
    awaiting_son.push_back(node);
    node = node->brother;
    // A level is complete: the son flags of its nodes follow, innermost first,
    // until one of them has a son to write.
    while (!node && !awaiting_son.empty()) {
      const LearnNode* n = awaiting_son.back();
      awaiting_son.pop_back();
      std::fputc(n->son ? 1 : 0, f);
      node = n->son;
    }
  }
  bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0) failed = true;
  if (failed) {
    // A partial file would look newer than the text and be read as damaged.
    std::remove(name);
    messages->push_back(std::string("Cannot write ") + name);
  }
}

void LoadTree(const char* name, std::vector<std::string>* messages) {
  ClearTree();
  FILE* f = std::fopen(name, "rb");
  if (!f) {
    messages->push_back(std::string("Cannot read ") + name);
    return;
  }
  bool damaged = false;
  std::vector<LearnNode*> awaiting_son;
  LearnNode* node = LearnRoot();
  LearnNode** link = nullptr;  // the link that holds node, none for the root
  // A missing flag byte reads as "no link": nothing unread becomes a node.
  auto read_flag = [&]() {
    int c = std::fgetc(f);
    if (c == EOF) {
      damaged = true;
      return 0;
    }
    return c;
  };
  while (node) {
    unsigned char bytes[LEARN_KEY_BYTES];
    if (std::fread(bytes, 1, LEARN_KEY_BYTES, f) != (size_t)LEARN_KEY_BYTES) {
      // A node without its key is not kept; the file has ended, so nothing
      // more can follow.
      damaged = true;
      if (link) *link = nullptr;
      break;
    }
    node->key = DecodeKey(bytes);
    awaiting_son.push_back(node);
    if (read_flag()) {
      node->brother = NewNode(LearnKey{});
      link = &node->brother;
      node = node->brother;
      continue;
    }
    node = nullptr;
    while (!node && !awaiting_son.empty()) {
      LearnNode* n = awaiting_son.back();
      awaiting_son.pop_back();
      if (read_flag()) {
        n->son = NewNode(LearnKey{});
        link = &n->son;
        node = n->son;
      }
    }
  }
  std::fclose(f);
  if (damaged) messages->push_back("Damaged file!");
}
