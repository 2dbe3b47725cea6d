// The engine under the xboard protocol, driven through its standard input.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/engine_pipe.h"
#include "driver/input.h"
#include "test_util.h"

namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Runs the engine on the whole input; the input ends after the last line.
// Whatever the test looks for, the engine must have ended normally.
std::string Play(const std::string& input, int* status) {
  std::string out = RunQuelm("", input, status);
  EXPECT_EQ(*status, 0) << out;
  EXPECT_FALSE(Has(out, "Sanitizer") || Has(out, "runtime error")) << out;
  return out;
}

bool IsCoordinateMove(const std::string& t) {
  if (t.size() != 4 && t.size() != 5) return false;
  for (int i = 0; i < 4; i++)
    if (t[i] < (i % 2 ? '1' : 'a') || t[i] > (i % 2 ? '8' : 'h')) return false;
  return t.size() == 4 || std::string("nbrq").find(t[4]) != std::string::npos;
}

// The text after the first line that starts with the prefix, or "" with *found false.
std::string AfterPrefix(const std::string& out, const std::string& prefix, bool* found) {
  size_t at = out.find("\n" + prefix);
  *found = at != std::string::npos;
  if (!*found) return "";
  at += 1 + prefix.size();
  return out.substr(at, out.find('\n', at) - at);
}

// The coordinate move of the first "move " line, or "".
std::string FirstMove(const std::string& out) {
  bool found;
  std::string m = AfterPrefix(out, "move ", &found);
  return IsCoordinateMove(m) ? m : "";
}

// Whether a line is a status line: depth, ".", score, 0, nodes, quiescence nodes, variation.
bool IsStatusLine(const std::string& line) {
  std::istringstream in(line);
  std::string depth, score, zero, nodes, qnodes;
  if (!std::getline(in, depth, '\t') || !std::getline(in, score, '\t') || !std::getline(in, zero, '\t') ||
      !std::getline(in, nodes, '\t') || !std::getline(in, qnodes, '\t'))
    return false;
  auto number = [](const std::string& t) {
    size_t i = t.size() > 1 && t[0] == '-' ? 1 : 0;
    return i < t.size() && t.find_first_not_of("0123456789", i) == std::string::npos;
  };
  return depth.size() > 1 && depth.back() == '.' && number(depth.substr(0, depth.size() - 1)) && number(score) &&
         zero == "0" && number(nodes) && number(qnodes);
}

const char* const INITIAL_RANK_2 = "| P | P | P | P | P | P | P | P |";

}  // namespace

// xboard drops an engine any of whose lines holds one of these words (it
// takes them for a program that failed to start): missing files and
// folders, bad options and positions must be told in other words.
TEST(Xboard, NoLineReadsAsAFailedStart) {
  int status;
  std::string out = Play(
      "xboard\nprotover 2\noption GaviotaTbPath=/no/such/folder\noption BookDir=/no/such/folder\n"
      "option BookFile=/no/such/book.bin\nquit\n",
      &status);
  out += RunQuelm("-tbdir /no/such/folder -bookdir /no/such/folder -bookfile /no/such/book.bin", "xboard\nquit\n",
                  &status);
  EXPECT_TRUE(Has(out, "/no/such/folder")) << out;
  for (const char* word : {"not found", "No such file", "Permission denied", "can't alloc", "unknown host",
                           "No remote directory"})
    EXPECT_FALSE(Has(out, word)) << word << "\n" << out;
}

TEST(Xboard, EndOfInputEndsAfterTheQueuedLines) {
  int status = -1;
  std::string out = Play("new\nprint\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.find("Quelm\nVersion 1.068\n") != std::string::npos, true) << out;
  EXPECT_TRUE(Has(out, "Process Queue Line [print]"));
  EXPECT_TRUE(Has(out, INITIAL_RANK_2)) << out;
  // A last line without its line end is still executed.
  out = Play("force\ne2e4\nprint", &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Has(out, "Process Queue Line [print]")) << out;
  // No input at all.
  out = Play("", &status);
  EXPECT_EQ(status, 0);
}

TEST(Xboard, QuitEndsAtOnce) {
  int status = -1;
  std::string out = Play("quit\nprint\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(Has(out, "AddTo Queue [print]"));

  // Also in the middle of the engine's own search.
  EnginePipe engine;
  engine.Send("st 60");
  engine.Send("white");
  engine.Send("go");
  ASSERT_TRUE(engine.WaitFor("epd diagram"));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(20), 0);
  EXPECT_FALSE(Has(engine.Output(), "\nmove "));
}

TEST(Xboard, AnswersAMoveAsBlack) {
  int status = -1;
  std::string out = Play("new\nsd 3\ne2e4\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Has(out, "The board looks like this :"));
  std::string reply = FirstMove(out);
  ASSERT_NE(reply, "") << out;
  // The reply is a legal Black move: it is accepted back into a replay.
  out = Play("new\nforce\ne2e4\n" + reply + "\nprint\n", &status);
  EXPECT_FALSE(Has(out, "Illegal move")) << out;
}

TEST(Xboard, ForceReplaysWithoutReplying) {
  int status = -1;
  std::string out = Play("new\nforce\ne2e4\ne7e5\ng1f3\nprint\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(Has(out, "\nmove "));
  EXPECT_FALSE(Has(out, "Illegal move"));
  EXPECT_TRUE(Has(out, "|   |   |   |   |   | N |   |   |")) << out;  // rank 3
}

TEST(Xboard, GoMovesOnlyForTheSideToMove) {
  int status = -1;
  // After "new" the engine plays Black: "go" with White to move does nothing.
  std::string out = Play("new\nsd 3\ngo\n", &status);
  EXPECT_FALSE(Has(out, "\nmove ")) << out;
  out = Play("new\nsd 3\nwhite\ngo\n", &status);
  EXPECT_NE(FirstMove(out), "") << out;
  // Protocol 2: "go" makes the engine play the side to move.
  out = Play("protover 2\nnew\nsd 3\ngo\n", &status);
  EXPECT_NE(FirstMove(out), "") << out;
  out = Play("protover 2\nnew\nforce\ne2e4\nsd 3\ngo\n", &status);
  std::string reply = FirstMove(out);
  ASSERT_NE(reply, "");
  EXPECT_TRUE(reply[1] == '7' || reply[1] == '8') << "a Black move: " << reply;
}

TEST(Xboard, IllegalMoveIsReportedAndIgnored) {
  int status = -1;
  std::string out = Play("new\nsd 3\ne2e5\nprint\n", &status);
  EXPECT_TRUE(Has(out, "Illegal move: e2e5"));
  EXPECT_FALSE(Has(out, "\nmove ")) << "the engine does not answer a refused move";
  EXPECT_TRUE(Has(out, INITIAL_RANK_2));
}

TEST(Xboard, UndoAndRemove) {
  int status = -1;
  std::string out = Play("new\nforce\ne2e4\ne7e5\nremove\nprint\nundo\nremove\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Has(out, INITIAL_RANK_2)) << out;
  EXPECT_FALSE(Has(out, "UndoMove : cannot undo"));
  // "undo" takes back one move and gives the turn back.
  out = Play("new\nforce\ne2e4\nundo\ne2e4\nprint\n", &status);
  EXPECT_FALSE(Has(out, "Illegal move")) << out;
}

TEST(Xboard, HintDoesNotPlay) {
  int status = -1;
  std::string out = Play("new\nsd 3\nforce\nhint\nprint\n", &status);
  bool found;
  EXPECT_TRUE(IsCoordinateMove(AfterPrefix(out, "Hint: ", &found))) << out;
  EXPECT_FALSE(Has(out, "\nmove "));
  EXPECT_TRUE(Has(out, INITIAL_RANK_2));
}

TEST(Xboard, DrawAnswer) {
  int status = -1;
  std::string out = Play("new\ndraw\n", &status);
  EXPECT_TRUE(Has(out, "\nI decline\n"));
  // A material advantage is no draw.
  out = Play("protover 2\nsetboard 4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1\nsd 4\nhint\ndraw\n", &status);
  EXPECT_TRUE(Has(out, "Hint: "));
  // Under protocol 2 a refusal is silence.
  EXPECT_TRUE(Has(out, "Process Queue Line [draw]")) << out;
  EXPECT_FALSE(Has(out, "I decline") || Has(out, "offer draw")) << out;
}

TEST(Xboard, TimeCommandsReachTheBudget) {
  int status = -1;
  std::string out = Play("new\nlevel 40 5 0\ntime 6000\notim 9000\nsd 3\ne2e4\n", &status);
  EXPECT_TRUE(Has(out, "Setup Time : 0\n")) << out;
  EXPECT_NE(FirstMove(out), "");
  out = Play("new\nlevel 0 0:05 0.1\nsd 3\ne2e4\n", &status);
  EXPECT_TRUE(Has(out, "Setup Time : 0.1\n")) << out;
  // "st" gives whole seconds per move.
  out = Play("new\nst 1\nwhite\ngo\n", &status);
  EXPECT_TRUE(Has(out, "search time mode st = 1"));
  EXPECT_NE(FirstMove(out), "");
}

TEST(Xboard, QuestionMarkMovesNow) {
  EnginePipe engine;
  engine.Send("st 120");
  engine.Send("white");
  engine.Send("go");
  ASSERT_TRUE(engine.WaitFor("epd diagram"));
  engine.Drain(0.5);
  engine.Send("?");
  ASSERT_TRUE(engine.WaitFor("\nmove ", 30)) << engine.Output();
  EXPECT_FALSE(Has(engine.Output(), "AddTo Queue [?]\nProcess Queue Line [?]"));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

TEST(Xboard, DotPrintsStatusDuringOwnSearch) {
  EnginePipe engine;
  engine.Send("st 120");
  engine.Send("white");
  engine.Send("go");
  ASSERT_TRUE(engine.WaitFor("epd diagram"));
  engine.Drain(0.5);
  engine.Send(".");
  ASSERT_TRUE(engine.WaitFor("AddTo Queue [.]\n"));
  ASSERT_TRUE(engine.WaitFor("\n"));
  engine.Drain(0.3);
  // The status line: depth, ".", score, 0, nodes, quiescence nodes, variation.
  std::string rest = engine.Output();
  size_t at = rest.find("AddTo Queue [.]\n") + 16;
  std::string status_line = rest.substr(at, rest.find('\n', at) - at);
  EXPECT_TRUE(IsStatusLine(status_line)) << status_line;
  engine.Send("?");
  ASSERT_TRUE(engine.WaitFor("\nmove "));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
  EXPECT_FALSE(Has(engine.Output(), "Process Queue Line [.]"));
}

TEST(Xboard, AnalysisFollowsMovesUntilExit) {
  EnginePipe engine;
  engine.Send("new");
  engine.Send("analyze");
  ASSERT_TRUE(engine.WaitFor("epd diagram"));
  engine.Drain(0.3);
  engine.Send("e2e4");
  ASSERT_TRUE(engine.WaitFor("Process Queue Line [e2e4]"));
  // The move is played and the new position analysed at once.
  ASSERT_TRUE(engine.WaitFor("epd diagram : rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b"))
      << engine.Output();
  EXPECT_FALSE(Has(engine.Output(), "\nmove "));
  engine.Send("undo");
  ASSERT_TRUE(engine.WaitFor("Process Queue Line [undo]"));
  ASSERT_TRUE(engine.WaitFor("epd diagram : rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w"));
  // End of input stops an analysis that nothing else could stop.
  engine.CloseInput();
  EXPECT_EQ(engine.WaitExit(), 0);
}

// An analysis looks at the position, never at a book, even where a book
// has moves: the thinking lines come as in any other position.
TEST(Xboard, AnalysisIgnoresTheBooks) {
  EnginePipe engine("-bookfile " QUELM_TEST_DATA "/carlsen_ply10.bin");
  engine.Send("xboard");
  engine.Send("protover 2");
  engine.Send("new");
  engine.Send("post");
  engine.Send("analyze");
  ASSERT_TRUE(engine.WaitFor("\n4 ", 20)) << engine.Output();
  engine.Send("exit");
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
  EXPECT_FALSE(Has(engine.Output(), "book moves")) << engine.Output();
}

TEST(Xboard, ExitLeavesAnalysisUnderProtocol2) {
  EnginePipe engine;
  engine.Send("protover 2");
  engine.Send("new");
  engine.Send("analyze");
  ASSERT_TRUE(engine.WaitFor("epd diagram"));
  engine.Send("exit");
  ASSERT_TRUE(engine.WaitFor("Process Queue Line [exit]", 20));
  engine.Send("ping 9");
  ASSERT_TRUE(engine.WaitFor("pong 9", 20));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

TEST(Xboard, PingIsAnsweredInOrder) {
  int status = -1;
  // The ping waits behind the search of the engine's move.
  std::string out = Play("protover 2\nnew\nsd 3\nwhite\ngo\nping 5\n", &status);
  size_t move = out.find("\nmove ");
  size_t pong = out.find("\npong 5\n");
  ASSERT_NE(move, std::string::npos) << out;
  ASSERT_NE(pong, std::string::npos) << out;
  EXPECT_LT(move, pong);
  EXPECT_EQ(Count(out, "pong"), 1);
}

TEST(Xboard, PonderingAnswersPingAndStopsOnAMove) {
  EnginePipe engine;
  engine.Send("protover 2");
  engine.Send("new");
  engine.Send("hard");
  engine.Send("time 400");
  engine.Send("otim 400");
  engine.Send("e2e4");
  ASSERT_TRUE(engine.WaitFor("\nmove "));
  ASSERT_TRUE(engine.WaitFor("Starting pondering :"));
  ASSERT_TRUE(engine.WaitFor("epd diagram"));
  engine.Send("ping 3");
  ASSERT_TRUE(engine.WaitFor("pong 3", 20)) << engine.Output();
  EXPECT_FALSE(Has(engine.Rest(), "Time to analyse position")) << "pondering goes on";
  // The GUI ends the game: the ponder search stops, the game is left.
  engine.Send("force");
  engine.Send("result 1/2-1/2 {adjudicated}");
  engine.Send("ping 4");
  ASSERT_TRUE(engine.WaitFor("pong 4", 20)) << engine.Output();
  EXPECT_TRUE(Has(engine.Output(), "Process Queue Line [force]"));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

// A ping that arrives while the engine searches its own move is answered
// once the move is sent, before pondering begins: the ponder search must not
// hold it until the opponent moves, since the GUI may wait for the pong first.
TEST(Xboard, PingDuringTheOwnSearchIsAnsweredBeforePondering) {
  EnginePipe engine;
  engine.Send("protover 2");
  engine.Send("new");
  engine.Send("hard");
  engine.Send("st 1");
  engine.Send("e2e4");
  ASSERT_TRUE(engine.WaitFor("Process Queue Line [e2e4]"));
  engine.Send("ping 7");
  ASSERT_TRUE(engine.WaitFor("AddTo Queue [ping 7]"));
  ASSERT_TRUE(engine.WaitFor("\nmove "));
  ASSERT_TRUE(engine.WaitFor("pong 7", 5)) << engine.Output();
  // The engine then ponders as usual, and a move still stops it.
  ASSERT_TRUE(engine.WaitFor("Starting pondering :"));
  engine.Send("g1f3");
  ASSERT_TRUE(engine.WaitFor("\nmove ", 20)) << engine.Output();
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

TEST(Xboard, EditModeSetsUpAPosition) {
  int status = -1;
  std::string out = Play("new\nedit\n#\nKe1\nc\nke8\nPa2\nx a2\nxa2\n.\nforce\ne1e2\nprint\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Has(out, "Entering Edit Mode\nThe Queue looks like : \n")) << out;
  EXPECT_TRUE(Has(out, "Edit mode : got [Ke1]"));
  EXPECT_TRUE(Has(out, "EDIT MODE : wtm = 1"));
  // Upper-case "P" with edit_colour Black still places a Black pawn, and "x" clears it again.
  EXPECT_TRUE(Has(out, "str = 1111k111/11111111/11111111/11111111/11111111/11111111/11111111/1111K111 w\n")) << out;
  EXPECT_TRUE(Has(out, "Board : +---+"));
  EXPECT_FALSE(Has(out, "Illegal move")) << out;
}

TEST(Xboard, EditModeIgnoresMalformedSquares) {
  int status = -1;
  std::string out = Play("new\nedit\n#\nblack\nPz9\nK\nKe1\nc\nke8\n.\nprint\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Has(out, "line ignored : [black]")) << out;
  EXPECT_TRUE(Has(out, "line ignored : [Pz9]"));
  EXPECT_TRUE(Has(out, "line ignored : [K]"));
  EXPECT_TRUE(Has(out, "str = 1111k111/11111111/11111111/11111111/11111111/11111111/11111111/1111K111 w"));
  EXPECT_TRUE(Has(out, "Process Queue Line [print]"));
  // Input that ends inside the dialogue ends the program normally.
  out = Play("new\nedit\nKe1\n", &status);
  EXPECT_EQ(status, 0);
}

TEST(Xboard, UnplayablePositionsAreNotSearched) {
  int status = -1;
  // No kings at all, then the side not to move in check.
  std::string out = Play("new\nedit\n#\nPe2\n.\nsd 3\nwhite\ngo\nhint\nanalyze\nexit\nprint\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Has(out, "Illegal position")) << out;
  EXPECT_FALSE(Has(out, "\nmove "));
  EXPECT_TRUE(Has(out, "Process Queue Line [print]"));
  out = Play("protover 2\nsetboard 4k3/8/8/8/8/8/4R3/4K3 w - - 0 1\nsd 3\ngo\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Has(out, "tellusererror Illegal position")) << out;
  EXPECT_FALSE(Has(out, "\nmove "));
  EXPECT_FALSE(Has(out, "Mates}"));
}

TEST(Xboard, GameResults) {
  int status = -1;
  // The engine mates: the result follows its move.
  std::string out = Play("protover 2\nnew\nforce\nf2f3\ne7e5\ng2g4\nsd 3\ngo\n", &status);
  EXPECT_EQ(FirstMove(out), "d8h4") << out;
  EXPECT_TRUE(Has(out, "\n0-1 {Black Mates}\n")) << out;
  // The user mates the engine (White): the result is printed twice, the
  // second time by the check that follows the reply.
  out = Play("new\nforce\nf2f3\ne7e5\ng2g4\nwhite\ngo\nsd 3\nd8h4\n", &status);
  EXPECT_FALSE(Has(out, "\nmove "));
  EXPECT_EQ(Count(out, "\n0-1 {Black Mates}\n"), 2) << out;
  out = Play("new\nforce\nf2f3\ne7e5\ng2g4\nd8h4\nwhite\nsd 3\ngo\n", &status);
  EXPECT_FALSE(Has(out, "\nmove "));
  EXPECT_EQ(Count(out, "\n0-1 {Black Mates}\n"), 1) << out;
  // Stalemate.
  out = Play("protover 2\nsetboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\nsd 3\ngo\n", &status);
  EXPECT_TRUE(Has(out, "\n1/2-1/2 {Stalemate}\n")) << out;
}

TEST(Xboard, BadInputLinesAreRefusedNotFatal) {
  int status = -1;
  std::string line(1000, 'x');
  std::string out = Play("new\n" + line + "\nprint\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Has(out, "Input line longer than 255 characters ignored")) << out.substr(0, 2000);
  EXPECT_FALSE(Has(out, "AddTo Queue [xxx"));
  EXPECT_TRUE(Has(out, "Process Queue Line [print]"));
  // Carriage returns end lines too; a backspace removes the last character.
  out = Play("new\r\nprinx\bt\r\n", &status);
  EXPECT_TRUE(Has(out, "Process Queue Line [print]")) << out;
  EXPECT_TRUE(Has(out, "AddTo Queue []"));
}

TEST(Xboard, BurstsOfLinesAreNeverDropped) {
  int status = -1;
  // More lines than the queue holds, while idle: the rest waits in the pipe.
  std::string burst = "protover 2\nnew\n";
  for (int i = 0; i < 70; i++) burst += "post\n";
  std::string out = Play(burst + "ping 1\n", &status);
  EXPECT_TRUE(Has(out, "\npong 1\n")) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  EXPECT_EQ(Count(out, "Process Queue Line [post]"), 70);
  EXPECT_FALSE(Has(out, "line ignored"));
  // A game replayed in force mode keeps every move: 72 knight moves bring
  // the knights home again.
  std::string replay = "new\nforce\n";
  const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 72; i++) replay += std::string(shuffle[i % 4]) + "\n";
  out = Play(replay + "e2e4\nprint\n", &status);
  EXPECT_FALSE(Has(out, "Illegal move")) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  EXPECT_TRUE(Has(out, "| P | P | P | P |   | P | P | P |")) << "e2e4 played on the home position";
  // While the engine searches its own move: the lines wait and all run after it.
  std::string many = "new\nsd 3\nwhite\ngo\n";
  for (int i = 0; i < 100; i++) many += "nopost\n";
  out = Play(many + "print\n", &status);
  EXPECT_NE(FirstMove(out), "");
  EXPECT_EQ(Count(out, "Process Queue Line [nopost]"), 100);
  EXPECT_TRUE(Has(out, "Process Queue Line [print]"));
}

TEST(Xboard, FullQueueDuringAnalysisStopsAndResumesIt) {
  // Nothing more is read while the queue is full, so an analysis, which only
  // input can end, is stopped to let the queue run, and then goes on; the
  // lines read after that wait for the analysis to end, as always.
  EnginePipe engine;
  engine.Send("new");
  engine.Send("analyze");
  ASSERT_TRUE(engine.WaitFor("epd diagram"));
  std::string burst;
  for (int i = 0; i < 80; i++) burst += "post\n";
  engine.Send(burst + "print");
  ASSERT_TRUE(engine.WaitFor("Process Queue Line [post]", 20));
  ASSERT_TRUE(engine.WaitFor("epd diagram", 20)) << "the analysis goes on";
  EXPECT_FALSE(Has(engine.Output(), "Process Queue Line [print]"));
  engine.Send("exit");
  ASSERT_TRUE(engine.WaitFor("Process Queue Line [print]\n", 20));
  ASSERT_TRUE(engine.WaitFor("Process Queue Line [exit]", 20));
  EXPECT_EQ(Count(engine.Output(), "Process Queue Line [post]"), 80);
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

TEST(Xboard, ForceDuringOwnSearchUnderProtocol2) {
  // The GUI takes the engine out of the game: no move is sent or kept, and
  // the GUI's next moves are accepted on the same board.
  EnginePipe engine;
  engine.Send("protover 2");
  engine.Send("new");
  engine.Send("hard");
  engine.Send("st 60");
  engine.Send("go");
  ASSERT_TRUE(engine.WaitFor("epd diagram"));
  engine.Drain(0.3);
  engine.Send("force");
  engine.Send("e2e4");
  engine.Send("e7e5");
  engine.Send("ping 2");
  ASSERT_TRUE(engine.WaitFor("pong 2", 20)) << engine.Output();
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
  EXPECT_FALSE(Has(engine.Output(), "\nmove ")) << engine.Output();
  EXPECT_FALSE(Has(engine.Output(), "Illegal move")) << engine.Output();
  EXPECT_FALSE(Has(engine.Output(), "Starting pondering"));
}

TEST(Xboard, ExitEndsAnalysisUnderProtocol1) {
  EnginePipe engine;
  engine.Send("new");
  engine.Send("analyze");
  ASSERT_TRUE(engine.WaitFor("epd diagram"));
  engine.Send("exit");
  ASSERT_TRUE(engine.WaitFor("Process Queue Line [exit]", 20)) << engine.Output();
  engine.Send("print");
  ASSERT_TRUE(engine.WaitFor("Process Queue Line [print]", 20));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

TEST(Xboard, EditKeepsTheMode) {
  int status = -1;
  const std::string edit = "edit\n#\nKe1\nRa1\nc\nke8\n.\n";
  // In force mode before: the moves after the set-up are only recorded.
  std::string out = Play("new\nforce\n" + edit + "sd 2\na1a7\ne8d8\nprint\n", &status);
  EXPECT_FALSE(Has(out, "\nmove ")) << out;
  EXPECT_FALSE(Has(out, "Illegal move")) << out;
  // Not in force mode: the engine (Black) answers.
  out = Play("new\n" + edit + "sd 2\na1a7\n", &status);
  EXPECT_NE(FirstMove(out), "") << out;
}

TEST(Xboard, ResultOfBareKings) {
  int status = -1;
  std::string out = Play("protover 2\nsetboard 8/8/8/4k3/8/8/8/4K3 w - - 0 1\ngo\n", &status);
  EXPECT_TRUE(Has(out, "\n1/2-1/2 {Insufficient material}\n")) << out;
  EXPECT_FALSE(Has(out, "Stalemate"));
}

namespace {

// A line of the standard thinking output: depth, score, hundredths, nodes, moves.
bool IsThinkingLine(const std::string& line, int* depth, int* score) {
  std::istringstream in(line);
  long long time, nodes;
  if (!(in >> *depth >> *score >> time >> nodes)) return false;
  std::string move;
  int moves = 0;
  while (in >> move) {
    if (!IsCoordinateMove(move)) return false;
    moves++;
  }
  return moves > 0 && line.find_first_of("\t.") == std::string::npos;
}

// The depths and scores of the thinking lines in the output.
std::vector<std::pair<int, int>> ThinkingLines(const std::string& out) {
  std::vector<std::pair<int, int>> lines;
  std::istringstream in(out);
  std::string line;
  int depth, score;
  while (std::getline(in, line))
    if (IsThinkingLine(line, &depth, &score)) lines.push_back({depth, score});
  return lines;
}

}  // namespace

TEST(Xboard, ThinkingOutputAndDepth) {
  int status = -1;
  // Protocol 2: the standard form, one line per depth, up to the depth of "sd".
  std::string out = Play("protover 2\nnew\nsd 4\ne2e4\n", &status);
  auto lines = ThinkingLines(out);
  ASSERT_EQ(lines.size(), 3u) << out;
  EXPECT_EQ(lines.front().first, 2);
  EXPECT_EQ(lines.back().first, 4);
  EXPECT_FALSE(Has(out, "\n4.\t")) << "no diagnostic line";
  // "nopost": no thinking output at all.
  out = Play("protover 2\nnew\nnopost\nsd 4\ne2e4\n", &status);
  EXPECT_NE(FirstMove(out), "");
  EXPECT_TRUE(ThinkingLines(out).empty()) << out;
  EXPECT_FALSE(Has(out, ".\t"));
  // "sd 1" searches one ply.
  out = Play("protover 2\nnew\nsd 1\ne2e4\n", &status);
  lines = ThinkingLines(out);
  ASSERT_EQ(lines.size(), 1u) << out;
  EXPECT_EQ(lines[0].first, 1);
  EXPECT_NE(FirstMove(out), "");
  // Protocol 1: the diagnostic line, whatever "nopost" says, to the same depth.
  out = Play("new\nnopost\nsd 3\ne2e4\n", &status);
  EXPECT_TRUE(Has(out, "\n2.\t") && Has(out, "\n3.\t")) << out;
  EXPECT_FALSE(Has(out, "\n4.\t"));
  EXPECT_TRUE(ThinkingLines(out).empty());
  // A mate in one shows as 100001.
  out = Play("protover 2\nsetboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\nsd 3\ngo\n", &status);
  lines = ThinkingLines(out);
  ASSERT_FALSE(lines.empty()) << out;
  EXPECT_EQ(lines.back().second, 100001) << out;
  EXPECT_EQ(FirstMove(out), "d1d8");
}

// At a terminal (standard input a TTY) Ctrl-C ends the program.
TEST(Xboard, InterruptSignalEndsATerminalSession) {
  int terminal = -1;
  pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(QUELM_EXE, QUELM_EXE, (char*)nullptr);
    _exit(127);
  }
  // Waits for the greeting, read from the terminal's other side.
  std::string seen;
  for (int waited = 0; seen.find("Version") == std::string::npos && waited < 200; waited++) {
    pollfd p = {terminal, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[512];
      ssize_t n = read(terminal, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, (size_t)n);
    }
  }
  ASSERT_NE(seen.find("Version"), std::string::npos) << seen;
  kill(pid, SIGINT);
  int status = 0;
  pid_t done = 0;
  for (int waited = 0; done == 0 && waited < 200; waited++) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) usleep(50000);
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(terminal);
  EXPECT_EQ(done, pid) << "still running after Ctrl-C";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}

// Under a GUI (input from a pipe) SIGINT is ignored.
TEST(Xboard, InterruptSignalIsIgnored) {
  EnginePipe engine;
  engine.Send("new");
  ASSERT_TRUE(engine.WaitFor("AddTo Queue [new]"));
  engine.Signal(SIGINT);
  engine.Send("print");
  ASSERT_TRUE(engine.WaitFor("Process Queue Line [print]"));
  engine.CloseInput();
  EXPECT_EQ(engine.WaitExit(), 0);
}

TEST(Xboard, ForceAndAnalyzeWaitTheirTurnBehindQueuedLines) {
  // Both lines arrive with the move, before it has been executed: the move
  // is still answered, and only then does the mode change.
  int status = -1;
  std::string out = Play("sd 2\ne2e4\nforce\ne7e5\n", &status);
  EXPECT_NE(FirstMove(out), "") << out;
  EXPECT_EQ(Count(out, "\nmove "), 1) << out;
  out = Play("sd 2\ne2e4\nanalyze\n", &status);
  size_t move = out.find("\nmove ");
  ASSERT_NE(move, std::string::npos) << out;
  EXPECT_LT(move, out.find("Process Queue Line [analyze]")) << out;
}

TEST(Xboard, DotDuringAnalysisUnderProtocol2AnswersStat01) {
  EnginePipe engine;
  engine.Send("protover 2");
  engine.Send("new");
  engine.Send("post");
  engine.Send("analyze");
  ASSERT_TRUE(engine.WaitFor("epd diagram"));
  ASSERT_TRUE(engine.WaitFor("\n4 "));  // an iteration has ended
  engine.Send(".");
  ASSERT_TRUE(engine.WaitFor("stat01: ", 10)) << engine.Output();
  ASSERT_TRUE(engine.WaitFor("\n"));
  std::string rest = engine.Output().substr(engine.Output().rfind("stat01: "));
  std::istringstream in(rest.substr(8, rest.find('\n') - 8));
  long long time = -1, nodes = -1;
  int ply = -1, left = -1, total = -1;
  std::string name;
  ASSERT_TRUE(in >> time >> nodes >> ply >> left >> total >> name) << rest;
  EXPECT_GT(nodes, 0);
  EXPECT_GE(ply, 4);
  EXPECT_EQ(total, 20);
  EXPECT_TRUE(left >= 0 && left < total);
  EXPECT_TRUE(IsCoordinateMove(name)) << name;
  EXPECT_FALSE(Has(engine.Output(), "Process Queue Line [.]"));
  engine.Send("exit");
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

// Threads started before the tablebases are opened (here from the command
// line, the tables later by the GUI's option): "quit" during an analysis that
// probes the tables stops the threads before the tables are closed.
TEST(ThreadsXboard, QuitDuringAnalysisWithTablesOpenedAfterTheThreads) {
  EnginePipe engine("-threads 2 -tbdir /nonexistent/quelm-tables");
  engine.Send("xboard");
  engine.Send("protover 2");
  ASSERT_TRUE(engine.WaitFor("feature done=1"));
  engine.Send("option GaviotaTbPath=/usr/share/gaviotatb/gtb4");
  engine.Send("post");
  engine.Send("setboard 7k/8/8/8/8/8/7P/7K w - - 0 1");  // a draw: the analysis never ends on its own
  engine.Send("analyze");
  ASSERT_TRUE(engine.WaitFor("\n9 ")) << engine.Output();
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(10), 0) << engine.Output();
  EXPECT_EQ(engine.Output().find("Sanitizer"), std::string::npos) << engine.Output();
}

// Fischer random under protocol 2: announced, chosen with "variant", castling
// read and sent as O-O and O-O-O; "new" goes back to the usual game.
TEST(Xboard, FischerRandomCastlingAsOO) {
  int status = -1;
  std::string out = Play("protover 2\n", &status);
  EXPECT_TRUE(Has(out, "variants=\"normal,fischerandom\"")) << out;
  // O-O-O (king b1 to c1, rook a1 to d1) is the only mate.
  out = Play("protover 2\nnew\nvariant fischerandom\nsetboard 2b1b3/2pkp3/2p1p3/8/8/8/8/RK6 w A - 0 1\nsd 4\ngo\n",
             &status);
  EXPECT_TRUE(Has(out, "\nmove O-O-O\n")) << out;
  // Read back: the king on g1 and the rook on f1 after O-O.
  out = Play("protover 2\nnew\nvariant fischerandom\nsetboard 4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1\nforce\nO-O\nprint\n",
             &status);
  EXPECT_FALSE(Has(out, "Illegal move")) << out;
  EXPECT_TRUE(Has(out, "|   | R |   |   |   | R | K |   |")) << out;
  // X-FEN letters name the outermost rooks; a variant the engine does not
  // play is refused, and the position stays.
  out = Play("protover 2\nnew\nvariant fischerandom\nsetboard 4k3/8/8/8/8/8/8/1R2K1R1 w KQ - 0 1\nforce\nO-O-O\nprint\n"
             "variant crazyhouse\n",
             &status);
  EXPECT_FALSE(Has(out, "Illegal move")) << out;
  EXPECT_TRUE(Has(out, "|   |   | K | R |   |   | R |   |")) << out;
  EXPECT_TRUE(Has(out, "Error (bad argument): variant crazyhouse")) << out;
  // After "new" the usual game's rules hold again: K needs the h1 rook.
  out = Play("protover 2\nvariant fischerandom\nnew\nsetboard 4k3/8/8/8/8/8/8/1R2K1R1 w KQ - 0 1\nforce\nO-O\n", &status);
  EXPECT_TRUE(Has(out, "Illegal move: O-O")) << out;
}

// A castling written O-O that arrives while the engine ponders ends the
// ponder search like any other move, and the engine answers it.
TEST(Xboard, PonderingStopsOnACastlingInFischerRandom) {
  EnginePipe engine;
  engine.Send("protover 2");
  engine.Send("new");
  engine.Send("variant fischerandom");
  engine.Send("setboard rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 b EAea - 0 1");
  engine.Send("hard");
  engine.Send("time 400");
  engine.Send("otim 400");
  engine.Send("go");
  ASSERT_TRUE(engine.WaitFor("\nmove "));
  ASSERT_TRUE(engine.WaitFor("Starting pondering :"));
  ASSERT_TRUE(engine.WaitFor("epd diagram"));
  engine.Send("time 390");
  engine.Send("otim 390");
  engine.Send("O-O");
  ASSERT_TRUE(engine.WaitFor("\nmove ", 20)) << engine.Output();
  EXPECT_FALSE(Has(engine.Output(), "Illegal move")) << engine.Output();
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}
