// The master book's tree: inserting lines, its file, matching moves.
#include "learn/learn_tree.h"

#include <string>

#include "book/hand_book.h"
#include "learn/learn_file.h"
#include "learn/learn_line.h"
#include "test_util.h"

namespace {

void AddText(const std::string& line) {
  std::string out = CollectMessages([&](std::vector<std::string>* m) { ParseLearnLine(line, m); });
  EXPECT_EQ(out, "") << line;
}

std::string Load(const std::string& name) {
  return CollectMessages([&](std::vector<std::string>* m) { LoadTree(name.c_str(), m); });
}

std::string Save(const std::string& name) {
  return CollectMessages([&](std::vector<std::string>* m) { SaveTree(name.c_str(), m); });
}

// The tree in pre-order as text, walked by hand to check the file reader
// independently of the writer.
std::string Shape(const LearnNode* n) {
  if (!n) return "";
  std::string s = "(" + std::to_string(n->key.piece) + ":" + std::to_string(n->key.to) + ":" +
                  std::to_string(n->key.score);
  if (n->son) s += " son" + Shape(n->son);
  s += ")";
  if (n->brother) s += Shape(n->brother);
  return s;
}

class LearnTree : public testing::Test {
 protected:
  void SetUp() override {
    InitEngineOnce();
    ClearTree();
  }
  void TearDown() override { ClearTree(); }
  ScratchDir dir{"learn_tree"};
};

}  // namespace

TEST_F(LearnTree, EqualKeysShareANodeAndTheMarkMakesADifferentMove) {
  AddText("e4 e5! Nf3\n");
  EXPECT_EQ(CountNodes(LearnRoot()), 3);
  AddText("e4 e5! Nc3\n");  // shares e4 and e5!
  EXPECT_EQ(CountNodes(LearnRoot()), 4);
  AddText("e4! c5!\n");  // e4! is not e4
  EXPECT_EQ(CountNodes(LearnRoot()), 6);
  AddText("e4 e5 Nf3\n");  // e5 is not e5!
  EXPECT_EQ(CountNodes(LearnRoot()), 8);
  EXPECT_EQ(Shape(LearnRoot()), "(1:28:0 son(1:36:2 son(2:21:0)(2:18:0))(1:36:0 son(2:21:0)))(1:28:2 son(1:34:2))");
}

TEST_F(LearnTree, FileRoundTripAndItsBytes) {
  const std::string name = dir / "learn.bin";
  // The empty tree: the zeroed root and two zero flags.
  EXPECT_EQ(Save(name), "");
  EXPECT_EQ(ReadFileBytes(name), std::string(8, '\0'));
  EXPECT_EQ(Load(name), "");
  EXPECT_EQ(CountNodes(LearnRoot()), 1);
  EXPECT_EQ(LearnRoot()->key.piece, 0);

  // e4 (son e5!) with brother d4: the brother comes before the son.
  AddText("e4 e5!\n");
  AddText("d4\n");
  Save(name);
  const unsigned char expected[] = {0, 0, E4, PAWN, 0, 0, 1,          // e4, brother follows
                                    0, 0, D4, PAWN, 0, 0, 0, 0,       // d4: no brother, no son
                                    1,                                // e4's son follows
                                    0, 0, E5, PAWN, 2, 0, 0, 0};      // e5!
  EXPECT_EQ(ReadFileBytes(name), std::string(reinterpret_cast<const char*>(expected), sizeof expected));

  AddText("* e5!!\n");
  AddText("Nf3 Nf6 c4 g6 Nc3 Bg7 e4 d6 d4 O-O Be2 e5 O-O Nc6 d5 Ne7\n");
  AddText("e8=N\n");
  std::string before = Shape(LearnRoot());
  Save(name);
  ClearTree();
  EXPECT_EQ(Load(name), "");
  EXPECT_EQ(Shape(LearnRoot()), before);
  EXPECT_EQ(CountNodes(LearnRoot()), 22);
}

TEST_F(LearnTree, DamagedFilesKeepWhatWasReadWhole) {
  const std::string name = dir / "learn.bin";
  AddText("e4 e5! Nf3\n");
  AddText("d4 d5\n");
  Save(name);
  const std::string whole = ReadFileBytes(name);
  const std::string shape = Shape(LearnRoot());
  // Every cut of the file: no crash, one message, never a node from unread
  // bytes, and every node kept is a node of the tree.
  for (size_t cut = 0; cut < whole.size(); cut++) {
    WriteTextFile(name, whole.substr(0, cut));
    EXPECT_EQ(Load(name), "Damaged file!\n") << cut;
    EXPECT_LE(CountNodes(LearnRoot()), 5) << cut;
  }
  // Cut inside d4's key: e4 stays, without its brother and its son.
  WriteTextFile(name, whole.substr(0, 10));
  Load(name);
  EXPECT_EQ(Shape(LearnRoot()), "(1:28:0)");
  // The last flag missing (Nf3 has no son): it reads as no link.
  WriteTextFile(name, whole.substr(0, whole.size() - 1));
  EXPECT_EQ(Load(name), "Damaged file!\n");
  EXPECT_EQ(Shape(LearnRoot()), shape);
  // A missing file leaves the tree empty.
  EXPECT_EQ(Load(dir / "none.bin"), "Cannot read " + (dir / "none.bin") + "\n");
  EXPECT_EQ(CountNodes(LearnRoot()), 1);
  // An unwritable name.
  EXPECT_EQ(Save(dir / "no/such/dir.bin"), "Cannot write " + (dir / "no/such/dir.bin") + "\n");
}

TEST_F(LearnTree, MillionLongChainsNeedNoDeepRecursion) {
  const std::string name = dir / "learn.bin";
  const int n = 1000000;
  // A million brothers, then a million sons under the last of them.
  std::string bytes;
  for (int i = 0; i < n; i++) {
    bytes += std::string{0, 0, (char)(i % 64), (char)PAWN, (char)(i % 7 - 3), 0};
    bytes += (char)(i + 1 < n ? 1 : 0);  // brother flag
  }
  for (int i = 0; i < n; i++) {
    bytes += (char)1;  // son flag of the node before
    bytes += std::string{0, 0, (char)(i % 64), (char)KNIGHT, 0, 0};
    bytes += (char)0;  // no brother
  }
  bytes += (char)0;                        // the deepest son has no son
  bytes += std::string(n - 1, '\0');       // the other brothers have no son
  WriteTextFile(name, bytes);
  EXPECT_EQ(Load(name), "");
  EXPECT_EQ(CountNodes(LearnRoot()), 2 * n);
  Save(name);
  EXPECT_EQ(ReadFileBytes(name), bytes);
  // Truncated in the middle of the sons.
  WriteTextFile(name, bytes.substr(0, bytes.size() / 2 + 3));
  EXPECT_EQ(Load(name), "Damaged file!\n");
  ClearTree();
}

TEST(LearnNodeMatch, PieceSquareHintsAndPromotion) {
  LearnNode node{};
  node.key.piece = KNIGHT;
  node.key.to = D7;
  Move from_b8 = MakeMoveWord(B8, D7, KNIGHT), from_f6 = MakeMoveWord(F6, D7, KNIGHT);
  EXPECT_TRUE(NodeMatchesMove(&node, from_b8));
  EXPECT_TRUE(NodeMatchesMove(&node, from_f6));
  EXPECT_FALSE(NodeMatchesMove(&node, MakeMoveWord(B8, D7, BISHOP)));
  EXPECT_FALSE(NodeMatchesMove(&node, MakeMoveWord(B8, C6, KNIGHT)));
  node.key.from_file = 2;  // b
  EXPECT_TRUE(NodeMatchesMove(&node, from_b8));
  EXPECT_FALSE(NodeMatchesMove(&node, from_f6));
  node.key.from_file = 0;
  node.key.from_rank = 6;
  EXPECT_FALSE(NodeMatchesMove(&node, from_b8));
  EXPECT_TRUE(NodeMatchesMove(&node, from_f6));
  // A promotion must name the piece; a node without one never matches a promotion.
  LearnNode pawn{};
  pawn.key.piece = PAWN;
  pawn.key.to = E8;
  EXPECT_FALSE(NodeMatchesMove(&pawn, MakeMoveWord(E7, E8, PAWN, 0, QUEEN)));
  pawn.key.promotion = QUEEN;
  EXPECT_TRUE(NodeMatchesMove(&pawn, MakeMoveWord(E7, E8, PAWN, 0, QUEEN)));
  EXPECT_FALSE(NodeMatchesMove(&pawn, MakeMoveWord(E7, E8, PAWN, 0, KNIGHT)));
  LearnNode any{};
  any.key.piece = ANY_MOVE;
  EXPECT_TRUE(NodeMatchesMove(&any, MakeMoveWord(G1, F3, KNIGHT)));
}

TEST(LearnNodePrint, NotationOfNodes) {
  InitEngineOnce();
  struct Case {
    LearnKey key;
    const char* text;
  };
  const Case cases[] = {
      {{0, 0, E4, PAWN, 2, 0}, "e4! "},
      {{0, 2, D7, KNIGHT, -1, 0}, "Nbd7?! "},
      {{1, 0, E2, ROOK, 3, 0}, "R1e2!! "},
      {{0, 4, E8, PAWN, 1, KNIGHT}, "de8=N!? "},
      {{0, 0, C8, KING, -3, 0}, "Kc8?? "},
      {{0, 0, 0, ANY_MOVE, 0, 0}, "* "},
      {{0, 0, E4, 9, 2, 0}, "wrong piece type "},
      {{99, 99, 200, QUEEN, 50, 0}, "Q???? "},  // a damaged file's bytes print safely
  };
  for (const Case& c : cases) {
    LearnNode n{c.key, nullptr, nullptr};
    EXPECT_EQ(CaptureOutput([&] { PrintNode(&n); }), c.text);
  }
}
