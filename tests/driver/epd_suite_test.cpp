// EPD test suites: the run over a suite file, its report and results block,
// "notfound.epd", the expected-move rules and the lines that cannot be analysed.
#include "driver/epd_suite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "search/hash.h"
#include "test_util.h"

namespace {

// Back-rank mate: White plays Ra8#, found at the first iteration.
const std::string MATE = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -";

// A file that cannot be opened reads as "", the same as an empty file. Where a test must know that
// a file does not exist at all, it asks access() instead.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file if it exists. Binary mode keeps "\r\n" and bytes above 127 exactly as given,
// and the stream closes on return, so the text is on disk before a suite run opens it.
void WriteFile(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

// Line ends are dropped and a final "\n" adds no extra entry: "a\n\nb\n" gives "a", "" and "b". A
// last line without its end still counts, and a '\r' would stay in the line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  std::string line;
  while (std::getline(s, line)) lines.push_back(line);
  return lines;
}

// Compares whole lines, so a count cannot match by its first digits: "positiones searched = 1" is
// not satisfied by "positiones searched = 10", as a plain find() would be.
bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : Lines(text))
    if (l == line) return true;
  return false;
}

// Each test runs in a directory of its own: the suite writes "notfound.epd"
// into the working directory, and ctest runs tests side by side.
class EpdSuite : public testing::Test {
 protected:
  void SetUp() override {
    InitEngineOnce();
    // The hash table belongs to the process, not to the fixture, so the first test that finds none
    // builds it and the later ones reuse it. The capture keeps what InitHT prints out of the test
    // log.
    if (HashTableBits() == 0) CaptureOutput([] { InitHT(17); });
    char old[4096];
    // A failed ASSERT leaves SetUp at once, but googletest still calls TearDown. Both directory
    // members are therefore set only after their step succeeded, and an empty one tells TearDown
    // that there is nothing to undo.
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    old_dir_ = old;
    std::string pattern = testing::TempDir() + "quelm_epd_XXXXXX";
    // mkdtemp overwrites the six X in place with the name it chose, so it needs a writable,
    // zero-terminated buffer and not the string's own constant text.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name.data();
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }

  void TearDown() override {
    // epd_mode is a global that some tests set to 1. Without this reset the next test in the same
    // process would get result lines in place of the plain report.
    epd_mode = 0;
    // Go back before the removal, so that the process does not stay in a deleted directory, where
    // the next SetUp's getcwd would fail.
    if (!old_dir_.empty()) {
      EXPECT_EQ(chdir(old_dir_.c_str()), 0);
    }
    if (!dir_.empty()) {
      std::string command = "rm -rf '" + dir_ + "'";
      EXPECT_EQ(std::system(command.c_str()), 0);
    }
  }

  // Runs the suite in this process at four plies at most (iterations 2 and
  // 3) with time to spare; returns the exit status, the output in *out.
  int Analyse(const std::string& suite, const char* report_name, std::string* out = nullptr) {
    // The suite name is fixed, so a second call within one test replaces the suite. A report that
    // must survive needs a different report_name.
    WriteFile("suite.epd", suite);
    int status = -1;
    // The status starts at -1 so that a run which never assigned it cannot pass for success. The
    // last argument is the text that the plain report shows after "Description : ".
    std::string printed = CaptureOutput([&] { status = AnalyseEpd("suite.epd", report_name, 6000, 4, "tag text"); });
    if (out) *out = printed;
    return status;
  }

  std::string dir_;
  std::string old_dir_;
};

// The cases fix where an operation starts and ends. An opcode may follow a space, a ';' or the
// move counters, but not a letter ("abm") or an open quote. Its operands end at ';' or at the end
// of the line, without the blanks around them. "bm;" counts as no operation, while "bm " is found
// with empty operands.
TEST(FindEpdOperation, OpcodesOnlyAsWordsOutsideQuotes) {
  struct Case {
    const char* line;
    const char* opcode;
    const char* operands;  // nullptr: no such operation
  } cases[] = {
      {"6k1/8/8/8/8/8/8/R5K1 w - - bm Qe5+ Qf4; id \"WAC.009\";", "bm", "Qe5+ Qf4"},
      {"6k1/8/8/8/8/8/8/R5K1 w - - id \"bm Qg6\"; bm Rg3;", "bm", "Rg3"},
      {"6k1/8/8/8/8/8/8/R5K1 w - - c0 \"Amsterdam 1936\"; am Kf1;", "am", "Kf1"},
      {"6k1/8/8/8/8/8/8/R5K1 w - - c0 \"the am Ra8 case\"; id \"x\";", "am", nullptr},
      {"6k1/8/8/8/8/8/8/R5K1 w - - 0 1 bm e4", "bm", "e4"},
      {"6k1/8/8/8/8/8/8/R5K1 w - - bm\tQg6 ;", "bm", "Qg6"},
      {"6k1/8/8/8/8/8/8/R5K1 w - -;bm Qg6;", "bm", "Qg6"},
      {"6k1/8/8/8/8/8/8/R5K1 w - - bm;", "bm", nullptr},
      {"6k1/8/8/8/8/8/8/R5K1 b - - abm Qg6;", "bm", nullptr},
      {"6k1/8/8/8/8/8/8/R5K1 w - - bm ", "bm", ""},
  };
  for (const Case& c : cases) {
    std::string operands = "untouched";
    bool found = FindEpdOperation(c.line, c.opcode, &operands);
    EXPECT_EQ(found, c.operands != nullptr) << c.line;
    // Operands are compared only if the operation was found and was expected. A nullptr
    // expectation must not reach the string comparison, and a wrong result has already been
    // reported above.
    if (found && c.operands) {
      EXPECT_EQ(operands, c.operands) << c.line;
    }
  }
}

// The blank line ends the count as well as the analysis: the progress says "1 of 1", not "1 of 2",
// although a valid position follows.
TEST_F(EpdSuite, EmptySecondLineEndsTheSuite) {
  std::string out;
  EXPECT_EQ(Analyse(MATE + " id \"one\";\n\n" + MATE + " id \"two\";\n", "report.txt", &out), 0);
  std::string report = ReadFile("report.txt");
  EXPECT_TRUE(HasLine(report, "positiones searched = 1")) << report;
  EXPECT_EQ(report.find("\"two\""), std::string::npos);
  EXPECT_NE(out.find("Progress : 1 of 1 positions, 0 found, "), std::string::npos) << out;
}

TEST_F(EpdSuite, FoundAndMissedPositionsWithReportAndResults) {
  std::string found = MATE + " bm Ra8#; id \"found\";";
  std::string missed = MATE + " bm Kf1; id \"missed\";";
  EXPECT_EQ(Analyse(found + "\n" + missed + "\n", "report.txt"), 0);
  // A missed position is saved as its complete input line, operations included, so the file can
  // itself serve as a suite.
  EXPECT_EQ(ReadFile("notfound.epd"), missed + "\n");

  std::vector<std::string> lines = Lines(ReadFile("report.txt"));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Description : tag text");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Analysing position : " + found);
  EXPECT_EQ(lines[3], MATE + " ");  // the position, then its diagram
  EXPECT_EQ(lines[4], "+---+---+---+---+---+---+---+---+");

  // The verdicts follow each position's search; the block follows the last.
  std::string report = ReadFile("report.txt");
  // find() returns the largest size_t for a text that is absent. A missing verdict or second
  // heading therefore breaks one of the comparisons below, but a missing results block would pass
  // the last one, which is why it has its own check against npos.
  size_t first_verdict = report.find("Best move found !\n");
  size_t second_position = report.find("Analysing position : " + missed);
  size_t second_verdict = report.find("Best move not found !\n");
  size_t results = report.find("\n\n\nRESULTS :\n\n");
  EXPECT_LT(first_verdict, second_position);
  EXPECT_LT(second_position, second_verdict);
  EXPECT_LT(second_verdict, results);
  ASSERT_NE(results, std::string::npos) << report;

  // Every label of the block in its order; counts where they are known.
  std::vector<std::string> block = Lines(report.substr(results + 3));
  const char* labels[] = {"RESULTS :",
                          "",
                          "nodes  = ",
                          "qnodes = ",
                          "positiones searched = 2",
                          "time taken = ",
                          "best moves identified = 2",
                          "  of which were not recognized = 0",
                          "  from the rest, best moves found = 1 (50%)",
                          "average nps = ",
                          "hash probes = ",
                          "hash hits = ",
                          "pawn hash replaced = ",
                          "pawn scores found : ",
                          "pawn scores computed : "};
  // Equal sizes rule out an extra or missing line, and the loop may then index both lists with i.
  ASSERT_EQ(block.size(), sizeof labels / sizeof labels[0]) << report;
  // rfind with position 0 is a prefix test. A label ending in "= " leaves the number after it
  // open, since node counts and times differ between runs.
  for (size_t i = 0; i < block.size(); i++) EXPECT_EQ(block[i].rfind(labels[i], 0), 0u) << block[i];
  EXPECT_NE(block[2].find("%)"), std::string::npos);
}

TEST_F(EpdSuite, SeveralBestMovesAvoidedMovesAndUnreadableWords) {
  // 63 words of 4 characters make 252, and "Ra8#" brings the operands to 256, one beyond the limit
  // of 255 named in the message. If the cut word were still read as the rook move, this position
  // would count as found.
  std::string long_text;
  for (int i = 0; i < 63; i++) long_text += "Kh1 ";
  struct Case {
    std::string operations;
    bool missed;
  } cases[] = {
      {"bm Kf1 Ra8#; id \"second of two\";", false},
      {"bm Ra8# Kf1; id \"first of two\";", false},
      {"bm Zz9 Ra8; id \"unreadable word first\";", false},
      {"bm Kf1 Kh1; id \"neither\";", true},
      {"am Ra8; id \"avoided played\";", true},
      {"am Kf1; c0 \"Amsterdam\"; id \"avoided not played\";", false},
      {"bm Kf1; am Kh1 Ra8; id \"best move decides\";", true},
      {"c0 \"the am Ra8 case\"; id \"no operation\";", false},
      {"bm Zz9; id \"no word readable\";", false},
      // The text is cut inside "Ra8#": the cut word is dropped, not read as "Ra".
      {"bm " + long_text + "Ra8#; id \"cut\";", true},
  };
  // The engine plays Ra8# in each of these positions, so the operations alone decide which lines
  // belong in "notfound.epd". The expected text keeps the order of the suite.
  std::string suite, expected_missed;
  for (const Case& c : cases) {
    std::string line = MATE + " " + c.operations;
    suite += line + "\n";
    if (c.missed) expected_missed += line + "\n";
  }
  std::string out;
  EXPECT_EQ(Analyse(suite, "report.txt", &out), 0);
  EXPECT_EQ(ReadFile("notfound.epd"), expected_missed);
  EXPECT_NE(out.find("Move not recognized : Zz9\n"), std::string::npos);
  EXPECT_NE(out.find("Best move converted Kf1 Ra8#\n"), std::string::npos);
  EXPECT_NE(out.find("Avoid move converted Ra8\n"), std::string::npos);
  EXPECT_NE(out.find("longer than 255 characters cut\n"), std::string::npos);
  std::string report = ReadFile("report.txt");
  // Of the 10 lines, 9 have a bm or am; only "no operation" has none. One of them, "bm Zz9", has
  // no readable word and is taken out, which leaves 8. The first three and "avoided not played"
  // succeed: 4 of 8 is 50%.
  EXPECT_TRUE(HasLine(report, "positiones searched = 10"));
  EXPECT_TRUE(HasLine(report, "best moves identified = 9"));
  EXPECT_TRUE(HasLine(report, "  of which were not recognized = 1"));
  EXPECT_TRUE(HasLine(report, "  from the rest, best moves found = 4 (50%)"));
}

TEST_F(EpdSuite, EpdModeReportHoldsOnlyResultLines) {
  epd_mode = 1;
  EXPECT_EQ(Analyse(MATE + " id \"no best move\";\n" + MATE + " bm Kf1 Ra8#;\n", "report.txt"), 0);
  std::vector<std::string> lines = Lines(ReadFile("report.txt"));
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    // The search starts at iteration 2 and the mate ends it there, hence "acd 2". The node count
    // after "acn" is left open.
    EXPECT_EQ(line.rfind(MATE + "  acd 2; acn ", 0), 0u) << line;
    EXPECT_NE(line.find("; acs 0; "), std::string::npos) << line;
  }
  // A checkmated side scores -32767 in the result-line test further down, and a mate one ply away
  // scores 32766 here. For the second line the check reaches 9 characters further back, the length
  // of "; bm Kf1 ".
  const std::string tail = "; ce 32766; pv Ra8# ;";
  EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
  EXPECT_EQ(lines[0].find("; bm "), std::string::npos);
  // With several best moves the line names the first.
  EXPECT_EQ(lines[1].substr(lines[1].size() - tail.size() - 9), "; bm Kf1 " + tail);
  // The first line asks for no move and the second allows Ra8#, so neither is missed.
  EXPECT_EQ(ReadFile("notfound.epd"), "");
}

TEST_F(EpdSuite, BadLinesAreCountedAsMissedAndTheSuiteGoesOn) {
  std::string kingless = "8/8/8/8/8/8/8/8 w - - bm Ra8; id \"no king\";";
  // The black king on g8 is attacked by the rook on a8 while White is to move, which cannot arise
  // in a legal game.
  std::string in_check = "R5k1/8/8/8/8/8/8/6K1 w - - bm Kf1; id \"side not to move in check\";";
  std::string garbage = "this is not a position at all";
  std::string overlong = MATE + " c0 \"" + std::string(5000, 'x') + "\"; id \"overlong\";";
  // These bytes are negative where char is signed, and the last two are not valid UTF-8. The line
  // counts as one with an unrecognized move, so it is not saved as missed.
  std::string non_ascii = MATE + " bm \xc3\xa9\xff\x80; id \"non-ASCII\";";
  std::string crlf = MATE + " id \"crlf\";";
  std::string last = MATE + " id \"last\";";
  std::string suite = MATE + " id \"first\";\n" + kingless + "\n" + in_check + "\n" + garbage + "\n" + overlong +
                      "\n" + non_ascii + "\n" + crlf + "\r\n" + last;  // no line end at the end
  std::string out;
  EXPECT_EQ(Analyse(suite, "report.txt", &out), 0);
  // Only the three lines that give no legal position are saved. The overlong line is cut but still
  // searched, and it has no best move to miss.
  EXPECT_EQ(ReadFile("notfound.epd"), kingless + "\n" + in_check + "\n" + garbage + "\n");
  EXPECT_NE(out.find("Line 5 is longer than 4095 characters\n"), std::string::npos);
  // All 8 lines count, including the unusable ones and the last one, which has no line end.
  EXPECT_NE(out.find("Progress : 8 of 8 positions, "), std::string::npos);

  std::string report = ReadFile("report.txt");
  EXPECT_NE(report.find("Analysing position : " + crlf + "\n"), std::string::npos) << "CR dropped";
  EXPECT_NE(report.find("Analysing position : " + last + "\n" + MATE + " \n"), std::string::npos);
  EXPECT_TRUE(HasLine(report, "positiones searched = 8"));
  EXPECT_TRUE(HasLine(report, "best moves identified = 5"));
  EXPECT_TRUE(HasLine(report, "  of which were not recognized = 1"));
  EXPECT_TRUE(HasLine(report, "  from the rest, best moves found = 0 (0%)"));
}

// The executable: exit status, progress lines, and which files it writes.
TEST_F(EpdSuite, ProgramWithoutReportWritesOnlyNotFound) {
  WriteFile("suite.epd", MATE + " id \"one\";\n" + MATE + " id \"two\";\n");
  int status = -1;
  std::string out = RunQuelm("-analyse suite.epd -maxply 3", "", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Progress : 1 of 2 positions, 0 found, "), std::string::npos) << out;
  EXPECT_NE(out.find("Progress : 2 of 2 positions, 0 found, "), std::string::npos) << out;
  // "ls -A" also lists hidden files, and tr joins the sorted names with blanks, the last one
  // included. The command succeeds only if these two files are all there is, so a stray report or
  // temporary file fails the test.
  EXPECT_EQ(std::system("test \"$(ls -A | tr '\\n' ' ')\" = 'notfound.epd suite.epd '"), 0);
}

TEST_F(EpdSuite, ProgramFailsWhenFilesCannotBeOpened) {
  int status = -1;
  std::string out = RunQuelm("-analyse missing.epd", "", &status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(HasLine(out, "Cannot open file missing.epd")) << out;
  EXPECT_NE(access("notfound.epd", F_OK), 0) << "nothing is created";
  // On Linux a directory can be opened for reading and only the read fails, so this case is
  // separate from a missing file.
  ASSERT_EQ(mkdir("a_directory.epd", 0755), 0);
  out = RunQuelm("-analyse a_directory.epd", "", &status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(HasLine(out, "Cannot open file a_directory.epd")) << out;
  EXPECT_NE(access("notfound.epd", F_OK), 0) << "nothing is created";

  // Neither the report nor "notfound.epd" can be written: the run goes on.
  WriteFile("suite.epd", MATE + " bm Kf1;\n");
  // A directory of that name blocks the writing even for a test run as root, which file
  // permissions would not stop.
  ASSERT_EQ(mkdir("notfound.epd", 0755), 0);
  out = RunQuelm("-analyse suite.epd -maxply 3 -outfile no_such_dir/report.txt", "", &status);
  // The position is searched and its progress shown, yet the exit status still tells a script that
  // output was lost.
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(HasLine(out, "Cannot open output file no_such_dir/report.txt")) << out;
  EXPECT_TRUE(HasLine(out, "Cannot open file notfound.epd for writing : missed positions are not saved")) << out;
  EXPECT_NE(out.find("Progress : 1 of 1 positions, 0 found, "), std::string::npos) << out;
}

}  // namespace

TEST_F(EpdSuite, EveryPositionGetsAResultLineEvenWithoutALegalMove) {
  epd_mode = 1;
  const std::string stalemate = "7k/5Q2/6K1/8/8/8/8/8 b - -";
  const std::string mated = "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - -";
  const std::string mate_in_one = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -";
  EXPECT_EQ(Analyse(stalemate + " id \"stalemate\";\n" + mated + " id \"mated\";\n" + mate_in_one + " bm Ra8#;\n",
                    "report.txt"),
            0);
  std::vector<std::string> lines = Lines(ReadFile("report.txt"));
  ASSERT_EQ(lines.size(), 3u) << ReadFile("report.txt");
  // With no legal move there is nothing to search: depth, nodes and time are 0 and the line has no
  // "pv". The score alone separates stalemate (0) from checkmate (-32767).
  EXPECT_EQ(lines[0], stalemate + "  acd 0; acn 0; acs 0; ce 0;");
  EXPECT_EQ(lines[1], mated + "  acd 0; acn 0; acs 0; ce -32767;");
  // A normal position after the two finished games is still searched, so they do not end the
  // suite.
  EXPECT_EQ(lines[2].rfind(mate_in_one + "  acd 2; ", 0), 0u);

  // The plain report says which it is.
  epd_mode = 0;
  Analyse(stalemate + "\n" + mated + "\n", "plain.txt");
  std::string plain = ReadFile("plain.txt");
  EXPECT_TRUE(HasLine(plain, "No legal move : stalemate")) << plain;
  EXPECT_TRUE(HasLine(plain, "No legal move : checkmate")) << plain;
}

TEST_F(EpdSuite, DepthIsTheDeepestFinishedIteration) {
  // A quiet position: no mate ends the deepening early. Iterations 2 and 3
  // run at a limit of four plies.
  const std::string quiet = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";
  epd_mode = 1;
  std::string out;
  Analyse(quiet + "\n", "report.txt", &out);
  std::string report = ReadFile("report.txt");
  // The report must agree with the printed search: a line for iteration 3 and none for iteration
  // 4, which four plies do not allow.
  EXPECT_NE(report.find(" acd 3; "), std::string::npos) << report;
  EXPECT_NE(out.find("\n3.\t"), std::string::npos) << out;
  EXPECT_EQ(out.find("\n4.\t"), std::string::npos) << out;
}
