#include "driver/xboard.h"

#include <sstream>
#include <string>
#include <vector>

#include "game/game_record.h"
#include "core/settings.h"
#include "driver/input.h"
#include "driver/options.h"
#include "driver/protocol_options.h"
#include "eval/pawn_hash.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/rootmove.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "test_util.h"

namespace {

// A new game, as the main loop starts it, with the output swallowed.
void NewGame() {
  InitEngineOnce();
  if (HashTableBits() == 0) InitHT(17);
  ResetInput();
  protocol_version = 1;
  CaptureOutput([] { ExecuteCommand("new"); });
}

std::string Execute(const char* line) {
  return CaptureOutput([&] { ExecuteCommand(line); });
}

}  // namespace

TEST(ParseLevel, FormsOfTheTimeControl) {
  struct Case {
    const char* text;
    int base;          // seconds
    double increment;  // seconds
  };
  const Case cases[] = {
      {"40 5 0", 300, 0},
      {"0 2:30 12", 150, 12},
      {"40 0:30 0", 30, 0},
      {"0 1 0.1", 60, 0.1},        // fractional increments are kept, not split in two
      {"0 0:05 0.05", 5, 0.05},
      {"0 0.5 2", 30, 2},          // fractional minutes
      {"40 25", 1500, 7},          // no increment: the old one stays
      {"40", 99, 7},               // no base either: refused
      {"", 99, 7},
      {"x 5 0", 99, 7},
      {"0 2:30", 150, 7},
      {"0 99999999999 0", 10000000, 0},  // clipped: clocks stay in range
  };
  for (const Case& c : cases) {
    level_base = 99;
    level_increment = 7;
    ParseLevel(c.text);
    EXPECT_EQ(level_base, c.base) << c.text;
    EXPECT_DOUBLE_EQ(level_increment, c.increment) << c.text;
  }
  ParseLevel("40 5 0");
  EXPECT_EQ(level_moves, 40) << "the moves per time control are kept";
  ParseLevel("0 2:30 12");
  EXPECT_EQ(level_moves, 0);
}

TEST(SetupTime, BudgetFromClockMovesAndIncrement) {
  struct Case {
    int side, white, black, moves;
    double increment;
    int level_moves;
    int budget;
  };
  const Case cases[] = {
      {0, 100, 6000, 0, 0, 0, 134},     // (6000 - 500) / 40 - 3, Black's clock
      {1, 6000, 100, 0, 0, 0, 134},     // White's clock when the engine plays White
      {0, 0, 6000, 24, 0, 0, 134},
      {0, 0, 6000, 25, 0, 0, 193},      // (6000 - 500) / 28 - 3 from move 25 on
      {0, 0, 60000, 0, 2, 0, 2572},     // 60000 / 25 + 175 - 3
      {0, 0, 400, 0, 0, 0, 20},         // 400 / 40 - 3 raised to 20: the clock allows it
      {0, 0, 100, 0, 0, 0, 1},          // a short clock is not raised
      // "level 40 ...": the moves to the control. Black has played 2 of 4
      // moves in the record (the shuffle starts with White), 38 to go.
      {0, 0, 6000, 4, 0, 40, 141},      // 5500 / 38 - 3
      {1, 6000, 0, 4, 0, 40, 141},      // White too has played 2
      {1, 6000, 0, 5, 0, 40, 145},      // White has played 3: 5500 / 37 - 3
      {0, 0, 6000, 4, 0, 3, 2998},      // one move to go: 5497, but at most half the clock
  };
  // Knight moves back and forth fill the game record.
  const int shuffle[4][2] = {{G1, F3}, {G8, F6}, {F3, G1}, {F6, G8}};
  for (const Case& c : cases) {
    NewGame();
    for (int i = 0; i < c.moves; i++) PlayMove(shuffle[i % 4][0], shuffle[i % 4][1], 0);
    ASSERT_EQ(GameLength(), c.moves);
    engine_side = c.side;
    white_clock = c.white;
    black_clock = c.black;
    level_increment = c.increment;
    level_moves = c.level_moves;
    TimeBudget budget{};
    std::string out = CaptureOutput([&] { budget = SetupTime(); });
    EXPECT_EQ(budget.hundredths, c.budget) << c.black << " " << c.moves << " " << c.increment << " " << c.level_moves;
    EXPECT_EQ(out.rfind("Setup Time : ", 0), 0u) << out;
  }
  level_increment = 0;
  level_moves = 0;
}

TEST(Interpreter, ClockCommands) {
  NewGame();
  EXPECT_EQ(white_clock, 6000);
  EXPECT_EQ(black_clock, 6000);
  EXPECT_EQ(engine_side, 0);
  Execute("time 12000");
  Execute("otim 9000");
  EXPECT_EQ(black_clock, 12000);
  EXPECT_EQ(white_clock, 9000);

  Execute("level 40 5 0");
  EXPECT_EQ(white_clock, 30000);
  EXPECT_EQ(black_clock, 30000);
  EXPECT_EQ(level_base, 300);

  // The GUI's idiom for a move of the engine as White: the other colour,
  // the two clocks, then the engine's colour. The clocks follow the engine.
  Execute("black");
  Execute("time 500");
  Execute("otim 480");
  Execute("white");
  EXPECT_EQ(engine_side, 1);
  EXPECT_EQ(white_clock, 500);
  EXPECT_EQ(black_clock, 480);
  Execute("white");  // no change of side, no swap
  EXPECT_EQ(white_clock, 500);

  // A clock beyond 115 days is clipped to it.
  Execute("time 99999999999");
  EXPECT_EQ(black_clock, 1000000000);
  // A clock below zero (the GUI's clock ran out) is a clock of 0.
  Execute("time -150");
  Execute("otim -3000");
  EXPECT_EQ(white_clock, 0);
  EXPECT_EQ(black_clock, 0);
  Execute("level 1 1 0");
  Execute("time -3000");
  TimeBudget budget{};
  CaptureOutput([&] { budget = SetupTime(); });
  EXPECT_EQ(budget.hundredths, 1);
}

TEST(Interpreter, ClockCommandsSetTheBudget) {
  struct Case {
    std::vector<const char*> commands;
    int budget;
  };
  const Case cases[] = {
      {{}, 134},                                     // "new": 60 s each
      {{"time 12000", "otim 100"}, 284},             // own clock (12000 - 500) / 40 - 3
      {{"level 40 5 0"}, 734},                       // (30000 - 500) / 40 - 3
      {{"level 0 2:30 12", "time 15000"}, 1647},     // 15000 / 25 + 1050 - 3
      {{"level 0 2:30 12", "time 160000"}, 7447},    // 160000 / 25 + 1050 - 3
      {{"level 0 0:05 0.1", "time 6000"}, 245},      // 6000 / 25 + 8 - 3
      {{"black", "time 500", "otim 90000", "white"}, 20},  // the clocks follow the engine's colour
      {{"level 40 1 0"}, 134},                       // 40 moves to go: 5500 / 40 - 3
      {{"level 40 1 0", "level 0 1 0"}, 134},        // a later "level" drops the moves
      {{"time 60000", "st 3"}, 1484},                // st and sd act in the search, not here
      {{"protover 2", "option Move Overhead=0"}, 137},     // the GUI's overhead replaces the default
      {{"protover 2", "option Move Overhead=1000"}, 37},
  };
  for (const Case& c : cases) {
    NewGame();
    level_increment = 0;
    level_moves = 0;
    for (const char* command : c.commands) Execute(command);
    TimeBudget budget{};
    CaptureOutput([&] { budget = SetupTime(); });
    EXPECT_EQ(budget.hundredths, c.budget) << (c.commands.empty() ? "new" : c.commands.back());
    protocol_version = 1;
    move_overhead_ms = MOVE_OVERHEAD_DEFAULT;
  }
  level_increment = 0;
  level_moves = 0;
}

TEST(Interpreter, SearchLimits) {
  NewGame();
  level_given = false;
  st_hundredths = 0;
  EXPECT_EQ(Execute("sd 5"), "search depth mode sd = 5\n");
  SearchLimits l = MoveLimits();
  EXPECT_EQ(l.depth, 5);
  EXPECT_EQ(l.time.hundredths, OPEN_ENDED) << "before any level, sd alone has no time limit";
  EXPECT_EQ(Execute("st 2"), "search time mode st = 2\n");
  l = MoveLimits();
  EXPECT_EQ(l.depth, 5) << "st leaves the depth limit";
  EXPECT_EQ(l.time.hundredths, 200) << "st is in seconds, the search counts hundredths";
  Execute("sd 500");
  EXPECT_EQ(MoveLimits().depth, MAX_DEPTH) << "deeper than the iteration limit is clipped";
  Execute("st 99999999999");
  EXPECT_EQ(MoveLimits().time.hundredths, 1000000000);
  Execute("books off");
  EXPECT_EQ(use_books, 0);
  Execute("books on");
  EXPECT_EQ(use_books, 1);
  st_hundredths = 0;
}

// GUIs send "sd" before or after "level" (xboard's -sd sends it with every
// game): the depth caps the iterations, the clock still caps the time, and
// neither clears the other. With 2 s on the clock and sd 14 the engine once
// thought for 109 s.
TEST(Interpreter, DepthAndTimeLimitsLeaveTheClockInCharge) {
  for (bool sd_first : {true, false}) {
    NewGame();
    st_hundredths = 0;
    if (sd_first) Execute("sd 14");
    Execute("level 0 0:02 0");
    if (!sd_first) Execute("sd 14");
    Execute("time 200");
    SearchLimits l = MoveLimits();
    EXPECT_EQ(l.depth, 14) << sd_first;
    EXPECT_TRUE(l.time.fits_clock) << sd_first;
    EXPECT_LE(l.time.hundredths, 100) << sd_first;
    // A fixed time a move that the clock cannot pay is cut to it.
    Execute("st 5");
    l = MoveLimits();
    EXPECT_EQ(l.depth, 14);
    EXPECT_LE(l.time.hundredths, 100);
    Execute("level 0 1 0");
    Execute("time 6000");
    EXPECT_EQ(MoveLimits().time.hundredths, 500) << "level leaves st";
    EXPECT_EQ(MoveLimits().depth, 14) << "level leaves sd";
  }
  level_given = false;
  level_moves = level_base = 0;
  level_increment = 0;
}

TEST(Interpreter, ModesAndSides) {
  NewGame();
  Execute("force");
  EXPECT_EQ(force_mode, 1);
  Execute("nopost");
  EXPECT_EQ(post_mode, 0);
  Execute("post");
  EXPECT_EQ(post_mode, 1);
  Execute("hard");
  EXPECT_EQ(ponder_enabled, 1);
  Execute("easy");
  EXPECT_EQ(ponder_enabled, 0);
  Execute("white");
  EXPECT_EQ(engine_side, 1);
  EXPECT_EQ(game_wtm, 1) << "white and black do not change the side to move";
  Execute("exit");
  EXPECT_EQ(analyze_mode, 0);
  // What GUIs say for their own sake is taken silently; a command the engine
  // does not offer, or one of protocol 2 under protocol 1, is answered.
  for (const char* line : {"xboard", "accepted setboard", "rejected usermove", "computer", "name Fairy-Max",
                           "rating 2000 1800", "random", "cores 2", "result 1-0 {x}", "."})
    EXPECT_EQ(Execute(line), "") << line;
  EXPECT_EQ(Execute("nps 1000"), "Error (unknown command): nps\n");
  EXPECT_EQ(Execute("memory 64"), "Error (unknown command): memory\n");
  SetSearchThreads(1);  // "cores 2" is answered silently, but it does take effect
  Execute("new");
  EXPECT_EQ(force_mode, 0);
  EXPECT_EQ(engine_side, 0);
}

TEST(Interpreter, MovesUndoAndRemove) {
  NewGame();
  Execute("force");
  Execute("e2e4");
  Execute("e7e5");
  EXPECT_EQ(GameLength(), 2);
  EXPECT_EQ(game_wtm, 1);
  Execute("undo");
  EXPECT_EQ(GameLength(), 1);
  EXPECT_EQ(game_wtm, 0);
  Execute("remove");  // needs two moves
  EXPECT_EQ(GameLength(), 1);
  Execute("e7e5");
  Execute("remove");
  EXPECT_EQ(GameLength(), 0);
  EXPECT_EQ(game_wtm, 1);
  EXPECT_EQ(Execute("undo"), "") << "undo on an empty record says nothing";
  EXPECT_EQ(GameLength(), 0);
}

TEST(Interpreter, IllegalMovesAreRefused) {
  NewGame();
  Execute("force");
  // Not a move, the wrong side's move, a null move.
  for (const char* m : {"e2e5", "e1e2", "e7e5", "a1a1"}) {
    std::string out = Execute(m);
    EXPECT_EQ(out, std::string("Illegal move: ") + m + "\n");
    EXPECT_EQ(GameLength(), 0) << m;
    EXPECT_EQ(game_wtm, 1) << m;
  }
  std::string out;
  // A pinned bishop may not move off the line of the rook.
  protocol_version = 2;
  Execute("setboard 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1");
  out = Execute("e2d3");
  EXPECT_NE(out.find("Illegal move: e2d3"), std::string::npos) << out;
  EXPECT_EQ(GameLength(), 0);
  Execute("e1d1");
  EXPECT_EQ(GameLength(), 1);
  // A promotion needs its letter.
  Execute("setboard 7k/4P3/8/8/8/8/8/4K3 w - - 0 1");
  out = Execute("e7e8");
  EXPECT_NE(out.find("Illegal move: e7e8"), std::string::npos) << out;
  Execute("e7e8n");
  EXPECT_EQ(GameLength(), 1);
  EXPECT_EQ(pos.sq[E8], KNIGHT);
  protocol_version = 1;
}

TEST(Interpreter, SetboardKeepsCastlingAndEnPassant) {
  NewGame();
  protocol_version = 2;
  Execute("force");
  Execute("setboard r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  EXPECT_EQ(position_edited, 1);
  EXPECT_EQ(force_mode, 1) << "a GUI replays moves after setboard in force mode";
  EXPECT_EQ(pos.castle & 15, 15);
  EXPECT_EQ(pos.ep_square, D6);
  Execute("e5d6");
  EXPECT_EQ(GameLength(), 1);
  Execute("e8c8");
  EXPECT_EQ(GameLength(), 2);
  EXPECT_EQ(pos.sq[C8], -KING);
  EXPECT_EQ(pos.sq[D8], -ROOK);

  Execute("setboard r3k2r/8/8/3pP3/8/8/8/R3K2R b - - 0 1");
  EXPECT_EQ(game_wtm, 0);
  EXPECT_EQ(GameLength(), 0);
  std::string out = Execute("e8g8");
  EXPECT_NE(out.find("Illegal move"), std::string::npos) << "no castling rights given";

  out = Execute("setboard 8/8/8/8/8/8/8/8 w - - 0 1");
  EXPECT_NE(out.find("tellusererror Illegal position"), std::string::npos) << out;
  out = Execute("e2e4");
  EXPECT_NE(out.find("Illegal move"), std::string::npos);
  protocol_version = 1;
}

TEST(Interpreter, ProtoverAnnouncesFeatures) {
  NewGame();
  std::string out = Execute("protover 2");
  EXPECT_EQ(protocol_version, 2);
  for (const char* f : {"myname=\"Quelm 1.068\"", "setboard=1", "ping=1", "sigint=0", "sigterm=0", "reuse=1",
                        "analyze=1", "colors=1", "usermove=0", "san=0", "time=1", "draw=1", "smp=1", "memory=1",
                        "variants=\"normal,fischerandom\""})
    EXPECT_NE(out.find(f), std::string::npos) << f;
  // Every setting a GUI may change, each in the form of its kind, before "done".
  for (const char* f : {"\nfeature option=\"Hash -spin ", "\nfeature option=\"Threads -spin 1 1 64\"",
                        "\nfeature option=\"OwnBook -check ",
                        "\nfeature option=\"GaviotaTbPath -path ", "\nfeature option=\"BookDir -path ",
                        "\nfeature option=\"BookFile -file ",
                        "\nfeature option=\"Move Overhead -spin 30 0 5000\"\nfeature option=\"MultiPV -spin 1 1 64\"\n"
                        "feature option=\"UCI_LimitStrength -check 0\"\nfeature option=\"UCI_Elo -spin 1500 1350 2200\"\n"
                        "feature option=\"Skill Level -spin 20 0 20\"\n"
                        "feature option=\"Classic Search -check 0\"\nfeature option=\"Use Network -check 1\"\n"
                        "feature option=\"EvalFile -file \"\nfeature option=\"Clear Hash -button\"\nfeature done=1\n"})
    EXPECT_NE(out.find(f), std::string::npos) << f << "\n" << out;
  EXPECT_EQ(out.rfind("feature ", 0), 0u);
  EXPECT_EQ(Execute("ping 12"), "pong 12\n");
  protocol_version = 1;
  EXPECT_EQ(Execute("ping 12"), "Error (unknown command): ping\n") << "ping belongs to protocol 2";
  EXPECT_EQ(Execute("protover 1"), "");
}

TEST(Interpreter, CoresSetsTheSearchThreads) {
  const struct {
    const char* line;
    int threads;          // afterwards, from 1
    const char* printed;  // start of the output, "" for none
  } cases[] = {
      {"cores 3", 3, ""},
      {"cores 64", 64, ""},
      {"cores 0", 1, "Invalid number of cores (1..64), kept at 1 : [0]"},
      {"cores 65", 1, "Invalid number of cores"},
      {"cores 2x", 1, "Invalid number of cores"},
      {"cores", 1, "Invalid number of cores"},
  };
  for (const auto& c : cases) {
    SetSearchThreads(1);
    std::string out = Execute(c.line);
    EXPECT_EQ(SearchThreads(), c.threads) << c.line;
    if (*c.printed) {
      EXPECT_EQ(out.rfind(c.printed, 0), 0u) << c.line << ": " << out;
    } else {
      EXPECT_EQ(out, "") << c.line;
    }
  }
  SetSearchThreads(1);
}

TEST(Interpreter, MoveOverheadOption) {
  NewGame();
  const struct {
    const char* line;
    int overhead;          // afterwards, from 100
    const char* printed;   // start of the output, "" for none
  } cases[] = {
      {"option Move Overhead=250", 250, ""},
      {"option Move Overhead=0", 0, ""},
      {"option Move Overhead=5000", 5000, ""},
      {"option Move Overhead=5001", 100, "Invalid value for Move Overhead (0..5000 milliseconds), kept at 100 : [5001]"},
      {"option Move Overhead=99999999999999", 100, "Invalid value"},
      {"option Move Overhead=-5", 100, "Invalid value"},
      {"option Move Overhead=12x", 100, "Invalid value"},
      {"option Move Overhead=", 100, "Invalid value"},
      {"option Contempt=4", 100, "Error (bad argument): option Contempt=4"},  // not ours
      {"option Move Overhead", 100, "Error (bad argument): option Move Overhead"},
  };
  for (const auto& c : cases) {
    protocol_version = 2;
    move_overhead_ms = 100;
    std::string out = Execute(c.line);
    EXPECT_EQ(move_overhead_ms, c.overhead) << c.line;
    if (*c.printed) {
      EXPECT_EQ(out.rfind(c.printed, 0), 0u) << c.line << ": " << out;
    } else {
      EXPECT_EQ(out, "") << c.line;
    }
  }
  protocol_version = 1;
  EXPECT_EQ(Execute("option Move Overhead=250"), "Error (unknown command): option\n");
  EXPECT_EQ(move_overhead_ms, 100) << "options belong to protocol 2";
  move_overhead_ms = MOVE_OVERHEAD_DEFAULT;
}

TEST(AnswerDraw, AcceptsOnlyADrawScore) {
  const struct {
    int n_moves, score;
    const char* answer;
  } cases[] = {{0, 0, "I decline\n"}, {3, 0, "I accept\n"}, {3, 1, "I decline\n"}, {3, -250, "I decline\n"}};
  for (auto& c : cases) {
    root_info.n_moves = c.n_moves;
    root_info.moves[0].score = c.score;
    EXPECT_EQ(CaptureOutput([] { AnswerDraw(); }), c.answer) << c.n_moves << " " << c.score;
  }
  root_info.n_moves = 0;
}

TEST(AnswerDraw, Protocol2AcceptsByOfferingADrawAndDeclinesSilently) {
  protocol_version = 2;
  root_info.n_moves = 3;
  root_info.moves[0].score = 0;
  EXPECT_EQ(CaptureOutput([] { AnswerDraw(); }), "offer draw\n");
  root_info.moves[0].score = 40;
  EXPECT_EQ(CaptureOutput([] { AnswerDraw(); }), "");
  root_info.n_moves = 0;
  protocol_version = 1;
}

TEST(AnswerDraw, NewPositionsForgetTheLastSearch) {
  // Each command starts a game or position of which no search knows anything.
  const std::vector<std::vector<const char*>> starts = {
      {"new"},
      {"protover 2", "setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
      {"edit", "#", "Ke1", "c", "Ke8", "Pa7", "."},
  };
  for (const auto& commands : starts) {
    NewGame();
    root_info.n_moves = 3;
    root_info.moves[0].score = 0;
    // Edit mode reads its lines from the queue.
    CaptureOutput([&] {
      for (size_t i = 1; i < commands.size(); i++) AddToQueue(commands[i]);
      ExecuteCommand(commands[0]);
      while (ProcessQueueLine()) {
      }
    });
    // Under protocol 2 a refusal is silence.
    EXPECT_EQ(Execute("draw"), protocol_version >= 2 ? "" : "I decline\n") << commands[0];
  }
  protocol_version = 1;
}

TEST(Interpreter, NewEndsTheDepthLimitOfTheLastGame) {
  NewGame();
  Execute("sd 4");
  Execute("new");
  EXPECT_EQ(MoveLimits().depth, MAX_DEPTH);
}

TEST(Interpreter, OptionsOfEveryKind) {
  NewGame();
  protocol_version = 2;
  const struct {
    const char* line;
    const char* printed;  // start of the output, "" for none
  } cases[] = {
      {"option MultiPV=3", ""},
      {"option MultiPV=0", "Invalid value for MultiPV (1..64 lines), kept at 3 : [0]"},
      {"option OwnBook=0", ""},
      {"option OwnBook=yes", "Invalid value for OwnBook (1 or 0), kept at 0 : [yes]"},
      {"option Hash=8", ""},
      {"option Hash=1", "Invalid value for Hash (2..512 megabytes), kept at 8 : [1]"},
      {"option Classic Search=1", ""},
      {"option Classic Search=2", "Invalid value for Classic Search (1 or 0), kept at 1 : [2]"},
  };
  for (const auto& c : cases) {
    std::string out = Execute(c.line);
    if (*c.printed)
      EXPECT_EQ(out.rfind(c.printed, 0), 0u) << c.line << ": " << out;
    else
      EXPECT_EQ(out.find("Invalid"), std::string::npos) << c.line << ": " << out;
  }
  EXPECT_EQ(multi_pv_option, 3);
  EXPECT_EQ(use_books, 0);
  EXPECT_EQ(classic_search, 1);  // the classic evaluation fills the pawn table
  EXPECT_EQ(HashTableBits(), 19);  // 8 MB of 16-byte entries

  // The button empties the tables that a search filled (a hint is not played,
  // so its results stay of the current age).
  Execute("sd 4");
  Execute("hint");
  EXPECT_GT(HashFullPermille(), 0);
  EXPECT_GT(CountPawnEntries(), 0);
  EXPECT_EQ(Execute("option Clear Hash"), "");
  EXPECT_EQ(HashFullPermille(), 0);
  EXPECT_EQ(CountPawnEntries(), 0);

  // "memory" shares the GUI's megabytes between the two tables, and the
  // GUI's dialog is told the size in force.
  EXPECT_NE(Execute("memory 64").find("feature option=\"Hash -spin 32 2 512\""), std::string::npos);
  EXPECT_EQ(HashTableBits(), 21);
  CaptureOutput([] { InitHT(17); });
  multi_pv_option = 1;
  use_books = 1;
  protocol_version = 1;
  classic_search = 0;
}

// A line the interpreter cannot use is answered as the protocol has it, and
// changes nothing: no clock, limit or mode moves.
TEST(Interpreter, BadInputIsAnsweredAndChangesNothing) {
  NewGame();
  protocol_version = 2;
  Execute("level 40 5 0");
  Execute("sd 6");
  Execute("st 3");
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"foo", "Error (unknown command): foo\n"},
      {"usermove e2e4", "Error (unknown command): usermove\n"},  // no usermove=1 was asked for
      {"st abc", "Error (bad argument): st abc\n"},
      {"st", "Error (bad argument): st\n"},
      {"sd x", "Error (bad argument): sd x\n"},
      {"sd -2", "Error (bad argument): sd -2\n"},
      {"level nonsense", "Error (bad argument): level nonsense\n"},
      {"level 40", "Error (bad argument): level 40\n"},
      {"time abc", "Error (bad argument): time abc\n"},
      {"otim 12x", "Error (bad argument): otim 12x\n"},
      {"option Foo=1", "Error (bad argument): option Foo=1\n"},
      {"option MultiPV", "Error (bad argument): option MultiPV\n"},
      {"books maybe", "Error (bad argument): books maybe\n"},
      {"post now", "Error (bad argument): post now\n"},
      {"memory lots", "Error (bad argument): memory lots\n"},
      {"protover two", "Error (bad argument): protover two\n"},
      // What GUIs say for their own sake needs no answer.
      {"accepted setboard", ""},
      {"result 1-0 {White mates}", ""},
      {"computer", ""},
      {"", ""},
  };
  const int books = use_books, post = post_mode, lines = multi_pv_option;
  for (const auto& c : cases) {
    EXPECT_EQ(Execute(c.line), c.answer) << c.line;
    EXPECT_EQ(level_base, 300) << c.line;
    EXPECT_EQ(white_clock, 30000) << c.line;
    EXPECT_EQ(black_clock, 30000) << c.line;
    EXPECT_EQ(sd_depth, 6) << c.line;
    EXPECT_EQ(st_hundredths, 300) << c.line;
    EXPECT_EQ(multi_pv_option, lines) << c.line;
    EXPECT_EQ(use_books, books) << c.line;
    EXPECT_EQ(post_mode, post) << c.line;
  }
  // Under protocol 1 the protocol-2 commands are unknown.
  protocol_version = 1;
  EXPECT_EQ(Execute("ping 3"), "Error (unknown command): ping\n");
  // At the console, "help" lists the commands.
  EXPECT_NE(Execute("help").find("level MOVES MINUTES"), std::string::npos);
  level_given = false;
  level_moves = level_base = 0;
  level_increment = 0;
  st_hundredths = 0;
}

TEST(Interpreter, ThinkingOutputShowsOneLinePerVariation) {
  NewGame();
  protocol_version = 2;
  Execute("option MultiPV=3");
  Execute("setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  Execute("sd 4");
  std::string out = Execute("go");
  multi_pv_option = 1;
  protocol_version = 1;
  // Depth, score, time, nodes, then the variation: three at each depth, best first.
  std::vector<std::string> deepest;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("4 ", 0) == 0) deepest.push_back(line);
  ASSERT_EQ(deepest.size(), 3u) << out;
  std::vector<int> scores;
  std::vector<std::string> firsts;
  for (const std::string& line : deepest) {
    std::istringstream f(line);
    int depth, score;
    long long time, nodes;
    std::string first;
    ASSERT_TRUE(f >> depth >> score >> time >> nodes >> first) << line;
    scores.push_back(score);
    firsts.push_back(first);
  }
  EXPECT_GE(scores[0], scores[1]);
  EXPECT_GE(scores[1], scores[2]);
  EXPECT_TRUE(firsts[0] != firsts[1] && firsts[1] != firsts[2] && firsts[0] != firsts[2]) << out;
  EXPECT_NE(out.find("move " + firsts[0]), std::string::npos) << out;
}
