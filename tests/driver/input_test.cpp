#include "core/settings.h"
#include "driver/input.h"

#include <cstring>
#include <string>
#include <vector>

#include "search/search.h"
#include "test_util.h"

namespace {

struct SearchState {
  int thinking, pondering, analyze_mode, protocol;
};
constexpr SearchState IDLE = {0, 0, 0, 1};
constexpr SearchState OWN = {1, 0, 0, 1};         // the engine's own move
constexpr SearchState PONDER = {1, 1, 0, 1};
constexpr SearchState ANALYSE = {1, 0, 1, 1};
constexpr SearchState OWN2 = {1, 0, 0, 2};        // the same after "protover 2"
constexpr SearchState PONDER2 = {1, 1, 0, 2};
constexpr SearchState ANALYSE2 = {1, 0, 1, 2};

struct Case {
  const char* line;
  SearchState state;
  const char* waiting;  // a line queued before, or nullptr
  bool stops;           // time_budget set to -1
  bool queued;
  int force_after;
  int analyze_after;
  const char* printed;  // text expected after the echo, "" for none
};

// Returns what AddToQueue printed after its echo line.
std::string RunCase(const Case& c) {
  ResetInput();
  thinking = c.state.thinking;
  pondering = c.state.pondering;
  analyze_mode = c.state.analyze_mode;
  protocol_version = c.state.protocol;
  force_mode = 0;
  if (c.waiting) AddToQueue(c.waiting);  // echoed before the capture starts
  time_budget = 100;
  std::string out = CaptureOutput([&] { AddToQueue(c.line); });
  std::string echo = std::string("AddTo Queue [") + c.line + "]\n";
  EXPECT_EQ(out.compare(0, echo.size(), echo), 0) << out;
  return out.substr(echo.size() <= out.size() ? echo.size() : out.size());
}

}  // namespace

TEST(AddToQueue, ImmediateRules) {
  const Case cases[] = {
      // line         state     waiting  stops  queued force analyze printed
      // Idle, "force" and "analyze" wait their turn behind the lines before them.
      {"force", IDLE, nullptr, false, true, 0, 0, ""},
      {"force", IDLE, "e2e4", false, true, 0, 0, ""},
      {"force", OWN, nullptr, true, false, 0, 0, ""},
      {"force", PONDER, nullptr, true, false, 0, 0, ""},
      // Under protocol 2 force mode is entered at once, also from a ponder
      // search or the engine's own search (whose move is then not played).
      {"force", OWN2, nullptr, true, true, 1, 0, ""},
      {"force", PONDER2, nullptr, true, true, 1, 0, ""},
      {"force", ANALYSE2, nullptr, true, false, 0, 1, ""},
      {"undo", OWN, nullptr, true, true, 0, 0, ""},
      {"remove", OWN, nullptr, true, true, 0, 0, ""},
      {"edit", OWN, nullptr, true, true, 0, 0, ""},
      {"white", OWN, nullptr, true, true, 0, 0, ""},
      {"black", OWN, nullptr, true, true, 0, 0, ""},
      {"time", OWN, nullptr, true, true, 0, 0, ""},
      {"time 500", OWN, nullptr, false, true, 0, 0, ""},
      {"otim", OWN, nullptr, true, true, 0, 0, ""},
      {"otim 480", OWN, nullptr, false, true, 0, 0, ""},
      {"undo now", OWN, nullptr, false, true, 0, 0, ""},
      {"analyze", IDLE, "e2e4", false, true, 0, 0, ""},
      {"analyze", OWN, nullptr, true, true, 0, 1, ""},
      {"?", OWN, nullptr, true, false, 0, 0, ""},
      {"?", IDLE, nullptr, true, false, 0, 0, ""},
      {".", IDLE, nullptr, false, true, 0, 0, ""},
      {".", OWN, nullptr, false, false, 0, 0, "\t0\t"},
      {".", ANALYSE, nullptr, false, true, 0, 1, ""},
      // One waiting status request is enough during analysis.
      {".", ANALYSE, ".", false, false, 0, 1, ""},
      {".", ANALYSE, "e2e4", false, true, 0, 1, ""},
      // Under protocol 2 the analysis status is answered at once.
      {".", ANALYSE2, nullptr, false, false, 0, 1, "stat01: "},
      // A move stops pondering and analysis, not the engine's own search.
      {"e2e4", OWN, nullptr, false, true, 0, 0, ""},
      {"e2e4", PONDER, nullptr, true, true, 0, 0, ""},
      {"e7e8q", ANALYSE, nullptr, true, true, 0, 1, ""},
      {"e2e9", PONDER, nullptr, false, true, 0, 0, ""},
      {"E2E4", PONDER, nullptr, false, true, 0, 0, ""},
      {"hello", IDLE, nullptr, false, true, 0, 0, ""},
      {"", IDLE, nullptr, false, true, 0, 0, ""},
      // Protocol 2: the end of a game, a new game or leaving analysis stop
      // open-ended searches; protocol 1 keeps them running.
      {"result 1-0 {White mates}", PONDER2, nullptr, true, true, 0, 0, ""},
      {"result 1-0 {White mates}", PONDER, nullptr, false, true, 0, 0, ""},
      {"result 1-0 {White mates}", OWN2, nullptr, false, true, 0, 0, ""},
      {"new", PONDER2, nullptr, true, true, 0, 0, ""},
      {"setboard 8/8/8/8/8/8/8/K6k w - - 0 1", ANALYSE2, nullptr, true, true, 0, 1, ""},
      // "exit" ends an analysis under either protocol.
      {"exit", ANALYSE2, nullptr, true, true, 0, 1, ""},
      {"exit", ANALYSE, nullptr, true, true, 0, 1, ""},
      {"exit", OWN, nullptr, false, true, 0, 0, ""},
      // A ping while pondering is answered at once when nothing waits before it.
      {"ping 4", PONDER2, nullptr, false, false, 0, 0, "pong 4\n"},
      {"ping 4", ANALYSE2, nullptr, false, false, 0, 1, "pong 4\n"},
      {"ping 4", PONDER2, "time 300", false, true, 0, 0, ""},
      {"ping 4", OWN2, nullptr, false, true, 0, 0, ""},
      {"ping 4", PONDER, nullptr, false, true, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line [") + c.line + "] thinking " + std::to_string(c.state.thinking) + " pondering " +
                 std::to_string(c.state.pondering) + " analyze " + std::to_string(c.state.analyze_mode) +
                 " protocol " + std::to_string(c.state.protocol));
    std::string printed = RunCase(c);
    EXPECT_EQ(time_budget == -1, c.stops);
    int expected_queue = (c.waiting ? 1 : 0) + (c.queued ? 1 : 0);
    ASSERT_EQ(input_queue.size(), (size_t)expected_queue);
    if (c.queued) {
      EXPECT_EQ(input_queue.back(), c.line);
    }
    EXPECT_EQ(force_mode, c.force_after);
    EXPECT_EQ(analyze_mode, c.analyze_after);
    if (*c.printed) {
      EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    } else {
      EXPECT_EQ(printed, "");
    }
  }
  ResetInput();
  thinking = pondering = analyze_mode = force_mode = 0;
  protocol_version = 1;
}

// Input never reaches a full queue (it waits in the pipe, see the xboard
// tests); a direct caller's extra line is refused without harm.
TEST(AddToQueue, FullQueueRefusesTheLineAndKeepsTheOthers) {
  ResetInput();
  thinking = pondering = analyze_mode = 0;
  CaptureOutput([] {
    for (int i = 0; i < QUEUE_SIZE; i++) AddToQueue(("line " + std::to_string(i)).c_str());
  });
  ASSERT_EQ(input_queue.size(), (size_t)QUEUE_SIZE);
  time_budget = 100;
  std::string out = CaptureOutput([] { AddToQueue("?"); });
  EXPECT_EQ(time_budget, -1) << "the immediate rules still apply to a full queue";
  out = CaptureOutput([] { AddToQueue("one too many"); });
  EXPECT_NE(out.find("line ignored : [one too many]"), std::string::npos) << out;
  EXPECT_EQ(input_queue.size(), (size_t)QUEUE_SIZE);
  EXPECT_EQ(input_queue.back(), "line 59");
  RemoveQueueLine();
  EXPECT_EQ(input_queue.front(), "line 1");
  EXPECT_EQ(input_queue.size(), (size_t)QUEUE_SIZE - 1);
  ResetInput();
}

TEST(AddToQueue, OverlongLineIsCutToTheBuffer) {
  // Lines from the poll never exceed the buffer; a caller's longer text is
  // cut rather than written past the queue entry.
  ResetInput();
  std::string line(3 * BUF_SIZE, 'z');
  CaptureOutput([&] { AddToQueue(line.c_str()); });
  ASSERT_EQ(input_queue.size(), 1u);
  EXPECT_EQ(input_queue.front().size(), (size_t)BUF_SIZE - 1);
  ResetInput();
}

TEST(PollInput, DoesNothingOutsideTheMainLoop) {
  // Bench, perft and the EPD analysis search too; their polls must not read
  // the test program's standard input nor change the time budget.
  ResetInput();
  time_budget = 77;
  PollInput();
  EXPECT_EQ(time_budget, 77);
  EXPECT_TRUE(input_queue.empty());
  EXPECT_EQ(WaitForInput(0), -1);
}

// One reader for both protocols: lines split at either line end, a last line
// without its end, backspaces only where the rules edit with them, and a
// line beyond the limit dropped whole with one report.
namespace {
std::vector<std::string> seen_lines, seen_overlong;
void SeeLine(const std::string& l) { seen_lines.push_back(l); }
void SeeOverlong(const std::string& l) { seen_overlong.push_back(l); }
}  // namespace

TEST(ReadInput, SplitsLinesByTheRulesOfTheProtocol) {
  struct Case {
    const char* text;
    bool backspace_edits;
    std::vector<std::string> lines;
    size_t overlong;
  } cases[] = {
      {"one\ntwo\r\nthree", true, {"one", "two", "", "three"}, 0},
      {"ab\bc\n", true, {"ac"}, 0},
      {"\bx\n", true, {"x"}, 0},
      {"ab\bc\n", false, {"ab\bc"}, 0},
      {"0123456789\nshort\n12345678901\n", false, {"0123456789", "short"}, 1},
  };
  for (const Case& c : cases) {
    seen_lines.clear();
    seen_overlong.clear();
    LoadInput(c.text);
    SetLineRules({10, c.backspace_edits, SeeLine, SeeOverlong, nullptr});
    for (int polls = 0; polls < 10 && !input_eof; polls++) ReadInput(0);
    EXPECT_TRUE(input_eof) << c.text;
    EXPECT_EQ(seen_lines, c.lines) << c.text;
    EXPECT_EQ(seen_overlong.size(), c.overlong) << c.text;
  }
  ResetInput();
}
