// Polyglot books: the keys, the moves, the choice and damaged files.
#include "book/polyglot.h"

#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "board/move_text.h"
#include "book/book.h"
#include "book/san.h"
#include "book_files.h"
#include "core/output.h"
#include "core/settings.h"
#include "movegen/make.h"
#include "test_util.h"

namespace {

// One entry in the file's big-endian layout, written out by hand.
std::string Entry(uint64_t key, int move, int weight, uint32_t learn = 0) {
  std::string out;
  for (int i = 7; i >= 0; i--) out += (char)(unsigned char)(key >> (8 * i));
  out += (char)(move >> 8);
  out += (char)move;
  out += (char)(weight >> 8);
  out += (char)weight;
  for (int i = 3; i >= 0; i--) out += (char)(unsigned char)(learn >> (8 * i));
  return out;
}

// A book move: from and to squares, promotion 1 knight .. 4 queen.
int BookMove16(int from, int to, int promotion = 0) { return to | from << 6 | promotion << 12; }

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
constexpr uint64_t START_KEY = 0x463b96181691fc9cULL;

// The positions of the games of a PGN file, replayed to max_plies: for each
// polyglot key, the moves the games played there.
std::map<uint64_t, std::set<std::string>> Replay(const std::string& pgn, int max_plies) {
  std::ifstream in(pgn, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  // Games are the move texts between tag sections.
  std::vector<std::string> games(1);
  std::string line;
  while (std::getline(all, line)) {
    if (!line.empty() && line[0] == '[') {
      if (!games.back().empty()) games.emplace_back();
      continue;
    }
    games.back() += line + " ";
  }
  std::map<uint64_t, std::set<std::string>> played;
  SilenceDiagnostics(true);
  for (const std::string& text : games) {
    // Comments, variations and annotation glyphs are not moves.
    std::string moves;
    int braces = 0, parens = 0;
    for (char c : text) {
      if (c == '{') braces++;
      else if (c == '}') braces--;
      else if (c == '(') parens++;
      else if (c == ')') parens--;
      else if (!braces && !parens) moves += c == '.' ? ' ' : c;
    }
    ReadEpd(START);
    SaveState(0);
    int wtm = 1, plies = 0;
    std::istringstream words(moves);
    for (std::string w; words >> w && plies < max_plies;) {
      if (isdigit((unsigned char)w[0]) || w[0] == '$' || w[0] == '*') continue;
      Move m = TestMove(w.c_str(), wtm);
      if (!m) break;
      played[PolyglotKey(wtm)].insert(CoordinateText(m));
      MakeMove(m, 0, wtm);
      wtm = 1 - wtm;
      plies++;
    }
  }
  SilenceDiagnostics(false);
  return played;
}

class Polyglot : public testing::Test {
 protected:
  void SetUp() override { InitEngineOnce(); }
  void TearDown() override { OpenPolyglotBook("", nullptr); }
  // Opens a book of the given bytes; returns what the opening printed.
  std::string Open(const std::string& bytes, bool* ok = nullptr) {
    WriteFile(dir.Path("b.bin"), bytes);
    bool opened = false;
    std::string out = CollectMessages([&](std::vector<std::string>* m) { opened = OpenPolyglotBook(dir.Path("b.bin"), m); });
    if (ok) *ok = opened;
    return out;
  }
  ScratchDir dir;
};

}  // namespace

// The format's published example keys: the initial position, en-passant
// files that count only with a pawn beside, and castling rights lost.
TEST_F(Polyglot, KeysOfTheFormatsExamples) {
  const struct {
    const char* fen;
    uint64_t key;
  } cases[] = {
      {START, START_KEY},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", 0x823c9b50fd114196ULL},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6", 0x0756b94461c50fb0ULL},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq -", 0x662fafb965db29d4ULL},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6", 0x22a48b5a8e47ff78ULL},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq -", 0x652a607ca3f242c1ULL},
      {"rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - -", 0x00fdd303c946bdd9ULL},
      {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3", 0x3c8123ea7b067637ULL},
      {"rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq -", 0x5c3f9b829b279560ULL},
  };
  for (const auto& c : cases) {
    ::SetUp(c.fen);
    EXPECT_EQ(PolyglotKey(pos.wtm), c.key) << c.fen;
  }
}

// Books that polyglot make-book built from the games in tests/data: every key
// in them is the key of a position of those games, and every move is one the
// games played there.
TEST_F(Polyglot, BooksBuiltFromGamesHoldTheirPositions) {
  const struct {
    const char* pgn;
    const char* book;
    int plies;
  } books[] = {
      {"carlsen.pgn", "carlsen_ply10.bin", 10},
      {"twic0920_first3.pgn", "twic0920_first3.bin", 1000},
  };
  for (const auto& b : books) {
    std::map<uint64_t, std::set<std::string>> played = Replay(std::string(QUELM_TEST_DATA "/") + b.pgn, b.plies);
    ASSERT_TRUE(played.count(START_KEY)) << b.pgn;
    std::string bytes = ReadFile(std::string(QUELM_TEST_DATA "/") + b.book);
    ASSERT_GT(bytes.size(), 0u);
    ASSERT_EQ(bytes.size() % 16, 0u);
    size_t keys = 0;
    for (size_t at = 0; at < bytes.size(); at += 16) {
      PolyglotEntry e = DecodePolyglotEntry((const unsigned char*)bytes.data() + at);
      ASSERT_TRUE(played.count(e.key)) << b.book << " entry " << at / 16 << std::hex << " key " << e.key;
      keys++;
    }
    EXPECT_EQ(keys, bytes.size() / 16);
    // And the probe finds the moves of the games.
    std::vector<std::string> messages;
    ASSERT_TRUE(OpenPolyglotBook(std::string(QUELM_TEST_DATA "/") + b.book, &messages));
    ::SetUp(START);
    std::vector<PolyglotChoice> first = PolyglotMoves(1);
    ASSERT_FALSE(first.empty());
    for (const PolyglotChoice& c : first) EXPECT_TRUE(played[START_KEY].count(CoordinateText(c.move))) << b.book;
  }
}

// Castling is stored as the king taking its rook; promotions carry the piece;
// a move that is not legal in the position gives 0.
TEST_F(Polyglot, MovesOfTheBookAsTheEngineMoves) {
  const char* const castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
  const char* const promotion = "1n2k3/P7/8/8/8/8/8/4K3 w - -";
  const struct {
    const char* fen;
    int wtm, book_move;
    const char* expected;
  } cases[] = {
      {castling, 1, BookMove16(E1, H1), "e1g1"}, {castling, 1, BookMove16(E1, A1), "e1c1"},
      {castling, 0, BookMove16(E8, H8), "e8g8"}, {castling, 0, BookMove16(E8, A8), "e8c8"},
      {castling, 1, BookMove16(E1, E2), "e1e2"},
      {castling, 1, BookMove16(E1, E3), nullptr},  // not a king move
      {castling, 0, BookMove16(E1, E2), nullptr},  // not the side to move
      {promotion, 1, BookMove16(A7, A8, 1), "a7a8n"}, {promotion, 1, BookMove16(A7, B8, 4), "a7b8q"},
      {promotion, 1, BookMove16(A7, A8), nullptr},     // a promotion must name its piece
      {promotion, 1, BookMove16(A7, A8, 5), nullptr},  // no such piece
  };
  for (const auto& c : cases) {
    ::SetUp(c.fen);
    Move m = PolyglotMove((uint16_t)c.book_move, c.wtm);
    if (c.expected)
      EXPECT_STREQ(CoordinateText(m), c.expected) << c.book_move;
    else
      EXPECT_EQ(m, 0u) << c.book_move;
  }
}

// The choice follows the weights: a move of weight 0 is never chosen, one of
// weight 3 about three times as often as one of weight 1; a fixed start
// repeats the choices.
TEST_F(Polyglot, ChoiceInProportionToTheWeights) {
  std::string book = Entry(START_KEY, BookMove16(E2, E4), 1) + Entry(START_KEY, BookMove16(D2, D4), 3) +
                     Entry(START_KEY, BookMove16(G1, F3), 0) + Entry(START_KEY + 1, BookMove16(C2, C4), 50);
  bool ok = false;
  EXPECT_EQ(Open(book, &ok), "");
  ASSERT_TRUE(ok);
  ::SetUp(START);
  std::map<std::string, int> counts;
  std::string line;
  std::string first_run;
  for (int run = 0; run < 2; run++) {
    SetPolyglotRandomStart(7);
    std::string sequence;
    for (int i = 0; i < 400; i++) {
      Move m = 0;
      line = CaptureOutput([&] { m = PolyglotBookMove(1); });
      sequence += CoordinateText(m);
      if (run == 0) counts[CoordinateText(m)]++;
    }
    if (run == 0) first_run = sequence;
    else EXPECT_EQ(sequence, first_run);
  }
  EXPECT_EQ(line, "Polyglot book moves in this position : e4 (1) d4 (3) Nf3 (0) \n");
  EXPECT_EQ(counts.count("g1f3"), 0u);
  EXPECT_EQ(counts.count("c2c4"), 0u);
  EXPECT_GT(counts["d2d4"], 2 * counts["e2e4"]);
  EXPECT_LT(counts["d2d4"], 4 * counts["e2e4"]);

  // Analysis takes the heaviest.
  analyze_mode = 1;
  Move m = 0;
  line = CaptureOutput([&] { m = PolyglotBookMove(1); });
  analyze_mode = 0;
  EXPECT_STREQ(CoordinateText(m), "d2d4");
  EXPECT_EQ(line.rfind("1.\t0\t0\t0\t0 Polyglot book moves : ", 0), 0u) << line;
}

// Damaged books are refused or their bad entries skipped with a message;
// nothing illegal is played and a book that shrinks under the engine is
// closed.
TEST_F(Polyglot, DamagedBooks) {
  bool ok = true;
  std::string out = Open(Entry(START_KEY, BookMove16(E2, E4), 1) + "x", &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, "Polyglot book " + dir.Path("b.bin") +
                     " : its size (17 bytes) is not a multiple of 16, the book is not used\n");
  EXPECT_EQ(PolyglotBookName(), "");

  out = Open(Entry(START_KEY + 1, BookMove16(E2, E4), 1) + Entry(START_KEY, BookMove16(D2, D4), 1), &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(out.find("keys out of order at entry 1, the book is not used"), std::string::npos) << out;

  out = CollectMessages([&](std::vector<std::string>* m) { ok = OpenPolyglotBook(dir.Path("missing.bin"), m); });
  EXPECT_FALSE(ok);
  EXPECT_NE(out.find("cannot be opened"), std::string::npos) << out;

  // Moves that are not legal here: reported, skipped, never played.
  out = Open(Entry(START_KEY, BookMove16(E2, E5), 9) + Entry(START_KEY, BookMove16(A1, A8), 9) +
                 Entry(START_KEY, BookMove16(G1, F3), 1),
             &ok);
  ASSERT_TRUE(ok);
  ::SetUp(START);
  Move m = 0;
  out = CaptureOutput([&] { m = PolyglotBookMove(1); });
  EXPECT_STREQ(CoordinateText(m), "g1f3");
  EXPECT_NE(out.find("entry 0 holds a move that is not legal here"), std::string::npos) << out;
  EXPECT_NE(out.find("entry 1 holds a move that is not legal here"), std::string::npos) << out;
  out = Open(Entry(START_KEY, BookMove16(E2, E5), 9), &ok);
  out = CaptureOutput([&] { m = PolyglotBookMove(1); });
  EXPECT_EQ(m, 0u);

  // The file shrinks while open.
  std::string many;
  for (uint64_t k = 1; k <= 64; k++) many += Entry(k, BookMove16(E2, E4), 1);
  many += Entry(START_KEY, BookMove16(E2, E4), 1);
  Open(many, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(truncate(dir.Path("b.bin").c_str(), 16 * 10), 0);
  out = CaptureOutput([&] { m = PolyglotBookMove(1); });
  EXPECT_EQ(m, 0u);
  EXPECT_NE(out.find("cannot be read (the file changed?), the book is closed"), std::string::npos) << out;
  EXPECT_EQ(PolyglotBookName(), "");
}

// The polyglot book is asked first; without a move of its own the own book
// is asked as before.
TEST_F(Polyglot, AskedBeforeTheOwnBook) {
  bool ok = false;
  Open(Entry(START_KEY, BookMove16(C2, C4), 5), &ok);
  ASSERT_TRUE(ok);
  ::SetUp(START);
  Move m = 0;
  CaptureOutput([&] { m = BookMove(1); });
  EXPECT_STREQ(CoordinateText(m), "c2c4");
  EXPECT_TRUE(BookMoveFromPolyglot());
  ::SetUp("rnbqkbnr/pppppppp/8/8/2P5/8/PP1PPPPP/RNBQKBNR b KQkq -");
  CaptureOutput([&] { m = BookMove(0); });
  EXPECT_FALSE(BookMoveFromPolyglot());
}

namespace {

// The engine run in dir on the input; standard error included.
std::string RunIn(const std::string& dir, const std::string& args, const std::string& input) {
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(chdir(dir.c_str()), 0);
  int status = -1;
  std::string out = RunQuelm(args, input, &status);
  EXPECT_EQ(chdir(here), 0);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
  return out;
}

std::vector<std::string> LinesWith(const std::string& out, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

bool Searched(const std::string& out, bool uci) {
  if (uci) return !LinesWith(out, "info depth").empty();
  return out.find("Time to analyse position : ") != std::string::npos;
}

}  // namespace

// A book built by polyglot make-book from real games, in both protocols: the
// first move and the reply to 1. e4 c5 are moves the games played there, and
// each is named as a book move without a search. Named but empty, or switched
// off with the other books, the book leaves the move to the search.
TEST_F(Polyglot, PlayInBothProtocols) {
  std::map<uint64_t, std::set<std::string>> played = Replay(QUELM_TEST_DATA "/carlsen.pgn", 10);
  ::SetUp(START);
  const uint64_t start = PolyglotKey(1);
  ::SetUp("rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6");
  const uint64_t sicilian = PolyglotKey(1);
  ASSERT_GT(played[sicilian].size(), 1u);
  WriteFile(dir.Path("c.bin"), ReadFile(QUELM_TEST_DATA "/carlsen_ply10.bin"));
  WriteFile(dir.Path("empty.bin"), "");

  for (uint64_t key : {start, sicilian}) {
    std::string moves = key == start ? "" : " moves e2e4 c7c5";
    std::string out = RunIn(dir.Path(""), "", "uci\nsetoption name BookFile value c.bin\nposition startpos" + moves +
                                                   "\ngo movetime 300\n");
    std::vector<std::string> best = LinesWith(out, "bestmove ");
    ASSERT_EQ(best.size(), 1u) << out;
    std::string move = best[0].substr(0, best[0].find(' '));
    EXPECT_TRUE(played[key].count(move)) << move;
    EXPECT_EQ(LinesWith(out, "info string "), std::vector<std::string>{"book move " + move + " from c.bin"}) << out;
    EXPECT_FALSE(Searched(out, true)) << out;

    std::string force = key == start ? "" : "force\ne2e4\nc7c5\n";
    out = RunIn(dir.Path(""), "-bookfile c.bin", "xboard\nprotover 2\nnew\n" + force + "go\n");
    std::vector<std::string> replies = LinesWith(out, "move ");
    ASSERT_EQ(replies.size(), 1u) << out;
    EXPECT_TRUE(played[key].count(replies[0])) << replies[0];
    EXPECT_EQ(LinesWith(out, "Polyglot book moves in this position : ").size(), 1u) << out;
    EXPECT_FALSE(Searched(out, false)) << out;
  }

  const struct {
    bool uci;
    std::string args, input;
  } searching[] = {
      {true, "", "uci\nsetoption name BookFile value empty.bin\nposition startpos\ngo movetime 300\n"},
      {true, "-bookfile c.bin", "uci\nsetoption name OwnBook value false\nposition startpos\ngo movetime 300\n"},
      {false, "-bookfile empty.bin", "xboard\nprotover 2\nnew\nsd 2\ngo\n"},
      {false, "-bookfile c.bin", "xboard\nprotover 2\nnew\nbooks off\nsd 2\ngo\n"},
  };
  for (const auto& s : searching) {
    std::string out = RunIn(dir.Path(""), s.args, s.input);
    EXPECT_TRUE(Searched(out, s.uci)) << out;
    EXPECT_EQ(out.find("book move"), std::string::npos) << out;
    EXPECT_EQ(out.find("Polyglot book moves"), std::string::npos) << out;
    EXPECT_EQ(LinesWith(out, s.uci ? "bestmove " : "move ").size(), 1u) << out;
  }
}
