// The engine under the UCI protocol, driven through its standard input.
#include "driver/uci.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "book/hand_book.h"
#include "core/score.h"
#include "driver/engine_pipe.h"
#include "eval/network.h"
#include "tablebases/tablebases.h"
#include "test_util.h"

namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The output from the answer to the greeting on: everything that a UCI GUI reads.
std::string UciPart(const std::string& out) {
  size_t at = out.find("id name Quelm");
  return at == std::string::npos ? "" : out.substr(at);
}

// Every line a UCI GUI reads must be a UCI line.
void ExpectOnlyUciLines(const std::string& out) {
  std::string part = UciPart(out);
  ASSERT_FALSE(part.empty()) << out;
  for (const std::string& line : Lines(part)) {
    bool uci = line.rfind("id ", 0) == 0 || line.rfind("option name ", 0) == 0 || line == "uciok" ||
               line == "readyok" || line.rfind("info ", 0) == 0 || line.rfind("bestmove ", 0) == 0;
    EXPECT_TRUE(uci) << "not a UCI line: [" << line << "]";
  }
}

// Runs the engine on the whole input (the greeting is added); the input
// ends after the last line. The engine must end normally and print only UCI.
std::string Uci(const std::string& input) {
  int status = -1;
  std::string out = RunQuelm("", "uci\n" + input, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_FALSE(Has(out, "Sanitizer") || Has(out, "runtime error")) << out;
  ExpectOnlyUciLines(out);
  return out;
}

std::vector<std::string> LinesStarting(const std::string& out, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(UciPart(out)))
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

// The move of the last "bestmove" line, or "".
std::string BestMove(const std::string& out) {
  std::vector<std::string> b = LinesStarting(out, "bestmove ");
  if (b.empty()) return "";
  std::istringstream in(b.back().substr(9));
  std::string m;
  in >> m;
  return m;
}

// The words after key in a line ("" when absent).
std::string Field(const std::string& line, const std::string& key) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  for (size_t i = 0; i + 1 < w.size(); i++)
    if (w[i] == key) return key == "score" && i + 2 < w.size() ? w[i + 1] + " " + w[i + 2] : w[i + 1];
  return "";
}

// White's king on a1 in check from an unprotected queen: its only move is a1b2.
const char* const ONE_MOVE = "position fen k7/8/8/8/8/8/1q6/K7 w - - 0 1";

}  // namespace

TEST(UciScore, CentipawnsAndMatesInMovesFromTheMoversView) {
  struct Case {
    int score;
    const char* text;
  } cases[] = {
      {0, "cp 0"},
      {1234, "cp 123"},
      {-1234, "cp -123"},
      {MATE - 10, "mate 1"},     // mates with its first move
      {MATE - 30, "mate 2"},
      {-(MATE - 20), "mate -1"},  // mated after its first move
      {-(MATE - 40), "mate -2"},
  };
  for (const Case& c : cases) EXPECT_EQ(UciScore(c.score), c.text) << c.score;
}

// The chances add up to 1000, rise with the score and mirror for the other
// side, at every material count (beyond the range too).
TEST(UciScore, WinDrawLossChances) {
  const int materials[] = {0, 10, 40, 78, 200};
  for (int material : materials) {
    WdlChances last = WdlFromScore(-200000, material);
    for (int score = -200000; score <= 200000; score += 250) {
      WdlChances c = WdlFromScore(score, material);
      ASSERT_EQ(c.win + c.draw + c.loss, 1000) << score << " " << material;
      ASSERT_TRUE(c.win >= 0 && c.draw >= 0 && c.loss >= 0) << score << " " << material;
      ASSERT_GE(c.win, last.win) << score;
      ASSERT_LE(c.loss, last.loss) << score;
      WdlChances other = WdlFromScore(-score, material);
      ASSERT_EQ(c.win, other.loss) << score;
      last = c;
    }
  }
  EXPECT_EQ(WdlFromScore(MATE - 30, 70).win, 1000);
  EXPECT_EQ(WdlFromScore(-(MATE - 20), 70).loss, 1000);

  std::string out = Uci(
      "setoption name UCI_ShowWDL value true\n"
      "position startpos moves e2e4\n"
      "go depth 4\n");
  std::vector<std::string> lines = LinesStarting(out, "info depth");
  ASSERT_FALSE(lines.empty()) << out;
  for (const std::string& line : lines) {
    if (!Has(line, " score ")) continue;
    std::istringstream in(line.substr(line.find(" wdl ") + 5));
    int w = -1, d = -1, l = -1;
    ASSERT_NE(line.find(" wdl "), std::string::npos) << line;
    in >> w >> d >> l;
    EXPECT_EQ(w + d + l, 1000) << line;
  }
  EXPECT_EQ(Uci("setoption name UCI_ShowWDL value false\nposition startpos\ngo depth 2\n").find(" wdl "), std::string::npos);
  EXPECT_TRUE(Has(Uci("uci\n"), "option name UCI_ShowWDL type check default false"));
}

TEST(UciClock, BudgetsInMillisecondsNeverExceedWhatTheClockHolds) {
  // The default overhead of 30 ms is kept back.
  struct Case {
    long long own, inc;
    long long budget;
  } cases[] = {
      {60000, 0, 1345},  // the rule's share: (60000 - 5000) / 40 - 30
      {1000, 0, 1},      // a share below the overhead: the least there is, not a hundredth
      {100, 0, 1},
      {100, 100, 35},    // with an increment: the rule's cap, half the clock after the overhead
      {30, 0, 1},        // nothing left after the overhead
      {0, 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ClockBudgetMs(c.own, c.inc, 0, 0), c.budget) << c.own;
}

// Whole games on the GUI's millisecond clock, every move costing its budget
// and some lag besides: the clock never runs out, even in a game of one
// second and 150 moves.
TEST(UciClock, LongGamesOnShortClocksNeverRunOutOfTime) {
  const struct {
    long long base, inc;
  } controls[] = {{1000, 0}, {2000, 50}, {10000, 100}, {60000, 0}};
  const long long lag = 2;
  for (const auto& c : controls) {
    long long clock = c.base;
    for (int move = 0; move < 150; move++) {
      clock -= ClockBudgetMs(clock, c.inc, 0, move) + lag;
      ASSERT_GT(clock, 0) << c.base << "+" << c.inc << " move " << move;
      clock += c.inc;
    }
  }
}

TEST(UciGreeting, OnlyTheWordUciAloneSelectsTheProtocol) {
  const std::string far(61, ' ');
  struct Case {
    std::string line;
    bool uci;
  } cases[] = {
      {"uci", true},         {" \tuci \f", true},   {"uci now", false},          {"ucinewgame", false},
      {far + "uci", true},   {far + "ucix", false}, {"uci" + far + "x", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUciGreeting(c.line.c_str()), c.uci) << "[" << c.line << "]";
}

TEST(UciFen, AcceptsCompleteAndShortFensAndRefusesMalformedOnes) {
  std::string epd, why;
  EXPECT_TRUE(NormalizeFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", &epd, &why));
  EXPECT_EQ(epd, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
  EXPECT_TRUE(NormalizeFen("4k3/8/8/8/8/8/8/4K2R w", &epd, &why));
  EXPECT_EQ(epd, "4k3/8/8/8/8/8/8/4K2R w - -");
  // Castling letters in any order are put in the order the reader expects.
  EXPECT_TRUE(NormalizeFen("r3k2r/8/8/8/8/8/8/R3K2R w qkQK -", &epd, &why));
  EXPECT_EQ(epd, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  // Rook files (Shredder-FEN) likewise, White's first.
  EXPECT_TRUE(NormalizeFen("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w hfHF - 2 9", &epd, &why));
  EXPECT_EQ(epd, "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf -");

  const char* bad[] = {
      "",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",          // no side to move
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq -",           // seven ranks
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w - -",   // nine ranks
      "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -",    // nine files
      "rnbqkbnr/pppppppp/7/8/8/8/PPPPPPPP/RNBQKBNR w - -",     // seven files
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w - -",     // unknown piece
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x - -",     // side
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKq -",   // castling
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4", // en-passant square
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 7",
      "P3k3/8/8/8/8/8/8/4K3 w - -",                            // pawn on the last rank
  };
  for (const char* fen : bad) {
    why.clear();
    EXPECT_FALSE(NormalizeFen(fen, &epd, &why)) << fen;
    EXPECT_FALSE(why.empty()) << fen;
  }
}

TEST(UciProtocol, HandshakeNamesTheEngineAndItsOptions) {
  std::string out = Uci("isready\n");
  std::vector<std::string> lines = Lines(UciPart(out));
  std::vector<std::string> expected = {
      "id name Quelm 1.068",
      "id author the Quelm developers",
      "option name Hash type spin default 64 min 2 max 512",
      "option name Threads type spin default 1 min 1 max 64",
      "option name Ponder type check default false",
      "option name OwnBook type check default true",
      std::string("option name GaviotaTbPath type string default ") + DEFAULT_TB_DIR,
      "option name BookDir type string default .",
      "option name BookFile type string default <empty>",
      "option name Move Overhead type spin default 30 min 0 max 5000",
      "option name MultiPV type spin default 1 min 1 max 64",
      "option name UCI_ShowWDL type check default false",
      "option name UCI_Chess960 type check default false",
      "option name UCI_LimitStrength type check default false",
      "option name UCI_Elo type spin default 1500 min 1350 max 2200",
      "option name Skill Level type spin default 20 min 0 max 20",
      "option name Classic Search type check default false",
      "option name Use Network type check default true",
      "option name EvalFile type string default <empty>",
      "option name Clear Hash type button",
      "uciok",
      "readyok",
  };
  EXPECT_EQ(lines, expected) << out;
}

TEST(UciProtocol, OptionsTakeEffectAndShowInTheNextHandshake) {
  std::string out = Uci(
      "setoption name Hash value 64\n"
      "setoption name hash value 100\n"
      "setoption name OwnBook value false\n"
      "setoption name Ponder value true\n"
      "setoption name GaviotaTbPath value /no such dir\n"
      "setoption name move overhead value 250\n"
      "setoption name multipv value 5\n"
      "setoption name classic search value true\n"
      "setoption name Clear Hash\n"
      "uci\n");
  // The size actually used, then what the tablebase start-up found.
  std::vector<std::string> info = LinesStarting(out, "info string");
  ASSERT_GE(info.size(), 2u) << out;
  EXPECT_TRUE(Has(info[0], "100 MB") && Has(info[0], "64 MB")) << info[0];
  EXPECT_EQ(info.back(), "info string Initialized tablebases : 0") << out;
  std::string part = UciPart(out);
  std::string second = part.substr(part.find("id name", 1));
  EXPECT_TRUE(Has(second, "option name Hash type spin default 64 min 2 max 512")) << second;
  EXPECT_TRUE(Has(second, "option name Ponder type check default true")) << second;
  EXPECT_TRUE(Has(second, "option name OwnBook type check default false")) << second;
  EXPECT_TRUE(Has(second, "option name GaviotaTbPath type string default /no such dir")) << second;
  EXPECT_TRUE(Has(second, "option name Move Overhead type spin default 250 min 0 max 5000")) << second;
  EXPECT_TRUE(Has(second, "option name MultiPV type spin default 5 min 1 max 64")) << second;
  EXPECT_TRUE(Has(second, "option name Classic Search type check default true")) << second;
}

// A network file is loaded; a damaged one is refused with the reason while
// the network in use is kept, under UCI and on the command line.
TEST(UciProtocol, EvalFileLoadsANetworkAndRefusesADamagedOne) {
  std::vector<uint8_t> bytes = EncodeNetwork(NetworkWeights{1000, std::vector<int16_t>((size_t)NET_INPUTS * NET_HIDDEN, 3),
                                                            std::vector<int16_t>(NET_HIDDEN, 20),
                                                            std::vector<int16_t>(NET_BUCKETS * 2 * NET_HIDDEN, 5),
                                                            std::vector<int32_t>(NET_BUCKETS, 0)});
  const std::string stem = testing::TempDir() + "quelm_uci_" + std::to_string(getpid());
  const std::string good = stem + "_good.net", bad = stem + "_bad.net";
  std::ofstream(good, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
  std::ofstream(bad, std::ios::binary).write((const char*)bytes.data(), 1000);
  std::string out = Uci("setoption name EvalFile value " + good + "\nsetoption name EvalFile value " + bad + "\nuci\n");
  EXPECT_TRUE(Has(out, "info string EvalFile: " + bad + ": 1000 bytes where a network takes")) << out;
  EXPECT_TRUE(Has(out, "the network of " + good + " is kept")) << out;
  std::string part = UciPart(out);
  EXPECT_TRUE(Has(part.substr(part.find("id name", 1)), "option name EvalFile type string default " + good)) << out;

  int status = -1;
  out = RunQuelm("-evalfile " + bad + " -eval", "", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "Network not loaded : " + bad + ": 1000 bytes")) << out;
  EXPECT_TRUE(Has(out, "Network (built-in): ")) << out;
}

TEST(UciProtocol, PositionsWithAndWithoutMovesAreSearchedForTheRightSide) {
  // The start position: a white move.
  std::string out = Uci("ucinewgame\nposition startpos\ngo depth 3\n");
  std::string m = BestMove(out);
  ASSERT_EQ(m.size(), 4u) << out;
  EXPECT_TRUE(m[1] == '1' || m[1] == '2') << m;

  // After moves Black is to move; the information lines show depth, score,
  // nodes, speed, time and a variation of coordinate moves.
  out = Uci("position startpos moves e2e4 e7e5 g1f3\ngo depth 4\n");
  m = BestMove(out);
  ASSERT_EQ(m.size(), 4u) << out;
  EXPECT_TRUE(m[1] == '7' || m[1] == '8' || m == "e5f4" || m == "e5d4") << m;
  std::vector<std::string> info = LinesStarting(out, "info depth");
  ASSERT_EQ(info.size(), 3u) << out;  // depths 2, 3 and 4
  for (const std::string& line : info) {
    EXPECT_GE(std::stoi(Field(line, "seldepth")), std::stoi(Field(line, "depth"))) << line;
    EXPECT_FALSE(Field(line, "hashfull").empty()) << line;
    EXPECT_TRUE(Field(line, "multipv").empty()) << line;  // one line: shown as before
    EXPECT_FALSE(Field(line, "score").empty()) << line;
    EXPECT_FALSE(Field(line, "nodes").empty()) << line;
    EXPECT_FALSE(Field(line, "nps").empty()) << line;
    EXPECT_FALSE(Field(line, "time").empty()) << line;
    EXPECT_EQ(Field(line, "pv").size(), 4u) << line;
  }
  EXPECT_EQ(Field(info.back(), "depth"), "4");
  EXPECT_EQ(Field(info.back(), "pv"), m);

  // A position from a FEN with moves after it.
  out = Uci("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4 e8d7\ngo depth 3\n");
  m = BestMove(out);
  EXPECT_TRUE(m.rfind("e1", 0) == 0 || m.rfind("e4", 0) == 0) << out;
}

TEST(UciProtocol, MatesAndPromotionsAreShownTheUciWay) {
  // White mates at once: "mate 1" and the mating move.
  std::string out = Uci("position fen 6k1/5ppp/8/8/8/8/8/K3R3 w - - 0 1\ngo depth 4\n");
  EXPECT_EQ(BestMove(out), "e1e8") << out;
  EXPECT_EQ(Field(LinesStarting(out, "info depth").back(), "score"), "mate 1") << out;
  // Black to move is mated next move whatever it does: a negative mate.
  out = Uci("position fen 7k/p7/6K1/8/8/8/8/1R6 b - - 0 1\ngo depth 4\n");
  EXPECT_EQ(Field(LinesStarting(out, "info depth").back(), "score"), "mate -1") << out;
  // Promotion letters are lower case, in the best move and in the variation.
  out = Uci("position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1\ngo depth 4\n");
  EXPECT_EQ(BestMove(out), "a7a8q") << out;
  // Mated or stalemated: no move to make.
  out = Uci("position fen R5k1/5ppp/8/8/8/8/8/K7 b - - 0 1\ngo depth 3\n");
  EXPECT_EQ(BestMove(out), "0000") << out;
  EXPECT_TRUE(Has(out, "info string no legal move: checkmate")) << out;
}

// With UCI_Chess960 castling goes both ways as the king taking its rook;
// Shredder-FEN and X-FEN positions are taken.
TEST(UciProtocol, FischerRandomCastlingIsTheKingTakingItsRook) {
  // O-O-O (king b1 to c1, rook a1 to d1) is the only mate.
  const std::string mate = "position fen 2b1b3/2pkp3/2p1p3/8/8/8/8/RK6 w A - 0 1\ngo depth 4\n";
  std::string out = Uci("setoption name UCI_Chess960 value true\n" + mate);
  EXPECT_EQ(BestMove(out), "b1a1") << out;
  EXPECT_TRUE(Has(out, "option name UCI_Chess960 type check default false")) << out;
  // Castling moves in the list, either form, then a move only the castled
  // rook can make (f1 to f7) shows where it went.
  out = Uci("setoption name UCI_Chess960 value true\n"
            "position fen 4k3/8/8/8/8/8/8/1R2K1R1 w KQ - 0 1 moves e1g1 e8d8 f1f7\ngo depth 2\n");
  EXPECT_FALSE(Has(out, "illegal move")) << out;
  EXPECT_EQ(Has(out, "bestmove d8"), true) << out;
  // The usual game's castling reads e1h1 in this mode.
  out = Uci("setoption name UCI_Chess960 value true\n"
            "position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1 moves e1h1 e8a8 g1h1 c8b8\ngo depth 1\n");
  EXPECT_FALSE(Has(out, "illegal move")) << out;
}

TEST(UciProtocol, GoWithClocksMovetimeAndNodesEndsWithABestMove) {
  const char* gos[] = {
      "go wtime 3000 btime 3000 winc 100 binc 100",
      "go wtime 60000 btime 1000 movestogo 20",
      "go btime 500 wtime 100",  // White to move with 1 s left
      "go movetime 300",
      "go nodes 20000",
  };
  for (const char* go : gos) {
    std::string out = Uci(std::string("position startpos moves d2d4\n") + "position startpos moves d2d4 g8f6\n" +
                          go + "\n");
    std::string m = BestMove(out);
    EXPECT_TRUE(m.size() == 4 && (m[1] <= '4')) << go << "\n" << out;
    EXPECT_TRUE(LinesStarting(out, "info string").empty()) << go << "\n" << out;
  }
  // The node limit is kept to within one polling interval (2048 nodes).
  std::string out = Uci("position startpos\ngo nodes 30000\n");
  std::vector<std::string> info = LinesStarting(out, "info depth");
  ASSERT_FALSE(info.empty()) << out;
  EXPECT_LT(std::stoll(Field(info.back(), "nodes")), 30000 + 2048) << out;
}

TEST(UciProtocol, InfiniteSearchAnswersIsreadyAndEndsOnlyOnStop) {
  EnginePipe engine;
  engine.Send("uci");
  ASSERT_TRUE(engine.WaitFor("uciok"));
  engine.Send("position startpos moves e2e4");
  engine.Send("go infinite");
  ASSERT_TRUE(engine.WaitFor("info depth 3"));
  engine.Send("isready");
  ASSERT_TRUE(engine.WaitFor("readyok"));
  EXPECT_FALSE(Has(engine.Output(), "bestmove"));
  engine.Send("stop");
  ASSERT_TRUE(engine.WaitFor("bestmove "));
  // A "stop" read together with its "go" still stops that search.
  engine.Send("go infinite\nstop");
  ASSERT_TRUE(engine.WaitFor("bestmove "));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
  ExpectOnlyUciLines(engine.Output());
}

TEST(UciProtocol, GoWithoutTheMoversClockMovesAtOnce) {
  // Black to move, and only White's clock given: Black's clock is taken as 0
  // (plus its increment), never as an analysis that waits for "stop".
  const char* gos[] = {"go wtime 60000 winc 0", "go wtime 60000 winc 1000 binc 100"};
  for (const char* go : gos) {
    EnginePipe engine;
    engine.Send("uci");
    engine.Send("position startpos moves e2e4");
    engine.Send(go);
    ASSERT_TRUE(engine.WaitFor("bestmove ", 10)) << go << "\n" << engine.Output();
    std::vector<std::string> info = LinesStarting(engine.Output(), "info string");
    ASSERT_EQ(info.size(), 1u) << engine.Output();
    EXPECT_TRUE(Has(info[0], "btime")) << info[0];
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(), 0);
  }
}

TEST(UciProtocol, InfiniteSearchThatFindsAMateStillWaitsForStop) {
  EnginePipe engine;
  engine.Send("uci");
  engine.Send("position fen 6k1/5ppp/8/8/8/8/8/K3R3 w - - 0 1");
  engine.Send("go infinite");
  ASSERT_TRUE(engine.WaitFor("score mate 1"));
  engine.Drain(0.5);
  EXPECT_FALSE(Has(engine.Output(), "bestmove")) << engine.Output();
  engine.Send("stop");
  ASSERT_TRUE(engine.WaitFor("bestmove e1e8"));
  engine.CloseInput();
  EXPECT_EQ(engine.WaitExit(), 0);
}

TEST(UciProtocol, PonderSearchWaitsForPonderhitOrStop) {
  EnginePipe engine;
  engine.Send("uci");
  engine.Send("position startpos moves e2e4 e7e5");
  engine.Send("go ponder wtime 20000 btime 20000 winc 100 binc 100");
  ASSERT_TRUE(engine.WaitFor("info depth 3"));
  engine.Drain(0.5);
  EXPECT_FALSE(Has(engine.Output(), "bestmove")) << engine.Output();
  engine.Send("isready");
  ASSERT_TRUE(engine.WaitFor("readyok"));
  // After "ponderhit" the clock rules: the move comes without a "stop".
  engine.Send("ponderhit");
  ASSERT_TRUE(engine.WaitFor("bestmove "));

  // A ponder miss: the GUI stops the search and ignores its move.
  engine.Send("position startpos moves e2e4 e7e5 g1f3");
  engine.Send("go ponder wtime 20000 btime 20000");
  ASSERT_TRUE(engine.WaitFor("info depth 3"));
  engine.Send("stop");
  ASSERT_TRUE(engine.WaitFor("bestmove "));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
  ExpectOnlyUciLines(engine.Output());
}

TEST(UciProtocol, QuitOrEndOfInputEndsASearchAtOnce) {
  EnginePipe engine;
  engine.Send("uci");
  engine.Send("position startpos");
  engine.Send("go infinite");
  ASSERT_TRUE(engine.WaitFor("info depth 3"));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);

  // With the input gone nothing could stop an analysis: it ends and answers.
  std::string out = Uci("position startpos\ngo infinite\n");
  EXPECT_EQ(BestMove(out).size(), 4u) << out;
}

TEST(UciProtocol, BadInputGetsAnInfoStringAndNeverAnAnswerForAnotherPosition) {
  struct Case {
    const char* line;
    const char* reason;    // in the first info string
    const char* answer;    // the bestmove of the "go" that follows; "" = a move of the side to move
    const char* mover;     // ... whose from-square is on these ranks
  } cases[] = {
      {"frobnicate now", "unknown command", "a1b2", ""},
      // A position line that names no position: no answer for the last one.
      {"position", "startpos or fen", "0000", ""},
      {"position somewhere", "startpos or fen", "0000", ""},
      {"position fen", "bad fen", "0000", ""},
      {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "bad fen", "0000", ""},
      {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "bad fen", "0000", ""},
      {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "king is missing", "0000", ""},
      {"position fen k7/8/8/8/8/8/8/R6K w - - 0 1", "side not to move is in check", "0000", ""},
      {"position startpos e2e4", "unexpected word", "0000", ""},
      // A bad move ends the list: the moves before it stand.
      {"position startpos moves e2e5", "illegal move e2e5", "", "12"},
      {"position startpos moves e2e4 e7e5 e1e3", "illegal move e1e3", "", "12"},
      {"position startpos moves e2e4 e7e8x", "malformed move e7e8x", "", "78"},
      {"position startpos moves e2e4 0000", "malformed move 0000", "", "78"},
      // The current position extended by a legal move, then an illegal one:
      // the capture stands, Black's king moves.
      {"position fen k7/8/8/8/8/8/1q6/K7 w - - 0 1 moves a1b2 a8a1", "illegal move a8a1", "", "8"},
      {"setoption name Hash value 100000", "Hash takes megabytes", "a1b2", ""},
      {"setoption name Hash value many", "Hash takes megabytes", "a1b2", ""},
      {"setoption name OwnBook value maybe", "true or false", "a1b2", ""},
      {"setoption name Move Overhead value 5001", "Move Overhead takes milliseconds from 0 to 5000, kept at 30", "a1b2", ""},
      {"setoption name Move Overhead value -1", "Move Overhead takes milliseconds", "a1b2", ""},
      {"setoption name Move Overhead value soon", "Move Overhead takes milliseconds", "a1b2", ""},
      {"setoption name Contempt value 4", "unknown option", "a1b2", ""},
      {"setoption name MultiPV value 65", "MultiPV takes lines from 1 to 64, kept at 1", "a1b2", ""},
      {"setoption name MultiPV", "needs a value", "a1b2", ""},
      {"go depth 3 searchmoves e2e4 a8a2", "names no legal move", "a1b2", ""},
      {"go depth 3 searchmoves a1b1 a1b2", "searchmoves a1b1 is not legal here", "a1b2", ""},
      {"setoption Hash 8", "setoption needs", "a1b2", ""},
      // A command is a whole word however far along the line it starts:
      // neither of these is "go" or "quit".
      {"                                                              gobble", "unknown command", "a1b2", ""},
      {"                                                            quitting", "unknown command", "a1b2", ""},
  };
  for (const Case& c : cases) {
    std::string out = Uci(std::string(ONE_MOVE) + "\n" + c.line + "\ngo depth 3\n");
    std::vector<std::string> info = LinesStarting(out, "info string");
    ASSERT_GE(info.size(), 1u) << c.line << "\n" << out;
    EXPECT_TRUE(Has(info[0], c.reason)) << c.line << "\n" << info[0];
    std::string best = BestMove(out);
    if (*c.answer) {
      EXPECT_EQ(best, c.answer) << c.line << "\n" << out;
    } else {
      ASSERT_EQ(best.size(), 4u) << c.line << "\n" << out;
      EXPECT_NE(std::string(c.mover).find(best[1]), std::string::npos) << c.line << "\n" << out;
      EXPECT_TRUE(Has(info[0], "the moves before it are played")) << info[0];
    }
  }
}

TEST(UciProtocol, BadGoNumbersAreReportedAndTheSearchStillAnswers) {
  const char* gos[] = {"go depth -3 nodes 5000", "go depth x movetime 200", "go nodes 0 depth 3", "go mate 0 depth 3",
                       "go movestogo 0 depth 3", "go wtime -20 btime 1000", "go depth 3 sideways"};
  for (const char* go : gos) {
    std::string out = Uci(std::string("position startpos\n") + go + "\n");
    EXPECT_EQ(LinesStarting(out, "info string").size(), 1u) << go << "\n" << out;
    EXPECT_EQ(BestMove(out).size(), 4u) << go << "\n" << out;
  }
  // Before any position there is nothing to search.
  std::string out = Uci("go depth 3\n");
  EXPECT_TRUE(Has(out, "info string go before any position")) << out;
  EXPECT_EQ(BestMove(out), "0000");
}

TEST(UciProtocol, MoveListsLongerThanTheGameRecordAreAccepted) {
  // 1200 half-moves of knights going out and back (longer than the record
  // and far longer than an xboard input line), then 1. e4: Black to move.
  std::string moves;
  for (int i = 0; i < 300; i++) moves += " g1f3 g8f6 f3g1 f6g8";
  std::string out = Uci("position startpos moves" + moves + " e2e4\ngo depth 3\n" +
                        "position startpos moves" + moves + " e2e4 e7e5\ngo depth 3\n");
  std::vector<std::string> best = LinesStarting(out, "bestmove ");
  ASSERT_EQ(best.size(), 2u) << out;
  EXPECT_TRUE(best[0][10] == '7' || best[0][10] == '8') << best[0];
  EXPECT_TRUE(best[1][10] == '1' || best[1][10] == '2' || best[1].rfind("bestmove e4", 0) == 0) << best[1];
  EXPECT_TRUE(LinesStarting(out, "info string").empty()) << out;
}

TEST(UciProtocol, AnOverlongLineIsReportedAndDropped) {
  std::string huge = "position startpos moves" + std::string(1200000, ' ') + "e2e4";
  std::string out = Uci(huge + "\nisready\n");
  std::vector<std::string> info = LinesStarting(out, "info string");
  ASSERT_EQ(info.size(), 1u) << info.size();
  EXPECT_TRUE(Has(info[0], "longer than")) << info[0];
  EXPECT_TRUE(Has(out, "readyok"));
}

TEST(UciProtocol, BookMovesAreNamedAndOwnBookSwitchesTheBooksOff) {
  InitEngineOnce();
  ScratchDir dir("uci_book");
  HandBook book;
  ASSERT_TRUE(book.Add("e2e4 e7e5", 20, 0));
  book.Write(dir / "book.bin", dir / "index.dat");
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  std::string with_book = Uci("position startpos\ngo wtime 60000 btime 60000\n");
  std::string timed = Uci("position startpos\ngo movetime 200\n");
  std::string analysis = Uci("position startpos\ngo infinite\n");
  // A fixed depth, node count or mate goal asks for a search, not a book move.
  std::string depth = Uci("position startpos\ngo depth 3\n");
  std::string nodes = Uci("position startpos\ngo nodes 3000\n");
  std::string mate = Uci("position startpos\ngo mate 1\n");
  std::string without = Uci("setoption name OwnBook value false\nposition startpos\ngo depth 3\n");
  // Several lines, or chosen moves, are an analysis: a book move is one line.
  std::string lines = Uci("setoption name MultiPV value 2\nposition startpos\ngo depth 3\n");
  std::string chosen = Uci("position startpos\ngo depth 3 searchmoves d2d4 e2e4\n");
  ASSERT_EQ(chdir(here), 0);

  EXPECT_EQ(LinesStarting(with_book, "info string"),
            std::vector<std::string>{"info string book move e2e4 from the opening book (book.bin)"})
      << with_book;
  for (const std::string& out : {with_book, timed}) {
    EXPECT_EQ(BestMove(out), "e2e4");
    EXPECT_TRUE(LinesStarting(out, "info depth").empty()) << out;
  }
  // An analysis and a search without the books look at the position itself.
  for (const std::string& out : {analysis, without, lines, chosen, depth, nodes, mate}) {
    EXPECT_TRUE(LinesStarting(out, "info string").empty()) << out;
    EXPECT_FALSE(LinesStarting(out, "info depth").empty()) << out;
  }
}

TEST(UciProtocol, BookDirNamesTheFolderOfTheBooks) {
  InitEngineOnce();
  ScratchDir dir("uci_book_dir");
  HandBook book;
  ASSERT_TRUE(book.Add("d2d4 d7d5", 20, 0));
  book.Write(dir / "book.bin", dir / "index.dat");
  WriteTextFile(dir / "learn.txt", "1. d4! d5\n");
  // Started elsewhere: the books come from the folder the option names, and
  // the master book's tree is written there.
  std::string out = Uci("setoption name BookDir value " + dir.Path() + "\nposition startpos\ngo movetime 200\nuci\n");
  EXPECT_EQ(BestMove(out), "d2d4") << out;
  EXPECT_TRUE(Has(out, "info string book move d2d4")) << out;
  EXPECT_TRUE(Has(out, "info string (Re)building " + (dir / "learn.bin"))) << out;
  EXPECT_FALSE(ReadFileBytes(dir / "learn.bin").empty());
  EXPECT_TRUE(Has(out, "option name BookDir type string default " + dir.Path())) << out;

  // A folder that is not there is named with the reason.
  out = Uci("setoption name BookDir value /no/such/folder\nisready\n");
  EXPECT_TRUE(Has(out, "info string Book folder /no/such/folder : there is no such file or folder")) << out;

  // The command line gives the starting value.
  int status = -1;
  out = RunQuelm("-bookdir " + dir.Path(), "uci\nposition startpos\ngo movetime 200\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Has(out, "option name BookDir type string default " + dir.Path())) << out;
  EXPECT_EQ(BestMove(out), "d2d4") << out;
}

namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The "info depth" lines of the deepest iteration.
std::vector<std::string> DeepestLines(const std::string& out) {
  std::vector<std::string> info = LinesStarting(out, "info depth"), deepest;
  std::string depth;
  for (const std::string& line : info)
    if (!Has(line, "currmove") && !Has(line, "bound")) depth = Field(line, "depth");
  for (const std::string& line : info)
    if (Field(line, "depth") == depth && Has(line, " pv ")) deepest.push_back(line);
  return deepest;
}

int Centipawns(const std::string& line) {
  std::string score = Field(line, "score");
  int v = std::stoi(score.substr(score.find(' ') + 1));
  return score.rfind("mate", 0) == 0 ? (v > 0 ? 100000 - v : -100000 - v) : v;
}

}  // namespace

// Every way a search ends leaves one "bestmove" and no helper searching on.
TEST(ThreadsUci, EverySearchEndsWithOneBestMoveAndNoHelperLeft) {
  EnginePipe engine;
  engine.Send("uci");
  engine.Send("setoption name Threads value 4");
  engine.Send("isready");
  ASSERT_TRUE(engine.WaitFor("readyok"));
  const std::string middlegame = "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";

  engine.Send(middlegame);
  engine.Send("go infinite");
  ASSERT_TRUE(engine.WaitFor("info depth 4"));
  engine.Send("stop");
  ASSERT_TRUE(engine.WaitFor("bestmove "));
  // A new position and search at once: the last one's helpers are gone.
  size_t from = engine.Output().size();
  engine.Send("position startpos moves e2e4");
  engine.Send("go depth 6");
  ASSERT_TRUE(engine.WaitFor("bestmove "));
  std::string depth_search = engine.Output().substr(from);
  depth_search = depth_search.substr(0, depth_search.find("bestmove "));
  // The depth asked for is the last shown, whatever the helpers reached.
  EXPECT_TRUE(Has(depth_search, "info depth 6 ")) << depth_search;
  EXPECT_FALSE(Has(depth_search, "info depth 7 ")) << depth_search;
  for (int i = 0; i < 3; i++) engine.Send("go movetime 50");
  engine.Send("go ponder wtime 5000 btime 5000");
  engine.Drain(0.3);
  engine.Send("ponderhit");
  engine.Send("isready");
  ASSERT_TRUE(engine.WaitFor("readyok"));
  engine.Drain(1.5);
  EXPECT_EQ(Count(engine.Output(), "bestmove "), 6) << engine.Output();
  engine.Send("go infinite");
  ASSERT_TRUE(engine.WaitFor("info depth 3"));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(10), 0) << "every helper stops and is joined at quit";
  ExpectOnlyUciLines(engine.Output());
  EXPECT_FALSE(Has(engine.Output(), "Sanitizer")) << engine.Output();
}

TEST(ThreadsUci, ThreadsOptionRangeAndMoreThreadsThanCores) {
  std::string out = Uci(
      "setoption name Threads value 0\n"
      "setoption name Threads value 65\n"
      "setoption name Threads value two\n"
      "setoption name Threads value 64\n"
      "setoption name Threads value 3\n"
      "uci\n"
      "position startpos\n"
      "go depth 5\n");
  std::vector<std::string> info = LinesStarting(out, "info string");
  ASSERT_GE(info.size(), 4u) << out;
  for (int i = 0; i < 3; i++) EXPECT_TRUE(Has(info[i], "Threads takes threads from 1 to 64, kept at 1")) << info[i];
  EXPECT_TRUE(Has(info[3], "Threads 64 is more than the")) << info[3];
  std::string part = UciPart(out);
  std::string second = part.substr(part.find("id name", 1));
  EXPECT_TRUE(Has(second, "option name Threads type spin default 3 min 1 max 64")) << second;
  EXPECT_EQ(BestMove(out).size(), 4u) << out;
}

TEST(UciAnalysis, SeveralLinesInOrderOfScoreWithTheBestMoveFirst) {
  struct Case {
    const char* position;
    int multipv;
    size_t lines;  // shown at the deepest iteration
  } cases[] = {
      // A quiet middlegame.
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7", 3, 3},
      // More lines than legal moves: all five.
      {"position fen 7k/8/8/8/8/8/7P/K7 w - - 0 1", 10, 5},
  };
  for (const Case& c : cases) {
    std::string out = Uci("setoption name MultiPV value " + std::to_string(c.multipv) + "\n" + c.position +
                          "\ngo depth 6\n");
    std::vector<std::string> deepest = DeepestLines(out);
    ASSERT_EQ(deepest.size(), c.lines) << out;
    for (size_t i = 0; i < deepest.size(); i++) {
      EXPECT_EQ(Field(deepest[i], "depth"), "6") << deepest[i];
      EXPECT_EQ(Field(deepest[i], "multipv"), std::to_string(i + 1)) << deepest[i];
      if (i > 0) {
        EXPECT_LE(Centipawns(deepest[i]), Centipawns(deepest[i - 1])) << out;
      }
      for (size_t j = 0; j < i; j++) EXPECT_NE(Field(deepest[i], "pv"), Field(deepest[j], "pv")) << out;
    }
    EXPECT_EQ(BestMove(out), Field(deepest[0], "pv")) << out;
  }
  // One legal move: played at once, as with one line.
  std::string out = Uci(std::string("setoption name MultiPV value 3\n") + ONE_MOVE + "\ngo depth 5\n");
  EXPECT_EQ(BestMove(out), "a1b2") << out;
}

TEST(UciAnalysis, OneLineSearchesAsBefore) {
  // Node counts and variations of the deepest iteration, as the classic
  // search gave them before it could show several lines.
  struct Case {
    const char* position;
    const char* nodes;
    const char* pv;
  } cases[] = {
      {"position startpos", "35563", "b1c3 b8c6 g1f3 g8f6 d2d4 d7d5 c1e3"},
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7", "185799",
       "a4c6 d7c6 f3e5 e7d6 e5c4 f6e4 b1c3"},
      {"position fen r1b2rk1/2q1bppp/p1np1n2/1p2p3/4P3/1BN1BN1P/PPP1QPP1/R4RK1 w - - 0 1", "214529",
       "a2a4 b5b4 c3d5 f6d5 e4d5 c6a5 f1e1"},
      {"position fen 8/5pk1/6p1/3P4/2K5/8/5PP1/8 w - - 0 1", "17432", "d5d6 g7f8 f2f4 f8e8 c4d5 f7f5 d5e5"},
  };
  for (const Case& c : cases) {
    // The 4 MB table these counts were made with.
    std::string out = Uci(std::string("setoption name Hash value 4\nsetoption name Classic Search value true\n"
                                      "setoption name MultiPV value 1\n") +
                          c.position + "\ngo depth 7\n");
    std::vector<std::string> deepest = DeepestLines(out);
    ASSERT_EQ(deepest.size(), 1u) << out;
    EXPECT_EQ(Field(deepest[0], "nodes"), c.nodes) << c.position;
    EXPECT_EQ(deepest[0].substr(deepest[0].find(" pv ") + 4), c.pv) << c.position;
  }
}

TEST(UciAnalysis, SearchmovesSearchesOnlyTheMovesNamed) {
  std::string out = Uci("position startpos\ngo depth 5 searchmoves a2a3 h2h3\n");
  std::string m = BestMove(out);
  EXPECT_TRUE(m == "a2a3" || m == "h2h3") << out;
  for (const std::string& line : LinesStarting(out, "info depth")) {
    std::string first = Field(line, "pv");
    EXPECT_TRUE(first == "a2a3" || first == "h2h3") << line;
  }
  EXPECT_TRUE(LinesStarting(out, "info string").empty()) << out;
}

TEST(UciAnalysis, GoMateAnswersOnceTheMateIsProven) {
  EnginePipe engine;
  engine.Send("uci");
  engine.Send("position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 0 1");
  engine.Send("go mate 2");
  // No "stop": the search ends with its mate.
  ASSERT_TRUE(engine.WaitFor("bestmove d5f6", 30)) << engine.Output();
  EXPECT_EQ(Field(DeepestLines(engine.Output()).back(), "score"), "mate 2") << engine.Output();
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

// A mate met again through the table at another ply keeps its true
// distance. Here Black's best defence (f7f8) holds out to mate in 5; a table
// score counted from the wrong ply once showed mate 4.
TEST(UciAnalysis, MateScoresAreExactAndTheirLineIsAForcedMate) {
  const std::string fen = "r1bqrk2/pp1n1n1p/3p1p2/P1pP1P1Q/2PpP1NP/6R1/2PB4/4RBK1 w - - 0 1";
  std::string out = Uci("position fen " + fen + "\ngo depth 12\n");
  std::string last = DeepestLines(out).back();
  ASSERT_EQ(Field(last, "score"), "mate 5") << out;
  // The line ends in checkmate after nine plies.
  std::string pv = last.substr(last.find(" pv ") + 4);
  EXPECT_EQ(Lines(pv).size(), 1u);
  std::istringstream moves(pv);
  int plies = 0;
  for (std::string m; moves >> m;) plies++;
  EXPECT_EQ(plies, 9) << last;
  std::string end = Uci("position fen " + fen + " moves " + pv + "\ngo depth 1\n");
  EXPECT_TRUE(Has(end, "info string no legal move: checkmate")) << end;

  // No mate in 4 exists: a search for one ends without claiming it.
  out = Uci("position fen " + fen + "\ngo mate 4\n");
  ASSERT_EQ(BestMove(out).size(), 4u) << out;
  for (const std::string& line : LinesStarting(out, "info depth")) {
    std::string score = Field(line, "score");
    EXPECT_TRUE(score.rfind("mate ", 0) != 0 || std::stoi(score.substr(5)) > 4) << line;
  }
}

// A GUI stepping through a game sends each position's search and its stop
// together: each stop belongs to the search before it, and both answer.
TEST(UciProtocol, EachStopEndsTheSearchItFollows) {
  EnginePipe engine;
  engine.Send("uci");
  engine.Send(
      "position startpos\ngo infinite\nstop\nposition startpos moves e2e4\ngo infinite\nstop\n"
      "position startpos moves e2e4 e7e5\ngo infinite\nstop\nisready");
  for (int i = 0; i < 3; i++) ASSERT_TRUE(engine.WaitFor("bestmove ", 20)) << engine.Output();
  engine.Drain(0.5);
  EXPECT_EQ(Count(engine.Output(), "bestmove "), 3) << engine.Output();
  EXPECT_EQ(Count(engine.Output(), "readyok"), 1) << engine.Output();
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

TEST(UciProtocol, AGoReadBeforeQuitAnswersFirst) {
  for (const char* go : {"go depth 6", "go infinite", "go wtime 100000 btime 100000"}) {
    std::string out = Uci(std::string("position startpos\n") + go + "\nquit\n");
    EXPECT_EQ(LinesStarting(out, "bestmove ").size(), 1u) << go << "\n" << out;
    EXPECT_EQ(BestMove(out).size(), 4u) << go << "\n" << out;
  }
}

// The score of one chosen move is searched for; only a position with a single
// legal move answers without a search.
TEST(UciAnalysis, SearchmovesNamingOneMoveIsSearched) {
  std::string out = Uci("position startpos\ngo depth 4 searchmoves g1h3\n");
  std::vector<std::string> lines = LinesStarting(out, "info depth 4 ");
  ASSERT_FALSE(lines.empty()) << out;
  EXPECT_EQ(Field(lines.back(), "pv"), "g1h3") << out;
  EXPECT_EQ(BestMove(out), "g1h3");
}

// Lines cut short by a table hit go on along the table's moves: a mate in n
// is shown with its 2n - 1 plies, and the best move comes with a reply to
// ponder on whenever the position after it has one.
TEST(UciAnalysis, LinesAreWholeAndEveryBestMoveHasAPonderMove) {
  struct Case {
    const char* position;
    const char* setup;   // searched first, so that the table answers the second search
    int threads;
  } cases[] = {
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 0 1", "", 1},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 0 1", "go depth 6\n", 1},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 0 1", "go depth 6\n", 2},
      {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", "go depth 7\n", 2},
  };
  for (const Case& c : cases) {
    std::string where = std::string("position fen ") + c.position + "\n";
    std::string out = Uci("setoption name Threads value " + std::to_string(c.threads) + "\n" + where + c.setup +
                          where + "go depth 7\n");
    std::string last = DeepestLines(out).back();
    std::string score = Field(last, "score");
    // Two threads do not always find the mate by depth 7 (which one finishes
    // first varies); one thread always does.
    if (c.threads > 1 && score.rfind("mate ", 0) != 0) continue;
    ASSERT_EQ(score.rfind("mate ", 0), 0u) << out;
    int moves = std::stoi(score.substr(5));
    std::istringstream pv(last.substr(last.find(" pv ") + 4));
    int plies = 0;
    for (std::string m; pv >> m;) plies++;
    EXPECT_EQ(plies, 2 * moves - 1) << last;
    std::string bestmove = LinesStarting(out, "bestmove ").back();
    if (moves > 1) {
      EXPECT_TRUE(Has(bestmove, " ponder ")) << bestmove;
    }
  }
}

TEST(UciAnalysis, LongSearchesShowTheRootMoveAndLinesSurvivePonderhit) {
  EnginePipe engine;
  engine.Send("uci");
  engine.Send("setoption name MultiPV value 2");
  engine.Send("position startpos moves e2e4 e7e5");
  engine.Send("go ponder wtime 20000 btime 20000 winc 100 binc 100");
  ASSERT_TRUE(engine.WaitFor("multipv 2"));
  // After the first second the root move being searched is named.
  ASSERT_TRUE(engine.WaitFor(" currmovenumber ", 10)) << engine.Output();
  engine.Send("ponderhit");
  ASSERT_TRUE(engine.WaitFor("bestmove "));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
  ExpectOnlyUciLines(engine.Output());
  std::vector<std::string> cur;
  for (const std::string& line : LinesStarting(engine.Output(), "info depth"))
    if (Has(line, "currmove")) cur.push_back(line);
  ASSERT_FALSE(cur.empty());
  EXPECT_EQ(Field(cur[0], "currmove").size(), 4u) << cur[0];
  EXPECT_GE(std::stoi(Field(cur[0], "currmovenumber")), 1) << cur[0];
}

// Several lines and a chosen set of moves work the same with helper threads:
// the lines are the main thread's, and the helpers keep to the chosen moves.
TEST(ThreadsUci, SeveralLinesAndChosenMovesWithTwoThreads) {
  std::string out = Uci(
      "setoption name Threads value 2\nsetoption name MultiPV value 3\n"
      "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7\ngo depth 7\n");
  std::vector<std::string> deepest = DeepestLines(out);
  ASSERT_EQ(deepest.size(), 3u) << out;
  for (size_t i = 0; i < deepest.size(); i++) {
    EXPECT_EQ(Field(deepest[i], "multipv"), std::to_string(i + 1)) << deepest[i];
    if (i > 0) {
      EXPECT_LE(Centipawns(deepest[i]), Centipawns(deepest[i - 1])) << out;
    }
    for (size_t j = 0; j < i; j++) EXPECT_NE(Field(deepest[i], "pv"), Field(deepest[j], "pv")) << out;
  }
  EXPECT_EQ(BestMove(out), Field(deepest[0], "pv")) << out;

  for (int round = 0; round < 3; round++) {
    out = Uci("setoption name Threads value 2\nposition startpos\ngo depth 7 searchmoves a2a3 h2h3\n");
    std::string move = BestMove(out);
    EXPECT_TRUE(move == "a2a3" || move == "h2h3") << out;
  }
}
