// The self-play rig: its statistics, referee, opening file, command line and
// PGN, then whole runs against quelm and against scripted engines that
// misbehave.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/selfplay_rules.h"
#include "bench/selfplay_stats.h"
#include "book/pgn_game.h"
#include "test_util.h"

namespace {

using namespace selfplay;

// ---- Statistics ------------------------------------------------------------

TEST(SelfplayStats, EloAndScoreAreInverse) {
  // Elo is 400 times the base-10 logarithm of the odds s / (1 - s). A score of 0.75 has odds of 3,
  // and 400 * log10(3) is 190.85. A score of 0.6 has odds of 1.5 and gives 70.44.
  EXPECT_NEAR(EloFromScore(0.75), 190.85, 0.01);
  EXPECT_NEAR(EloFromScore(0.6), 70.44, 0.01);
  EXPECT_NEAR(ScoreFromElo(EloFromScore(0.37)), 0.37, 1e-12);
  // A score of 1 has infinite odds and a score of 0 has odds of zero, so the result must be an
  // infinity of the right sign, not NaN or a large finite number. The sign needs its own check
  // because isinf accepts both infinities.
  EXPECT_TRUE(std::isinf(EloFromScore(1.0)) && EloFromScore(1.0) > 0);
  EXPECT_TRUE(std::isinf(EloFromScore(0.0)) && EloFromScore(0.0) < 0);
}

TEST(SelfplayStats, EloMarginFromTheGames) {
  // 340 wins and half of 400 draws make 540 points from 1040 games, a score of 0.5192 or +13.37
  // Elo. The standard error of that score is about 0.0121, so the 95% interval runs from 0.4954 to
  // 0.5430. In Elo that is -3.2 to +30.0, and half its width is the expected margin of 16.58.
  Tally t;
  t.wins = 340;
  t.draws = 400;
  t.losses = 300;
  EloEstimate e = EstimateElo(t);
  EXPECT_NEAR(e.elo, 13.37, 0.01);
  EXPECT_NEAR(e.margin, 16.58, 0.01);
  // Four draws prove no equality: the margin stays wide.
  Tally draws;
  // The four results do not differ at all, so their plain sample variance is zero and a margin
  // taken from it alone would be 0. The expected 202 Elo pins that such a small sample still
  // reports great doubt.
  draws.draws = 4;
  EXPECT_NEAR(EstimateElo(draws).margin, 202.07, 0.01);
  // Ten straight wins: the interval reaches a score of 1.
  Tally sweep;
  sweep.wins = 10;
  // An upper end at a score of 1 has no finite Elo, so the margin becomes infinite. Code that
  // prints or compares a margin has to cope with that value.
  EXPECT_TRUE(std::isinf(EstimateElo(sweep).margin));
  // With no games there is no score to divide out. The estimate must be 0 Elo here, not the NaN
  // that 0 / 0 would give.
  EXPECT_EQ(EstimateElo(Tally()).elo, 0);
}

TEST(SelfplayStats, LlrOfGamesAndOfPairs) {
  Tally t;
  t.losses = 300;
  t.draws = 400;
  t.wins = 340;
  // The test weighs 10 Elo against 0. The sample stands at +13.37 Elo, above the midpoint of 5, so
  // the log-likelihood ratio is positive and speaks for the higher value.
  EXPECT_NEAR(TrinomialLlr(t, 0, 10), 1.1712, 1e-4);
  // Engine 1 behind by as much: evidence against, though the bounds are not symmetric in Elo.
  Tally swapped = t;
  // Swapping wins and losses mirrors the sample to -13.37 Elo. That is 18.4 from the midpoint of
  // 5, where the first sample was 8.4 away, so the ratio grows by about the same factor of 2.2:
  // from 1.17 to -2.58.
  std::swap(swapped.wins, swapped.losses);
  EXPECT_NEAR(TrinomialLlr(swapped, 0, 10), -2.5775, 1e-4);
  // Pairs are counted by the points engine 1 took from the two games: 0, 0.5, 1, 1.5 and 2. These
  // 480 pairs hold 505 of 960 points, a score of 0.526. They are not the games tallied above,
  // which number 1040; this ratio is to come from the pair counts.
  const int pairs[5] = {20, 100, 200, 130, 30};
  std::copy(pairs, pairs + 5, t.pairs);
  EXPECT_NEAR(PentanomialLlr(t, 0, 10), 2.3136, 1e-4);
  // No pairs means no evidence either way, so the ratio is exactly 0 and a run that has just begun
  // lies between the two bounds.
  EXPECT_EQ(PentanomialLlr(Tally(), 0, 10), 0);
}

// Short or one-sided samples: a few good pairs decide nothing, many do, and
// engines that only ever draw gain nothing.
TEST(SelfplayStats, SprtDecidesOnlyOnEnoughEvidence) {
  // The bounds are Wald's: ln(beta / (1 - alpha)) below and ln((1 - beta) / alpha) above. With
  // both error rates at 0.05 they are ln(1/19) and ln(19), or -2.9444 and 2.9444.
  SprtBounds b = BoundsFor(0.05, 0.05);
  EXPECT_NEAR(b.lower, -2.9444, 1e-4);
  EXPECT_NEAR(b.upper, 2.9444, 1e-4);
  struct Case {
    int pairs[5];
    // The higher of the two Elo values under test; the lower one is 0 in this table. The first
    // case uses 40 because a wide gap lets evidence build up faster, and yet three good pairs must
    // still not decide.
    double elo1;
    Verdict verdict;
  } cases[] = {
      {{0, 0, 0, 1, 2}, 40, Verdict::CONTINUE},  // 5.5 of 6 points
      {{0, 0, 0, 0, 1}, 10, Verdict::CONTINUE},
      {{0, 0, 0, 0, 200}, 10, Verdict::ACCEPT_H1},
      {{200, 0, 0, 0, 0}, 10, Verdict::ACCEPT_H0},
      {{0, 0, 20, 0, 0}, 10, Verdict::CONTINUE},
      {{0, 0, 500, 0, 0}, 10, Verdict::ACCEPT_H0},
  };
  for (const Case& c : cases) {
    Tally t;
    std::copy(c.pairs, c.pairs + 5, t.pairs);
    // Drawn pairs fit 0 Elo better than 10, so they push the ratio down: 20 of them leave the test
    // open and 500 accept H0. Identical pairs have no spread of their own, and the ratio must
    // neither become infinite from that nor decide after a single 2-0 pair.
    EXPECT_EQ(Decide(PentanomialLlr(t, 0, c.elo1), b), c.verdict)
        << c.pairs[0] << " " << c.pairs[1] << " " << c.pairs[2] << " " << c.pairs[3] << " " << c.pairs[4];
  }
}

// ---- Time control and command words ----------------------------------------

TEST(SelfplayRules, TimeControls) {
  struct Case {
    const char* text;
    bool ok;
    // Both are in milliseconds, while the text gives seconds: "0.5+1.25" becomes 500 and 1250.
    int64_t base, inc;
    const char* tag;
  } cases[] = {
      {"10+0.1", true, 10000, 100, "10+0.1"}, {"2+0.02", true, 2000, 20, "2+0.02"},
      {"60", true, 60000, 0, "60"},           {"0.5+1.25", true, 500, 1250, "0.5+1.25"},
      {"", false, 0, 0, ""},                  {"10+", false, 0, 0, ""},
      {"+1", false, 0, 0, ""},                {"-1+0", false, 0, 0, ""},
      {"0+0.1", false, 0, 0, ""},             {"40/60", false, 0, 0, ""},
      {"10+0.1s", false, 0, 0, ""},           {"nan", false, 0, 0, ""},
      {"1e3", false, 0, 0, ""},               {"1.2.3", false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    TimeControl tc;
    std::string why;
    // The refused texts include "nan" and "1e3", which a general number parser such as strtod
    // would take, and "40/60", a session control that this option does not offer. A base of zero
    // is refused even with an increment, since the first move would have no time.
    ASSERT_EQ(ParseTimeControl(c.text, &tc, &why), c.ok) << c.text;
    if (!c.ok) {
      // The message has to quote the text as it was given, so that a user can find it on a long
      // command line. For the empty text this means a pair of quotes with nothing between them.
      EXPECT_NE(why.find(std::string("'") + c.text + "'"), std::string::npos) << why;
      continue;
    }
    EXPECT_EQ(tc.base_ms, c.base) << c.text;
    EXPECT_EQ(tc.inc_ms, c.inc) << c.text;
    // Turning the control back into text must give the same spelling as the input. An increment of
    // zero is left out, so 60000 and 0 become "60" and not "60+0".
    EXPECT_EQ(TimeControlText(tc), c.tag);
  }
}

// The table covers runs of blanks, both kinds of quotes, a backslash before a blank and escaped
// quotes inside double quotes. In the fourth case the empty quotes after c add nothing, so the
// word is "c". An unclosed quote and a text of blanks alone are refused.
TEST(SelfplayRules, EngineCommandsSplitLikeAShell) {
  struct Case {
    const char* text;
    std::vector<std::string> words;  // empty: refused
  } cases[] = {
      {"./build/quelm", {"./build/quelm"}},
      {"  ./q   -hashsize 20 ", {"./q", "-hashsize", "20"}},
      {"'/my dir/quelm' -tag \"a \\\"b\\\"\"", {"/my dir/quelm", "-tag", "a \"b\""}},
      {"a\\ b c''", {"a b", "c"}},
      {"./q 'open", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    std::string why;
    // An empty word list in the table stands for refusal, so one comparison covers both outcomes.
    // The words are compared just for accepted texts, and a refusal must leave a reason in `why`.
    EXPECT_EQ(SplitCommand(c.text, &words, &why), !c.words.empty()) << c.text;
    if (!c.words.empty()) EXPECT_EQ(words, c.words) << c.text;
    else EXPECT_FALSE(why.empty());
  }
}

// ---- Command line ----------------------------------------------------------

bool Parse(std::vector<const char*> args, Settings* s, std::string* why) {
  // ParseArguments expects an argument vector as main gets it, with the program's name in front,
  // so one is put there. The vector is taken by value, which leaves the caller's list as it was
  // and lets the tests pass the lists of a const table.
  args.insert(args.begin(), "selfplay");
  return ParseArguments((int)args.size(), args.data(), s, why);
}

TEST(SelfplayRules, ArgumentsFillTheSettings) {
  Settings s;
  std::string why;
  // The call mixes the spellings that must work: a value as the next word, a value after "=", and
  // "-2" as a value although it begins with a dash. The option text carries stray blanks, which
  // the checks below expect to be trimmed at the ends and squeezed to one inside the name.
  ASSERT_TRUE(Parse({"--engine1", "./new -x", "--engine2=./old", "--option1", " Move  Overhead = 10 ", "--option",
                     "Clear Hash", "--nodes", "5000", "--sprt", "-2", "3.5", "--games", "40", "--concurrency", "1",
                     "--pgn", "out.pgn", "--start", "77"},
                    &s, &why))
      << why;
  EXPECT_EQ(s.engines[0].argv, (std::vector<std::string>{"./new", "-x"}));
  EXPECT_EQ(s.engines[1].argv, (std::vector<std::string>{"./old"}));
  // --option1 reaches engine 1 alone, while --option without a number goes to both. Engine 1
  // therefore holds two options, in the order given, and engine 2 holds one.
  ASSERT_EQ(s.engines[0].options.size(), 2u);
  EXPECT_EQ(s.engines[0].options[0].name, "Move Overhead");
  EXPECT_EQ(s.engines[0].options[0].value, "10");
  EXPECT_FALSE(s.engines[0].options[0].button);
  ASSERT_EQ(s.engines[1].options.size(), 1u);
  // "Clear Hash" came without "=", which makes it a button: an option that is pressed and has no
  // value. "Move Overhead" had a value and is not one.
  EXPECT_TRUE(s.engines[1].options[0].button);
  EXPECT_EQ(s.nodes, 5000);
  EXPECT_FALSE(s.clock);  // fixed nodes and no --tc: no clock
  EXPECT_TRUE(s.sprt);
  EXPECT_EQ(s.elo0, -2);
  EXPECT_EQ(s.elo1, 3.5);
  EXPECT_EQ(s.games, 40);
  EXPECT_EQ(s.concurrency, 1);
  EXPECT_EQ(s.pgn, "out.pgn");
  EXPECT_EQ(s.start_opening, 77);

  Settings d;
  ASSERT_TRUE(Parse({"--engine1", "a", "--engine2", "b", "--depth", "3", "--tc", "2+0.02"}, &d, &why)) << why;
  EXPECT_TRUE(d.clock);  // both a depth and a clock
  EXPECT_EQ(d.tc.base_ms, 2000);
  // From here on the checks pin defaults: two games at a time, no SPRT, and -1 for a first opening
  // that was not given. FirstOpening turns that -1 into index 0.
  EXPECT_EQ(d.concurrency, 2);
  EXPECT_FALSE(d.sprt);
  EXPECT_EQ(d.start_opening, -1);

  Settings h;
  // A request for help wins over other errors. The engines are missing and "x" is no number of
  // games, and still parsing succeeds with `help` set.
  ASSERT_TRUE(Parse({"--help", "--games", "x"}, &h, &why));
  EXPECT_TRUE(h.help);
}

// --variant 960 gives both engines UCI_Chess960; other variants are refused.
TEST(SelfplayRules, FischerRandomVariant) {
  Settings s;
  std::string why;
  ASSERT_TRUE(Parse({"--engine1", "a", "--engine2", "b", "--variant", "960"}, &s, &why)) << why;
  EXPECT_TRUE(s.fischer);
  // The variant is passed on as an ordinary engine option, so it shares the list that --option
  // fills. With no other options given, the list of each engine holds this one entry.
  for (const EngineSettings& e : s.engines) {
    ASSERT_EQ(e.options.size(), 1u);
    EXPECT_EQ(e.options[0].name, "UCI_Chess960");
    EXPECT_EQ(e.options[0].value, "true");
  }
  // Both engines are named, so nothing but the variant can be the reason for the refusal. The
  // whole message is compared here, where the table of bad arguments looks for a part of it.
  Settings n;
  EXPECT_FALSE(Parse({"--engine1", "a", "--engine2", "b", "--variant", "atomic"}, &n, &why));
  EXPECT_EQ(why, "--variant is 960 or normal, not 'atomic'");
}

// The numbered start positions: the known ones, 960 different ones, each a
// sound position with both sides' rooks as castling rights.
TEST(SelfplayOpenings, FischerRandomStartPositions) {
  InitEngineOnce();
  // The castling field names the files of the rooks instead of KQkq. In number 0 the rooks stand
  // on f and h, hence HFhf; in 959 they stand on a and c, hence CAca. Number 518 is the ordinary
  // start position, and even there the field is HAha.
  EXPECT_EQ(FischerStartFen(0), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1");
  EXPECT_EQ(FischerStartFen(518), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
  EXPECT_EQ(FischerStartFen(959), "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w CAca - 0 1");
  std::set<std::string> ranks;
  // This switch is global to the process and selects the Fischer random rules while the referee
  // sets up the positions. It goes back to 0 after the loop because other tests in this program
  // set up ordinary games.
  fischer_random = 1;
  for (const Opening& o : FischerOpenings()) {
    // White's back rank is the last of the FEN's eight ranks, so it starts after the last slash.
    // It is full in a start position, so its eight squares are eight letters with no digits, and
    // an index into the string is a file.
    const std::string first = o.fen.substr(o.fen.rfind('/') + 1, 8);
    ranks.insert(first);
    // Bishops on squares of both colours, the king between the rooks.
    EXPECT_NE(first.find('B') % 2, first.rfind('B') % 2) << o.fen;
    EXPECT_LT(first.find('R'), first.find('K')) << o.fen;
    EXPECT_GT(first.rfind('R'), first.find('K')) << o.fen;
    Referee r;
    std::string why;
    ASSERT_TRUE(r.Setup(o.fen, &why)) << o.fen << ": " << why;
    // The referee drops castling rights that have no rook to go with them. Getting the same FEN
    // back therefore shows that the rights fitted the rooks, and that they are written by file
    // again.
    EXPECT_EQ(r.StartFen(), o.fen);
    // Setup leaves the position in the global `pos`. The low four bits of its castling field are
    // the four rights, so 15 means that both sides may castle both ways.
    EXPECT_EQ(pos.castle & 15, 15) << o.fen;
  }
  fischer_random = 0;
  // The set keeps one copy of each rank, so a size of 960 proves that the numbering repeats no
  // position. Counting the openings alone would not show that.
  EXPECT_EQ(ranks.size(), 960u);
}

// Each case has one fault, and the rest of its command line is in order apart from the first,
// where the missing engine is the fault. The message is matched in part, so its wording around the
// named argument may change, but the argument or the bad value must stay in it.
TEST(SelfplayRules, BadArgumentsAreNamed) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {{"--engine1", "a"}, "--engine2 is missing"},
      {{"--engine1", "a", "--engine2", "b", "--frobnicate"}, "unknown argument '--frobnicate'"},
      {{"--engine1", "a", "--engine2", "b", "--games"}, "--games needs a value"},
      {{"--engine1", "a", "--engine2", "b", "--games", "0"}, "--games needs a whole number from 1"},
      {{"--engine1", "a", "--engine2", "b", "--concurrency", "two"}, "not 'two'"},
      {{"--engine1", "a", "--engine2", "b", "--sprt", "10", "0"}, "ELO0 < ELO1"},
      {{"--engine1", "a", "--engine2", "b", "--sprt", "5"}, "--sprt needs two Elo values"},
      {{"--engine1", "a", "--engine2", "b", "--tc", "fast"}, "time control 'fast'"},
      {{"--engine1", "a", "--engine2", "b", "--option1", "=3"}, "--option1 needs NAME=VALUE"},
      {{"--engine1", "'a", "--engine2", "b"}, "--engine1: unclosed '"},
      {{"--engine1", "a", "--engine2", "b", "extra"}, "unknown argument 'extra'"},
      {{"--engine1", "a", "--engine2", "b", "--proto2", "cecp"}, "--proto2 is uci or xboard, not 'cecp'"},
      {{"--engine1", "a", "--engine2", "b", "--soak", "--tc", "1"}, "--soak chooses the controls itself"},
      {{"--engine1", "a", "--engine2", "b", "--soak", "--depth", "3"}, "--soak chooses the controls itself"},
      {{"--engine1", "a", "--engine2", "b", "--series", "3"}, "--series and --from belong to --soak"},
      {{"--engine1", "a", "--engine2", "b", "--proto1", "xboard", "--variant", "960"}, "over UCI only"},
  };
  for (const Case& c : cases) {
    // Settings and message are new for each case, so nothing left by the case before can make a
    // later one pass.
    Settings s;
    std::string why;
    EXPECT_FALSE(Parse(c.args, &s, &why)) << c.message;
    EXPECT_NE(why.find(c.message), std::string::npos) << why;
  }
}

// The protocols, pondering and the soak's series and chunk.
TEST(SelfplayRules, ProtocolsPonderAndSoak) {
  Settings s;
  std::string why;
  ASSERT_TRUE(Parse({"--engine1", "a", "--engine2", "b", "--proto2", "xboard", "--ponder", "--soak", "--series", "77",
                     "--from", "300", "--games", "300", "--faults", "f.txt"},
                    &s, &why))
      << why;
  EXPECT_EQ(s.engines[0].proto, Proto::UCI);
  // UCI is both the default and a possible choice, so the protocol alone cannot tell whether the
  // user asked for it. This flag can, and the soak depends on it: a protocol that was given stays
  // fixed, and one that was not is varied from game to game.
  EXPECT_FALSE(s.engines[0].proto_given);
  EXPECT_EQ(s.engines[1].proto, Proto::XBOARD);
  EXPECT_TRUE(s.engines[1].proto_given);
  EXPECT_TRUE(s.ponder && s.soak);
  EXPECT_EQ(s.series, 77);
  // The first game of a chunk. A chunk of 300 games starting at 300 carries on where one of 300
  // games starting at 0 ended, since a game's settings depend on the series and its number.
  EXPECT_EQ(s.first_game, 300);
  EXPECT_EQ(s.faults, "f.txt");
  // An ordinary run: every game alike, pondering as asked.
  Settings o;
  ASSERT_TRUE(Parse({"--engine1", "a", "--engine2", "b", "--proto1", "xboard", "--tc", "3+0.5", "--ponder"}, &o, &why));
  // FixedSetup turns the settings of an ordinary run into the same per-game setup that the soak
  // draws at random, so that both kinds of run can be played from one structure.
  GameSetup g = FixedSetup(o);
  EXPECT_EQ(g.kind, ControlKind::INCREMENT);
  EXPECT_EQ(g.side[0].proto, Proto::XBOARD);
  EXPECT_EQ(g.side[1].proto, Proto::UCI);
  EXPECT_TRUE(g.ponder);
  // With pondering, both engines search at the same time, so one game takes two slots although no
  // thread count is set. In the soak, thread counts of 1 and 2 with pondering on or off keep the
  // number between 1 and 4.
  EXPECT_EQ(g.Slots(), 2);
  EXPECT_EQ(g.side[0].threads + g.side[0].hash_mb + g.side[0].elo, 0);  // the engines' options stay theirs
}

// The soak's games: the same series and number give the same game, so a run
// splits into chunks; over a few hundred games every setting occurs; what
// the command line fixes stays fixed.
TEST(SelfplaySoak, SettingsVaryByASeries) {
  Settings s;
  // Two separate calls must agree, which rules out state kept from one call to the next: game 123
  // is the same whether or not the games before it were drawn. The PGN event is compared as well,
  // since the setup's text need not contain it.
  EXPECT_EQ(SetupText(SoakSetup(s, 9, 123, 5000)), SetupText(SoakSetup(s, 9, 123, 5000)));
  EXPECT_EQ(SoakSetup(s, 9, 123, 5000).events, SoakSetup(s, 9, 123, 5000).events);
  // The text alone could be equal in two series by chance, because it is built from a few choices.
  // With the opening number out of 5000 added, another series gives another game here.
  EXPECT_NE(SetupText(SoakSetup(s, 9, 123, 5000)) + std::to_string(SoakSetup(s, 9, 123, 5000).opening),
            SetupText(SoakSetup(s, 10, 123, 5000)) + std::to_string(SoakSetup(s, 10, 123, 5000).opening));
  std::map<std::string, int> seen;
  for (int g = 0; g < 400; g++) {
    // The loop counts each setting by name in `seen` and checks the ranges as it goes. An opening
    // is an index, so it must stay below the 5000 passed in, and an Elo limit is either
    // FULL_STRENGTH or from 1350 to 2000.
    GameSetup a = SoakSetup(s, 9, g, 5000);
    seen[ControlName(a)]++;
    seen[a.ponder ? "ponder" : "no ponder"]++;
    seen[a.new_game ? "new game" : "no new game"]++;
    for (const SideSetup& side : a.side) {
      seen[ProtoName(side.proto)]++;
      seen["threads " + std::to_string(side.threads)]++;
      seen["hash " + std::to_string(side.hash_mb)]++;
      seen[side.elo > 0 ? "limited" : "full"]++;
      EXPECT_TRUE(side.elo == FULL_STRENGTH || (side.elo >= 1350 && side.elo <= 2000)) << side.elo;
    }
    EXPECT_LT(a.opening, 5000u);
    EXPECT_GE(a.Slots(), 1);
    EXPECT_LE(a.Slots(), 4);
    if (a.kind == ControlKind::DEPTH) {
      EXPECT_TRUE(a.depth >= 3 && a.depth <= 7) << a.depth;
    }
  }
  for (const char* k : {"1+0.01", "2+0.02", "40/5s", "fixed time", "fixed depth", "ponder", "no ponder", "new game",
                        "no new game", "uci", "xboard", "threads 1", "threads 2", "hash 2", "hash 64", "limited", "full"})
    EXPECT_GT(seen[k], 10) << k;

  // Here engine 1's protocol is marked as given and pondering is asked for. Over 50 games a draw
  // that ignored either would almost surely show the other value at least once.
  Settings fixed;
  fixed.engines[0].proto = Proto::XBOARD;
  fixed.engines[0].proto_given = true;
  fixed.ponder = true;
  for (int g = 0; g < 50; g++) {
    GameSetup a = SoakSetup(fixed, 3, g, 10);
    EXPECT_EQ(a.side[0].proto, Proto::XBOARD);
    EXPECT_TRUE(a.ponder);
  }
}

// What the rig sends and reads under xboard, and the clocks of sessions.
TEST(SelfplayXboard, FeaturesMovesAndControls) {
  // Quotes hold a value with blanks together, so the line gives five pairs, kept in the order they
  // were sent. The last check of this group reads a value whose closing quote is missing: it runs
  // to the end of the line and is not dropped.
  auto f = ReadFeatures("feature myname=\"Quelm 1.068\" ping=1 usermove=0 option=\"Hash -spin 64 2 512\" done=1");
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0], (std::pair<std::string, std::string>{"myname", "Quelm 1.068"}));
  EXPECT_EQ(f[2], (std::pair<std::string, std::string>{"usermove", "0"}));
  // An option's name is what stands before the blank and dash of its type. The name itself may
  // contain blanks, as in "Move Overhead", so cutting at the first blank would be wrong.
  EXPECT_EQ(FeatureOptionName(f[3].second), "Hash");
  EXPECT_EQ(FeatureOptionName("Move Overhead -spin 30 0 5000"), "Move Overhead");
  EXPECT_EQ(f[4].first, "done");
  EXPECT_TRUE(ReadFeatures("features are nice").empty());
  EXPECT_EQ(ReadFeatures("feature myname=\"open").at(0).second, "open");

  // A move counts just when the line starts with "move" and has a word after it. The bare command
  // and the older numbered form both give an empty string.
  EXPECT_EQ(XboardMove("move e7e8q"), "e7e8q");
  EXPECT_EQ(XboardMove("move"), "");
  EXPECT_EQ(XboardMove("1. e2e4"), "");

  GameSetup g;
  // The level command takes the moves in a session, the base as minutes and seconds, and the
  // increment in seconds. So 1000 ms and 10 ms give "0 0:01 0.01", where the leading 0 means that
  // no number of moves is set, and 90000 ms gives 1:30.
  g.tc = {1000, 10};
  EXPECT_EQ(XboardControl(g), "level 0 0:01 0.01");
  g.tc = {90000, 0};
  EXPECT_EQ(XboardControl(g), "level 0 1:30 0");
  g.tc = {300, 0};  // under a second: the time commands say the rest
  EXPECT_EQ(XboardControl(g), "level 0 0:01 0");
  g.kind = ControlKind::SESSION;
  g.session_moves = 40;
  g.tc = {5000, 0};
  EXPECT_EQ(XboardControl(g), "level 40 0:05 0");
  // White's clock comes first. MovesToGo takes the number of moves already made: after 39 of a
  // 40-move session one is left, and after 40 the count starts again at 40.
  int64_t clocks[2] = {4000, 3500};
  EXPECT_EQ(UciGo(g, clocks, MovesToGo(g, 39), false), "go wtime 4000 btime 3500 winc 0 binc 0 movestogo 1");
  // The session's 40th move brings the next session's base.
  EXPECT_EQ(ClockAfterMove(g, 300, 100, 40), 5200);
  EXPECT_EQ(ClockAfterMove(g, 300, 400, 41), 0);
  EXPECT_EQ(MovesToGo(g, 40), 40);
  // The session's fields are still set in `g`. The kind alone decides which fields are used, so
  // neither the old base nor the 40 moves may show up in these commands.
  g.kind = ControlKind::MOVE_TIME;
  g.move_seconds = 1;
  EXPECT_EQ(XboardControl(g), "st 1");
  EXPECT_EQ(UciGo(g, clocks, 0, true), "go ponder movetime 1000");
  g.kind = ControlKind::DEPTH;
  g.depth = 5;
  EXPECT_EQ(XboardControl(g), "sd 5");
  EXPECT_EQ(UciGo(g, clocks, 0, false), "go depth 5");
  EXPECT_EQ(TimeControlTag(g), "-");

  InfoReport r;
  // An xboard thinking line is depth, score, time, nodes and then the moves. The score is in
  // hundredths of a pawn from the engine's own side.
  ASSERT_TRUE(ReadXboardThinking("12 -35 142 310254 e2e4 e7e5", &r));
  EXPECT_EQ(r.depth, 12);
  EXPECT_EQ(r.value, -35);
  EXPECT_FALSE(r.mate);
  // Mate scores are coded as 100000 plus the number of moves, so -100003 means being mated in 3.
  // The report keeps that as the mate flag with the value -3. The same report is used again, so
  // the flag must be set anew by this line.
  ASSERT_TRUE(ReadXboardThinking("9 -100003 10 5000 e2e4", &r));
  EXPECT_TRUE(r.mate);
  EXPECT_EQ(r.value, -3);
  EXPECT_FALSE(ReadXboardThinking("move e2e4", &r));
  // The line has words and a number but does not begin with a depth, so it must not be taken for
  // thinking. Plain text of this kind reaches the reader mixed with real reports.
  EXPECT_FALSE(ReadXboardThinking("Time to analyse position : 1 seconds", &r));

  EXPECT_TRUE(IsUciEngineLine("info depth 3 pv e2e4"));
  EXPECT_TRUE(IsUciEngineLine(""));
  EXPECT_FALSE(IsUciEngineLine("Hello from the engine"));
  EXPECT_TRUE(IsXboardComplaint("Error (unknown command): usermove"));
  EXPECT_TRUE(IsXboardComplaint("Illegal move: e2e5"));
  EXPECT_FALSE(IsXboardComplaint("move e2e4"));
}

// ---- Referee ---------------------------------------------------------------

Referee Played(const std::string& fen, const std::vector<std::string>& moves) {
  // Sets up a position and plays coordinate moves on it, for the tests below. A move that is not
  // legal parses as 0; it is reported with the game so far and then skipped, so Play is never
  // handed a 0. EXPECT is used instead of ASSERT because ASSERT returns without a value, which a
  // function returning a Referee cannot do.
  InitEngineOnce();
  Referee r;
  std::string why;
  EXPECT_TRUE(r.Setup(fen, &why)) << fen << ": " << why;
  for (const std::string& m : moves) {
    Move move = r.ParseCoordinate(m);
    EXPECT_NE(move, 0u) << m << " after " << r.PositionCommand();
    if (move) r.Play(move);
  }
  return r;
}

// The moves in `before` come first in the game although they are the last argument. Repeat(kings,
// 2, {"e2e4"}) gives e2e4 and then two rounds of four half-moves, nine in all.
std::vector<std::string> Repeat(std::vector<std::string> cycle, int times, std::vector<std::string> before = {}) {
  for (int i = 0; i < times; i++) before.insert(before.end(), cycle.begin(), cycle.end());
  return before;
}

TEST(SelfplayReferee, EndsGamesAsTheRulesDo) {
  // Four half-moves bring the knights home, so two rounds show the start position after 0, 4 and 8
  // half-moves: three times. Stopping one half-move short leaves it at two.
  const std::vector<std::string> knights = {"g1f3", "g8f6", "f3g1", "f6g8"};
  // These are king moves alone. The first king move of each side gives up its castling rights, so
  // the men stand as at the start three times, but twice of those without rights, and no position
  // occurs three times.
  const std::vector<std::string> rooks_kings = {"e1f1", "e8f8", "f1e1", "f8e8"};
  // Black moves first in this round, as it is played after e2e4. The men then stand alike after
  // half-moves 1, 5 and 9. With a black pawn on d4 the first of these allows an en passant capture
  // and differs; with the pawn on a4 no capture is possible and all three count.
  const std::vector<std::string> kings = {"e8d8", "e1d1", "d8e8", "d1e1"};
  struct Case {
    const char* name;
    std::string fen;
    std::vector<std::string> moves;
    // The cap is in full moves, and 0 means there is none. A cap of 2 is reached after four
    // half-moves from the start and not after three.
    int max_moves;
    Ending ending;
  } cases[] = {
      {"fool's mate", "startpos", {"f2f3", "e7e5", "g2g4", "d8h4"}, 0, Ending::CHECKMATE},
      {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", {}, 0, Ending::STALEMATE},
      {"start position a third time", "startpos", Repeat(knights, 2), 0, Ending::REPETITION},
      {"twice is not enough", "startpos", {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"}, 0, Ending::NONE},
      // The men return, the castling rights do not: the first position never recurs.
      {"castling rights differ", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", Repeat(rooks_kings, 2), 0, Ending::NONE},
      // After e4 the pawn on d4 may take en passant; later the same men give no such capture.
      {"en passant capture possible once", "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", Repeat(kings, 2, {"e2e4"}), 0,
       Ending::NONE},
      {"en passant square without a capture", "4k3/8/8/8/p7/8/4P3/4K3 w - - 0 1", Repeat(kings, 2, {"e2e4"}), 0,
       Ending::REPETITION},
      {"fifty moves", "4k3/8/8/8/8/8/4P3/R3K3 w - - 99 80", {"a1a2"}, 0, Ending::FIFTY_MOVES},
      {"a pawn move resets the count", "4k3/8/8/8/8/8/4P3/R3K3 w - - 99 80", {"e2e3"}, 0, Ending::NONE},
      {"mate on the hundredth half-move", "k7/8/1K6/8/8/8/8/7R w - - 99 80", {"h1h8"}, 0, Ending::CHECKMATE},
      {"bare kings", "8/8/8/4k3/8/8/8/4K3 w - - 0 1", {}, 0, Ending::MATERIAL},
      {"king and knight", "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", {}, 0, Ending::MATERIAL},
      {"bishops on one colour", "2b1k3/8/8/8/8/8/8/3BK3 w - - 0 1", {}, 0, Ending::MATERIAL},
      {"capture leaves a bishop", "4k3/8/8/8/8/8/3q4/3BK3 w - - 0 1", {"e1d2"}, 0, Ending::MATERIAL},
      {"bishops on both colours", "3bk3/8/8/8/8/8/8/3BK3 w - - 0 1", {}, 0, Ending::NONE},
      {"two knights", "4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", {}, 0, Ending::NONE},
      {"king and pawn", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", {}, 0, Ending::NONE},
      {"move cap reached", "startpos", {"e2e4", "e7e5", "g1f3", "b8c6"}, 2, Ending::MOVE_CAP},
      {"move cap not yet", "startpos", {"e2e4", "e7e5", "g1f3"}, 2, Ending::NONE},
  };
  // Several endings can apply at once, and the order in which Check tests them matters. In the
  // case that mates on the hundredth half-move, the clock goes from 99 to 100 with the mating
  // move, and checkmate has to come before the fifty-move draw.
  for (Case& c : cases) {
    Referee r = Played(c.fen, c.moves);
    EXPECT_EQ((int)r.Check(c.max_moves), (int)c.ending) << c.name;
  }
}

TEST(SelfplayReferee, AcceptsOnlyLegalUciMoves) {
  Referee start = Played("startpos", {});
  // The refused texts include a move of the other side, capitals, a trailing blank, the null move,
  // a promotion letter on an ordinary pawn move and castling with men still in the way. The
  // comparison has to be exact, or a faulty engine's output would pass as a move.
  for (const char* bad : {"e2e5", "e7e5", "E2E4", "e2e4 ", "e2", "", "0000", "e2e4q", "e1g1"})
    EXPECT_EQ(start.ParseCoordinate(bad), 0u) << bad;
  EXPECT_NE(start.ParseCoordinate("g1f3"), 0u);

  Referee promotion = Played("7k/P7/8/8/8/8/8/K7 w - - 0 1", {});
  EXPECT_EQ(promotion.ParseCoordinate("a7a8"), 0u);  // the piece must be named
  Move knight = promotion.ParseCoordinate("a7a8n");
  ASSERT_NE(knight, 0u);
  EXPECT_EQ(Promotion(knight), KNIGHT);

  // In coordinate form castling is the king's move of two squares. The referee must recognise it
  // as castling and record O-O, not a king move such as Kg1.
  Referee castling = Played("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1"});
  EXPECT_EQ(castling.San().back(), "O-O");
}

TEST(SelfplayReferee, KeepsTheGameForTheEnginesAndThePgn) {
  Referee r = Played("startpos", {"f2f3", "e7e5", "g2g4", "d8h4"});
  EXPECT_EQ(r.San(), (std::vector<std::string>{"f3", "e5", "g4", "Qh4#"}));
  // The command spells out the FEN even for the initial position, where "startpos" would do, and
  // lists all moves from the start of the game. An engine can then see repetitions, which the
  // final position alone would hide.
  EXPECT_EQ(r.PositionCommand(), std::string("position fen ") + INITIAL_FEN + " moves f2f3 e7e5 g2g4 d8h4");

  // Castling rights without their rook are dropped from the FEN the engines get.
  Referee edited = Played("4k3/8/8/8/8/8/8/4K2R b KQ - 7 30", {});
  EXPECT_EQ(edited.StartFen(), "4k3/8/8/8/8/8/8/4K2R b K - 7 30");
  EXPECT_EQ(edited.HalfmoveClock(), 7);

  // The texts fail for different reasons: no kings, missing ranks, a letter after the move number,
  // and a black king in check with White to move. The last one is well formed and still must be
  // refused, since the king could be captured.
  for (const char* bad : {"8/8/8/8/8/8/8/8 w - - 0 1", "rnbqkbnr/pppppppp/8 w", "4k3/8/8/8/8/8/8/R3K3 b - - 0 1x",
                          "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "garbage"}) {
    Referee x;
    std::string why;
    EXPECT_FALSE(x.Setup(bad, &why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
}

TEST(SelfplayReferee, PgnNumbersWrapsAndEnds) {
  // Black to move first, from move 30; a long game to wrap.
  std::vector<std::string> shuffle = Repeat({"e8d8", "e1d1", "d8e8", "d1e1"}, 10);
  // The 40 half-moves repeat positions far more than three times. Play does not end a game by
  // itself; Check does that when it is called, so the helper can build a long text to wrap.
  Referee r = Played("4k3/8/8/8/8/8/4P3/4K3 b - - 3 30", shuffle);
  // Quotes in a tag value get a backslash. Braces in the closing comment become blanks, because a
  // PGN comment ends at the first closing brace; that is why the expected text has two blanks on
  // each side of "by".
  std::string text = PgnText({{"Event", "x \"y\""}, {"Result", "1/2-1/2"}}, r, "1/2-1/2", "Draw {by} rule");
  EXPECT_NE(text.find("[Event \"x \\\"y\\\"\"]\n"), std::string::npos);
  EXPECT_NE(text.find("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 3 30\"]\n"), std::string::npos);
  EXPECT_NE(text.find("30... Kd8 31. Kd1 Ke8 32. Ke1"), std::string::npos);
  EXPECT_NE(text.find("{Draw  by  rule} 1/2-1/2\n\n"), std::string::npos);
  std::istringstream lines(text);
  // The limit leaves out the line break, so a line has at most 79 characters, tags and comments
  // included.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;

  // The initial position needs no FEN tag.
  EXPECT_EQ(PgnText({}, Played("startpos", {"e2e4"}), "*", "").find("FEN"), std::string::npos);
}

// Scores and depths from engines' info lines, and the notes they become.
TEST(SelfplayReferee, InfoLinesBecomeMoveNotes) {
  struct Case {
    const char* line;
    // Says whether the line gives a usable score. When it does not, the report must stay as it
    // was, which is why the notes of those cases show the +0.00/0 of a new report.
    bool scored;
    const char* note;  // of the report after the line, 1234 ms
  };
  // A lower bound is not a settled score, "info string" is free text, and a pv runs to the end of
  // its line, so "score" after it is not a field. A mate score is written with M and its moves, as
  // in +M3.
  const Case cases[] = {
      {"info depth 12 seldepth 20 score cp 35 nodes 100 pv e2e4 e7e5", true, "+0.35/12 1.234s"},
      {"info depth 3 score cp -7", true, "-0.07/3 1.234s"},
      {"info depth 20 score mate 3 pv a1a8", true, "+M3/20 1.234s"},
      {"info depth 9 score mate -2", true, "-M2/9 1.234s"},
      {"info depth 14 score cp 50 lowerbound", false, "+0.00/0 1.234s"},
      {"info string score cp 90", false, "+0.00/0 1.234s"},
      {"info depth 5 currmove e2e4", false, "+0.00/0 1.234s"},
      {"info depth x score cp", false, "+0.00/0 1.234s"},
      {"bestmove e2e4", false, "+0.00/0 1.234s"},
      {"info pv e2e4 score cp 5", false, "+0.00/0 1.234s"},
  };
  for (const Case& c : cases) {
    InfoReport r;
    EXPECT_EQ(ReadInfo(c.line, &r), c.scored) << c.line;
    EXPECT_EQ(MoveNote(&r, 1234), c.note) << c.line;
  }
  // Without a report the note has just the time, as seconds with three decimals. 5 ms needs its
  // leading zeros, and a time above a minute stays in seconds.
  EXPECT_EQ(MoveNote(nullptr, 5), "0.005s");
  EXPECT_EQ(MoveNote(nullptr, 60070), "60.070s");

  Referee r = Played("startpos", {});
  // A comment after White's move breaks the move text, so Black's reply repeats its number as
  // "1... e5". Without a comment the reply follows with no number, as in the long game above.
  r.Play(r.ParseCoordinate("e2e4"), "+0.20/9 0.100s");
  r.Play(r.ParseCoordinate("e7e5"));
  EXPECT_NE(PgnText({}, r, "*", "").find("1. e4 {+0.20/9 0.100s} 1... e5 *"), std::string::npos);
}

// ---- Openings --------------------------------------------------------------

bool ReadText(const std::string& text, std::vector<Opening>* openings, std::string* why) {
  InitEngineOnce();
  // The text is read from memory, and "book.txt" is just the name that ReadOpenings puts into its
  // messages together with the line number.
  std::istringstream in(text);
  return ReadOpenings(in, "book.txt", openings, why);
}

TEST(SelfplayOpenings, ReadsMovesInAnyNotationAndFens) {
  std::vector<Opening> o;
  std::string why;
  // The text mixes SAN, coordinate moves, a number stuck to its move, a comment at the end of a
  // line, a FEN with moves and a carriage return. "2... e4" stands for White's move at move 41, so
  // move numbers are skipped and not checked against the position.
  ASSERT_TRUE(ReadText("# comment\n\n1. e4 e5 2.Nf3 Nc6   # Italian next\n"
                       "d2d4 g8f6 c2c4\n"
                       "4k3/8/8/8/8/8/4P3/4K3 b - - 0 40 moves Kd7 2... e4\r\n"
                       "4k3/8/8/8/8/8/4P3/4K3 w\n",
                       &o, &why))
      << why;
  ASSERT_EQ(o.size(), 4u);
  EXPECT_EQ(o[0].fen, "startpos");
  EXPECT_EQ(o[0].moves, (std::vector<std::string>{"e2e4", "e7e5", "g1f3", "b8c6"}));
  EXPECT_EQ(o[0].line, 3);
  EXPECT_EQ(o[1].moves, (std::vector<std::string>{"d2d4", "g8f6", "c2c4"}));
  EXPECT_EQ(o[2].fen, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 40");
  EXPECT_EQ(o[2].moves, (std::vector<std::string>{"e8d7", "e2e4"}));
  EXPECT_TRUE(o[3].moves.empty());
}

TEST(SelfplayOpenings, RefusesAFileWithAFaultAndNamesIt) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"1. e4 e5\n1. e4 e4\n", "book.txt line 2: 'e4' is not a legal move there"},
      {"1. e4 e5 2. Nf3 Nc6 3. Bb5 Nf6 4. Nxe5 Zz9\n", "line 1: 'Zz9' is not a legal move"},
      {"d2d4 d7d5 e2e4 d5e4 e4e5\n", "'e4e5' is not a legal move"},
      {"f3 e5 g4 Qh4#\n", "line 1: the line ends the game"},
      {"8/8/8 w moves e4\n", "line 1: bad FEN"},
      {"4k3/8/8/8/8/8/8/4K3 w moves\n", "line 1: the line ends the game"},
      {"# only a comment\n\n", "book.txt holds no openings"},
      {"", "book.txt holds no openings"},
      {"1. e4 e5 1-0\n", "'1-0' is not a legal move"},
      {"\x01\xff\x7f", "is not a legal move"},
  };
  for (const Case& c : cases) {
    std::vector<Opening> o;
    std::string why;
    // One bad line refuses the whole file. A line can also have legal moves throughout and be
    // refused: after f3 e5 g4 Qh4# the game is over, and with two bare kings it is drawn, so the
    // engines would have nothing to play.
    EXPECT_FALSE(ReadText(c.text, &o, &why)) << c.message;
    EXPECT_NE(why.find(c.message), std::string::npos) << why;
  }
}

// Both kept files read without a fault (every move legal, every FEN a
// position) and hold no opening twice.
TEST(SelfplayOpenings, TheKeptFilesAreSound) {
  InitEngineOnce();
  const struct {
    const char* name;
    // For the move file, 10 half-moves or more after the start position. The .epd file holds bare
    // positions, so nothing is asked of its moves.
    size_t at_least, plies;  // openings, and plies of each after its FEN
  } files[] = {{"selfplay_openings.txt", 50, 10}, {"selfplay_openings_wide.epd", 5000, 0}};
  for (const auto& f : files) {
    std::ifstream in(std::string(QUELM_SOURCE_DIR) + "/bench/" + f.name);
    std::vector<Opening> o;
    std::string why;
    // A file that could not be opened gives no lines, and ReadOpenings refuses a text without
    // openings. A wrong path therefore fails here and does not pass with an empty list.
    ASSERT_TRUE(ReadOpenings(in, f.name, &o, &why)) << why;
    EXPECT_GE(o.size(), f.at_least) << f.name;
    // An opening is known by its start and its moves together. Two lines that reach one position
    // by a different order of moves count as different openings.
    std::set<std::pair<std::string, std::vector<std::string>>> seen;
    for (const Opening& x : o) {
      EXPECT_GE(x.moves.size(), f.plies) << f.name << " line " << x.line;
      EXPECT_TRUE(seen.insert({x.fen, x.moves}).second) << f.name << " line " << x.line << " again";
    }
  }
  // -1 is the setting when --start was not given and means the first opening. A number past the
  // end wraps around: 5003 modulo 5000 is 3.
  EXPECT_EQ(FirstOpening(-1, 5000), 0u);
  EXPECT_EQ(FirstOpening(5003, 5000), 3u);
}

// ---- Whole runs ------------------------------------------------------------

// A scratch folder of its own (ctest runs tests side by side), removed
// with what the run left in it.
struct Scratch {
  explicit Scratch(const std::string& name)
      : dir(testing::TempDir() + "selfplay_" + std::to_string(getpid()) + "_" + name) {
    mkdir(dir.c_str(), 0700);
  }
  // The folder goes when the object leaves its scope, which also happens when an ASSERT ends the
  // test early. The object must therefore outlive the runs and the last look at their files.
  ~Scratch() { std::filesystem::remove_all(dir); }
  const std::string dir;
};

void WriteFile(const std::string& path, const std::string& text, bool executable = false) {
  // The stream is a temporary, so the file is written and closed at the end of this statement.
  // That has to come before a script is run, as Linux refuses to execute a file that is still open
  // for writing. An existing file is replaced.
  std::ofstream(path, std::ios::binary) << text;
  if (executable) chmod(path.c_str(), 0700);
}

// Runs the rig with the arguments (a shell's words) and returns all it printed.
std::string RunRig(const std::string& args, int* status) {
  // The path of the rig is quoted here, but `args` goes to the shell as it stands, so callers must
  // quote an engine command with blanks themselves. Error output is joined to the rest, and the
  // empty input keeps the rig from waiting for a terminal.
  return RunCommand(std::string("'") + QUELM_SELFPLAY_EXE + "' " + args + " 2>&1 < /dev/null", status);
}

// A scripted engine: it logs what it reads, answers as the shell case
// branches of `answers` say, and does `on_go` when a line matches `go`.
std::string ScriptedEngine(const std::string& dir, const std::string& name, const std::string& answers,
                           const std::string& go, const std::string& on_go) {
  // The log is written before a line is looked at, so even a line that makes the engine exit is in
  // it. It is appended to, and lasts when an engine is started again or two copies run at once;
  // tests count handshakes and quits in it. Lines that match no branch are logged and get no
  // answer.
  std::string path = dir + "/" + name;
  WriteFile(path,
            "#!/bin/sh\n"
            "while read -r line; do\n"
            "  echo \"$line\" >> '" + path + ".log'\n"
            "  case \"$line\" in\n" + answers +
                "    " + go + ") " + on_go + " ;;\n"
                "    quit) exit 0 ;;\n"
                "  esac\n"
                "done\n",
            true);
  return path;
}

// A scripted UCI engine: it answers the handshake and does `on_go` when
// asked to move.
std::string FakeEngine(const std::string& dir, const std::string& name, const std::string& on_go) {
  // The pattern is "go*" because a UCI go carries the clock or depth on its line. The one option
  // on offer, Hash from 1 to 8, lets a test tell an option the engine has from one it has not.
  return ScriptedEngine(dir, name,
                        "    uci) echo 'id name " + name +
                            "'; echo 'option name Hash type spin default 1 min 1 max 8'; echo uciok ;;\n"
                            "    isready) echo readyok ;;\n",
                        "go*", on_go);
}

// A scripted xboard engine: it announces its features, answers ping and
// does `on_go` when told to go.
std::string FakeXboardEngine(const std::string& dir, const std::string& name, const std::string& on_go) {
  // Under xboard "go" stands alone on its line, so the pattern has no star. The shell cuts "ping "
  // from the line and sends the rest back, so that the pong carries the number of its ping.
  return ScriptedEngine(dir, name,
                        "    protover*) echo 'feature myname=\"" + name + "\" ping=1 setboard=1 done=1' ;;\n"
                        "    ping*) echo \"pong ${line#ping }\" ;;\n",
                        "go", on_go);
}

TEST(SelfplayRun, TwoShortGamesOfQuelmAgainstItself) {
  InitEngineOnce();
  Scratch scratch("quelm");
  const std::string& dir = scratch.dir;
  std::string pgn = dir + "/games.pgn";
  int status = -1;
  // Both engines are the same program, and the second gets an argument of its own through the
  // quotes. A fixed depth without --tc means no clock, so a slow machine cannot cause a loss on
  // time.
  std::string out = RunRig(std::string("--engine1 ") + QUELM_EXE + " --engine2 '" + QUELM_EXE +
                               " -hashsize 17' --depth 2 --games 2 --sprt 0 40 --openings " + QUELM_SOURCE_DIR +
                               "/bench/selfplay_openings.txt --pgn " + pgn,
                           &status);
  EXPECT_EQ(status, 0) << out;
  // The two engines report the same name, so the rig adds (1) and (2). The names trade places in
  // the second game, as the two games of a pair share an opening with colours reversed.
  EXPECT_NE(out.find("Game 1: Quelm 1.068 (1) - Quelm 1.068 (2) "), std::string::npos) << out;
  EXPECT_NE(out.find("Game 2: Quelm 1.068 (2) - Quelm 1.068 (1) "), std::string::npos) << out;
  EXPECT_NE(out.find("Finished after 2 games at depth 2"), std::string::npos) << out;
  EXPECT_NE(out.find("over 1 pairs: no decision yet"), std::string::npos) << out;
  EXPECT_NE(out.find("Faults (engine 1 / engine 2): time losses 0 / 0, illegal moves 0 / 0, crashes 0 / 0"),
            std::string::npos)
      << out;
  int w, l, d;
  // The line break in the search text ties the match to the start of a line; "engine 1" also
  // occurs inside other lines. The position is then moved past that break, because the scan should
  // start at the word itself.
  size_t at = out.find("\nEngine 1: ");
  ASSERT_NE(at, std::string::npos) << out;
  at++;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "Engine 1: %d wins, %d losses, %d draws", &w, &l, &d), 3) << out;
  EXPECT_EQ(w + l + d, 2);

  // The PGN holds both games, each a legal game from the first opening whose
  // result matches the position it ends in.
  std::ifstream in(pgn);
  PgnGameReader reader(in);
  PgnGame game;
  int games = 0;
  while (reader.Next(&game)) {
    games++;
    EXPECT_TRUE(game.notes.empty());
    ASSERT_GE(game.moves.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(game.moves.begin(), game.moves.begin() + 4),
              (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6"}));
    Referee r;
    std::string why;
    ASSERT_TRUE(r.Setup("startpos", &why));
    // The moves in the PGN are in SAN, so they are read with ParseAny, where the engines' own
    // moves go through ParseCoordinate. Playing them on a new referee checks the rig's record
    // independently of the run.
    for (const std::string& m : game.moves) {
      Move move = r.ParseAny(m);
      ASSERT_NE(move, 0u) << m;
      r.Play(move);
    }
    // 0 means no move cap, so the ending has to come from the rules alone. In a checkmate the side
    // to move has lost: with White to move the result must be 0-1. The other endings are draws
    // here, as no fault occurred.
    Ending e = r.Check(0);
    const std::string* tag = game.Tag("Result");
    ASSERT_TRUE(tag);
    EXPECT_EQ(*tag, game.result);
    if (e == Ending::CHECKMATE) EXPECT_EQ(game.result, r.WhiteToMove() ? "0-1" : "1-0");
    else EXPECT_EQ(game.result, "1/2-1/2");
    EXPECT_NE(e, Ending::NONE);
  }
  EXPECT_EQ(games, 2);
}

// Fischer random games between two Quelms: the engines are told, the PGN
// names the variant and its start, and every game replays legally.
TEST(SelfplayRun, FischerRandomGames) {
  InitEngineOnce();
  Scratch scratch("fischer");
  std::string pgn = scratch.dir + "/games.pgn";
  int status = -1;
  std::string out = RunRig(std::string("--engine1 ") + QUELM_EXE + " --engine2 " + QUELM_EXE +
                               " --variant 960 --depth 3 --games 4 --start 3 --pgn " + pgn,
                           &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("the 960 Fischer random start positions"), std::string::npos) << out;
  EXPECT_NE(out.find("Faults (engine 1 / engine 2): time losses 0 / 0, illegal moves 0 / 0, crashes 0 / 0"),
            std::string::npos)
      << out;
  std::ifstream in(pgn);
  PgnGameReader reader(in);
  PgnGame game;
  int games = 0;
  std::vector<std::string> starts;
  // The rig runs in a process of its own and has the variant from its command line. This sets the
  // rules for the replay in the test's process, and it must be set before the first Setup so that
  // castling is read by the rook's file.
  fischer_random = 1;
  while (reader.Next(&game)) {
    games++;
    ASSERT_TRUE(game.Tag("Variant"));
    EXPECT_EQ(*game.Tag("Variant"), "Chess960");
    ASSERT_TRUE(game.Tag("FEN"));
    starts.push_back(*game.Tag("FEN"));
    Referee r;
    std::string why;
    ASSERT_TRUE(r.Setup(*game.Tag("FEN"), &why)) << why;
    for (const std::string& m : game.moves) {
      Move move = r.ParseAny(m);
      ASSERT_NE(move, 0u) << m;
      r.Play(move);
    }
    EXPECT_NE(r.Check(0), Ending::NONE);
  }
  fischer_random = 0;
  EXPECT_EQ(games, 4);
  // Start positions 3 and 4 (--start 3), each with both colours, in the
  // order the games ended.
  std::sort(starts.begin(), starts.end());
  std::vector<std::string> expected = {FischerStartFen(3), FischerStartFen(3), FischerStartFen(4), FischerStartFen(4)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(starts, expected);
}

// Quelm against itself with pondering, one engine under each protocol and
// then both under xboard: every game is whole and faultless, and the logs of
// what each engine read show the pondering of its protocol.
TEST(SelfplayRun, PonderingUnderBothProtocols) {
  Scratch scratch("ponder");
  const std::string& dir = scratch.dir;
  // Makes a wrapper script that copies what the rig sends into a log and passes it on to Quelm.
  // The engine's answers go straight back to the rig, so the log holds one direction only.
  auto logged = [&](const std::string& name) {
    std::string path = dir + "/" + name;
    WriteFile(path, "#!/bin/sh\ntee -a '" + path + ".log' | '" + QUELM_EXE + "'\n", true);
    return path;
  };
  // The second case has a wrapper of its own for its two engines. The log named xboard.log then
  // holds just the first case, and the checks on it see one engine's lines, not those of two
  // engines mixed.
  std::string uci = logged("uci"), xboard = logged("xboard"), xboard2 = logged("xboard2");
  struct Case {
    std::string engines;
  } cases[] = {{"--engine1 " + uci + " --engine2 " + xboard + " --proto2 xboard"},
               {"--engine1 " + xboard2 + " --proto1 xboard --engine2 " + xboard2 + " --proto2 xboard"}};
  for (const Case& c : cases) {
    int status = -1;
    std::string out = RunRig(c.engines + " --ponder --tc 1+0.05 --grace 400 --games 2 --concurrency 2 --maxmoves 25 --start 7 --pgn " +
                                 dir + "/g.pgn --faults " + dir + "/faults.txt",
                             &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Finished after 2 games"), std::string::npos) << out;
    EXPECT_NE(out.find("time losses 0 / 0, illegal moves 0 / 0, crashes 0 / 0, hangs 0 / 0, unasked moves 0 / 0, "
                       "no ponder move 0 / 0, unreadable lines 0 / 0"),
              std::string::npos)
        << out;
  }
  // The fault file is created with the first fault, so a clean run leaves none. If one is there,
  // its text is printed as the reason for the failure.
  EXPECT_FALSE(std::filesystem::exists(dir + "/faults.txt")) << FileText(dir + "/faults.txt");
  std::string u = FileText(uci + ".log"), x = FileText(xboard + ".log");
  EXPECT_NE(u.find("go ponder wtime "), std::string::npos) << u;
  // Each ponder search ends with a hit or, after another reply, a stop.
  EXPECT_TRUE(u.find("\nponderhit\n") != std::string::npos || u.find("\nstop\n") != std::string::npos) << u;
  // After "protover 2" the rig must accept the features it was sent, turn pondering on with
  // "hard", set the level, send both clocks and finally report the result. The base of 1 s and the
  // increment of 0.05 s give "0 0:01 0.05".
  for (const char* line : {"protover 2\n", "accepted ping\n", "hard\n", "level 0 0:01 0.05\n", "time ", "otim ",
                           "result "})
    EXPECT_NE(x.find(line), std::string::npos) << line << "\n" << x;
  EXPECT_EQ(x.find("\nusermove "), std::string::npos) << "Quelm asks for plain moves";
  std::ifstream in(dir + "/g.pgn");
  PgnGameReader reader(in);
  PgnGame game;
  int games = 0;
  while (reader.Next(&game)) {
    games++;
    ASSERT_TRUE(game.Tag("Settings"));
    EXPECT_NE(game.Tag("Settings")->find("ponder on"), std::string::npos);
  }
  // Two runs of two games write to the same PGN file. Finding all four shows that the second run
  // added to the file and did not replace it.
  EXPECT_EQ(games, 4);
}

// A soak of three short games (series 5: both protocols, pondering on and
// off): the settings of each game are printed with it and counted at the end.
// (The wide grace keeps a sanitizer build's slow start from costing a game.)
TEST(SelfplayRun, ASoakOfMixedGames) {
  Scratch scratch("soak");
  const std::string& dir = scratch.dir;
  int status = -1;
  std::string out = RunRig(std::string("--engine1 ") + QUELM_EXE + " --engine2 " + QUELM_EXE +
                               " --soak --series 5 --games 3 --concurrency 2 --maxmoves 30 --grace 400 --pgn " + dir +
                               "/s.pgn --faults " + dir + "/f.txt",
                           &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("soak series 5 (--series 5 repeats it), games 1 to 3"), std::string::npos) << out;
  // The command line fixed neither protocol nor pondering, so default settings lead to the same
  // draws as in the rig. The test can then work out each game's settings by itself; g counts from
  // 0 where the rig prints games from 1.
  Settings s;
  for (int g = 0; g < 3; g++)
    EXPECT_NE(out.find("| " + SetupText(SoakSetup(s, 5, g, 5000)) + "\n"), std::string::npos) << g << "\n" << out;
  EXPECT_NE(out.find("Games by setting: "), std::string::npos) << out;
  // Counts over the three games: engine 2 played two of them under xboard, and two had pondering
  // on. They follow from series 5, so a change in how SoakSetup draws its choices changes them
  // too.
  EXPECT_NE(out.find("engine 2 xboard 2"), std::string::npos) << out;
  EXPECT_NE(out.find("ponder on 2"), std::string::npos) << out;
  EXPECT_NE(out.find("Fault records: 0\n"), std::string::npos) << out;
  std::string pgn = FileText(dir + "/s.pgn");
  int events = 0;
  for (size_t at = pgn.find("[Event \"Quelm soak\"]"); at != std::string::npos; at = pgn.find("[Event \"Quelm soak", at + 1))
    events++;
  EXPECT_EQ(events, 3);
}

// The faults of the protocols, each from an engine 1 that commits it on its
// first move (White, after 1. e4 e5 2. Nf3 Nc6): each is counted, recorded
// with the game and the lines exchanged, and the game goes on or is lost as
// the fault deserves. The clocks are long: on a busy machine a short one
// could turn a fault into a loss on time.
TEST(SelfplayRun, ProtocolFaultsAreRecorded) {
  Scratch scratch("protocol");
  const std::string& dir = scratch.dir;
  // With this one opening White is to move after four half-moves and f1c4 is legal. Engine 1 has
  // White in the single game, so its first answer can be fixed in the script.
  WriteFile(dir + "/one.txt", "1. e4 e5 2. Nf3 Nc6\n");
  struct Case {
    // `counted` is part of the totals, with engine 1 before the slash and engine 2 after it;
    // `what` is the sentence expected in the fault record.
    std::string name, engine, args, counted, what;
  } cases[] = {
      {"noponder", FakeEngine(dir, "noponder", "echo 'info depth 2 score cp 5 pv f1c4 g8f6'; echo 'bestmove f1c4'"),
       "--ponder --tc 6+0", "no ponder move 1 / 0", "without a ponder move after a line of 2 plies"},
      {"chatty", FakeEngine(dir, "chatty", "echo 'thinking hard'; echo 'bestmove f1c4'"), "--tc 6+0",
       "unreadable lines 2 / 0", "sent a line UCI has not: thinking hard"},  // once a move
      {"badponder", FakeEngine(dir, "badponder", "echo 'bestmove f1c4 ponder e2e4'"), "--ponder --tc 6+0",
       "illegal moves 2 / 0", "names a ponder move that is not legal"},
      {"stuck", FakeEngine(dir, "stuck", ":"), "--depth 2 --wait 1", "hangs 1 / 0", "sent no move within 1 s"},
      {"eager", FakeXboardEngine(dir, "eager", "echo 'move f1c4'; echo 'move d2d4'"), "--proto1 xboard --tc 6+0",
       "unasked moves 1 / 0", "sends a move no one asked for: move d2d4"},
      {"complains", FakeXboardEngine(dir, "complains", "echo 'move f1c4'; echo 'Error (unknown command): otim'"),
       "--proto1 xboard --tc 6+0", "unreadable lines 1 / 0", "could not use a line: Error (unknown command): otim"},
  };
  for (const Case& c : cases) {
    std::string faults = dir + "/" + c.name + ".txt";
    int status = -1;
    std::string out = RunRig("--engine1 " + c.engine + " --engine2 " + QUELM_EXE + " " + c.args +
                                 " --games 1 --openings " + dir + "/one.txt --pgn " + dir + "/" + c.name +
                                 ".pgn --faults " + faults,
                             &status);
    EXPECT_EQ(status, 0) << out;
    // The scripts give the same answer to each go, so a second f1c4 finds the bishop gone and is
    // illegal. That is why "badponder" counts 2: first the ponder move e2e4, which Black cannot
    // play, and then its own repeated move. "chatty" likewise sends its stray line twice.
    EXPECT_NE(out.find(c.counted), std::string::npos) << c.name << "\n" << out;
    std::string record = FileText(faults);
    EXPECT_NE(record.find(c.what), std::string::npos) << c.name << "\n" << record;
    // A record must be enough to study the fault by itself: what happened, the game's settings,
    // the last lines exchanged with the engine's number in front, and the PGN.
    for (const char* part : {"=== Fault: ", "What: engine 1", "Settings: ", "Last lines", "1> ", "[Event \"Quelm self-play\"]"})
      EXPECT_NE(record.find(part), std::string::npos) << c.name << ": " << part << "\n" << record;
  }
}

// Engine 1 misbehaves in both games, with White and with Black; each fault
// loses, and the engine is started afresh for the second game.
TEST(SelfplayRun, FaultsLoseTheGame) {
  struct Case {
    const char* name;
    const char* on_go;
    const char* comment;
    const char* faults;
  } cases[] = {
      {"illegal", "echo 'bestmove e2e5'", "plays an illegal move: e2e5", "illegal moves 2 / 0, crashes 0 / 0"},
      {"empty", "echo 'bestmove'", "plays an illegal move: (none)", "illegal moves 2 / 0, crashes 0 / 0"},
      {"crash", "exit 3", "engine exited with status 3", "illegal moves 0 / 0, crashes 2 / 0"},
      {"silent", ":", "loses on time", "time losses 2 / 0, illegal moves 0 / 0"},
  };
  Scratch scratch("faults");
  const std::string& dir = scratch.dir;
  WriteFile(dir + "/one.txt", "1. e4 e5 2. Nf3 Nc6\n");
  for (const Case& c : cases) {
    std::string engine = FakeEngine(dir, c.name, c.on_go);
    int status = -1;
    // The clock of 0.3 s makes the silent engine lose quickly. With one game at a time the same
    // engine slot serves both games, so the restart after a fault can be seen in the log.
    std::string out = RunRig("--engine1 " + engine + " --engine2 " + QUELM_EXE + " --tc 0.3+0 --games 2 " +
                                 "--concurrency 1 --openings " + dir + "/one.txt --pgn " + dir + "/" + c.name + ".pgn",
                             &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Engine 1: 0 wins, 2 losses, 0 draws"), std::string::npos) << c.name << "\n" << out;
    EXPECT_NE(out.find(c.faults), std::string::npos) << c.name << "\n" << out;
    std::string pgn = FileText(dir + "/" + c.name + ".pgn");
    // Engine 1 has White in the first game and Black in the second. Finding the comment with both
    // colours shows that the rig blames the side that erred, whichever colour it has.
    EXPECT_NE(pgn.find(std::string("White ") + c.comment), std::string::npos) << pgn;
    EXPECT_NE(pgn.find(std::string("Black ") + c.comment), std::string::npos) << pgn;
    // Started afresh for the second game: two handshakes.
    std::string log = FileText(engine + ".log");
    // The search text ends with the line break, so "ucinewgame" does not match it. A second "uci"
    // line can then only come from a second handshake.
    size_t first = log.find("uci\n");
    EXPECT_NE(log.find("uci\n", first + 1), std::string::npos) << c.name << "\n" << log;
  }
}

// A time loss against a bare king is a draw: it could not mate by any moves.
// The fault still counts. A knight can mate a king that has a pawn.
TEST(SelfplayRun, ATimeLossAgainstNoMatingMaterialDraws) {
  Scratch scratch("nomate");
  const std::string& dir = scratch.dir;
  struct Case {
    const char* fen;
    // In the first two positions White has a bare king. When engine 2 has Black and runs out of
    // time, engine 1 cannot mate and gets a draw; with colours reversed engine 1 has the queen, or
    // knight and pawn, and wins. In the third, White's pawn is enough to win in game 1, and it
    // lets Black's knight win in game 2.
    const char* totals;  // engine 1 (quelm) White in game 1, Black in game 2
  } cases[] = {
      {"4k3/8/8/8/8/8/3q4/7K w - - 0 1", "Engine 1: 1 wins, 0 losses, 1 draws"},
      {"4k3/4p3/8/8/8/8/3n4/7K w - - 0 1", "Engine 1: 1 wins, 0 losses, 1 draws"},
      {"4k3/8/8/8/8/8/3n3P/7K w - - 0 1", "Engine 1: 2 wins, 0 losses, 0 draws"},
  };
  std::string engine = FakeEngine(dir, "silent", ":");
  for (const Case& c : cases) {
    WriteFile(dir + "/one.txt", std::string(c.fen) + "\n");
    int status = -1;
    std::string out = RunRig(std::string("--engine1 ") + QUELM_EXE + " --engine2 " + engine +
                                 " --tc 0.3+0 --games 2 --concurrency 1 --openings " + dir + "/one.txt --pgn " + dir +
                                 "/games.pgn",
                             &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(c.totals), std::string::npos) << c.fen << "\n" << out;
    // The result and the fault are counted apart. Both games are time losses of engine 2, even
    // where the score says draw.
    EXPECT_NE(out.find("time losses 0 / 2"), std::string::npos) << c.fen << "\n" << out;
  }
}

// An engine that ends between two games (here at the second ucinewgame) is
// started again, and the games go on without a fault.
TEST(SelfplayRun, AnEngineEndingBetweenGamesIsStartedAgain) {
  Scratch scratch("between");
  const std::string& dir = scratch.dir;
  std::string wrapper = dir + "/wrapper";
  // The script counts ucinewgame lines and leaves its loop at the second. That closes the pipe,
  // and Quelm ends with its input. A new process counts from 0 again, so it survives the one
  // ucinewgame it still gets. The line written at the top records each start.
  WriteFile(wrapper,
            std::string("#!/bin/sh\necho started >> '") + dir + "/starts'\nn=0\nwhile read -r line; do\n" +
                "  case \"$line\" in ucinewgame) n=$((n+1)); [ $n -eq 2 ] && exit 5 ;; esac\n" +
                "  echo \"$line\"\ndone | '" + QUELM_EXE + "'\n",
            true);
  int status = -1;
  std::string out = RunRig("--engine1 " + wrapper + " --engine2 " + QUELM_EXE + " --depth 1 --games 2 --concurrency 1 " +
                               "--pgn " + dir + "/g.pgn",
                           &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Finished after 2 games"), std::string::npos) << out;
  EXPECT_NE(out.find("time losses 0 / 0, illegal moves 0 / 0, crashes 0 / 0"), std::string::npos) << out;
  // One start for the first game and one for the second. A third would mean that the rig had
  // restarted the engine without need, and with one game at a time no other copy is running.
  EXPECT_EQ(FileText(dir + "/starts"), "started\nstarted\n");
}

// An engine that cannot be used stops the run before any game, saying why.
TEST(SelfplayRun, UnusableEnginesStopTheRun) {
  Scratch scratch("unusable");
  const std::string& dir = scratch.dir;
  std::string quits = dir + "/quits";
  // It reads one line, answers with something that is not UCI and exits with status 4. The message
  // must give both the status and that last output, which is often where a program says what is
  // wrong.
  WriteFile(quits, "#!/bin/sh\nread -r line\necho 'I speak no UCI'\nexit 4\n", true);
  std::string fake = FakeEngine(dir, "fake", ":");
  struct Case {
    std::string engine1, extra, message;
  } cases[] = {
      {dir + "/missing", "", "cannot start " + dir + "/missing: No such file or directory"},
      {quits, "", "exited with status 4, last output: I speak no UCI before uciok"},
      {fake, "--option1 'Classic Search=true'", "offers no option 'Classic Search' (it offers: Hash)"},
  };
  for (const Case& c : cases) {
    int status = -1;
    std::string out = RunRig("--engine1 " + c.engine1 + " --engine2 " + QUELM_EXE + " --depth 1 --games 2 " + c.extra +
                                 " --pgn " + dir + "/x.pgn",
                             &status);
    // Status 1 marks a run that could not start. Faults during games leave it at 0, as the tests
    // above show, so a script can tell the two apart.
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(out.find("Game 1"), std::string::npos) << out;
  }
  // Options a fake engine does offer are set, and OwnBook only where offered.
  int status = -1;
  // The option is given as "hash" while the engine calls it "Hash", so names are matched without
  // regard to case. The fake engine never answers go, and --wait 1 keeps the game from hanging for
  // long.
  RunRig("--engine1 " + fake + " --engine2 " + fake + " --option 'hash=4' --depth 1 --games 1 --wait 1 --pgn " + dir +
             "/y.pgn",
         &status);
  std::string log = FileText(fake + ".log");
  EXPECT_NE(log.find("setoption name hash value 4\nisready\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("OwnBook"), std::string::npos) << log;
}

// Ctrl-C in the middle of a game: the engines are told to quit, the totals
// are printed and the status says so.
TEST(SelfplayRun, InterruptQuitsTheEngines) {
  Scratch scratch("interrupt");
  const std::string& dir = scratch.dir;
  // The engine does not move; it creates a marker file when asked to. The marker tells the script
  // that a game is under way, so the signal does not arrive during the handshake.
  std::string engine = FakeEngine(dir, "thinker", "touch '" + dir + "/thinking'");
  std::string script = dir + "/run.sh";
  // The shell starts the rig in the background to learn its process number, waits up to 30 s for
  // the marker, sends the signal and prints the status. A shell without job control starts
  // background commands with SIGINT ignored, so the rig must install a handler of its own. The
  // --wait of 60 s outlasts the loop, so the silent engine is not counted as hanging first.
  WriteFile(script,
            std::string("#!/bin/sh\n'") + QUELM_SELFPLAY_EXE + "' --engine1 " + engine + " --engine2 " + engine +
                " --depth 1 --wait 60 --games 2 --pgn " + dir + "/z.pgn > " + dir + "/out.txt 2>&1 &\n"
                "rig=$!\n"
                "i=0; while [ ! -e '" + dir + "/thinking' ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n"
                "kill -INT $rig\n"
                "wait $rig\n"
                "echo \"status $?\"\n",
            true);
  FILE* p = popen(script.c_str(), "r");
  ASSERT_TRUE(p);
  char line[256] = "";
  ASSERT_TRUE(fgets(line, sizeof line, p));
  pclose(p);
  // 130 is 128 plus 2, the number of SIGINT, which is how shells report a program ended by Ctrl-C.
  // The rig's own output goes to a file, so this is the one line the pipe carries.
  EXPECT_STREQ(line, "status 130\n");
  std::string out = FileText(dir + "/out.txt");
  EXPECT_NE(out.find("Interrupted after 0 games"), std::string::npos) << out;
  std::string log = FileText(engine + ".log");
  // Both engines of the game (the same script twice) were told to quit.
  size_t first = log.find("quit\n");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("quit\n", first + 1), std::string::npos) << log;
}

}  // namespace
