// The PGN conversion and book-building modes end with exit status 1 when a
// file cannot be opened or created, and 0 when the work is done.
#include <string>

#include "book/book_files.h"
#include "test_util.h"

TEST(BookModes, ExitStatus) {
  ScratchDir dir;
  WriteFile(dir.Path("games.pgn"), "[Event \"x\"]\n\n1. e4 e5 1-0\n");
  const struct {
    std::string args;
    int status;
    const char* printed;
  } cases[] = {
      {"-pgnsource " + dir.Path("games.pgn") + " -tempfile " + dir.Path("t.dat"), 0, "Test move : [e5]\n"},
      {"-pgnsource " + dir.Path("missing.pgn") + " -tempfile " + dir.Path("t2.dat"), 1, nullptr},
      {"-pgnsource " + dir.Path("games.pgn") + " -tempfile " + dir.Path("no/dir/t.dat"), 1,
       "Cannot create temp file "},
      {"-buildbook -tempfile " + dir.Path("missing.dat"), 1, "Cannot open temp file "},
  };
  for (const auto& c : cases) {
    int status = -1;
    std::string out = RunQuelm(c.args, "", &status);
    EXPECT_EQ(status, c.status) << c.args << "\n" << out;
    if (c.printed) {
      EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    }
  }
  EXPECT_EQ(ReadFile(dir.Path("t.dat")).size(), 32u);
}
