// The master opening book: opening it from its two files, and scoring the
// moves of a position along the moves of the game.
#include "learn/learn.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>

#include "board/move_text.h"
#include "book/hand_book.h"
#include "game/game_record.h"
#include "learn/learn_file.h"
#include "learn/learn_tree.h"
#include "movegen/make.h"
#include "test_util.h"

namespace {

// Sets a file's modification time, seconds and nanoseconds.
void SetTime(const std::string& name, time_t seconds, long nanoseconds = 0) {
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0) << name;
}

struct Scored {
  std::string out;                    // what ScoreMoves printed
  std::map<std::string, int> scores;  // coordinates -> score, the scored moves only
};

// ScoreMoves on the legal moves after the game's moves, as the book probe calls it.
Scored ScoreAfter(const std::string& moves) {
  EXPECT_TRUE(StartGame(moves)) << moves;
  Move list[MAX_MOVES];
  int n = (int)(GenerateLegalMoves(list, game.wtm) - list);
  int scores[MAX_MOVES] = {};
  int n_history;
  const Move* history = GameMoves(&n_history);
  Scored s;
  s.out = CaptureOutput([&] { ScoreMoves(history, n_history, list, scores, n); });
  for (int i = 0; i < n; i++)
    if (scores[i]) s.scores[CoordinateText(list[i])] = scores[i];
  return s;
}

class Learn : public testing::Test {
 protected:
  void SetUp() override {
    InitEngineOnce();
    ClearTree();
  }
  void TearDown() override { ClearTree(); }

  // OpenLearning on the text, rebuilding; returns what it printed.
  std::string Open() {
    return CollectMessages([&](std::vector<std::string>* m) { OpenLearning(text.c_str(), tree.c_str(), m); });
  }
  std::string OpenText(const std::string& contents) {
    std::remove(tree.c_str());
    WriteTextFile(text, contents);
    return Open();
  }

  ScratchDir dir{"learn"};
  std::string text = dir / "learn.txt";
  std::string tree = dir / "learn.bin";
};

}  // namespace

TEST_F(Learn, RebuildsFromTheTextAndSavesTheTree) {
  std::string out = OpenText("1. e4 e5! Nf3\n[Event \"none\"]\n; comment\nd4 Nf6@\na\ne8\nd4 d5\n\n");
  EXPECT_EQ(out, "(Re)building " + tree + " from " + text + "\nError parsing the string e8 in line 479\n5 nodes\n");
  EXPECT_EQ(CountNodes(LearnRoot()), 5);
  EXPECT_EQ(ReadFileBytes(tree).size(), 5u * 8u);

  // An empty text: the zeroed root alone, saved as eight zero bytes.
  out = OpenText("");
  EXPECT_EQ(out, "(Re)building " + tree + " from " + text + "\n1 nodes\n");
  EXPECT_EQ(ReadFileBytes(tree), std::string(8, '\0'));

  // A line far longer than any read buffer is one line, not several.
  std::string line = "1.";
  for (int i = 0; i < 100; i++) line += " Nf3 Nf6 Ng1 Ng8";
  ASSERT_GT(line.size(), 1500u);
  OpenText(line + "\n");
  EXPECT_EQ(CountNodes(LearnRoot()), 400);

  // A last line without its line end counts, if it has at least 3 characters.
  OpenText("e4 e5\nd4 d5");
  EXPECT_EQ(CountNodes(LearnRoot()), 4);
  OpenText("e4 e5\nc4");
  EXPECT_EQ(CountNodes(LearnRoot()), 2) << "c4 has 2 characters and no line end";
}

TEST_F(Learn, TheTreeFileIsReadOnlyWhenStrictlyNewer) {
  // The tree file holds e4 alone; the text says d4 d5: which one is read shows
  // which path was taken.
  OpenText("e4\n");
  WriteTextFile(text, "d4 d5\n");
  const std::string reading = "Reading the master opening book from " + tree + "\n";
  const std::string rebuilding = "(Re)building " + tree + " from " + text + "\n";
  const time_t t = 1700000000;
  struct Case {
    time_t tree_s;
    long tree_ns;
    time_t text_s;
    long text_ns;
    bool read;
  };
  const Case cases[] = {
      {t + 1, 0, t, 0, true},
      {t, 0, t, 0, false},          // equal: rebuilt
      {t, 1, t, 0, true},           // a nanosecond later is later
      {t, 0, t, 999999999, false},  // within the same second, older
      {t - 100, 0, t, 0, false},
  };
  for (const Case& c : cases) {
    // Put the e4 tree back before each case.
    std::string e4_tree = std::string{0, 0, E4, PAWN, 0, 0, 0, 0};
    WriteTextFile(tree, e4_tree);
    SetTime(tree, c.tree_s, c.tree_ns);
    SetTime(text, c.text_s, c.text_ns);
    std::string out = Open();
    if (c.read) {
      EXPECT_EQ(out, reading + "1 nodes\n") << c.tree_s - t << " " << c.tree_ns;
      EXPECT_EQ(LearnRoot()->key.to, E4);
    } else {
      EXPECT_EQ(out, rebuilding + "2 nodes\n") << c.tree_s - t << " " << c.tree_ns;
      EXPECT_EQ(LearnRoot()->key.to, D4);
      EXPECT_EQ(ReadFileBytes(tree).size(), 16u) << "the rebuilt tree is saved";
    }
  }
  // After a rebuild the tree file is the newer one: the next start reads it.
  EXPECT_EQ(Open(), reading + "2 nodes\n");
}

TEST_F(Learn, MissingTextLeavesTheTreeEmpty) {
  OpenText("e4 e5\n");
  std::string saved = ReadFileBytes(tree);
  std::remove(text.c_str());
  // Even with the tree file present: it is never read without its text.
  EXPECT_EQ(Open(), "(Re)building " + tree + " from " + text + "\nCannot open " + text + " ! (there is no such file or folder)\n");
  EXPECT_EQ(CountNodes(LearnRoot()), 1);
  EXPECT_EQ(LearnRoot()->key.piece, 0);
  EXPECT_EQ(ReadFileBytes(tree), saved) << "the tree file is left alone";
  // A damaged tree file newer than its text: what was read whole is used.
  WriteTextFile(text, "e4\n");
  WriteTextFile(tree, std::string{0, 0, E4, PAWN, 2, 0, 1, 0, 0});
  SetTime(text, 1700000000);
  SetTime(tree, 1700000001);
  EXPECT_EQ(Open(), "Reading the master opening book from " + tree + "\nDamaged file!\n1 nodes\n");
  EXPECT_EQ(LearnRoot()->key.score, 2);
}

TEST_F(Learn, ScoresTheMarkedMovesAlongTheGame) {
  OpenText("1. e4 e5! Nf3\n");
  Scored s = ScoreAfter("e2e4");
  EXPECT_EQ(s.out,
            "Score Moves :\nMove number = 1\nMoves so far : [ e4 ]\n"
            "master book moves found in this position : [e5! ]\n");
  EXPECT_EQ(s.scores, (std::map<std::string, int>{{"e7e5", 20000000}}));
  // Unmarked moves score nothing; a game off the tree scores nothing.
  EXPECT_TRUE(ScoreAfter("").scores.empty());
  EXPECT_TRUE(ScoreAfter("e2e4 e7e5").scores.empty());
  EXPECT_TRUE(ScoreAfter("d2d4").scores.empty());
}

TEST_F(Learn, EveryMatchingNodeIsFollowed) {
  OpenText("e4 e5!\ne4! c5!\n");
  EXPECT_EQ(ScoreAfter("e2e4").scores, (std::map<std::string, int>{{"e7e5", 20000000}, {"c7c5", 20000000}}));
  // At the start, e4! is marked and e4 is not.
  EXPECT_EQ(ScoreAfter("").scores, (std::map<std::string, int>{{"e2e4", 20000000}}));
  // A later node of a level overwrites an earlier one's score for the same move.
  OpenText("e4 e5!\ne4 e5?\n");
  Scored s = ScoreAfter("e2e4");
  EXPECT_EQ(s.scores, (std::map<std::string, int>{{"e7e5", -20000000}}));
  EXPECT_NE(s.out.find("[e5! e5? ]"), std::string::npos) << s.out;
}

TEST_F(Learn, WildcardStandsForAnyMoveAndScoresNothingItself) {
  OpenText("* e5!!\n");
  for (const char* first : {"e2e4", "d2d4", "g1f3", "a2a3"})
    EXPECT_EQ(ScoreAfter(first).scores, (std::map<std::string, int>{{"e7e5", 30000000}})) << first;
  EXPECT_TRUE(ScoreAfter("").scores.empty());
}

TEST_F(Learn, CastlingPromotionAndHintsMatchTheRealMoves) {
  OpenText(
      "e4 e5 Nf3 Nc6 Bc4 Bc5 O-O! Nf6 d3 0-0!?\n"
      "e4 d5 exd5 c6 dxc6 Nf6 cxb7 Nbd7 bxa8=Q!!\n"
      "Nf3 e5 d3 e4 Nbd2!\n"
      "Nf3 e5 d3 e4 N3d2?\n");
  EXPECT_EQ(ScoreAfter("e2e4 e7e5 g1f3 b8c6 f1c4 f8c5").scores, (std::map<std::string, int>{{"e1g1", 20000000}}));
  EXPECT_EQ(ScoreAfter("e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3").scores,
            (std::map<std::string, int>{{"e8g8", 10000000}}));
  EXPECT_EQ(ScoreAfter("e2e4 d7d5 e4d5 c7c6 d5c6 g8f6 c6b7 b8d7").scores,
            (std::map<std::string, int>{{"b7a8q", 30000000}}))
      << "the queen promotion by capture only: not the other pieces, not b8 nor c8";
  // From-file and from-rank hints pick one of the two knights that reach d2.
  EXPECT_EQ(ScoreAfter("g1f3 e7e5 d2d3 e5e4").scores,
            (std::map<std::string, int>{{"b1d2", 20000000}, {"f3d2", -20000000}}));
}
