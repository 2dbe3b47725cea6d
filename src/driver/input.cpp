#include "driver/input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "board/move_text.h"
#include "core/clock.h"
#include "core/settings.h"
#include "game/game_record.h"
#include "driver/xboard.h"
#include "driver/options.h"
#include "driver/uci.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/rootmove.h"
#include "search/search.h"
#include "search/threads.h"

int thinking;
int pondering;
int force_mode;
int input_is_pipe;
int input_eof;
int protocol_version = 1;
int stopped_for_room;

std::deque<std::string> input_queue;

namespace {

// ---- The reader ----------------------------------------------------------

LineRules rules = {BUF_SIZE - 1, true, nullptr, nullptr, nullptr};

// Read and not yet handled: a backspace, or a queue without room, ends the
// handling of one read and leaves the rest for the next.
std::string unread;
size_t unread_pos;
// LoadInput: the text is all there is, and standard input is never read.
bool loaded;

std::string line;
bool line_too_long;

bool HasRoom() { return !rules.has_room || rules.has_room(); }

void FinishLine() {
  // The line is taken out first: its handler may read on (the UCI driver
  // takes over from inside it).
  std::string done;
  done.swap(line);
  bool dropped = line_too_long;
  line_too_long = false;
  if (dropped) {
    if (rules.on_overlong) rules.on_overlong(done);
  } else if (rules.on_line) {
    rules.on_line(done);
  }
}

void EndOfInput() {
  // A last line without its line end still counts.
  if (!line.empty() || line_too_long) FinishLine();
  input_eof = 1;
}

// Reads what is waiting (waiting up to timeout_ms) behind the unread rest;
// false when nothing came.
bool FillUnread(int timeout_ms) {
  if (input_eof) return false;
  if (loaded) {
    EndOfInput();
    return false;
  }
  pollfd p = {0, POLLIN, 0};
  int ready = poll(&p, 1, timeout_ms);
  if (ready <= 0) return false;  // nothing waiting, or interrupted
  if (p.revents & POLLNVAL) {
    EndOfInput();
    return false;
  }
  static char buffer[65536];  // not on the stack of a deep search
  ssize_t got = read(0, buffer, sizeof buffer);
  if (got > 0) {
    unread.erase(0, unread_pos);
    unread_pos = 0;
    unread.append(buffer, (size_t)got);
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  // End of file, or an error that will not go away: the GUI has gone.
  EndOfInput();
  return false;
}

// Splits the unread characters into lines; returns the number completed.
// Stops while there is no room: no line is ever dropped, the rest waits.
int HandleUnread() {
  int lines = 0;
  while (unread_pos < unread.size()) {
    if (!HasRoom()) return lines;
    char c = unread[unread_pos++];
    if (c == 8 && rules.backspace_edits) {
      if (!line.empty()) line.pop_back();
      return lines;
    }
    if (c == '\n' || c == '\r') {
      FinishLine();
      lines++;
    } else if (line.size() < rules.max_line) {
      line += c;
    } else {
      line_too_long = true;
    }
  }
  return lines;
}

// ---- xboard ----------------------------------------------------------------

// The first line that is not empty chooses the protocol.
bool protocol_chosen;

// Set by the main loop: outside it (bench, perft, EPD analysis, tests) the
// search's polls must neither read nor act on standard input.
bool loop_running;

// A ponder search or an analysis is running and has not been told to stop.
bool OpenEndedSearch() { return thinking && (pondering || analyze_mode); }

bool QueueFull() { return input_queue.size() >= (size_t)QUEUE_SIZE; }

bool XboardHasRoom() {
  if (!QueueFull()) return true;
  if (OpenEndedSearch() && time_budget >= 1) {
    time_budget = -1;
    stopped_for_room = 1;
  }
  return false;
}

void XboardLine(const std::string& text) {
  if (!protocol_chosen && !text.empty()) {
    protocol_chosen = true;
    // A UCI GUI takes over everything read after its greeting.
    if (IsUciGreeting(text.c_str())) RunUci();
  }
  AddToQueue(text.c_str());
}

void XboardOverlongLine(const std::string& start) {
  // A truncated command could mean something else entirely (a cut FEN, a
  // cut move list), so the whole line is refused.
  std::cout << "Input line longer than " << BUF_SIZE - 1 << " characters ignored : [" << Excerpt(start, 40) << "]"
            << std::endl;
}

bool IsStopWord(const char* text) {
  static const char* const words[] = {"undo", "remove", "edit", "black", "white", "time", "otim"};
  for (const char* w : words)
    if (std::strcmp(text, w) == 0) return true;
  return false;
}

bool StartsWith(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

}  // namespace

void SetLineRules(const LineRules& r) { rules = r; }

int ReadInput(int timeout_ms) {
  int lines = 0;
  if (unread_pos < unread.size()) {
    lines = HandleUnread();
    if (unread_pos < unread.size() || lines > 0) return lines;
  }
  while (HasRoom() && FillUnread(timeout_ms)) {
    lines += HandleUnread();
    if (unread_pos < unread.size()) break;  // a backspace or a full queue ended this read
    timeout_ms = 0;
  }
  return lines;
}

void LoadInput(const std::string& text) {
  ResetInput();
  unread = text;
  loaded = true;
}

std::string Excerpt(const std::string& text, size_t length) {
  std::string s;
  for (size_t i = 0; i < text.size() && i < length; i++) {
    unsigned char c = (unsigned char)text[i];
    s += std::isprint(c) ? (char)c : '?';
  }
  return text.size() > length ? s + "..." : s;
}

void ResetInput() {
  unread.clear();
  unread_pos = 0;
  loaded = false;
  line.clear();
  line_too_long = false;
  input_queue.clear();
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

void AddToQueue(const char* text) {
  std::cout << "AddTo Queue [" << text << "]" << std::endl;
  bool v2 = protocol_version >= 2;

  if (std::strcmp(text, "quit") == 0) std::exit(0);

  // "force" and "analyze" change the mode at once only to end a running
  // search; otherwise they wait their turn behind the lines queued before
  // them, like every other line.
  if (std::strcmp(text, "force") == 0 && thinking) {
    time_budget = -1;
    // Under protocol 2 "force" during a ponder search or the engine's own
    // search enters force mode at once: the GUI replays moves next, and the
    // move being searched must not be played. Under protocol 1 it only stops
    // the search.
    if (!(v2 && !analyze_mode)) return;
    force_mode = 1;
  }
  // "exit" leaves analysis; the analysis running must end for it.
  if (std::strcmp(text, "exit") == 0 && thinking && analyze_mode) time_budget = -1;
  if (IsStopWord(text)) time_budget = -1;
  if (std::strcmp(text, "analyze") == 0 && thinking) {
    time_budget = -1;
    analyze_mode = 1;
  }
  if (std::strcmp(text, "?") == 0) {
    time_budget = -1;
    return;
  }
  if (std::strcmp(text, ".") == 0 && thinking) {
    if (!analyze_mode) {
      PrintSearchStatus();
      return;
    }
    // A protocol 2 GUI asks for the analysis status in a line of its own.
    if (v2) {
      PrintAnalysisStatus();
      return;
    }
    // During analysis a status request is queued; one waiting is enough, so
    // a GUI that asks every few seconds cannot fill the queue.
    for (const std::string& waiting : input_queue)
      if (waiting == ".") return;
  }
  if (OpenEndedSearch() && (CoordinateMoveLength(text) > 0 || CastlingTextSide(text))) time_budget = -1;

  if (v2) {
    // The game is over, or analysis is left: nothing will stop these
    // searches otherwise.
    if (OpenEndedSearch() && (StartsWith(text, "result") || std::strcmp(text, "new") == 0 ||
                              StartsWith(text, "setboard") || std::strcmp(text, "exit") == 0))
      time_budget = -1;
    // A ping while pondering or analysing is answered at once when nothing
    // queued before it is still waiting; the search goes on.
    if (StartsWith(text, "ping") && OpenEndedSearch() && input_queue.empty() && time_budget >= 1) {
      std::cout << "pong" << (text + 4) << std::endl;
      return;
    }
  }

  if (QueueFull()) {
    std::cout << "Input queue full (" << QUEUE_SIZE << " lines waiting), line ignored : [" << Excerpt(text, 40)
              << "]" << std::endl;
    return;
  }
  input_queue.emplace_back(text, strnlen(text, BUF_SIZE - 1));
}

void RemoveQueueLine() {
  if (!input_queue.empty()) input_queue.pop_front();
}

int ProcessQueueLine() {
  if (input_queue.empty()) return 0;
  std::cout << "Process Queue Line [" << input_queue.front() << "]" << std::endl;
  char command[BUF_SIZE];
  size_t length = std::min(input_queue.front().size(), (size_t)BUF_SIZE - 1);
  std::memcpy(command, input_queue.front().data(), length);
  command[length] = 0;
  RemoveQueueLine();
  ExecuteCommand(command);
  return 1;
}

void PrintSearchStatus() {
  const RootMove& best = root_info.moves[0];
  std::cout << best.depth << ".\t" << best.score << "\t0\t" << TotalNodes() << "\t" << TotalQNodes() << "\t";
  for (int i = 0; i < best.pv_length; i++) {
    PrintMove(best.pv[i]);
  }
  std::cout << std::endl;
}

void PrintAnalysisStatus() {
  // Elapsed hundredths, nodes, the iteration, the root moves still to search
  // after the one in hand, their total, and the one in hand.
  int total = root_info.n_moves;
  int busy = std::min(std::max(root_info.searching, 0), std::max(total - 1, 0));
  std::cout << "stat01: " << ReadClock() - search_start << " " << TotalNodes() + TotalQNodes() << " " << iteration
            << " " << (total > 0 ? total - busy - 1 : 0) << " " << total << " "
            << (total > 0 ? CoordinateText(root_info.moves[busy].move) : "") << std::endl;
}

void MainLoop() {
  thinking = 0;
  analyze_mode = 0;
  force_mode = 0;
  use_books = 1;

  std::cout << "Quelm" << std::endl;
  std::cout << "Version " << QUELM_VERSION << std::endl;

  // A terminal keeps its own line editing and echo: a person types whole
  // lines, which arrive like the lines of a pipe.
  input_is_pipe = isatty(0) ? 0 : 1;
  // GUIs interrupt xboard engines with SIGINT unless told otherwise, so under
  // a GUI (input from a pipe) it is ignored; at a terminal Ctrl-C ends the
  // program as a person expects. A vanished GUI must end the program through
  // end of input, not SIGPIPE.
  if (input_is_pipe) std::signal(SIGINT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  loop_running = true;
  SetLineRules({BUF_SIZE - 1, true, XboardLine, XboardOverlongLine, XboardHasRoom});

  ExecuteCommand("new");
  for (;;) {
    // Wait at most 100 ms for input: an idle engine uses no processor time,
    // and a line that arrives is handled at once instead of after the pause.
    ReadInput(100);
    while (ProcessQueueLine()) {
    }
    ResumeAnalysis();
    if (input_eof && input_queue.empty()) std::exit(0);
  }
}
