// Self-play rig: plays an engine under test against a reference engine over
// UCI or xboard, from a set of balanced openings with colours swapped, and
// reports the score, the Elo difference and, with --sprt, whether the change
// gains; or, with --soak, plays games of varied settings and records faults.
// Run with --help for the options.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <mutex>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "board/tables.h"
#include "core/clock.h"
#include "driver/uci.h"
#include "selfplay_rules.h"
#include "selfplay_stats.h"

using namespace selfplay;

namespace {

// Plays two UCI engines against each other in parallel games and keeps the score. main reads the
// arguments and openings, starts a pair of engine processes per slot and gives each pair to a
// Worker thread. Worker takes game numbers from the shared Match, plays them with PlayGame and a
// Referee, and hands each outcome to Match::Record, which updates totals, PGN and sequential test
// under one lock. Stopping goes through abort_games plus a byte in wake_pipe, which wakes threads
// blocked in poll; the pipe must exist before the signal handlers and the engines.
const char* const HELP = R"(Usage: selfplay --engine1 CMD --engine2 CMD [options]

Plays engine 1 (the engine under test) against engine 2 (the reference) over
UCI or xboard and reports engine 1's wins, losses and draws, its score, the
Elo difference with a 95% margin and, with --sprt, the test's verdict.
Each opening of the file is played twice, once with each colour.

  --engine1 CMD, --engine2 CMD  engine commands, e.g. "./build/quelm" or
                        "../quelm-ref/build/quelm -hashsize 20" (quotes and
                        backslashes as in a shell; no pipes or variables)
  --proto1 P, --proto2 P  uci (default) or xboard (protocol 2: features,
                        new, level/st/sd, time/otim, usermove if asked for)
  --name1 N, --name2 N  names in the PGN (default: the engines' id names)
  --option1 NAME=VALUE  an option of engine 1, e.g. "Hash=16"; a NAME
                        alone presses a button; repeatable (xboard: an
                        option of its features; Hash and Threads also
                        through memory and cores)
  --option2 NAME=VALUE  the same for engine 2; --option for both
                        (an option the engine does not offer stops the run;
                        OwnBook is set to false unless given)
  --ponder              both engines think on the opponent's time (UCI go
                        ponder and ponderhit or stop, xboard hard); such a
                        game takes two slots of --concurrency
  --tc BASE[+INC]       clock in seconds and increment per move (default
                        10+0.1; 2+0.02 for quick screening)
  --nodes N, --depth N  go nodes N / go depth N instead of a clock (with
                        --tc as well, both are sent and the clock is kept)
  --grace MS            how far past its clock a move may arrive (default 100)
  --wait S              seconds to wait for uciok, readyok and, without a
                        clock, for a move (default 30)
  --games N             stop after N games (default: one round of the
                        openings, or no limit with --sprt; 100 with --soak)
  --sprt ELO0 ELO1      stop once the test decides between ELO0 and ELO1
                        (alpha = beta = 0.05), e.g. 0 10 for a small change,
                        0 40 for a large one
  --openings FILE       opening lines (default bench/selfplay_openings_wide.epd,
                        5000 positions three moves from the start)
  --start N             start at opening N (modulo their number), so that
                        a run can be repeated; without it a run of the
                        default openings starts at a random one (its N is
                        printed), a given file at its first line
  --concurrency N       slots, one a busy thread (default 2): a game takes
                        the most threads of its engines, or when pondering
                        the threads of both (capped at N)
  --pgn FILE            every game is added to it (default selfplay.pgn)
  --maxmoves N          a game reaching N moves is a draw (default: no cap)
  --variant 960         Fischer random chess (UCI only): both engines get
                        UCI_Chess960, the openings are the 960 start
                        positions (or the FENs of --openings), castling is
                        sent as the king taking its rook; --start N begins
                        at position N
  --soak                games whose settings vary, drawn from a series: the
                        control (1+0.01, 2+0.02, 40 moves in 5 s, 1 s a
                        move, depth 3 to 7), each engine's protocol (unless
                        --proto1/--proto2 fix it), Threads 1 or 2, Hash,
                        UCI_LimitStrength/UCI_Elo, pondering (always with
                        --ponder), ucinewgame or not, and now and then a
                        stop/isready (xboard: ?/ping) in a search
  --series N            the soak's random series (default: drawn and printed)
  --from N              start at game N+1 of the series' games, so that a
                        long soak runs in chunks that add to the same files
  --faults FILE         fault records are added to it (default
                        selfplay-faults.txt)
  --help                this text

The rig keeps the clocks: a move that arrives later than the mover's clock
plus the grace loses on time, timed from the moment the mover is told to
move (go, ponderhit, the opponent's move) until its move arrives. An illegal
or malformed move loses, and so do an engine that ends during the game (it
is started again for the next game), one that sends no answer where one is
due and one that sends a move no one asked for. Checkmate, stalemate,
threefold repetition, the fifty-move rule and insufficient material end a
game as the rules do. A bestmove without a ponder move after a line of two
plies or more while pondering, and a line the protocol has not (an xboard
engine's Error or Illegal move), are faults that do not end the game. Each
fault is recorded in the fault file with the game and the last lines
exchanged.

Output: one line per game, then the totals. The Elo difference is engine
1's: positive when it scored more than half. LLR is the log-likelihood
ratio of the test over completed pairs of games; it stops at a bound.
Ctrl-C ends the games in progress, quits the engines and prints the totals.
Exit status: 0 when done, 1 for bad arguments or an engine that cannot be
used, 130 when interrupted.
)";

// ---- Stopping --------------------------------------------------------------

// Set when the games in progress must end at once (Ctrl-C, a decided test,
// an engine that cannot be used); every wait also watches wake_pipe, which
// becomes readable then.
std::atomic<bool> abort_games{false};
// Kept apart from abort_games, which a decided test or a fatal error sets too: this one is set by
// a signal alone and selects exit status 130 and the word "Interrupted" in the summary.
volatile sig_atomic_t interrupted = 0;
// The byte written here is not read back, so the read end stays readable and one write wakes every
// thread that polls it, now or later.
int wake_pipe[2] = {-1, -1};

// Runs inside the signal handler as well, so it does nothing but write, which is
// async-signal-safe.
void Wake() {
  char c = 1;
  ssize_t ignored = write(wake_pipe[1], &c, 1);
  (void)ignored;
}

void OnSignal(int sig) {
  if (interrupted) {
    // A second Ctrl-C is not patient: end now.
    signal(sig, SIG_DFL);
    // The signal is blocked while its own handler runs, so the raised one takes effect, with the
    // default action, once the handler returns.
    raise(sig);
    return;
  }
  interrupted = 1;
  abort_games = true;
  Wake();
}

// Record and Summary print while they hold Match::lock, so this lock is the inner one: code that
// holds it must not go on to take Match::lock.
std::mutex output_lock;

// One line on standard output, flushed; games in parallel do not mix lines.
void Say(const std::string& line) {
  std::lock_guard<std::mutex> hold(output_lock);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The format must consume exactly one double; text beyond 63 characters is cut off.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// ---- Engine processes ------------------------------------------------------

// The last lines exchanged with the engines of one game, both engines
// interleaved, each with the milliseconds since the game began: what a
// fault record shows of how the fault came about.
class GameLog {
 public:
  void Begin() {
    lines_.clear();
    epoch_ = NowMs();
  }
  void Add(int engine, bool sent, const std::string& line) {
    lines_.push_back(std::to_string(NowMs() - epoch_) + " " + std::to_string(engine + 1) + (sent ? "> " : "< ") +
                     line.substr(0, 300));
    if (lines_.size() > KEPT) lines_.erase(lines_.begin());
  }
  std::string Text() const {
    std::string t;
    for (const std::string& l : lines_) t += "  " + l + "\n";
    return t;
  }

 private:
  static constexpr size_t KEPT = 60;
  std::vector<std::string> lines_;
  int64_t epoch_ = 0;
};

class EngineProcess {
 public:
  // LINE is one complete line, TIMEOUT a passed deadline, ENDED means the output is closed and the
  // process reaped, and INTERRUPTED that abort_games is set.
  enum Read { LINE, TIMEOUT, ENDED, INTERRUPTED };

  EngineProcess() = default;
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;
  ~EngineProcess() { Quit(); }

  bool Running() const { return pid_ > 0; }

  // Lines sent and read from here on go to the log as engine `engine`'s.
  void LogTo(GameLog* log, int engine) {
    log_ = log;
    engine_ = engine;
  }

  // Ends an earlier process, then forks a child joined by two pipes: in carries commands to it,
  // out brings its output back. words must not be empty, as words[0] names the program. Nothing is
  // returned on failure: a failed pipe or fork sets eof_, and a failed exec writes its reason into
  // the pipe, so either way ReadLine later gives ENDED and EndedText tells why.
  void Start(const std::vector<std::string>& words) {
    Quit();
    ended_.clear();
    last_line_.clear();
    buffer_.clear();
    eof_ = false;
    int in[2], out[2];
    // Close-on-exec keeps these descriptors out of engines that other threads start. A write end
    // inherited there would hold the pipe open, and its end of file would not arrive.
    if (pipe2(in, O_CLOEXEC) != 0) return Failed("cannot create a pipe");
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return Failed("cannot create a pipe");
    }
    // Everything the child needs is prepared before the fork.
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    // Built here because another thread may hold the allocator's lock at the moment of the fork,
    // and the child has no such thread to release it.
    std::string cannot = "cannot start " + words[0] + ": ";
    pid_t pid = fork();
    if (pid == 0) {
      // Its own process group: Ctrl-C at the terminal reaches the rig only,
      // which then quits the engines in order.
      setpgid(0, 0);
      // The copies made by dup2 do not carry the close-on-exec flag, so they survive execvp while
      // the original pipe ends are closed by it.
      dup2(in[0], 0);
      dup2(out[1], 1);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      execvp(argv[0], argv.data());
      const char* reason = strerror(errno);
      // Reached only if execvp failed. Standard output is already the pipe, so this text arrives
      // as the engine's last line and EndedText quotes it.
      ssize_t ignored = write(1, cannot.data(), cannot.size());
      ignored = write(1, reason, strlen(reason));
      ignored = write(1, "\n", 1);
      (void)ignored;
      // _exit leaves out the exit handlers and the flushing of stdio buffers that the child copied
      // from the rig.
      _exit(127);
    }
    // The rig must drop the child's ends: with its own copy of out[1] open it would not see the
    // end of the engine's output.
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
      close(in[1]);
      close(out[0]);
      return Failed("cannot fork");
    }
    pid_ = pid;
    in_fd_ = in[1];
    out_fd_ = out[0];
    // ReadAvailable reads until nothing is left and depends on read returning an error then
    // instead of blocking.
    fcntl(out_fd_, F_SETFL, fcntl(out_fd_, F_GETFL) | O_NONBLOCK);
  }

  // False when the engine can no longer read (it has ended).
  bool Send(const std::string& line) {
    if (in_fd_ < 0) return false;
    if (log_) log_->Add(engine_, true, line);
    std::string text = line + "\n";
    for (size_t done = 0; done < text.size();) {
      ssize_t n = write(in_fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += (size_t)n;
    }
    return true;
  }

  // The next line of output, waiting until deadline (NowMs).
  Read ReadLine(int64_t deadline, std::string* line) {
    for (;;) {
      size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        *line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (!line->empty() && line->back() == '\r') line->pop_back();
        if (!line->empty()) last_line_ = *line;
        if (log_ && !line->empty()) log_->Add(engine_, false, *line);
        return LINE;
      }
      if (abort_games) return INTERRUPTED;
      if (eof_ || out_fd_ < 0) {
        if (!buffer_.empty()) last_line_ = buffer_.substr(0, 200);
        buffer_.clear();
        Reap(1000);
        return ENDED;
      }
      int64_t left = deadline - NowMs();
      if (left <= 0) return TIMEOUT;
      pollfd fds[2] = {{out_fd_, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
      if (poll(fds, 2, (int)std::min<int64_t>(left, INT_MAX)) <= 0) continue;
      if (fds[0].revents) ReadAvailable();
    }
  }

  // Asks the engine to quit and reaps it; one that lingers is killed.
  void Quit() {
    if (pid_ <= 0) return;
    Send("quit");
    // The end of file on its input is a second sign to leave for an engine that does not act on
    // quit.
    CloseInput();
    Reap(1000);
  }

  // For an engine that is silent, late or has sent a bad move, where a polite quit could wait on a
  // search. Running is false afterwards, so the next NewGame starts the engine again.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    CloseInput();
    Reap(1000);
  }

  // How the engine ended, with the last line it wrote.
  std::string EndedText() const {
    std::string text = ended_.empty() ? "ended" : ended_;
    if (!last_line_.empty()) text += ", last output: " + last_line_.substr(0, 200);
    return text;
  }

 private:
  void Failed(const char* why) {
    ended_ = std::string(why) + ": " + strerror(errno);
    // With eof_ set the next ReadLine returns ENDED, so callers handle a failed start like an
    // engine that ended by itself.
    eof_ = true;
  }

  void CloseInput() {
    if (in_fd_ >= 0) close(in_fd_);
    in_fd_ = -1;
  }

  // Drains the pipe into buffer_ and sets eof_ at its end. Lines are not split here; ReadLine does
  // that.
  void ReadAvailable() {
    char chunk[4096];
    for (;;) {
      ssize_t n = read(out_fd_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return;  // nothing more for now
      if (n == 0) {
        eof_ = true;
        return;
      }
      buffer_.append(chunk, (size_t)n);
      // A line without end would grow without bound; no UCI line is this long.
      if (buffer_.size() > (1 << 20) && buffer_.find('\n') == std::string::npos) {
        buffer_.clear();
        last_line_ = "(a line of more than 1 MB, dropped)";
      }
    }
  }

  // Checks every 5 ms whether the process has ended, and when the patience runs out kills it and
  // waits for it. Afterwards pid_ is -1 and both descriptors are closed, so a second call does
  // nothing and a process number the system has reused is not signalled.
  void Reap(int64_t patience_ms) {
    if (pid_ <= 0) return;
    int status = 0;
    int64_t until = NowMs() + patience_ms;
    pid_t done;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && NowMs() < until) usleep(5000);
    if (done == 0) {
      kill(pid_, SIGKILL);
      done = waitpid(pid_, &status, 0);
    }
    // Keeps the way it ended for EndedText, which is asked only after the process is gone.
    if (done == pid_) {
      if (WIFEXITED(status)) ended_ = "exited with status " + std::to_string(WEXITSTATUS(status));
      else if (WIFSIGNALED(status)) ended_ = std::string("killed by signal ") + strsignal(WTERMSIG(status));
    }
    pid_ = -1;
    CloseInput();
    if (out_fd_ >= 0) close(out_fd_);
    out_fd_ = -1;
  }

  pid_t pid_ = -1;
  int in_fd_ = -1, out_fd_ = -1;
  std::string buffer_, last_line_, ended_;
  bool eof_ = false;
  GameLog* log_ = nullptr;
  int engine_ = 0;
};

// ---- Players ---------------------------------------------------------------

bool SameName(const std::string& a, const std::string& b) {
  // UCI option names ignore case, so "hash" on the command line matches an offered "Hash".
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// A fault that does not end the game (or is found between games), kept with
// the lines exchanged up to it.
struct Note {
  Fault kind = NO_FAULT;
  int player = 0;
  int ply = 0;
  std::string what, lines;
};

// What one worker's game in progress shares between its two players.
struct GameContext {
  GameLog log;
  std::vector<Note> notes;
  int ply = 0;
};

struct Player {
  int index = 0;  // 0: engine 1, 1: engine 2
  const EngineSettings* settings = nullptr;
  GameContext* game = nullptr;
  EngineProcess process;
  std::string id_name;
  Proto proto = Proto::UCI;          // what it was started with
  std::vector<std::string> offered;  // its option names
  std::map<std::string, std::string> applied;  // option values set since it started
  bool handshaken = false;
  // xboard features
  bool usermove = false, ping = false, setboard = false, memory = false, smp = false;
  int pings = 0;
  // In a game: a UCI ponder search on this reply is running; an xboard
  // engine has left force mode; the moves of the game it has been told.
  bool pondering = false;
  std::string ponder_move;
  bool going = false;
  int told = 0;
  // What the engine's search of the coming move has said so far, its ponder
  // search included: the last exact score and the length of its last line.
  InfoReport info;
  bool scored = false;
  int pv_plies = 0;

  void NewSearch() {
    info = InfoReport();
    scored = false;
    pv_plies = 0;
  }

  std::string Label() const { return "engine " + std::to_string(index + 1); }

  void Notice(Fault kind, const std::string& what) {
    if (!game) return;
    game->notes.push_back({kind, index, game->ply, Label() + " " + what, game->log.Text()});
  }

  // The next line, checked for what the protocol allows.
  EngineProcess::Read Read(int64_t deadline, std::string* line) {
    EngineProcess::Read r = process.ReadLine(deadline, line);
    if (r == EngineProcess::LINE && proto == Proto::XBOARD && ReadXboardThinking(*line, &info)) scored = true;
    if (r == EngineProcess::LINE && proto == Proto::UCI && ReadInfo(*line, &info)) scored = true;
    if (r == EngineProcess::LINE && proto == Proto::UCI && UciCommandWord(*line) == "info") {
      std::vector<std::string> w = SplitWords(*line);
      auto pv = std::find(w.begin(), w.end(), "pv");
      if (pv != w.end()) pv_plies = (int)(w.end() - pv - 1);
    }
    if (r == EngineProcess::LINE && handshaken) {
      if (proto == Proto::UCI && !IsUciEngineLine(*line)) Notice(UNREADABLE, "sent a line UCI has not: " + *line);
      if (proto == Proto::XBOARD && IsXboardComplaint(*line)) Notice(UNREADABLE, "could not use a line: " + *line);
    }
    return r;
  }

  // Waits for a line that `wanted` accepts; false with the reason otherwise
  // (an empty reason when the games are being stopped). A timeout kills it.
  template <class Wanted>
  bool Await(Wanted wanted, const std::string& what, int wait_s, std::vector<std::string>* seen, std::string* why,
             bool* timed_out = nullptr) {
    int64_t deadline = NowMs() + 1000LL * wait_s;
    for (std::string line;;) {
      switch (Read(deadline, &line)) {
        case EngineProcess::LINE:
          if (wanted(line)) return true;
          if (seen) seen->push_back(line);
          break;
        case EngineProcess::TIMEOUT:
          *why = Label() + " sent no " + what + " within " + std::to_string(wait_s) + " s";
          if (timed_out) *timed_out = true;
          process.Kill();
          return false;
        case EngineProcess::ENDED:
          *why = Label() + " (" + settings->command + ") " + process.EndedText() + " before " + what;
          return false;
        case EngineProcess::INTERRUPTED:
          why->clear();
          return false;
      }
    }
  }

  bool Expect(const std::string& word, int wait_s, std::vector<std::string>* seen, std::string* why,
              bool* timed_out = nullptr) {
    return Await([&](const std::string& l) { return UciCommandWord(l) == word; }, word, wait_s, seen, why, timed_out);
  }

  // The lines already waiting, read without waiting; false when one is a
  // move, which no one asked for.
  bool Drain(std::string* unasked) {
    for (std::string line; Read(NowMs(), &line) == EngineProcess::LINE;) {
      if (proto == Proto::UCI ? UciCommandWord(line) == "bestmove" : !XboardMove(line).empty()) {
        *unasked = line;
        return false;
      }
    }
    return true;
  }

  // Isready or ping: everything sent before has been dealt with.
  bool Sync(int wait_s, std::string* why, bool* timed_out) {
    if (proto == Proto::UCI) return process.Send("isready") && Expect("readyok", wait_s, nullptr, why, timed_out);
    if (!ping) return true;
    std::string pong = "pong " + std::to_string(++pings);
    return process.Send("ping " + std::to_string(pings)) &&
           Await([&](const std::string& l) { return l == pong; }, pong, wait_s, nullptr, why, timed_out);
  }

  bool Offers(const std::string& name) const {
    return std::any_of(offered.begin(), offered.end(), [&](const std::string& o) { return SameName(o, name); });
  }

  // Sets an option as the protocol says; false when the engine has no such
  // option. Under xboard the table size and the threads may also go through
  // memory and cores. (An engine that has ended shows at the next read.)
  bool SetOption(const EngineSettings::Option& o) {
    std::string value = o.value == "true" ? "1" : o.value == "false" ? "0" : o.value;
    std::string line;
    if (proto == Proto::UCI && Offers(o.name)) line = "setoption name " + o.name + (o.button ? "" : " value " + o.value);
    else if (proto == Proto::UCI) return false;
    else if (Offers(o.name)) line = "option " + o.name + (o.button ? "" : "=" + value);
    else if (SameName(o.name, "Hash") && memory) line = "memory " + value;
    else if (SameName(o.name, "Threads") && smp) line = "cores " + value;
    else return false;
    process.Send(line);
    return true;
  }

  bool CanSet(const std::string& name) const {
    return Offers(name) || (proto == Proto::XBOARD && ((SameName(name, "Hash") && memory) || (SameName(name, "Threads") && smp)));
  }

  // Reads the xboard features: each is accepted; done=0 asks for patience,
  // and an engine of the first protocol version says nothing at all.
  bool ReadFeatures(int wait_s, std::string* why) {
    int64_t quiet_until = NowMs() + 2000;
    for (std::string line;;) {
      switch (process.ReadLine(quiet_until, &line)) {
        case EngineProcess::LINE:
          for (const auto& f : selfplay::ReadFeatures(line)) {
            const std::string& k = f.first;
            bool on = f.second == "1";
            if (k == "done") {
              if (on) return true;
              quiet_until = NowMs() + 1000LL * wait_s;
            }
            if (k == "myname") id_name = f.second;
            if (k == "usermove") usermove = on;
            if (k == "ping") ping = on;
            if (k == "setboard") setboard = on;
            if (k == "memory") memory = on;
            if (k == "smp") smp = on;
            if (k == "option") offered.push_back(FeatureOptionName(f.second));
            if (k != "done") process.Send("accepted " + k);
          }
          break;
        case EngineProcess::TIMEOUT: return true;
        case EngineProcess::ENDED:
          *why = Label() + " (" + settings->command + ") " + process.EndedText() + " before its features";
          return false;
        case EngineProcess::INTERRUPTED: why->clear(); return false;
      }
    }
  }

  // Starts the engine in the protocol, reads its name and options, sets the
  // options of the command line.
  bool Start(Proto p, int wait_s, std::string* why) {
    process.Start(settings->argv);
    proto = p;
    handshaken = false;
    offered.clear();
    applied.clear();
    id_name.clear();
    usermove = ping = setboard = memory = smp = false;
    pondering = going = false;
    if (proto == Proto::UCI) {
      std::vector<std::string> lines;
      // An engine that failed to start still says why before its output ends.
      process.Send("uci");
      if (!Expect("uciok", wait_s, &lines, why)) return false;
      for (const std::string& line : lines) {
        std::vector<std::string> w = SplitWords(line);
        if (w.size() > 2 && w[0] == "id" && w[1] == "name") id_name = line.substr(line.find("name") + 5);
        if (w.size() > 2 && w[0] == "option" && w[1] == "name") {
          std::string name;
          for (size_t i = 2; i < w.size() && w[i] != "type"; i++) name += (name.empty() ? "" : " ") + w[i];
          offered.push_back(name);
        }
      }
    } else {
      process.Send("xboard");
      process.Send("protover 2");
      if (!ReadFeatures(wait_s, why)) return false;
    }
    handshaken = true;
    while (!id_name.empty() && id_name.back() == ' ') id_name.pop_back();
    std::vector<EngineSettings::Option> options = settings->options;
    // An engine's own book would replace the openings with its favourites.
    bool book_given = std::any_of(options.begin(), options.end(), [](const EngineSettings::Option& o) {
      return SameName(o.name, "OwnBook");
    });
    if (!book_given && Offers("OwnBook")) options.push_back({"OwnBook", "false", false});
    for (const EngineSettings::Option& o : options) {
      if (!SetOption(o)) {
        std::string list;
        for (const std::string& n : offered) list += (list.empty() ? "" : ", ") + n;
        *why = Label() + " (" + settings->command + ") offers no option '" + o.name + "' (it offers: " +
               (list.empty() ? "none" : list) + ")";
        process.Quit();
        return false;
      }
      applied[o.name] = o.value;
    }
    bool timed_out = false;
    return Sync(wait_s, why, &timed_out);
  }

  // The threads, table size and strength of the game's setup, where the
  // engine offers them; only what changed is sent.
  void Apply(const SideSetup& side, bool ponder) {
    auto want = [&](const std::string& name, const std::string& value) {
      if (!CanSet(name)) return;
      auto at = std::find_if(applied.begin(), applied.end(), [&](const auto& a) { return SameName(a.first, name); });
      if (at != applied.end() && at->second == value) return;
      SetOption({name, value, false});
      if (at != applied.end()) at->second = value;
      else applied[name] = value;
    };
    if (side.threads) want("Threads", std::to_string(side.threads));
    if (side.hash_mb) want("Hash", std::to_string(side.hash_mb));
    if (side.elo > 0) want("UCI_Elo", std::to_string(side.elo));
    if (side.elo) want("UCI_LimitStrength", side.elo > 0 ? "true" : "false");
    // UCI's Ponder tells the engine whether it will be asked to ponder (its time use may differ).
    if (proto == Proto::UCI) want("Ponder", ponder ? "true" : "false");
  }

  // The commands of a new game, then a sync.
  bool NewGameCommands(const GameSetup& g, const std::string& start_fen, int wait_s, std::string* why, bool* timed_out) {
    pondering = going = false;
    told = 0;
    Apply(g.side[index], g.ponder);
    if (proto == Proto::UCI) {
      if (g.new_game) process.Send("ucinewgame");
    } else {
      if (!setboard && start_fen != INITIAL_FEN) {
        *why = Label() + " offers no setboard, which the opening needs";
        return false;
      }
      process.Send("new");
      process.Send("force");
      process.Send(g.ponder ? "hard" : "easy");
      process.Send("post");  // the thinking lines give the PGN its scores
      process.Send(XboardControl(g));
      if (start_fen != INITIAL_FEN) process.Send("setboard " + start_fen);
    }
    return Sync(wait_s, why, timed_out);
  }

  // Ready for a new game in the setup: started again if it has ended since
  // the last one, stopped answering or must speak another protocol.
  bool NewGame(const GameSetup& g, const std::string& start_fen, int wait_s, std::string* why) {
    Proto wanted = g.side[index].proto;
    if (process.Running() && proto == wanted) {
      // Whatever came after the last game ended (a move racing the result) is stale.
      for (std::string line; process.ReadLine(NowMs(), &line) == EngineProcess::LINE;) {
      }
      bool timed_out = false;
      if (NewGameCommands(g, start_fen, wait_s, why, &timed_out)) return true;
      if (abort_games) return false;
      if (timed_out) Notice(HANG, "did not answer before the game (" + *why + "); started again");
    }
    // It ended after its last game or stopped answering: a fresh start, and
    // only a failure of that one counts.
    process.Kill();
    why->clear();
    bool timed_out = false;
    return Start(wanted, wait_s, why) && NewGameCommands(g, start_fen, wait_s, why, &timed_out);
  }
};

// The names in the PGN: given ones, else the engines' own, told apart when
// both are the same program.
void ChooseNames(const Settings& s, const std::string id[2], std::string names[2]) {
  for (int k = 0; k < 2; k++) {
    names[k] = !s.engines[k].name.empty() ? s.engines[k].name : !id[k].empty() ? id[k] : "engine " + std::to_string(k + 1);
  }
  if (names[0] == names[1]) {
    names[0] += " (1)";
    names[1] += " (2)";
  }
}

// ---- One game --------------------------------------------------------------

struct Outcome {
  bool abandoned = false;
  std::string result;       // "1-0", "0-1", "1/2-1/2"
  std::string comment;      // how it ended
  std::string termination;  // the PGN Termination tag
  Fault fault = NO_FAULT;
  int faulty = -1;          // the player (0 engine 1, 1 engine 2) at fault
};

Outcome Ended(Ending e, bool white_to_move) {
  Outcome o;
  o.result = "1/2-1/2";
  o.termination = "normal";
  switch (e) {
    case Ending::CHECKMATE:
      // The side to move in the final position is the one that has been mated.
      o.result = white_to_move ? "0-1" : "1-0";
      o.comment = white_to_move ? "Black mates" : "White mates";
      break;
    case Ending::STALEMATE: o.comment = "Stalemate"; break;
    case Ending::REPETITION: o.comment = "Draw by threefold repetition"; break;
    case Ending::FIFTY_MOVES: o.comment = "Draw by the fifty-move rule"; break;
    case Ending::MATERIAL: o.comment = "Draw by insufficient material"; break;
    case Ending::MOVE_CAP:
      o.comment = "Draw by adjudication at the move cap";
      o.termination = "adjudication";
      break;
    case Ending::NONE: break;
  }
  return o;
}

Outcome Lost(Fault fault, int faulty, bool white_lost, const std::string& why) {
  Outcome o;
  o.result = white_lost ? "0-1" : "1-0";
  o.comment = std::string(white_lost ? "White" : "Black") + " " + why;
  o.termination = fault == TIME_LOSS ? "time forfeit" : fault == CRASH || fault == HANG ? "abandoned" : "rules infraction";
  o.fault = fault;
  o.faulty = faulty;
  return o;
}

// A time loss is a draw when the opponent could not mate by any moves; the
// fault is still counted.
Outcome LostOnTime(const Referee& game, int faulty, bool white_lost, const std::string& why) {
  Outcome o = Lost(TIME_LOSS, faulty, white_lost, why);
  // The question is put for the side that did not lose on time, hence the negation.
  if (!game.CanMate(!white_lost)) {
    o.result = "1/2-1/2";
    o.comment += "; the opponent cannot mate: draw";
  }
  return o;
}

// The depth and time of each player's moves 10 to 40 (0 is engine 1): the
// middle game, where the two can be compared.
constexpr int PACE_FIRST_MOVE = 10, PACE_LAST_MOVE = 40;
struct Pace {
  double depth[2] = {}, seconds[2] = {};
  int moves[2] = {};
  double all_seconds[2] = {};  // every move the clock timed
  int all_moves[2] = {};
};

// The game's random events (an interrupt in the middle of a search).
struct Events {
  uint64_t state;
  int Pick(int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (int)((state >> 33) % (uint64_t)n);
  }
};

// Ends a UCI ponder search whose answer no one wants: stop, and its
// bestmove is read and dropped. False when none came.
bool EndPonder(Player& p, int wait_s) {
  if (!p.pondering) return true;
  p.pondering = false;
  std::string why;
  if (p.process.Send("stop") && p.Expect("bestmove", wait_s, nullptr, &why)) return true;
  if (!why.empty()) p.Notice(HANG, "gave no bestmove after stop ending a ponder search: " + why);
  return false;
}

// Plays one game; players[0] is engine 1. The referee ends with the game's
// moves, each with the mover's score, depth and time.
Outcome PlayOn(const Settings& s, const GameSetup& g, Player players[2], bool engine1_white, Referee* game,
               Pace* pace) {
  Outcome abandoned;
  abandoned.abandoned = true;
  int64_t clock[2] = {g.tc.base_ms, g.tc.base_ms};  // White's, Black's
  int moves_made[2] = {0, 0};                        // by White, by Black
  Events events{g.events};
  GameContext& ctx = *players[0].game;
  for (;;) {
    Ending e = game->Check(s.max_moves);
    if (e != Ending::NONE) return Ended(e, game->WhiteToMove());
    bool white = game->WhiteToMove();
    int side = white ? 0 : 1;
    int mover = white == engine1_white ? 0 : 1;
    Player& p = players[mover];
    ctx.ply = game->Plies();
    std::string unasked;
    if (!p.Drain(&unasked)) {
      p.process.Kill();
      return Lost(UNASKED_MOVE, mover, white, "sends a move no one asked for: " + unasked.substr(0, 60));
    }
    int64_t& own = clock[side];
    const std::vector<std::string>& moves = game->Coordinates();
    int to_go = MovesToGo(g, moves_made[side]);
    bool sent = true;
    if (p.proto == Proto::UCI) {
      if (p.pondering && !moves.empty() && moves.back() == p.ponder_move) {
        p.pondering = false;
        sent = p.process.Send("ponderhit");
      } else {
        if (!EndPonder(p, s.wait_s)) {
          p.process.Kill();
          return Lost(HANG, mover, white, "gives no bestmove after stop");
        }
        p.NewSearch();
        sent = p.process.Send(game->PositionCommand()) && p.process.Send(UciGo(g, clock, to_go, false));
      }
    } else {
      p.NewSearch();
      // Until its first turn the engine records moves in force mode.
      for (; p.told < (int)moves.size() - (p.going ? 1 : 0); p.told++)
        sent = sent && p.process.Send((p.usermove ? "usermove " : "") + moves[(size_t)p.told]);
      if (g.Clocked()) {
        sent = sent && p.process.Send("time " + std::to_string(own / 10)) &&
               p.process.Send("otim " + std::to_string(clock[1 - side] / 10));
      }
      if (!p.going) {
        sent = sent && p.process.Send("go");
        p.going = true;
      } else {
        sent = sent && p.process.Send((p.usermove ? "usermove " : "") + moves.back());
        p.told++;
      }
    }
    // The clock runs from here: pondering is the opponent's time.
    int64_t start = NowMs();
    int64_t deadline = g.Clocked() ? start + own + s.grace_ms
                       : g.kind == ControlKind::MOVE_TIME ? start + 1000LL * g.move_seconds + s.grace_ms
                                                          : start + 1000LL * s.wait_s;
    // Now and then a stop or a question in the middle of the search.
    int64_t interrupt_at = -1;
    int interrupt = 0;  // 1: stop / ?, 2: isready / ping
    if (events.Pick(100) < g.interrupt_percent) {
      interrupt_at = start + events.Pick(300);
      interrupt = 1 + events.Pick(2);
      if (interrupt == 2 && p.proto == Proto::XBOARD && !p.ping) interrupt = 1;
    }
    std::string awaited;  // the answer to a question asked during the search
    std::string line, move, ponder;
    for (bool answered = false; !answered;) {
      int64_t until = interrupt_at >= 0 ? std::min(deadline, interrupt_at) : deadline;
      switch (sent ? p.Read(until, &line) : EngineProcess::ENDED) {
        case EngineProcess::LINE: {
          if (!awaited.empty() && line == awaited) awaited.clear();
          if (p.proto == Proto::XBOARD) {
            move = XboardMove(line);
            answered = !move.empty();
            break;
          }
          std::vector<std::string> w = SplitWords(line);
          if (UciCommandWord(line) != "bestmove") break;
          answered = true;
          move = w.size() > 1 ? w[1] : "";
          if (w.size() > 3 && w[2] == "ponder") ponder = w[3];
          break;
        }
        case EngineProcess::TIMEOUT:
          if (interrupt_at >= 0 && NowMs() < deadline) {
            interrupt_at = -1;
            if (p.proto == Proto::UCI) {
              p.process.Send(interrupt == 1 ? "stop" : "isready");
              if (interrupt == 2) awaited = "readyok";
            } else if (interrupt == 1) {
              p.process.Send("?");
            } else {
              awaited = "pong " + std::to_string(++p.pings);
              p.process.Send("ping " + std::to_string(p.pings));
            }
            break;
          }
          // It may still be thinking; a fresh start is the sure way back.
          p.process.Kill();
          if (g.Clocked() || g.kind == ControlKind::MOVE_TIME)
            return LostOnTime(*game, mover, white, g.Clocked() ? "loses on time" : "oversteps its time a move");
          return Lost(HANG, mover, white, "sent no move within " + std::to_string(s.wait_s) + " s");
        case EngineProcess::ENDED:
          return Lost(CRASH, mover, white, "engine " + p.process.EndedText());
        case EngineProcess::INTERRUPTED: return abandoned;
      }
    }
    int64_t used = NowMs() - start;
    if (g.Clocked() && used > own + s.grace_ms) {
      p.process.Kill();
      return LostOnTime(*game, mover, white, "loses on time");
    }
    if (g.kind == ControlKind::MOVE_TIME && used > 1000LL * g.move_seconds + s.grace_ms) {
      p.process.Kill();
      return LostOnTime(*game, mover, white, "oversteps its time a move");
    }
    if (!awaited.empty()) {
      // The answer to the question may follow the move, but it must come.
      std::string why;
      if (!p.Await([&](const std::string& l) { return l == awaited; }, awaited, s.wait_s, nullptr, &why)) {
        if (abort_games) return abandoned;
        return Lost(HANG, mover, white, "does not answer a question asked during its search (" + why + ")");
      }
    }
    if (g.Clocked()) own = ClockAfterMove(g, own, used, moves_made[side] + 1);
    moves_made[side]++;
    Move m = p.proto == Proto::UCI ? game->ParseCoordinate(move) : game->ParseAny(move);
    if (!m) {
      p.process.Kill();
      std::string shown = move.empty() ? "(none)" : move.substr(0, 40);
      return Lost(ILLEGAL_MOVE, mover, white, "plays an illegal move: " + shown);
    }
    int number = game->FirstMoveNumber() + (game->Plies() + (game->WhiteMovedFirst() ? 0 : 1)) / 2;
    if (p.scored && number >= PACE_FIRST_MOVE && number <= PACE_LAST_MOVE) {
      pace->depth[mover] += p.info.depth;
      pace->seconds[mover] += used / 1000.0;
      pace->moves[mover]++;
    }
    pace->all_seconds[mover] += used / 1000.0;
    pace->all_moves[mover]++;
    game->Play(m, MoveNote(p.scored ? &p.info : nullptr, used));
    if (p.proto == Proto::XBOARD) p.told++;
    // A UCI engine ponders on the reply it expects, with the clocks as they
    // now stand.
    if (g.ponder && p.proto == Proto::UCI && game->Check(s.max_moves) == Ending::NONE) {
      if (ponder.empty()) {
        if (p.pv_plies >= 2) p.Notice(NO_PONDER_MOVE, "sent '" + line + "' without a ponder move after a line of " +
                                                          std::to_string(p.pv_plies) + " plies");
      } else {
        // The referee stands after the move: the ponder move must be a legal reply.
        if (!game->ParseCoordinate(ponder)) {
          p.Notice(ILLEGAL_MOVE, "names a ponder move that is not legal: " + line);
        } else {
          p.NewSearch();
          p.pondering = p.process.Send(game->PositionCommand({ponder})) &&
                        p.process.Send(UciGo(g, clock, MovesToGo(g, moves_made[1 - side]), true));
          p.ponder_move = ponder;
        }
      }
    }
  }
}

// Plays one game from the setup and tells both engines how it ended.
Outcome PlayGame(const Settings& s, const GameSetup& g, Player players[2], bool engine1_white, const Opening& opening,
                 Referee* game, Pace* pace, std::string* fatal) {
  Outcome abandoned;
  abandoned.abandoned = true;
  std::string why;
  if (!game->Setup(opening.fen, &why)) {
    *fatal = "opening on line " + std::to_string(opening.line) + ": " + why;
    return abandoned;
  }
  for (int k = 0; k < 2; k++)
    if (!players[k].NewGame(g, game->StartFen(), s.wait_s, fatal)) return abandoned;
  for (const std::string& m : opening.moves) game->Play(game->ParseCoordinate(m));
  Outcome o = PlayOn(s, g, players, engine1_white, game, pace);
  if (o.abandoned) return o;
  for (int k = 0; k < 2; k++) {
    Player& p = players[k];
    if (!p.process.Running()) continue;
    if (p.proto == Proto::UCI) {
      if (!EndPonder(p, s.wait_s)) p.process.Kill();
    } else {
      p.process.Send("result " + o.result + " {" + o.comment + "}");
    }
  }
  return o;
}

// ---- The match -------------------------------------------------------------

// Games and faulty games by one setting.
struct SettingCount {
  int games = 0, faulty = 0;
};

struct Match {
  const Settings* settings = nullptr;
  std::vector<Opening> openings;
  std::string names[2];
  int max_games = 0;
  uint64_t series = 0;
  SprtBounds bounds = BoundsFor(0.05, 0.05);

  std::mutex lock;
  int started = 0;
  Tally tally;
  std::map<int, double> half_pairs;  // engine 1's points in the first finished game of a pair
  int faults[2][FAULT_KINDS] = {};
  int fault_records = 0;
  std::map<std::string, SettingCount> by_setting;
  std::vector<std::string> setting_order;
  Pace pace;
  Verdict verdict = Verdict::CONTINUE;
  std::string fatal;
  std::ofstream pgn;
  bool pgn_failed = false;
  std::ofstream fault_file;
  bool fault_file_failed = false;

  // Cores for the games: a game waits, in the order the games were
  // started, until the slots it needs are free.
  std::condition_variable slots_freed;
  int free_slots = 0;
  int next_grant = 0;

  // The next game to play, or -1 when no more are to start.
  int NextGame() {
    std::lock_guard<std::mutex> hold(lock);
    if (abort_games || started >= max_games) return -1;
    // Numbers start at 0. Games 2k and 2k + 1 form a pair on one opening with colours swapped, and
    // different workers may play them.
    return started++;
  }

  bool Acquire(int g, int slots) {
    std::unique_lock<std::mutex> hold(lock);
    slots_freed.wait(hold, [&] { return abort_games || (g == next_grant && free_slots >= slots); });
    if (abort_games) return false;
    free_slots -= slots;
    next_grant++;
    slots_freed.notify_all();
    return true;
  }

  void Release(int slots) {
    std::lock_guard<std::mutex> hold(lock);
    free_slots += slots;
    slots_freed.notify_all();
  }

  void Fatal(const std::string& why) {
    std::lock_guard<std::mutex> hold(lock);
    if (fatal.empty()) fatal = why;
    abort_games = true;
    slots_freed.notify_all();
    Wake();
  }

  // Reads tally without locking: Record and Summary, which call it directly or through LlrText,
  // already hold the lock.
  double Llr() const { return PentanomialLlr(tally, settings->elo0, settings->elo1); }

  std::string LlrText() const {
    return Format("LLR %.2f", Llr()) + Format(" (%.2f, ", bounds.lower) + Format("%.2f)", bounds.upper);
  }

  // The settings a game counts under.
  std::vector<std::string> SettingsOf(const GameSetup& g) {
    std::vector<std::string> keys = {std::string("control ") + ControlName(g),
                                     std::string("ponder ") + (g.ponder ? "on" : "off")};
    for (int k = 0; k < 2; k++) {
      keys.push_back(std::string("engine ") + std::to_string(k + 1) + " " + ProtoName(g.side[k].proto));
      if (g.side[k].threads) keys.push_back("engine " + std::to_string(k + 1) + " threads " + std::to_string(g.side[k].threads));
      if (g.side[k].elo > 0) keys.push_back("engine " + std::to_string(k + 1) + " limited strength");
    }
    return keys;
  }

  // A fault's record: what, where, the settings, the game so far and the
  // last lines exchanged. Appended, so that runs in chunks share one file.
  void WriteFault(int number, Fault kind, const std::string& what, int ply, const GameSetup& g,
                  const std::string& pgn_text, const std::string& lines) {
    fault_records++;
    Say("Fault in game " + std::to_string(number) + ": " + FaultName(kind) + ": " + what);
    if (fault_file_failed) return;
    if (!fault_file.is_open()) fault_file.open(settings->faults, std::ios::app);
    std::string again = settings->soak ? " (--soak --series " + std::to_string(series) + " --from " +
                                             std::to_string(number - 1) + " --games 1 plays it again)"
                                       : "";
    fault_file << "=== Fault: " << FaultName(kind) << " in game " << number << again << ", after ply " << ply << "\n"
               << "What: " << what << "\n"
               << "Settings: " << SetupText(g) << "\n"
               << "Last lines (ms since the game began, 1/2 the engine, > sent, < received):\n"
               << lines << "Game:\n"
               << pgn_text;
    fault_file.flush();
    if (!fault_file) {
      fault_file_failed = true;
      Say("Cannot write the fault file " + settings->faults + ": faults from here on are only counted");
    }
  }

  void Record(int g, int number, bool engine1_white, const GameSetup& setup, const Outcome& o, const Referee& game,
              const Pace& p, const GameContext& ctx) {
    std::lock_guard<std::mutex> hold(lock);
    for (int k = 0; k < 2; k++) {
      pace.depth[k] += p.depth[k];
      pace.seconds[k] += p.seconds[k];
      pace.moves[k] += p.moves[k];
      pace.all_seconds[k] += p.all_seconds[k];
      pace.all_moves[k] += p.all_moves[k];
    }
    double white_points = o.result == "1-0" ? 1 : o.result == "0-1" ? 0 : 0.5;
    double points = engine1_white ? white_points : 1 - white_points;
    if (points == 1) tally.wins++;
    else if (points == 0) tally.losses++;
    else tally.draws++;
    auto other = half_pairs.find(g / 2);
    if (settings->soak) {
      // Soak games come one by one, not in pairs of an opening.
    } else if (other == half_pairs.end()) {
      half_pairs[g / 2] = points;
    } else {
      tally.pairs[(int)((other->second + points) * 2 + 0.5)]++;
      half_pairs.erase(other);
    }
    bool faulty = o.fault != NO_FAULT || !ctx.notes.empty();
    if (o.fault != NO_FAULT) faults[o.faulty][o.fault]++;
    for (const Note& n : ctx.notes) faults[n.player][n.kind]++;
    for (const std::string& key : SettingsOf(setup)) {
      if (!by_setting.count(key)) setting_order.push_back(key);
      by_setting[key].games++;
      by_setting[key].faulty += faulty;
    }

    const Opening& opening = openings[setup.opening % openings.size()];
    std::string white = names[engine1_white ? 0 : 1], black = names[engine1_white ? 1 : 0];
    char date[16];
    time_t now = time(nullptr);
    strftime(date, sizeof date, "%Y.%m.%d", localtime(&now));
    std::vector<std::pair<std::string, std::string>> tags = {
        {"Event", settings->soak ? "Quelm soak" : "Quelm self-play"},
        {"Site", "?"},
        {"Date", date},
        {"Round", std::to_string(number)},
        {"White", white},
        {"Black", black},
        {"Result", o.result},
        {"TimeControl", settings->soak ? TimeControlTag(setup) : settings->clock ? TimeControlText(settings->tc) : "-"},
        {"Termination", o.termination}};
    if (settings->fischer) tags.insert(tags.begin() + 7, {"Variant", "Chess960"});
    if (settings->soak || settings->ponder || setup.side[0].proto != Proto::UCI || setup.side[1].proto != Proto::UCI)
      tags.push_back({"Settings", SetupText(setup)});
    const std::string from = settings->fischer && settings->openings.empty() ? " (start position " + std::to_string(opening.line - 1) + ")"
                                               : " (opening on line " + std::to_string(opening.line) + ")";
    std::string pgn_text = PgnText(tags, game, o.result, o.comment + from);
    if (!pgn_failed) {
      pgn << pgn_text;
      pgn.flush();
      if (!pgn) {
        pgn_failed = true;
        Say("Cannot write the PGN file " + settings->pgn + ": the games from here on are not kept");
      }
    }
    for (const Note& n : ctx.notes) WriteFault(number, n.kind, n.what, n.ply, setup, pgn_text, n.lines);
    if (o.fault != NO_FAULT)
      WriteFault(number, o.fault, "engine " + std::to_string(o.faulty + 1) + ": " + o.comment, game.Plies(), setup,
                 pgn_text, ctx.log.Text());

    std::string line = "Game " + std::to_string(number) + ": " + white + " - " + black + " " + o.result + " (" +
                       o.comment + ", " + std::to_string((game.Plies() + 1) / 2) + " moves) | engine 1: +" +
                       std::to_string(tally.wins) + " -" + std::to_string(tally.losses) + " =" +
                       std::to_string(tally.draws) + Format(", %.1f%%", 100 * tally.Score());
    if (settings->soak) line += " | " + SetupText(setup);
    if (settings->sprt) line += ", " + LlrText();
    Say(line);

    if (settings->sprt && verdict == Verdict::CONTINUE) {
      verdict = Decide(Llr(), bounds);
      if (verdict != Verdict::CONTINUE) {
        abort_games = true;
        slots_freed.notify_all();
        Wake();
      }
    }
  }

  void Summary(int in_progress) {
    std::lock_guard<std::mutex> hold(lock);
    const Settings& s = *settings;
    std::string control = s.soak ? "mixed settings (--series " + std::to_string(series) + ")"
                          : s.clock ? TimeControlText(s.tc) : "";
    if (!s.soak && s.nodes) control += (control.empty() ? "" : ", ") + std::to_string(s.nodes) + " nodes";
    if (!s.soak && s.depth) control += (control.empty() ? "" : ", ") + std::string("depth ") + std::to_string(s.depth);
    std::string how = interrupted ? "Interrupted" : !fatal.empty() ? "Stopped" : "Finished";
    Say(how + " after " + std::to_string(tally.Games()) + " games at " + control + ": engine 1 " + names[0] +
        ", engine 2 " + names[1] +
        (in_progress ? " (" + std::to_string(in_progress) + (in_progress == 1 ? " game" : " games") +
                         " in progress not counted)"
                       : ""));
    Say("Engine 1: " + std::to_string(tally.wins) + " wins, " + std::to_string(tally.losses) + " losses, " +
        std::to_string(tally.draws) + " draws");
    Say(Format("Score: %.1f", tally.Points()) + " / " + std::to_string(tally.Games()) +
        Format(" (%.1f%%)", 100 * tally.Score()));
    EloEstimate e = EstimateElo(tally);
    Say("Elo difference: " + (tally.Games() ? Format("%+.1f", e.elo) + Format(" ± %.1f", e.margin) : "none yet") +
        " (95%)");
    if (!s.soak)
      Say("Pairs by engine 1's points (0, 0.5, 1, 1.5, 2): " + std::to_string(tally.pairs[0]) + " " +
          std::to_string(tally.pairs[1]) + " " + std::to_string(tally.pairs[2]) + " " + std::to_string(tally.pairs[3]) +
          " " + std::to_string(tally.pairs[4]));
    if (s.sprt) {
      std::string said = verdict == Verdict::ACCEPT_H1   ? "H1 accepted: engine 1 is stronger (nearer elo1 than elo0)"
                         : verdict == Verdict::ACCEPT_H0 ? "H0 accepted: no gain of elo1 (nearer elo0 than elo1)"
                                                         : "no decision yet";
      Say("SPRT elo0 " + Format("%g", s.elo0) + " elo1 " + Format("%g", s.elo1) + ": " + LlrText() + " over " +
          std::to_string(tally.Pairs()) + " pairs: " + said);
    }
    auto pair = [&](Fault f) { return std::to_string(faults[0][f]) + " / " + std::to_string(faults[1][f]); };
    Say("Faults (engine 1 / engine 2): time losses " + pair(TIME_LOSS) + ", illegal moves " + pair(ILLEGAL_MOVE) +
        ", crashes " + pair(CRASH) + ", hangs " + pair(HANG) + ", unasked moves " + pair(UNASKED_MOVE) +
        ", no ponder move " + pair(NO_PONDER_MOVE) + ", unreadable lines " + pair(UNREADABLE));
    if (s.soak) {
      std::vector<std::string> keys = setting_order;
      std::sort(keys.begin(), keys.end());
      std::string text;
      for (const std::string& k : keys)
        text += (text.empty() ? "" : ", ") + k + " " + std::to_string(by_setting[k].games) +
                (by_setting[k].faulty ? " (" + std::to_string(by_setting[k].faulty) + " with faults)" : "");
      Say("Games by setting: " + text);
    }
    auto mean = [&](int k) {
      int n = std::max(pace.moves[k], 1);
      return Format("depth %.1f", pace.depth[k] / n) + Format(", %.3f s", pace.seconds[k] / n);
    };
    Say("Moves " + std::to_string(PACE_FIRST_MOVE) + " to " + std::to_string(PACE_LAST_MOVE) +
        ", mean a move (engine 1 / engine 2): " + mean(0) + " / " + mean(1));
    auto all = [&](int k) { return Format("%.3f s", pace.all_seconds[k] / std::max(pace.all_moves[k], 1)); };
    Say("All moves, mean time a move on the clock (engine 1 / engine 2): " + all(0) + " / " + all(1));
    Say("PGN: " + s.pgn + (pgn_failed ? " (incomplete: writing failed)" : ""));
    if (fault_records || s.soak)
      Say("Fault records: " + std::to_string(fault_records) + (fault_records ? " added to " + s.faults : ""));
  }
};

void Worker(Match* match, Player players[2]) {
  const Settings& s = *match->settings;
  GameContext ctx;
  for (int k = 0; k < 2; k++) {
    players[k].game = &ctx;
    players[k].process.LogTo(&ctx.log, k);
  }
  for (int g; (g = match->NextGame()) >= 0;) {
    long long number = s.first_game + g + 1;
    GameSetup setup = s.soak ? SoakSetup(s, match->series, number - 1, match->openings.size()) : FixedSetup(s);
    if (!s.soak) setup.opening = (size_t)(g / 2);
    bool engine1_white = s.soak ? (setup.events & 1) == 0 : g % 2 == 0;
    int slots = std::min(setup.Slots(), s.concurrency);
    if (!match->Acquire(g, slots)) break;
    const Opening& opening = match->openings[setup.opening % match->openings.size()];
    ctx.log.Begin();
    ctx.notes.clear();
    ctx.ply = 0;
    Referee game;
    std::string fatal;
    Pace pace;
    Outcome o = PlayGame(s, setup, players, engine1_white, opening, &game, &pace, &fatal);
    match->Release(slots);
    if (o.abandoned) {
      if (!fatal.empty()) match->Fatal(fatal);
      break;
    }
    match->Record(g, (int)number, engine1_white, setup, o, game, pace, ctx);
  }
  for (int k = 0; k < 2; k++) {
    players[k].game = nullptr;
    players[k].process.LogTo(nullptr, k);
    players[k].process.Quit();
  }
}

// The opening file: as given, else the one kept in bench/, looked for from
// the working folder and from the program's own folder (build/selfplay).
std::string OpeningsFile(const std::string& given, const char* argv0) {
  if (!given.empty()) return given;
  std::vector<std::string> places = {"bench/selfplay_openings_wide.epd"};
  char self[4096];
  // readlink does not end the text with a zero byte, so the string below is built from the
  // returned length.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, (size_t)n) : std::string(argv0);
  // "/x/build/selfplay" becomes "/x/build"; a name without a slash stands for the current folder.
  dir = dir.find('/') == std::string::npos ? "." : dir.substr(0, dir.rfind('/'));
  places.push_back(dir + "/../bench/selfplay_openings_wide.epd");
  places.push_back(dir + "/selfplay_openings_wide.epd");
  for (const std::string& p : places)
    if (access(p.c_str(), R_OK) == 0) return p;
  // If none can be read, the first place is returned, so main's attempt to open it fails and its
  // message names that path.
  return places[0];
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  std::string why;
  if (!ParseArguments(argc, argv, &s, &why)) {
    std::fprintf(stderr, "selfplay: %s\n", why.c_str());
    return 1;
  }
  if (s.help) {
    std::fputs(HELP, stdout);
    return 0;
  }
  InitTables();

  Match match;
  match.settings = &s;
  // Fischer random: the referee reads and writes its positions that way.
  fischer_random = s.fischer;
  std::string file = s.fischer && s.openings.empty() ? "the 960 Fischer random start positions"
                                                      : OpeningsFile(s.openings, argv[0]);
  if (s.fischer && s.openings.empty()) {
    match.openings = FischerOpenings();
  } else {
    std::ifstream in(file);
    if (!in) {
      std::fprintf(stderr, "selfplay: cannot open the opening file %s\n", file.c_str());
      return 1;
    }
    if (!ReadOpenings(in, file, &match.openings, &why)) {
      std::fprintf(stderr, "selfplay: %s\n", why.c_str());
      return 1;
    }
  }
  if (s.soak) {
    match.series = s.series >= 0 ? (uint64_t)s.series : (uint64_t)(std::random_device{}() % 1000000000u);
    s.start_opening = -1;
  }
  // The default openings are many more than a run plays: each run takes
  // another slice of them unless --start fixes it.
  if (!s.soak && s.start_opening < 0 && s.openings.empty())
    s.start_opening = (long long)(std::random_device{}() % 1000000000u);
  size_t first = FirstOpening(s.start_opening, match.openings.size());
  std::rotate(match.openings.begin(), match.openings.begin() + (long)first, match.openings.end());
  match.max_games = s.games ? s.games : s.sprt ? INT_MAX : s.soak ? 100 : 2 * (int)match.openings.size();
  match.pgn.open(s.pgn, std::ios::app);
  if (!match.pgn) {
    std::fprintf(stderr, "selfplay: cannot write the PGN file %s\n", s.pgn.c_str());
    return 1;
  }

  // Writes to an engine that has ended must fail, not end the rig.
  signal(SIGPIPE, SIG_IGN);
  if (pipe2(wake_pipe, O_CLOEXEC) != 0) {
    std::perror("selfplay: pipe");
    return 1;
  }
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  // Every engine is started before the first game, so that one that cannot
  // be used stops the run at once. A pondering game takes two slots, so
  // fewer games than slots may run at once.
  int slots = std::max(1, std::min(s.concurrency, match.max_games));
  match.free_slots = s.concurrency;
  std::vector<Player> players(2 * (size_t)slots);
  GameSetup first_setup = s.soak ? SoakSetup(s, match.series, s.first_game, match.openings.size()) : FixedSetup(s);
  for (size_t i = 0; i < players.size() && match.fatal.empty() && !abort_games; i++) {
    players[i].index = (int)(i % 2);
    players[i].settings = &s.engines[i % 2];
    if (!players[i].Start(first_setup.side[i % 2].proto, s.wait_s, &why)) match.fatal = why;
  }
  if (!match.fatal.empty() || abort_games) {
    for (Player& p : players) p.process.Quit();
    if (!match.fatal.empty()) std::fprintf(stderr, "selfplay: %s\n", match.fatal.c_str());
    else Say("Interrupted before the first game");
    return interrupted ? 130 : 1;
  }
  std::string ids[2] = {players[0].id_name, players[1].id_name};
  ChooseNames(s, ids, match.names);

  std::string line = "Engine 1: " + match.names[0] + " (" + s.engines[0].command + "), engine 2: " + match.names[1] +
                     " (" + s.engines[1].command + "); " + std::to_string(match.openings.size()) + " openings from " +
                     file + (s.start_opening >= 0 ? " from opening " + std::to_string(first + 1) + " (--start " +
                                                        std::to_string(s.start_opening) + ")"
                                                  : std::string()) +
                     ", " + std::to_string(s.concurrency) + (s.concurrency == 1 ? " slot" : " slots") +
                     (s.ponder ? ", pondering" : "");
  if (s.soak)
    line += "; soak series " + std::to_string(match.series) + " (--series " + std::to_string(match.series) +
            " repeats it), games " + std::to_string(s.first_game + 1) + " to " +
            std::to_string(s.first_game + match.max_games);
  if (s.sprt)
    line += Format(", SPRT elo0 %g", s.elo0) + Format(" elo1 %g", s.elo1) + Format(" bounds (%.2f, ", match.bounds.lower) +
            Format("%.2f)", match.bounds.upper);
  Say(line);

  std::vector<std::thread> threads;
  for (int k = 0; k < slots; k++) threads.emplace_back(Worker, &match, &players[2 * (size_t)k]);
  for (std::thread& t : threads) t.join();

  int in_progress = match.started - match.tally.Games();
  match.Summary(in_progress);
  if (!match.fatal.empty()) Say("Stopped: " + match.fatal);
  return interrupted ? 130 : match.fatal.empty() ? 0 : 1;
}
