// The lines of the master book's text file, read into node keys.
#include "learn/learn_line.h"

#include <string>
#include <vector>

#include "test_util.h"

namespace {

struct Read {
  int error;
  std::vector<LearnKey> keys;
  bool truncated;
};

Read ReadLine(const std::string& line) {
  std::vector<LearnKey> keys(MAX_LEARN_KEYS);
  int n = -1;
  bool truncated = true;
  int error = ReadLearnKeys(line, keys.data(), &n, &truncated);
  keys.resize(error ? 0 : n);
  return Read{error, keys, truncated};
}

// The key of one move: piece, to, score, promotion, from_file, from_rank.
LearnKey Key(int piece, int to, int score = 0, int promotion = 0, int from_file = 0, int from_rank = 0) {
  LearnKey k{};
  k.piece = (uint8_t)piece;
  k.to = (uint8_t)to;
  k.score = (int8_t)score;
  k.promotion = (uint8_t)promotion;
  k.from_file = (uint8_t)from_file;
  k.from_rank = (uint8_t)from_rank;
  return k;
}

std::string Show(const LearnKey& k) {
  return "{rank " + std::to_string(k.from_rank) + " file " + std::to_string(k.from_file) + " to " +
         std::to_string(k.to) + " piece " + std::to_string(k.piece) + " score " + std::to_string(k.score) +
         " promotion " + std::to_string(k.promotion) + "}";
}

}  // namespace

TEST(LearnLine, MovesAndMarksBecomeKeys) {
  struct Case {
    const char* line;
    std::vector<LearnKey> keys;
  };
  const Case cases[] = {
      {"1. e4 e5! Nf3\n", {Key(PAWN, E4), Key(PAWN, E5, 2), Key(KNIGHT, F3)}},
      {"1.e4!! c5!? Nf3?! d6? d4?? cxd4\n",
       {Key(PAWN, E4, 3), Key(PAWN, C5, 1), Key(KNIGHT, F3, -1), Key(PAWN, D6, -2), Key(PAWN, D4, -3),
        Key(PAWN, D4, 0, 0, 3)}},
      // Long castling on each side, short castling with zeros and lower case.
      {"O-O-O O-O-O\n", {Key(KING, C1), Key(KING, C8)}},
      {"0-0 o-o\n", {Key(KING, G1), Key(KING, G8)}},
      {"e4 e5 0-0-0!\n", {Key(PAWN, E4), Key(PAWN, E5), Key(KING, C1, 2)}},
      // Promotions in every accepted spelling, a capture with promotion.
      {"e8=Q e1q dxe8N b1=r\n",
       {Key(PAWN, E8, 0, QUEEN), Key(PAWN, E1, 0, QUEEN), Key(PAWN, E8, 0, KNIGHT, 4), Key(PAWN, B1, 0, ROOK)}},
      {"e8Q+!\n", {Key(PAWN, E8, 2, QUEEN)}},
      // From-square hints of pieces, with and without x; check signs skipped.
      {"Nbd7 R1e2 Nxe5+ Rfxe1 N5xd4 Qh4+!?\n",
       {Key(KNIGHT, D7, 0, 0, 2), Key(ROOK, E2, 0, 0, 0, 1), Key(KNIGHT, E5), Key(ROOK, E1, 0, 0, 6),
        Key(KNIGHT, D4, 0, 0, 0, 5), Key(QUEEN, H4, 1)}},
      // The wildcard takes no mark; further marks after one are skipped.
      {"* e5!!\n", {Key(ANY_MOVE, 0), Key(PAWN, E5, 3)}},
      {"\t e4!!!?  +e5 \r\n", {Key(PAWN, E4, 3), Key(PAWN, E5)}},
  };
  for (const Case& c : cases) {
    Read r = ReadLine(c.line);
    ASSERT_EQ(r.error, 0) << c.line;
    ASSERT_EQ(r.keys.size(), c.keys.size()) << c.line;
    for (size_t i = 0; i < c.keys.size(); i++)
      EXPECT_TRUE(SameKey(r.keys[i], c.keys[i])) << c.line << " move " << i << ": " << Show(r.keys[i]) << " not "
                                                  << Show(c.keys[i]);
  }
}

TEST(LearnLine, ErrorsDropTheLine) {
  const std::pair<const char*, int> cases[] = {
      {"e4 e5 O+O\n", 402},   {"O-\n", 402},          {"Nyxe5\n", 419},   {"e4 Nf\n", 436},
      {"Nxz5\n", 436},        {"Qe9\n", 436},         {"ixd5\n", 449},    {"e4 2. e5\n", 455},
      {"exz5\n", 455},        {"e9\n", 456},          {"e4 e\n", 456},    {"e8\n", 479},
      {"d4 e5 dxe8=K\n", 479}, {"e1 \n", 479},        {"\xC3\xA9" "4\n", 455},
  };
  for (auto& c : cases) EXPECT_EQ(ReadLine(c.first).error, c.second) << c.first;

  // The message names the line and the error, and nothing is added.
  InitEngineOnce();
  ClearTree();
  std::string out = CollectMessages([](std::vector<std::string>* m) { ParseLearnLine("e4 e8\r\n", m); });
  EXPECT_EQ(out, "Error parsing the string e4 e8 in line 479\n");
  EXPECT_EQ(LearnRoot()->key.piece, 0) << "a line with an error adds nothing, not even its first moves";
  EXPECT_EQ(CountNodes(LearnRoot()), 1);
}

TEST(LearnLine, SkippedLines) {
  for (const char* line : {"", "\n", "e4", "x\n", "[Event \"x\"]\n", "e4 @ e5\n", "; a comment\n", "e4 e5 ;\n"})
    EXPECT_TRUE(LearnLineSkipped(line)) << line;
  for (const char* line : {"e4\n", "e4 e5\n", "abc"}) EXPECT_FALSE(LearnLineSkipped(line)) << line;
}

TEST(LearnLine, VeryLongLinesKeepTheirFirstMovesOnly) {
  // Knights shuffling for far more plies than there is room for.
  std::string line;
  for (int i = 0; i < 400; i++) line += "Nf3 Nf6 Ng1 Ng8 ";
  line += "\n";
  Read r = ReadLine(line);
  EXPECT_EQ(r.error, 0);
  EXPECT_TRUE(r.truncated);
  ASSERT_EQ(r.keys.size(), (size_t)MAX_LEARN_KEYS);
  EXPECT_TRUE(SameKey(r.keys[MAX_LEARN_KEYS - 1], Key(KNIGHT, G8)));

  InitEngineOnce();
  ClearTree();
  std::string out = CollectMessages([&](std::vector<std::string>* m) { ParseLearnLine(line, m); });
  EXPECT_EQ(out.find("Master book line of more than 500 moves, the rest is ignored : "), 0u) << out.substr(0, 100);
  EXPECT_EQ(CountNodes(LearnRoot()), MAX_LEARN_KEYS);

  // Exactly as many moves as there is room for is a whole line.
  line.clear();
  for (int i = 0; i < MAX_LEARN_KEYS / 2; i++) line += "Nf3 Nf6 ";
  r = ReadLine(line);
  EXPECT_EQ(r.keys.size(), (size_t)MAX_LEARN_KEYS);
  EXPECT_FALSE(r.truncated);
}
