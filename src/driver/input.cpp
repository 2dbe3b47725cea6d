#include "driver/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "board/move_text.h"
#include "core/settings.h"
#include "game/game_record.h"
#include "driver/xboard.h"
#include "driver/options.h"
#include "driver/uci.h"
#include "search/hash.h"
#include "search/rootmove.h"
#include "search/search.h"

int thinking;
int pondering;
int force_mode;
int input_is_pipe;
int input_eof;
int protocol_version = 1;
int stopped_for_room;

char queue[QUEUE_SIZE][BUF_SIZE];
int n_queue;

namespace {

// The line being collected. One character is kept free for the NUL.
char line_buf[BUF_SIZE];
int n_buf;
bool line_too_long;

// Characters read from standard input and not yet handled: a backspace ends
// the handling of one poll and leaves the rest for the next.
char chunk[4096];
int chunk_pos;
int chunk_len;

// The first line that is not empty chooses the protocol.
bool protocol_chosen;

// Set by the main loop: outside it (bench, perft, EPD analysis, tests) the
// search's polls must neither read nor act on standard input.
bool loop_running;

// Shows at most the start of a line in a message, so the message stays short.
std::string Excerpt(const char* text) {
  std::string s(text, strnlen(text, 40));
  if (std::strlen(text) > 40) s += "...";
  return s;
}

void FinishLine() {
  line_buf[n_buf] = 0;
  if (line_too_long) {
    // A truncated command could mean something else entirely (a cut FEN, a
    // cut move list), so the whole line is refused.
    std::cout << "Input line longer than " << BUF_SIZE - 1 << " characters ignored : [" << Excerpt(line_buf)
              << "]" << std::endl;
  } else {
    if (!protocol_chosen && n_buf > 0) {
      protocol_chosen = true;
      // A UCI GUI takes over everything read after its greeting.
      if (IsUciGreeting(line_buf)) RunUci(std::string(chunk + chunk_pos, chunk_len - chunk_pos));
    }
    AddToQueue(line_buf);
  }
  n_buf = 0;
  line_too_long = false;
}

void EndOfInput() {
  // A last line without its line end still counts.
  if (n_buf > 0 || line_too_long) FinishLine();
  input_eof = 1;
}

// Reads what is waiting (waiting up to timeout_ms) into the chunk; false when
// nothing came.
bool FillChunk(int timeout_ms) {
  if (input_eof) return false;
  pollfd p = {0, POLLIN, 0};
  int ready = poll(&p, 1, timeout_ms);
  if (ready <= 0) return false;  // nothing waiting, or interrupted
  if (p.revents & POLLNVAL) {
    EndOfInput();
    return false;
  }
  ssize_t got = read(0, chunk, sizeof chunk);
  if (got > 0) {
    chunk_pos = 0;
    chunk_len = (int)got;
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  // End of file, or an error that will not go away: the GUI has gone.
  EndOfInput();
  return false;
}

// A ponder search or an analysis is running and has not been told to stop.
bool OpenEndedSearch() { return thinking && (pondering || analyze_mode); }

bool QueueFull() { return n_queue >= QUEUE_SIZE; }

// Handles the characters in the chunk; returns the number of lines completed.
// Stops while the queue is full: no line is ever dropped, the rest waits.
int HandleChunk() {
  int lines = 0;
  while (chunk_pos < chunk_len) {
    if (QueueFull()) {
      if (OpenEndedSearch() && time_budget >= 1) {
        time_budget = -1;
        stopped_for_room = 1;
      }
      return lines;
    }
    char c = chunk[chunk_pos++];
    if (c == 8) {
      if (n_buf > 0) n_buf--;
      return lines;
    }
    if (c == '\n' || c == '\r') {
      FinishLine();
      lines++;
    } else if (n_buf < BUF_SIZE - 1) {
      line_buf[n_buf++] = c;
    } else {
      line_too_long = true;
    }
  }
  return lines;
}

int ReadInput(int timeout_ms) {
  int lines = 0;
  if (chunk_pos < chunk_len) return HandleChunk();
  while (!QueueFull() && FillChunk(timeout_ms)) {
    lines += HandleChunk();
    if (chunk_pos < chunk_len) break;  // a backspace ended this poll
    timeout_ms = 0;
  }
  return lines;
}

bool IsStopWord(const char* line) {
  static const char* const words[] = {"undo", "remove", "edit", "black", "white", "time", "otim"};
  for (const char* w : words)
    if (std::strcmp(line, w) == 0) return true;
  return false;
}

bool StartsWith(const char* line, const char* word) { return std::strncmp(line, word, std::strlen(word)) == 0; }

}  // namespace

int StartsWithCoordinates(const char* t) {
  return t[0] >= 'a' && t[0] <= 'h' && t[1] >= '1' && t[1] <= '8' && t[2] >= 'a' && t[2] <= 'h' && t[3] >= '1' &&
         t[3] <= '8';
}

void ResetInput() {
  n_buf = 0;
  line_too_long = false;
  chunk_pos = chunk_len = 0;
  n_queue = 0;
  input_eof = 0;
}

void PollInput() {
  if (!loop_running) return;
  ReadInput(0);
  // With no input left nothing could ever stop a ponder search or an
  // analysis, which have no time limit of their own.
  if (input_eof && OpenEndedSearch()) time_budget = -1;
}

int WaitForInput(int timeout_ms) {
  if (!loop_running || input_eof) return -1;
  int lines = ReadInput(timeout_ms);
  return lines == 0 && input_eof ? -1 : lines;
}

void AddToQueue(const char* line) {
  std::cout << "AddTo Queue [" << line << "]" << std::endl;
  bool v2 = protocol_version >= 2;

  if (std::strcmp(line, "quit") == 0) std::exit(0);

  if (std::strcmp(line, "force") == 0) {
    time_budget = -1;
    // Under protocol 2 "force" during a ponder search or the engine's own
    // search enters force mode at once: the GUI replays moves next, and the
    // move being searched must not be played. Under protocol 1 it only stops
    // the search.
    if (thinking && !(v2 && !analyze_mode)) return;
    force_mode = 1;
  }
  // "exit" leaves analysis; the analysis running must end for it.
  if (std::strcmp(line, "exit") == 0 && thinking && analyze_mode) time_budget = -1;
  if (IsStopWord(line)) time_budget = -1;
  if (std::strcmp(line, "analyze") == 0) {
    time_budget = -1;
    analyze_mode = 1;
  }
  if (std::strcmp(line, "?") == 0) {
    time_budget = -1;
    return;
  }
  if (std::strcmp(line, ".") == 0 && thinking) {
    if (!analyze_mode) {
      PrintSearchStatus();
      return;
    }
    // During analysis a status request is queued; one waiting is enough, so
    // a GUI that asks every few seconds cannot fill the queue.
    for (int i = 0; i < n_queue; i++)
      if (std::strcmp(queue[i], ".") == 0) return;
  }
  if (OpenEndedSearch() && StartsWithCoordinates(line)) time_budget = -1;

  if (v2) {
    // The game is over, or analysis is left: nothing will stop these
    // searches otherwise.
    if (OpenEndedSearch() && (StartsWith(line, "result") || std::strcmp(line, "new") == 0 ||
                              StartsWith(line, "setboard") || std::strcmp(line, "exit") == 0))
      time_budget = -1;
    // A ping while pondering or analysing is answered at once when nothing
    // queued before it is still waiting; the search goes on.
    if (StartsWith(line, "ping") && OpenEndedSearch() && n_queue == 0 && time_budget >= 1) {
      std::cout << "pong" << (line + 4) << std::endl;
      return;
    }
  }

  if (n_queue >= QUEUE_SIZE) {
    std::cout << "Input queue full (" << QUEUE_SIZE << " lines waiting), line ignored : [" << Excerpt(line) << "]"
              << std::endl;
    return;
  }
  std::strncpy(queue[n_queue], line, BUF_SIZE - 1);
  queue[n_queue][BUF_SIZE - 1] = 0;
  n_queue++;
}

void RemoveQueueLine() {
  if (n_queue == 0) return;
  std::memmove(queue[0], queue[1], sizeof queue[0] * (n_queue - 1));
  n_queue--;
}

int ProcessQueueLine() {
  if (n_queue == 0) return 0;
  std::cout << "Process Queue Line [" << queue[0] << "]" << std::endl;
  char command[BUF_SIZE];
  std::memcpy(command, queue[0], BUF_SIZE);
  RemoveQueueLine();
  ExecuteCommand(command);
  return 1;
}

void PrintSearchStatus() {
  const RootMove& best = root_info.moves[0];
  std::cout << best.depth << ".\t" << best.score << "\t0\t" << stats.nodes << "\t" << stats.qnodes << "\t";
  for (int i = 0; i < best.pv_length; i++) {
    PrintMove(best.pv[i]);
  }
  std::cout << std::endl;
}

void MainLoop() {
  thinking = 0;
  analyze_mode = 0;
  force_mode = 0;
  search_depth = 0;
  search_time = 0;
  use_books = 1;

  std::cout << "Quelm" << std::endl;
  std::cout << "Version 1.068" << std::endl;

  // A terminal keeps its own line editing and echo: a person types whole
  // lines, which arrive like the lines of a pipe.
  input_is_pipe = isatty(0) ? 0 : 1;
  // GUIs interrupt xboard engines with SIGINT unless told otherwise; a
  // vanished GUI must end the program through end of input, not SIGPIPE.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  loop_running = true;

  ExecuteCommand("new");
  for (;;) {
    // Wait at most 100 ms for input: an idle engine uses no processor time,
    // and a line that arrives is handled at once instead of after the pause.
    ReadInput(100);
    while (ProcessQueueLine()) {
    }
    ResumeAnalysis();
    if (input_eof && n_queue == 0) std::exit(0);
  }
}
