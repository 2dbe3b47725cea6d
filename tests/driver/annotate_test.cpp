// Game annotation: the annotated file read back, the marks, the charts, the
// messages for games and files that cannot be annotated.
#include "driver/annotate.h"

#include <sstream>
#include <string>
#include <vector>

#include "book/book_files.h"
#include "book/pgn_games.h"
#include "book/polyglot.h"
#include "core/score.h"
#include "core/settings.h"
#include "search/hash.h"
#include "test_util.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Black's third move allows mate in one; the second game has an illegal
// move; the third starts from a FEN with Black to move and under-promotes.
const std::string GAMES =
    "[White \"Scholar & Co \xe9\"]\n[Black \"Victim\"]\n[Annotator \"Someone\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n\n"
    "[White \"a\"]\n[Black \"b\"]\n\n1. e4 e5 2. Ke3 Nf6 *\n\n"
    "[White \"c\"]\n[Black \"d\"]\n[SetUp \"1\"]\n[FEN \"7k/8/8/8/8/8/4p3/K7 b - - 0 40\"]\n\n"
    "40... e1=N 41. Kb2 Kg7 1/2-1/2\n";

class Annotate : public testing::Test {
 protected:
  void SetUp() override {
    InitEngineOnce();
    if (HashTableBits() == 0) CaptureOutput([] { InitHT(17); });
    dir_ = scratch_.Path("");
    dir_.pop_back();
  }

  // Annotates text to a fixed depth (so the result is the same on every machine).
  int Run(const std::string& text, std::string* messages, bool chart = false) {
    WriteFile(dir_ + "/games.pgn", text);
    AnnotateSettings s;
    s.pgn_file = dir_ + "/games.pgn";
    s.max_time = 100000;
    s.max_ply = 3;
    s.chart = chart;
    int status = 0;
    *messages = CaptureOutput([&] { status = AnnotatePgn(s); });
    return status;
  }

  ScratchDir scratch_;
  std::string dir_;
};

}  // namespace

TEST(AnnotateText, EvalMarksAndNames) {
  struct Eval {
    int score, wtm;
    const char* text;
  } evals[] = {
      {350, 1, "0.35"}, {350, 0, "-0.35"}, {-50, 1, "-0.05"}, {0, 0, "0.00"}, {12345, 1, "12.34"},
      {MATE - 10, 1, "#1"}, {MATE - 30, 0, "#-2"}, {-(MATE - 20), 1, "#-1"}, {-MATE, 0, "#0"}, {-MATE, 1, "#-0"},
  };
  for (const Eval& e : evals) EXPECT_EQ(EvalText(e.score, e.wtm), e.text) << e.score << " " << e.wtm;
  const int marks[][2] = {{49, 0}, {50, 6}, {99, 6}, {100, 2}, {199, 2}, {200, 4}, {-300, 0}};
  for (const auto& m : marks) EXPECT_EQ(LossMark(m[0]), m[1]) << m[0];
  struct Opening {
    int loss;
    bool book;
    int move_number, depth, mark;
  } openings[] = {
      {300, true, 20, 20, 0},                                          // a book move is never marked
      {60, false, 1, 20, 0},  {60, false, 10, 20, 0}, {60, false, 11, 3, 6},  // no ?! in the opening
      {150, false, 5, OPENING_MARK_DEPTH - 1, 0}, {150, false, 5, OPENING_MARK_DEPTH, 2},
      {250, false, 1, 2, 4},                                           // a blunder at any depth
  };
  for (const Opening& o : openings)
    EXPECT_EQ(MoveMark(o.loss, o.book, o.move_number, o.depth), o.mark) << o.loss << " at move " << o.move_number;
  EXPECT_EQ(AnnotatedName("games.pgn"), "games.annotated.pgn");
  EXPECT_EQ(AnnotatedName("d.v/games"), "d.v/games.annotated.pgn");
  EXPECT_EQ(ChartName("out.pgn", 3), "out-3.svg");
  EXPECT_EQ(ChartName("out", 2), "out-2.svg");
}

// The whole file: every move commented, the blunder marked with the engine's
// line, the moves and results as read, the illegal move reported.
TEST_F(Annotate, WritesEveryGameBack) {
  std::string messages;
  EXPECT_EQ(Run(GAMES, &messages, true), 1);
  EXPECT_NE(messages.find("Game 2 (a - b): move 2. Ke3 is not legal here\n"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Game 3 (c - d): 3 half-moves"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Annotated 3 games, 12 half-moves"), std::string::npos) << messages;

  const std::string out = ReadFile(dir_ + "/games.annotated.pgn");
  std::vector<PgnGame> written = ReadPgnGames(out);
  std::vector<PgnGame> read = ReadPgnGames(GAMES);
  ASSERT_EQ(written.size(), 3u) << out;
  EXPECT_EQ(written[0].moves, read[0].moves);
  EXPECT_EQ(written[1].moves, std::vector<std::string>({"e4", "e5"}));
  EXPECT_EQ(written[2].moves, read[2].moves);
  for (int g = 0; g < 3; g++) {
    EXPECT_EQ(written[g].result, read[g].result);
    ASSERT_NE(written[g].Tag("Annotator"), nullptr);
    EXPECT_EQ(*written[g].Tag("Annotator"), "Quelm 1.068");
    EXPECT_TRUE(written[g].notes.empty());
  }
  EXPECT_EQ(Count(out, "[Annotator "), 3u);
  std::string flat = out;  // lines may break between any two elements
  for (char& c : flat)
    if (c == '\n') c = ' ';
  // One comment per move of the main line, and one at the start of each line shown.
  EXPECT_EQ(Count(out, "[%eval "), 12u + Count(out, "("));
  EXPECT_NE(flat.find("3... Nf6 $4 {[%eval #1] [%depth "), std::string::npos) << out;
  EXPECT_NE(flat.find("(3... "), std::string::npos) << out;
  EXPECT_NE(flat.find("4. Qxf7# {[%eval #0] [%depth 0]} 1-0"), std::string::npos) << out;
  EXPECT_NE(flat.find("{move 2. Ke3 is not legal here} *"), std::string::npos) << out;
  EXPECT_NE(flat.find("40... e1=N $4 {[%eval "), std::string::npos) << out;  // the queen wins
  EXPECT_NE(flat.find("41. Kb2 {[%eval "), std::string::npos) << out;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line[0] != '[') {
      EXPECT_LE(line.size(), 79u) << line;
    }

  for (int g = 1; g <= 3; g++) {
    std::string svg = ReadFile(dir_ + "/games.annotated-" + std::to_string(g) + ".svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<polyline"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
  }
  // Names escaped, a byte that is no UTF-8 replaced; the blunder drawn.
  std::string first = ReadFile(dir_ + "/games.annotated-1.svg");
  EXPECT_NE(first.find("Scholar &amp; Co ? - Victim: 1-0"), std::string::npos);
  EXPECT_NE(first.find("#d00000"), std::string::npos);
}

// The moves of the book in use are not judged, and the PGN says where the
// book ended.
TEST_F(Annotate, SaysWhereTheBookEnded) {
  std::vector<std::string> notes;
  ASSERT_TRUE(OpenPolyglotBook(std::string(QUELM_TEST_DATA) + "/twic0920_first3.bin", &notes));
  int saved_books = use_books;
  use_books = 1;
  std::string messages;
  // Navara-Svidler's first three moves, then a move no game of the book has.
  Run("[White \"a\"]\n[Black \"b\"]\n\n1. Nf3 g6 2. e4 c5 3. c4 Bg7 4. a4 *\n", &messages);
  OpenPolyglotBook("", nullptr);
  use_books = saved_books;
  std::string out = ReadFile(dir_ + "/games.annotated.pgn");
  for (char& c : out)
    if (c == '\n') c = ' ';
  size_t end = out.find("{end of book}");
  ASSERT_NE(end, std::string::npos) << out;
  EXPECT_EQ(Count(out, "{end of book}"), 1u);
  EXPECT_NE(out.rfind("3... Bg7 {[%eval ", end), std::string::npos) << out;
  EXPECT_EQ(out.find("4. a4", end), end + 14) << out;
}

// Files that cannot be annotated, and text no game could be read from whole.
TEST_F(Annotate, BadInput) {
  std::string messages;
  EXPECT_EQ(Run("", &messages), 1);
  EXPECT_NE(messages.find("No games in "), std::string::npos) << messages;
  EXPECT_FALSE(FileExists(dir_ + "/games.annotated.pgn"));

  AnnotateSettings s;
  s.pgn_file = dir_;
  int status = 0;
  messages = CaptureOutput([&] { status = AnnotatePgn(s); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(messages, "Cannot read " + dir_ + " : it is a directory\n");
  s.pgn_file = dir_ + "/missing.pgn";
  messages = CaptureOutput([&] { status = AnnotatePgn(s); });
  EXPECT_EQ(messages, "Cannot open file " + dir_ + "/missing.pgn\n");
  // An output that cannot be written is known before any search.
  WriteFile(dir_ + "/one.pgn", "1. e4 *");
  s.pgn_file = dir_ + "/one.pgn";
  s.out_file = dir_ + "/no/such/folder/out.pgn";
  messages = CaptureOutput([&] { status = AnnotatePgn(s); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(messages, "Cannot write file " + s.out_file + "\n");

  // A huge comment, a NUL byte, no result: all read, nothing lost.
  std::string text = "[Event \"" + std::string(100000, 'e') + "\"]\n1. e4 {" + std::string(200000, 'x') + "} e5";
  text += std::string(1, '\0') + " 2. Nf3";
  EXPECT_EQ(Run(text, &messages), 0);
  EXPECT_NE(messages.find("Game 1 (? - ?): NUL bytes read as blanks"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Game 1 (? - ?): tag Event is longer than"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Game 1 (? - ?): the game has no result at its end; written as *"), std::string::npos);
  std::vector<PgnGame> written = ReadPgnGames(ReadFile(dir_ + "/games.annotated.pgn"));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].moves, std::vector<std::string>({"e4", "e5", "Nf3"}));
  EXPECT_EQ(written[0].result, "*");

  // A FEN no game can be played from.
  EXPECT_EQ(Run("[FEN \"8/8/8/8/8/8/8/8 w - -\"]\n1. e4 1-0\n", &messages), 1);
  EXPECT_NE(messages.find("Game 1 (? - ?): FEN 8/8/8/8/8/8/8/8 w - - cannot be set up"), std::string::npos)
      << messages;
}

// The command line: the mode, its options and its exit status.
TEST_F(Annotate, CommandLine) {
  WriteFile(dir_ + "/in.pgn", "1. f3 e5 2. g4 Qh4# 0-1\n");
  int status = -1;
  std::string out = RunQuelm("-annotate '" + dir_ + "/in.pgn' -maxply 2 -outfile '" + dir_ + "/o.pgn' -chart", "",
                             &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Game 1 (? - ?): 4 half-moves"), std::string::npos) << out;
  EXPECT_NE(ReadFile(dir_ + "/o.pgn").find("2. g4 $4"), std::string::npos) << ReadFile(dir_ + "/o.pgn");
  EXPECT_TRUE(FileExists(dir_ + "/o-1.svg"));
}
