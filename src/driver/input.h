// Input queue and polling: lines from the GUI or the console, read without
// blocking, also while the engine searches.
//
// Every completed line gets a first look at once (it may end the program,
// stop the running search or print a status line) and is then queued; the
// queued lines are executed only from the main loop, when no search has moves
// made on the board.
#pragma once

constexpr int BUF_SIZE = 256;    // one input line with its terminating NUL
constexpr int QUEUE_SIZE = 60;   // lines waiting to be executed

// Flags shared with the command interpreter and the search driver.
extern int thinking;        // a search started by the interpreter is running
extern int pondering;       // that search is a ponder search
extern int force_mode;
extern int input_is_pipe;   // standard input is not a terminal
extern int input_eof;       // standard input has ended or failed: the GUI is gone
extern int protocol_version;  // 1, or the number given by "protover"
// A ponder search or an analysis was stopped because the queue was full:
// nothing more is read until there is room, so nothing else could stop it.
extern int stopped_for_room;

// The queue, oldest line first.
extern char queue[QUEUE_SIZE][BUF_SIZE];
extern int n_queue;

// Prints the banner, runs "new", then polls and executes input forever.
// Ends the program (status 0) on "quit" or when input has ended and every
// queued line has been executed.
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

// 1 when the text starts with a coordinate move: file a-h, rank 1-8, file
// a-h, rank 1-8.
int StartsWithCoordinates(const char* text);

// Empties the line buffer and the queue and clears the end-of-input state.
// For the tests, which drive the queue without the main loop.
void ResetInput();
