/*
 * Checks the command-line options twice: the parser inside the test process, then the built
 * executable from outside. Parse sets the option globals back to their defaults, runs ParseOptions
 * and captures its output, so a test can look at the result code, the text and the globals
 * together. The globals keep their values after a test, so those that change them in ways that
 * matter later reset them at the end. The Program tests start the executable, directly or through
 * a shell in a scratch folder, and judge output, exit status and files. The last test needs a
 * child process because the assertion reporter ends the process it runs in.
 */
#include "core/settings.h"
#include "driver/options.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "book/hand_book.h"
#include "core/assert.h"
#include "search/strength.h"
#include "search/time_control.h"
#include "test_util.h"

namespace {

// Parses the given arguments (after the program name) from the defaults.
ParseResult Parse(std::vector<const char*> args, std::string* out = nullptr) {
  ResetOptions();
  // ParseOptions expects a main-style array whose first entry is the program name, so the options
  // start at index 1.
  args.insert(args.begin(), "quelm");
  ParseResult r = PARSE_RUN;
  std::string printed = CaptureOutput([&] { r = ParseOptions((int)args.size(), args.data()); });
  if (out) *out = printed;
  return r;
}

}  // namespace

TEST(Options, Defaults) {
  Parse({});
  EXPECT_EQ(xboard_mode, 1);
  EXPECT_EQ(analyse_mode, 0);
  // Times are held in hundredths of a second, so this default is 260 seconds.
  EXPECT_EQ(max_time, 26000);
  EXPECT_EQ(max_ply, 8);
  EXPECT_EQ(tag, "unknown configuration");
  EXPECT_EQ(hash_size, DEFAULT_HASH_BITS);
  EXPECT_EQ(hash_size_given, 0);
  EXPECT_EQ(temp_file, "temp.dat");
  EXPECT_EQ(max_book_moves, 12);
  EXPECT_EQ(epd_mode, 0);
  EXPECT_EQ(tb_dir, "/usr/share/gaviotatb/gtb4");
  EXPECT_EQ(book_dir, "");
  EXPECT_EQ(build_book, 0);
  EXPECT_EQ(use_books, 1);
  EXPECT_EQ(move_overhead_ms, 30);
  EXPECT_EQ(threads_option, 1);
  EXPECT_EQ(classic_search, 0);
}

TEST(Options, ValuesAndSubstringMatching) {
  Parse({"-maxtime", "2.5", "-maxply", "12", "-tag", "my run", "-outfile", "r.txt",
         "-tempfile", "t.dat", "-max_book_moves", "20", "-epdmode", "-tbdir", "/tb", "-buildbook", "-bookdir", "/books",
         "-bookfile", "c.bin"});
  // 2.5 seconds times 100.
  EXPECT_EQ(max_time, 250);
  EXPECT_EQ(max_ply, 12);
  EXPECT_EQ(tag, "my run");
  EXPECT_EQ(out_file, "r.txt");
  EXPECT_EQ(temp_file, "t.dat");
  EXPECT_EQ(max_book_moves, 20);
  EXPECT_EQ(epd_mode, 1);
  EXPECT_EQ(tb_dir, "/tb");
  EXPECT_EQ(build_book, 1);
  EXPECT_EQ(book_dir, "/books");
  EXPECT_EQ(polyglot_book_file, "c.bin");
  Parse({"-overhead", "250"});
  EXPECT_EQ(move_overhead_ms, 250);
  Parse({"-overhead", "0"});
  EXPECT_EQ(move_overhead_ms, 0);
  Parse({"-threads", "64"});
  EXPECT_EQ(threads_option, 64);
  Parse({"-classic"});
  EXPECT_EQ(classic_search, 1);

  Parse({"-maxtime", "0.009"});
  // 0.009 seconds is 0.9 hundredths, and the fraction is cut off. The result 0 is accepted; only
  // negative or far too large times are refused.
  EXPECT_EQ(max_time, 0);
  // A second dash or trailing letters still select the option.
  Parse({"-analyse", "suite.epd", "--xboardish"});
  // "--xboardish" comes after "-analyse" and switches the mode back. The two modes exclude each
  // other and the later option wins, as the reversed order below confirms.
  EXPECT_EQ(xboard_mode, 1);
  EXPECT_EQ(analyse_mode, 0);
  Parse({"-xboard", "-analyse", "suite.epd"});
  EXPECT_EQ(analyse_mode, 1);
  EXPECT_EQ(xboard_mode, 0);
  EXPECT_EQ(analyse_file, "suite.epd");
  // Two names in one argument: the earlier in the table wins.
  Parse({"-tag-analyse", "x.epd"});
  // One argument selects one option only: the value goes to -analyse and the tag keeps its
  // default.
  EXPECT_EQ(analyse_file, "x.epd");
  EXPECT_EQ(tag, "unknown configuration");
  // "-max_book_moves" contains no earlier name; "-maxply" is not inside it.
  Parse({"-max_book_moves", "3"});
  EXPECT_EQ(max_book_moves, 3);
  EXPECT_EQ(max_ply, 8);
}

TEST(Options, MissingArgumentsAndUnknownWords) {
  std::string out;
  // The missing value is noticed before anything is changed, so the mode stays as it was.
  EXPECT_EQ(Parse({"-analyse"}, &out), PARSE_USAGE);
  EXPECT_EQ(out, "Option -analyse needs a value : -analyse\n");
  EXPECT_EQ(xboard_mode, 1);
  EXPECT_EQ(analyse_mode, 0);
  EXPECT_EQ(Parse({"-hashsize", "20"}, &out), PARSE_RUN);
  EXPECT_EQ(out, "hashsize : 20\n");
  EXPECT_EQ(hash_size, 20);
  // Every fault is named, and an unknown word makes it a usage error.
  EXPECT_EQ(Parse({"plain", "-frobnicate", "-maxply", "x"}, &out), PARSE_USAGE);
  // Parsing goes on after the first fault, so both messages appear in the order of the arguments.
  // "plain" has no dash and is passed over silently. The bad depth alone would give PARSE_ERROR,
  // but the unknown word takes precedence.
  EXPECT_EQ(out, "Unknown parameter : -frobnicate (quelm -help lists the options)\nInvalid depth : x\n");
  EXPECT_EQ(max_ply, 8) << "a depth without digits is refused";
}

// The spellings people type: "--name value", "--name=value", "-name=value"
// mean "-name value"; anything else is refused by name, never ignored.
TEST(Options, SpellingsOfAnOption) {
  // With "--hashsize=20" the value is already inside the argument, so the "7" after it is a plain
  // word and not the size. "15OO" ends in two letters O: a number with anything behind it is
  // refused, not read as 15.
  const struct {
    std::vector<const char*> args;
    ParseResult result;
    const char* message;  // part of what is printed; "" for nothing
  } cases[] = {
      {{"--maxtime=0.1"}, PARSE_RUN, ""},
      {{"--elo=1500"}, PARSE_RUN, ""},
      {{"-maxply=5"}, PARSE_RUN, ""},
      {{"--hashsize=20", "7"}, PARSE_RUN, "hashsize : 20"},
      {{"--threads", "2"}, PARSE_RUN, ""},
      {{"-h"}, PARSE_HELP, ""},
      {{"--help"}, PARSE_HELP, ""},
      {{"--bench=3"}, PARSE_USAGE, "Option -bench takes no value : --bench=3"},
      {{"--verison"}, PARSE_USAGE, "Unknown parameter : --verison (quelm -help lists the options)"},
      {{"-anotate", "two.pgn"}, PARSE_USAGE, "Unknown parameter : -anotate"},
      {{"--elo=15OO"}, PARSE_ERROR, "Invalid playing strength : 15OO"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Parse(c.args, &out), c.result) << c.args[0];
    // An empty message is found in any text, so for those rows it proves nothing; the check for
    // "Unknown" below covers them.
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args[0] << ": " << out;
    if (c.result == PARSE_RUN) {
      EXPECT_EQ(out.find("Unknown"), std::string::npos) << out;
    }
  }
  // The table looks at result codes and messages only. This call shows that the values also
  // arrive, for example 0.1 seconds as 10 hundredths.
  Parse({"--maxtime=0.1", "--elo=1500", "-maxply=5", "--threads", "2", "--hashsize=20"});
  EXPECT_EQ(max_time, 10);
  EXPECT_TRUE(limit_strength);
  EXPECT_EQ(strength_elo, 1500);
  EXPECT_EQ(max_ply, 5);
  EXPECT_EQ(threads_option, 2);
  EXPECT_EQ(hash_size, 20);
  // Without this the strength limit of 1500 would stay in force for later tests in the same
  // process.
  ResetOptions();

  // Whichever of version and help comes first decides, and an unknown word before it does not
  // matter. The counts 4 and 3 include the program name.
  const char* version[] = {"quelm", "-x", "--version", "-help"};
  const char* help[] = {"quelm", "-help", "--version"};
  EXPECT_TRUE(AsksForVersion(4, version));
  EXPECT_FALSE(AsksForVersion(3, help));
}

TEST(Options, InvalidValuesAreRefused) {
  // Refused values give PARSE_ERROR, while unknown words give PARSE_USAGE. Where both ends of a
  // range are tested, the values lie just outside it, such as 0 and 65 for 1..64 threads. 1e300 is
  // a valid number, but its hundredths would not fit an int.
  const struct { std::vector<const char*> args; const char* message; } cases[] = {
    {{"-hashsize", "16"}, "Invalid hash table size : 16"},
    {{"-hashsize", "26"}, "Invalid hash table size : 26"},
    {{"-hashsize", "big"}, "Invalid hash table size : 0"},
    {{"-maxtime", "-3"}, "Invalid time : -3"},
    {{"-maxtime", "1e300"}, "Invalid time : 1e300"},
    {{"-maxply", "0"}, "Invalid depth : 0"},
    {{"-max_book_moves", "-1"}, "Invalid number of book moves : -1"},
    {{"-overhead", "-1"}, "Invalid move overhead : -1 (valid 0..5000 milliseconds)"},
    {{"-overhead", "5001"}, "Invalid move overhead : 5001"},
    {{"-threads", "0"}, "Invalid number of threads : 0 (valid 1..64)"},
    {{"-threads", "65"}, "Invalid number of threads : 65"},
    {{"-threads", "two"}, "Invalid number of threads : two"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Parse(c.args, &out), PARSE_ERROR) << c.message;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
  EXPECT_EQ(move_overhead_ms, 30) << "a refused overhead keeps the default";
  EXPECT_EQ(threads_option, 1);
  ResetOptions();
}

TEST(Options, HelpAndVersionStopParsing) {
  std::string out;
  // Options before -help have taken effect, and the unknown word after it is never examined, so
  // nothing is printed. In the second call -version ends the parsing before -help is reached.
  EXPECT_EQ(Parse({"-maxply", "3", "-help", "-frobnicate"}, &out), PARSE_HELP);
  EXPECT_EQ(out, "");
  EXPECT_EQ(max_ply, 3);
  EXPECT_EQ(Parse({"-maxply", "4", "--version", "-frobnicate", "-help"}, &out), PARSE_VERSION);
  EXPECT_EQ(out, "");
  EXPECT_EQ(max_ply, 4);
}

TEST(Options, BookFilesLieInTheBookFolder) {
  const struct { const char* dir; const char* path; } cases[] = {
    {"", "learn.bin"}, {"books", "books/learn.bin"}, {"/srv/books/", "/srv/books/learn.bin"},
  };
  // An empty folder gives the bare name, that is, the working directory. A slash is added only
  // where the folder does not already end in one.
  for (const auto& c : cases) {
    book_dir = c.dir;
    EXPECT_EQ(BookFile("learn.bin"), c.path) << c.dir;
  }
  book_dir.clear();
}

TEST(Program, EchoHelpAndRefusals) {
  int status = -1;
  std::string out = RunQuelm("plain -help -hashsize 99", "", &status);
  EXPECT_EQ(status, 0);
  // "InitHT" in the output shows that the hash table was set up, so its absence means the program
  // stopped before that work.
  EXPECT_EQ(out.find("InitHT"), std::string::npos);
  EXPECT_EQ(out.find("hashsize : "), std::string::npos) << "nothing after -help is examined";
  // The arguments are echoed one per line before they are parsed, which is why 99 appears here
  // although its option is never examined.
  EXPECT_NE(out.find("plain\n-help\n-hashsize\n99\n"), std::string::npos);
  EXPECT_NE(out.find("-perft N"), std::string::npos) << "the help text is shown";

  // The version is one line, before any table is built, whatever follows.
  out = RunQuelm("--version -hashsize 99", "", &status);
  EXPECT_EQ(status, 0);
  // The comparison is exact, so even the echo of the arguments must be left out for -version.
  EXPECT_EQ(out, std::string("Quelm ") + QUELM_PROJECT_VERSION + "\n");

  out = RunQuelm("-hashsize 30", "", &status);
  // An invalid value ends the program with status 1; an unknown option, below, gives 2.
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("Invalid hash table size"), std::string::npos);
  EXPECT_EQ(out.find("InitHT"), std::string::npos) << "no table is built";

  // A mistyped flag ends the program at once: no table, no waiting for input.
  out = RunQuelm("-bogus", "", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("Unknown parameter : -bogus (quelm -help lists the options)\n"), std::string::npos);
  EXPECT_EQ(out.find("InitHT"), std::string::npos);
}

namespace {

// Runs a shell command in the folder with the input; returns its output.
std::string RunIn(const std::string& dir, const std::string& command, const std::string& input = "") {
  // The input file lies beside the folder, not in it, so it cannot be mistaken for something the
  // program wrote there.
  const std::string input_file = dir + "/../input.txt";
  WriteTextFile(input_file, input);
  // popen passes on standard output only, so the error output is joined to it. Input from a file
  // also means that the program meets end of input after the last command and does not wait.
  std::string line = "cd '" + dir + "' && " + command + " <'" + input_file + "' 2>&1";
  std::string out;
  if (FILE* p = popen(line.c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, got);
    // pclose waits for the command to end, so the files it writes are complete when RunIn returns.
    // The exit status is not kept.
    pclose(p);
  }
  return out;
}

}  // namespace

TEST(Program, HelpTextIsFoundFromTheProgramsInstalledPlace) {
  namespace fs = std::filesystem;
  ScratchDir dir("help_places");
  fs::create_directories(dir / "usr/bin");
  fs::create_directories(dir / "usr/share/quelm");
  fs::create_directories(dir / "usr/share/games/quelm");
  fs::create_directories(dir / "work");
  // The shared folders are looked up from where the program lies, so the test needs its own copy
  // inside a small installation tree.
  fs::copy_file(QUELM_EXE, dir / "usr/bin/quelm");
  // This order is the expected search order. All four files exist at first, and each round removes
  // the one just found so that the next place gets its turn.
  const std::string places[] = {"usr/share/quelm", "usr/share/games/quelm", "usr/bin", "work"};
  for (const std::string& place : places) WriteTextFile(dir / (place + "/quelm.hlp"), "help from " + place + "\n");
  // Each place in turn is the first that has the file.
  for (const std::string& place : places) {
    std::string out = RunIn(dir / "work", "../usr/bin/quelm -help");
    EXPECT_NE(out.find("help from " + place + "\n"), std::string::npos) << out;
    fs::remove(dir / (place + "/quelm.hlp"));
  }
  EXPECT_NE(RunIn(dir / "work", "../usr/bin/quelm -help").find("Help file quelm.hlp not found"), std::string::npos);
}

TEST(Program, BookFolderHoldsTheBooksThatAreBuiltAndPlayed) {
  ScratchDir dir("book_dir");
  std::filesystem::create_directories(dir / "work");
  std::filesystem::create_directories(dir / "books");
  WriteTextFile(dir / "work/games.pgn",
                "[Result \"1-0\"]\n\n1. c4 e5 2. Nc3 1-0\n\n[Result \"1-0\"]\n\n1. c4 c5 1-0\n");
  WriteTextFile(dir / "books/learn.txt", "1. c4 e5 Nc3!\n");
  const std::string quelm = std::string("'") + QUELM_EXE + "' ";
  // The two runs build on each other's folder, so their order matters: first the games are read in
  // the work folder, then the books are written to the folder given by -bookdir.
  RunIn(dir / "work", quelm + "-pgnsource games.pgn");
  RunIn(dir / "work", quelm + "-buildbook -bookdir ../books");
  EXPECT_FALSE(ReadFileBytes(dir / "books/book.bin").empty());
  // The index has a fixed size of 524288 bytes, however few moves the book holds.
  EXPECT_EQ(ReadFileBytes(dir / "books/index.dat").size(), 65536u * 8);
  EXPECT_FALSE(ReadFileBytes(dir / "work/stats.txt").empty());

  // The engine plays White here. Its first move c4 and, after e7e5, its second move Nc3 both stand
  // in the games and in learn.txt, so the replies show that the books were read from the given
  // folder.
  std::string out = RunIn(dir / "work", quelm + "-bookdir ../books", "new\nsd 2\nwhite\ngo\ne7e5\n");
  EXPECT_NE(out.find("move c2c4\n"), std::string::npos) << out;
  EXPECT_NE(out.find("move b1c3\n"), std::string::npos) << out;
  EXPECT_FALSE(ReadFileBytes(dir / "books/learn.bin").empty());
  for (const char* name : {"book.bin", "index.dat", "learn.bin"})
    EXPECT_FALSE(std::filesystem::exists(dir / (std::string("work/") + name))) << name;
}

TEST(AssertReporter, PrintsWaitsAndExits) {
  // A name of its own per process: several test runs may share the temporary folder.
  std::string path = testing::TempDir() + "quelm_assert_output_" + std::to_string(getpid()) + ".txt";
  // The statement runs in a child process, so the redirected streams do not affect the test
  // program. If a redirection fails, abort() ends the child by a signal, which is not an exit with
  // code 255, and the test fails.
  EXPECT_EXIT(
      {
        // No operator: the wait for a word ends at once at end of input.
        if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(path.c_str(), "w", stdout)) std::abort();
        AssertFailed("x == y", "board.cpp", 42);
      },
      testing::ExitedWithCode(255), "");
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The comparison is exact, including the blank before the first line end. The text can be read
  // here because a normal exit flushes the child's output to the file.
  EXPECT_EQ(text, "Error in file board.cpp in line 42 \nx == y\n");
  std::remove(path.c_str());
}
