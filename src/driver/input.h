// Input from the GUI or the console, for both protocols: standard input read
// without blocking, also while the engine searches, split into lines and
// queued until the protocol's interpreter executes them.
//
// Each protocol gives its own rules for lines (how long they may be, what a
// completed line does at once). Under xboard every completed line gets a
// first look at once (it may end the program, stop the running search or
// print a status line) and is then queued; the queued lines are executed only
// from the main loop, when no search has moves made on the board.
#pragma once
#include <cstddef>
#include <deque>
#include <string>

// ---- Reading standard input ---------------------------------------------

// How one protocol reads its lines.
struct LineRules {
  size_t max_line;      // a longer line is dropped whole
  bool backspace_edits;  // a backspace takes back the character before it (a console)
  void (*on_line)(const std::string& line);       // each completed line, at once
  void (*on_overlong)(const std::string& start);  // a dropped line, when it ends
  // Nullptr or true: there is room for another line. While false nothing
  // more is read; the rest waits in the pipe.
  bool (*has_room)();
};

// The rules for the lines read from now on; what was read and not yet split
// into lines stays and follows the new rules.
void SetLineRules(const LineRules& rules);

// Reads what standard input holds, waiting up to timeout_ms for something to
// arrive (-1: as long as it takes), and hands on every completed line.
// Returns the number of lines completed.
int ReadInput(int timeout_ms);

// Standard input has ended or failed: the GUI is gone. A last line without
// its line end has been handed on.
extern int input_eof;

// Takes the text as the whole of standard input, which then ends; for the
// tests and the fuzz targets, which drive sessions without a pipe.
void LoadInput(const std::string& text);

// The start of a line for a message about it: at most length characters,
// unprintable ones shown as '?', "..." when cut.
std::string Excerpt(const std::string& text, size_t length);

// ---- Lines waiting to be executed, oldest first ------------------------------

extern std::deque<std::string> input_queue;

// ---- The xboard protocol's input ------------------------------------------

constexpr int BUF_SIZE = 256;    // one input line with its terminating NUL
constexpr int QUEUE_SIZE = 60;   // lines waiting to be executed

// Flags shared with the command interpreter and the search driver.
extern int thinking;        // a search started by the interpreter is running
extern int pondering;       // that search is a ponder search
extern int force_mode;
extern int input_is_pipe;   // standard input is not a terminal
extern int protocol_version;  // 1, or the number given by "protover"
// A ponder search or an analysis was stopped because the queue was full:
// nothing more is read until there is room, so nothing else could stop it.
extern int stopped_for_room;

// Prints the banner, runs "new", then polls and executes input forever.
// Ends the program (status 0) on "quit" or when input has ended and every
// queued line has been executed. A first line "uci" hands the run to the UCI
// driver.
[[noreturn]] void MainLoop();

// Reads what is waiting on standard input without blocking and queues each
// completed line. While QUEUE_SIZE lines wait, nothing more is read: the
// rest stays in the pipe until the interpreter has made room. Does nothing
// unless the xboard main loop is running, so the searches of other modes
// (bench, perft, EPD analysis) never touch input.
void PollInput();

// Like PollInput, but waits up to timeout_ms for input to arrive. Returns the
// number of lines completed, or -1 when no input can come any more (end of
// input, or the main loop is not running). Used by edit mode, which blocks
// the interpreter.
int WaitForInput(int timeout_ms);

// First look at a completed line, then queue it (see input.cpp for the rules).
void AddToQueue(const char* line);

// Executes the oldest queued line; 0 when the queue is empty.
int ProcessQueueLine();

// Drops the oldest queued line.
void RemoveQueueLine();

// The status line answered to "." during the engine's own search.
void PrintSearchStatus();

// The status line answered to "." during analysis under protocol 2:
// "stat01: time nodes ply mvleft mvtot mvname".
void PrintAnalysisStatus();

// Empties the line being read, the unread input and the queue, and clears
// the end-of-input state. For the tests, which drive the queue without the
// main loop.
void ResetInput();
