// The opening books in xboard play, through the engine's standard input: the
// book files and "learn.txt" are found in the working directory.
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "book/hand_book.h"
#include "test_util.h"

namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// An iteration line: depth, ".", a tab, then the numbers.
bool IsIterationLine(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') i++;
  return i > 0 && line.compare(i, 2, ".\t") == 0;
}

struct Reply {
  std::string move;       // the coordinates after "move "
  std::string book_line;  // the book move line before it, or ""
  bool searched;          // iteration lines before it
};

// The engine's moves, each with what was printed since the command before it.
std::vector<Reply> Replies(const std::string& out) {
  std::vector<Reply> replies;
  std::istringstream lines(out);
  std::string book_line;
  bool searched = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Process Queue Line [", 0) == 0) {
      book_line.clear();
      searched = false;
    } else if (line.rfind("Best book moves in this position : ", 0) == 0) {
      book_line = line;
    } else if (IsIterationLine(line)) {
      searched = true;
    } else if (line.rfind("move ", 0) == 0) {
      replies.push_back(Reply{line.substr(5), book_line, searched});
    }
  }
  return replies;
}

// Runs the engine in the directory; it must end normally.
std::string PlayIn(const std::string& dir, const std::string& input) {
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(chdir(dir.c_str()), 0);
  int status = -1;
  std::string out = RunQuelm("", input, &status);
  EXPECT_EQ(chdir(here), 0);
  EXPECT_EQ(status, 0) << out;
  EXPECT_FALSE(Has(out, "Sanitizer") || Has(out, "runtime error")) << out;
  return out;
}

}  // namespace

TEST(BookPlay, OpeningMovesComeFromTheBooksUntilTheyRunOut) {
  InitEngineOnce();
  ScratchDir dir("book_play");
  // A hand-made book: d4 won most often, but the master book marks e4 "!!";
  // after 1. e4 e5 the counts alone lead to Nf3 and Bb5.
  HandBook book;
  ASSERT_TRUE(book.Add("e2e4 e7e5 g1f3 b8c6 f1b5", 20, 0));
  ASSERT_TRUE(book.Add("e2e4 e7e5 g1f3", 10, 0));
  ASSERT_TRUE(book.Add("d2d4", 200, 0));
  book.Write(dir / "book.bin", dir / "index.dat");
  WriteTextFile(dir / "learn.txt", "1. e4!! e5 Nf3\n");

  std::string out = PlayIn(dir.Path(),
                           "new\nsd 3\nwhite\ngo\ne7e5\nb8c6\na7a6\n"
                           // Without books it searches from the first move.
                           "books off\nnew\nwhite\ngo\n"
                           // A set-up position gets the counts only, until "new".
                           "books on\nprotover 2\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
                           "go\nnew\ngo\n");
  EXPECT_TRUE(Has(out, "(Re)building learn.bin from learn.txt\n3 nodes\n")) << out;
  std::vector<Reply> r = Replies(out);
  ASSERT_EQ(r.size(), 7u) << out;
  const Reply expected_book[] = {
      {"e2e4", "Best book moves in this position : e4 (30000030) d4 (200) ", false},
      {"g1f3", "Best book moves in this position : Nf3 (30) ", false},
      {"f1b5", "Best book moves in this position : Bb5 (20) ", false},
  };
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(r[i].move, expected_book[i].move) << i;
    EXPECT_EQ(r[i].book_line, expected_book[i].book_line) << i;
    EXPECT_FALSE(r[i].searched) << i;
  }
  // Out of the book after 3... a6, and with books off.
  for (int i : {3, 4}) {
    EXPECT_EQ(r[i].book_line, "") << i;
    EXPECT_TRUE(r[i].searched) << i;
    EXPECT_EQ(r[i].move.size(), 4u) << i;
  }
  EXPECT_EQ(r[5].move, "d2d4");
  EXPECT_EQ(r[5].book_line, "Best book moves in this position : d4 (200) e4 (30) ");
  EXPECT_EQ(r[6].move, "e2e4");
  EXPECT_EQ(r[6].book_line, "Best book moves in this position : e4 (30000030) d4 (200) ");

  // The next start reads the compiled tree. The initial position entered in
  // edit mode gets the counts only, until "new".
  std::string edit = "edit\n#\n";
  const char* back_rank = "RNBQKBNR";
  for (int colour = 0; colour < 2; colour++) {
    for (int f = 0; f < 8; f++) {
      edit += std::string(1, back_rank[f]) + (char)('a' + f) + (colour ? "8\n" : "1\n");
      edit += std::string("P") + (char)('a' + f) + (colour ? "7\n" : "2\n");
    }
    if (!colour) edit += "c\n";
  }
  edit += ".\n";
  out = PlayIn(dir.Path(), "new\nwhite\ngo\nnew\n" + edit + "white\ngo\nnew\nwhite\ngo\n");
  EXPECT_TRUE(Has(out, "Reading the master opening book from learn.bin\n3 nodes\n")) << out;
  r = Replies(out);
  ASSERT_EQ(r.size(), 3u) << out;
  EXPECT_EQ(r[0].move, "e2e4");
  EXPECT_EQ(r[1].move, "d2d4");
  EXPECT_EQ(r[1].book_line, "Best book moves in this position : d4 (200) e4 (30) ");
  EXPECT_EQ(r[2].move, "e2e4");
}

TEST(BookPlay, MissingBooksLeavePlayToTheSearch) {
  ScratchDir dir("book_none");
  std::string out = PlayIn(dir.Path(), "new\nsd 3\nwhite\ngo\n");
  EXPECT_TRUE(Has(out, "Cannot open index file index.dat (there is no such file or folder)\n(Re)building learn.bin from "
                       "learn.txt\nCannot open learn.txt ! (there is no such file or folder)\n"))
      << out;
  std::vector<Reply> r = Replies(out);
  ASSERT_EQ(r.size(), 1u) << out;
  EXPECT_TRUE(r[0].searched);
}

// A book built by the engine itself from a real database, with a master book
// mark: the marked move is played, the database answers the next moves
// without a search, and play goes on by searching once the book runs out.
TEST(BookPlay, BookBuiltFromRealGames) {
  InitEngineOnce();
  ScratchDir dir("book_carlsen");
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  int status = -1;
  std::string built = RunQuelm("-pgnsource " QUELM_TEST_DATA "/carlsen.pgn", "", &status);
  EXPECT_EQ(status, 0);
  built = RunQuelm("-buildbook", "", &status);
  EXPECT_EQ(status, 0) << built;
  ASSERT_EQ(chdir(here), 0);
  WriteTextFile(dir / "learn.txt", "1. Nf3!!\n");

  std::string out = PlayIn(dir.Path(), "new\nsd 3\nwhite\ngo\nd7d5\nh7h5\nbooks off\ng8f6\n");
  std::vector<Reply> r = Replies(out);
  ASSERT_EQ(r.size(), 4u) << out;
  EXPECT_EQ(r[0].move, "g1f3");
  EXPECT_EQ(r[0].book_line.rfind("Best book moves in this position : Nf3 (3", 0), 0u) << r[0].book_line;
  EXPECT_FALSE(r[0].searched);
  // 1. Nf3 d5 is in the database: answered from it.
  EXPECT_NE(r[1].book_line, "");
  EXPECT_FALSE(r[1].searched);
  // 2... h5 is not: the engine searches, as it does with the books off.
  EXPECT_EQ(r[2].book_line, "");
  EXPECT_TRUE(r[2].searched);
  EXPECT_EQ(r[3].book_line, "");
  EXPECT_TRUE(r[3].searched);
}
