// Self-play rig: plays an engine under test against a reference engine over
// UCI, from a set of balanced openings with colours swapped, and reports the
// score, the Elo difference and, with --sprt, whether the change gains.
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

const char* const HELP = R"(Usage: selfplay --engine1 CMD --engine2 CMD [options]

Plays engine 1 (the engine under test) against engine 2 (the reference) over
UCI and reports engine 1's wins, losses and draws, its score, the Elo
difference with a 95% margin and, with --sprt, the test's verdict.
Each opening of the file is played twice, once with each colour.

  --engine1 CMD, --engine2 CMD  engine commands, e.g. "./build/quelm" or
                        "../quelm-ref/build/quelm -hashsize 20" (quotes and
                        backslashes as in a shell; no pipes or variables)
  --name1 N, --name2 N  names in the PGN (default: the engines' id names)
  --option1 NAME=VALUE  a UCI option of engine 1, e.g. "Hash=16"; a NAME
                        alone presses a button; repeatable
  --option2 NAME=VALUE  the same for engine 2; --option for both
                        (an option the engine does not offer stops the run;
                        OwnBook is set to false unless given)
  --tc BASE[+INC]       clock in seconds and increment per move (default
                        10+0.1; 2+0.02 for quick screening)
  --nodes N, --depth N  go nodes N / go depth N instead of a clock (with
                        --tc as well, both are sent and the clock is kept)
  --grace MS            how far past its clock a move may arrive (default 100)
  --wait S              seconds to wait for uciok, readyok and, without a
                        clock, for a move (default 30)
  --games N             stop after N games (default: one round of the
                        openings, or no limit with --sprt)
  --sprt ELO0 ELO1      stop once the test decides between ELO0 and ELO1
                        (alpha = beta = 0.05), e.g. 0 10 for a small change,
                        0 40 for a large one
  --openings FILE       opening lines (default bench/selfplay_openings_wide.epd,
                        5000 positions three moves from the start)
  --start N             start at opening N (modulo their number), so that
                        a run can be repeated; without it a run of the
                        default openings starts at a random one (its N is
                        printed), a given file at its first line
  --concurrency N       games at once (default 2; each engine one thread)
  --pgn FILE            every game is added to it (default selfplay.pgn)
  --maxmoves N          a game reaching N moves is a draw (default: no cap)
  --variant 960         Fischer random chess: both engines get UCI_Chess960,
                        the openings are the 960 start positions (or the
                        FENs of --openings), castling is sent as the king
                        taking its rook; --start N begins at position N
  --help                this text

The rig keeps the clocks: a move that arrives later than the mover's clock
plus the grace loses on time. An illegal or malformed move loses, and so
does an engine that ends during the game (it is started again for the next
game). Checkmate, stalemate, threefold repetition, the fifty-move rule and
insufficient material end a game as the rules do.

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
volatile sig_atomic_t interrupted = 0;
int wake_pipe[2] = {-1, -1};

void Wake() {
  char c = 1;
  ssize_t ignored = write(wake_pipe[1], &c, 1);
  (void)ignored;
}

void OnSignal(int sig) {
  if (interrupted) {
    // A second Ctrl-C is not patient: end now.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  interrupted = 1;
  abort_games = true;
  Wake();
}

std::mutex output_lock;

// One line on standard output, flushed; games in parallel do not mix lines.
void Say(const std::string& line) {
  std::lock_guard<std::mutex> hold(output_lock);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// ---- Engine processes ------------------------------------------------------

class EngineProcess {
 public:
  enum Read { LINE, TIMEOUT, ENDED, INTERRUPTED };

  EngineProcess() = default;
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;
  ~EngineProcess() { Quit(); }

  bool Running() const { return pid_ > 0; }

  void Start(const std::vector<std::string>& words) {
    Quit();
    ended_.clear();
    last_line_.clear();
    buffer_.clear();
    eof_ = false;
    int in[2], out[2];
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
    std::string cannot = "cannot start " + words[0] + ": ";
    pid_t pid = fork();
    if (pid == 0) {
      // Its own process group: Ctrl-C at the terminal reaches the rig only,
      // which then quits the engines in order.
      setpgid(0, 0);
      dup2(in[0], 0);
      dup2(out[1], 1);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      execvp(argv[0], argv.data());
      const char* reason = strerror(errno);
      ssize_t ignored = write(1, cannot.data(), cannot.size());
      ignored = write(1, reason, strlen(reason));
      ignored = write(1, "\n", 1);
      (void)ignored;
      _exit(127);
    }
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
    fcntl(out_fd_, F_SETFL, fcntl(out_fd_, F_GETFL) | O_NONBLOCK);
  }

  // False when the engine can no longer read (it has ended).
  bool Send(const std::string& line) {
    if (in_fd_ < 0) return false;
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
    CloseInput();
    Reap(1000);
  }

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
    eof_ = true;
  }

  void CloseInput() {
    if (in_fd_ >= 0) close(in_fd_);
    in_fd_ = -1;
  }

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
};

// ---- Players ---------------------------------------------------------------

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

struct Player {
  int index = 0;  // 0: engine 1, 1: engine 2
  const EngineSettings* settings = nullptr;
  EngineProcess process;
  std::string id_name;

  std::string Label() const { return "engine " + std::to_string(index + 1); }

  // Waits for a line starting with word; false with the reason otherwise
  // (an empty reason when the games are being stopped).
  bool Expect(const std::string& word, int wait_s, std::vector<std::string>* seen, std::string* why) {
    int64_t deadline = NowMs() + 1000LL * wait_s;
    for (std::string line;;) {
      switch (process.ReadLine(deadline, &line)) {
        case EngineProcess::LINE:
          if (UciCommandWord(line) == word) return true;
          if (seen) seen->push_back(line);
          break;
        case EngineProcess::TIMEOUT:
          *why = Label() + " sent no " + word + " within " + std::to_string(wait_s) + " s";
          process.Kill();
          return false;
        case EngineProcess::ENDED:
          *why = Label() + " (" + settings->command + ") " + process.EndedText() + " before " + word;
          return false;
        case EngineProcess::INTERRUPTED:
          why->clear();
          return false;
      }
    }
  }

  // Starts the engine, reads its name and options, sets the options.
  bool Start(int wait_s, std::string* why) {
    process.Start(settings->argv);
    std::vector<std::string> lines;
    // An engine that failed to start still says why before its output ends.
    process.Send("uci");
    if (!Expect("uciok", wait_s, &lines, why)) return false;
    std::vector<std::string> offered;
    for (const std::string& line : lines) {
      std::vector<std::string> w = SplitWords(line);
      if (w.size() > 2 && w[0] == "id" && w[1] == "name") id_name = line.substr(line.find("name") + 5);
      if (w.size() > 2 && w[0] == "option" && w[1] == "name") {
        std::string name;
        for (size_t i = 2; i < w.size() && w[i] != "type"; i++) name += (name.empty() ? "" : " ") + w[i];
        offered.push_back(name);
      }
    }
    while (!id_name.empty() && id_name.back() == ' ') id_name.pop_back();
    std::vector<EngineSettings::Option> options = settings->options;
    auto offers = [&](const std::string& name) {
      return std::any_of(offered.begin(), offered.end(), [&](const std::string& o) { return SameName(o, name); });
    };
    // An engine's own book would replace the openings with its favourites.
    bool book_given = std::any_of(options.begin(), options.end(), [](const EngineSettings::Option& o) {
      return SameName(o.name, "OwnBook");
    });
    if (!book_given && offers("OwnBook")) options.push_back({"OwnBook", "false", false});
    for (const EngineSettings::Option& o : options) {
      if (!offers(o.name)) {
        std::string list;
        for (const std::string& n : offered) list += (list.empty() ? "" : ", ") + n;
        *why = Label() + " (" + settings->command + ") offers no option '" + o.name + "' (it offers: " +
               (list.empty() ? "none" : list) + ")";
        process.Quit();
        return false;
      }
      process.Send("setoption name " + o.name + (o.button ? "" : " value " + o.value));
    }
    process.Send("isready");
    return Expect("readyok", wait_s, nullptr, why);
  }

  // Ready for a new game: started again if it has ended since the last one.
  bool NewGame(int wait_s, std::string* why) {
    if (process.Running() && process.Send("ucinewgame") && process.Send("isready") &&
        Expect("readyok", wait_s, nullptr, why))
      return true;
    if (abort_games) return false;
    // It ended after its last game or stopped answering: a fresh start, and
    // only a failure of that one counts.
    process.Kill();
    why->clear();
    return Start(wait_s, why) && process.Send("ucinewgame") && process.Send("isready") &&
           Expect("readyok", wait_s, nullptr, why);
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

enum Fault { NO_FAULT, TIME_LOSS, ILLEGAL_MOVE, CRASH, FAULT_KINDS };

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
  static const char* const termination[] = {"normal", "time forfeit", "rules infraction", "abandoned"};
  Outcome o;
  o.result = white_lost ? "0-1" : "1-0";
  o.comment = std::string(white_lost ? "White" : "Black") + " " + why;
  o.termination = termination[fault];
  o.fault = fault;
  o.faulty = faulty;
  return o;
}

// A time loss is a draw when the opponent could not mate by any moves; the
// fault is still counted.
Outcome LostOnTime(const Referee& game, int faulty, bool white_lost, const std::string& why) {
  Outcome o = Lost(TIME_LOSS, faulty, white_lost, why);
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
};

// Plays one game; players[0] is engine 1. The referee ends with the game's
// moves, each with the mover's score, depth and time.
Outcome PlayGame(const Settings& s, Player players[2], bool engine1_white, const Opening& opening, Referee* game,
                 Pace* pace, std::string* fatal) {
  Outcome abandoned;
  abandoned.abandoned = true;
  for (int k = 0; k < 2; k++)
    if (!players[k].NewGame(s.wait_s, fatal)) return abandoned;
  std::string why;
  if (!game->Setup(opening.fen, &why)) {
    *fatal = "opening on line " + std::to_string(opening.line) + ": " + why;
    return abandoned;
  }
  for (const std::string& m : opening.moves) game->Play(game->ParseCoordinate(m));
  int64_t clock[2] = {s.tc.base_ms, s.tc.base_ms};  // White's, Black's
  for (;;) {
    Ending e = game->Check(s.max_moves);
    if (e != Ending::NONE) return Ended(e, game->WhiteToMove());
    bool white = game->WhiteToMove();
    int mover = white == engine1_white ? 0 : 1;
    Player& p = players[mover];
    std::string go = "go";
    if (s.clock) {
      go += " wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]) + " winc " +
            std::to_string(s.tc.inc_ms) + " binc " + std::to_string(s.tc.inc_ms);
    }
    if (s.nodes) go += " nodes " + std::to_string(s.nodes);
    if (s.depth) go += " depth " + std::to_string(s.depth);
    int64_t& own = clock[white ? 0 : 1];
    int64_t start = NowMs();
    int64_t deadline = start + (s.clock ? own + s.grace_ms : 1000LL * s.wait_s);
    bool sent = p.process.Send(game->PositionCommand()) && p.process.Send(go);
    std::string line, move;
    InfoReport info;
    bool scored = false;
    for (bool answered = false; !answered;) {
      switch (sent ? p.process.ReadLine(deadline, &line) : EngineProcess::ENDED) {
        case EngineProcess::LINE:
          if (ReadInfo(line, &info)) scored = true;
          if (UciCommandWord(line) != "bestmove") break;
          answered = true;
          {
            std::vector<std::string> w = SplitWords(line);
            move = w.size() > 1 ? w[1] : "";
          }
          break;
        case EngineProcess::TIMEOUT:
          // It may still be thinking; a fresh start is the sure way back.
          p.process.Kill();
          return LostOnTime(*game, mover, white,
                            s.clock ? "loses on time" : "sent no move within " + std::to_string(s.wait_s) + " s");
        case EngineProcess::ENDED:
          return Lost(CRASH, mover, white, "engine " + p.process.EndedText());
        case EngineProcess::INTERRUPTED: return abandoned;
      }
    }
    int64_t used = NowMs() - start;
    if (s.clock) {
      if (used > own + s.grace_ms) {
        p.process.Kill();
        return LostOnTime(*game, mover, white, "loses on time");
      }
      own = std::max<int64_t>(own - used, 0) + s.tc.inc_ms;
    }
    Move m = game->ParseCoordinate(move);
    if (!m) {
      p.process.Kill();
      std::string shown = move.empty() ? "(none)" : move.substr(0, 40);
      return Lost(ILLEGAL_MOVE, mover, white, "plays an illegal move: " + shown);
    }
    int number = game->FirstMoveNumber() + (game->Plies() + (game->WhiteMovedFirst() ? 0 : 1)) / 2;
    if (scored && number >= PACE_FIRST_MOVE && number <= PACE_LAST_MOVE) {
      pace->depth[mover] += info.depth;
      pace->seconds[mover] += used / 1000.0;
      pace->moves[mover]++;
    }
    game->Play(m, MoveNote(scored ? &info : nullptr, used));
  }
}

// ---- The match -------------------------------------------------------------

struct Match {
  const Settings* settings = nullptr;
  std::vector<Opening> openings;
  std::string names[2];
  int max_games = 0;
  SprtBounds bounds = BoundsFor(0.05, 0.05);

  std::mutex lock;
  int started = 0;
  Tally tally;
  std::map<int, double> half_pairs;  // engine 1's points in the first finished game of a pair
  int faults[2][FAULT_KINDS] = {};
  Pace pace;
  Verdict verdict = Verdict::CONTINUE;
  std::string fatal;
  std::ofstream pgn;
  bool pgn_failed = false;

  // The next game to play, or -1 when no more are to start.
  int NextGame() {
    std::lock_guard<std::mutex> hold(lock);
    if (abort_games || started >= max_games) return -1;
    return started++;
  }

  void Fatal(const std::string& why) {
    std::lock_guard<std::mutex> hold(lock);
    if (fatal.empty()) fatal = why;
    abort_games = true;
    Wake();
  }

  double Llr() const { return PentanomialLlr(tally, settings->elo0, settings->elo1); }

  std::string LlrText() const {
    return Format("LLR %.2f", Llr()) + Format(" (%.2f, ", bounds.lower) + Format("%.2f)", bounds.upper);
  }

  void Record(int g, bool engine1_white, const Outcome& o, const Referee& game, const Pace& p) {
    std::lock_guard<std::mutex> hold(lock);
    for (int k = 0; k < 2; k++) {
      pace.depth[k] += p.depth[k];
      pace.seconds[k] += p.seconds[k];
      pace.moves[k] += p.moves[k];
    }
    double white_points = o.result == "1-0" ? 1 : o.result == "0-1" ? 0 : 0.5;
    double points = engine1_white ? white_points : 1 - white_points;
    if (points == 1) tally.wins++;
    else if (points == 0) tally.losses++;
    else tally.draws++;
    auto other = half_pairs.find(g / 2);
    if (other == half_pairs.end()) {
      half_pairs[g / 2] = points;
    } else {
      tally.pairs[(int)((other->second + points) * 2 + 0.5)]++;
      half_pairs.erase(other);
    }
    if (o.fault != NO_FAULT) faults[o.faulty][o.fault]++;

    const Opening& opening = openings[(g / 2) % openings.size()];
    std::string white = names[engine1_white ? 0 : 1], black = names[engine1_white ? 1 : 0];
    char date[16];
    time_t now = time(nullptr);
    strftime(date, sizeof date, "%Y.%m.%d", localtime(&now));
    std::vector<std::pair<std::string, std::string>> tags = {
        {"Event", "Quelm self-play"}, {"Site", "?"},     {"Date", date},         {"Round", std::to_string(g + 1)},
        {"White", white},             {"Black", black},  {"Result", o.result},
        {"TimeControl", settings->clock ? TimeControlText(settings->tc) : "-"},
        {"Termination", o.termination}};
    if (settings->fischer) tags.insert(tags.begin() + 7, {"Variant", "Chess960"});
    const std::string from = settings->fischer && settings->openings.empty() ? " (start position " + std::to_string(opening.line - 1) + ")"
                                               : " (opening on line " + std::to_string(opening.line) + ")";
    if (!pgn_failed) {
      pgn << PgnText(tags, game, o.result, o.comment + from);
      pgn.flush();
      if (!pgn) {
        pgn_failed = true;
        Say("Cannot write the PGN file " + settings->pgn + ": the games from here on are not kept");
      }
    }

    std::string line = "Game " + std::to_string(g + 1) + ": " + white + " - " + black + " " + o.result + " (" +
                       o.comment + ", " + std::to_string((game.Plies() + 1) / 2) + " moves) | engine 1: +" +
                       std::to_string(tally.wins) + " -" + std::to_string(tally.losses) + " =" +
                       std::to_string(tally.draws) + Format(", %.1f%%", 100 * tally.Score());
    if (settings->sprt) line += ", " + LlrText();
    Say(line);

    if (settings->sprt && verdict == Verdict::CONTINUE) {
      verdict = Decide(Llr(), bounds);
      if (verdict != Verdict::CONTINUE) {
        abort_games = true;
        Wake();
      }
    }
  }

  void Summary(int in_progress) {
    std::lock_guard<std::mutex> hold(lock);
    const Settings& s = *settings;
    std::string control = s.clock ? TimeControlText(s.tc) : "";
    if (s.nodes) control += (control.empty() ? "" : ", ") + std::to_string(s.nodes) + " nodes";
    if (s.depth) control += (control.empty() ? "" : ", ") + std::string("depth ") + std::to_string(s.depth);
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
        ", crashes " + pair(CRASH));
    auto mean = [&](int k) {
      int n = std::max(pace.moves[k], 1);
      return Format("depth %.1f", pace.depth[k] / n) + Format(", %.3f s", pace.seconds[k] / n);
    };
    Say("Moves " + std::to_string(PACE_FIRST_MOVE) + " to " + std::to_string(PACE_LAST_MOVE) +
        ", mean a move (engine 1 / engine 2): " + mean(0) + " / " + mean(1));
    Say("PGN: " + s.pgn + (pgn_failed ? " (incomplete: writing failed)" : ""));
  }
};

void Worker(Match* match, Player players[2]) {
  for (int g; (g = match->NextGame()) >= 0;) {
    bool engine1_white = g % 2 == 0;
    const Opening& opening = match->openings[(g / 2) % match->openings.size()];
    Referee game;
    std::string fatal;
    Pace pace;
    Outcome o = PlayGame(*match->settings, players, engine1_white, opening, &game, &pace, &fatal);
    if (o.abandoned) {
      if (!fatal.empty()) match->Fatal(fatal);
      break;
    }
    match->Record(g, engine1_white, o, game, pace);
  }
  for (int k = 0; k < 2; k++) players[k].process.Quit();
}

// The opening file: as given, else the one kept in bench/, looked for from
// the working folder and from the program's own folder (build/selfplay).
std::string OpeningsFile(const std::string& given, const char* argv0) {
  if (!given.empty()) return given;
  std::vector<std::string> places = {"bench/selfplay_openings_wide.epd"};
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, (size_t)n) : std::string(argv0);
  dir = dir.find('/') == std::string::npos ? "." : dir.substr(0, dir.rfind('/'));
  places.push_back(dir + "/../bench/selfplay_openings_wide.epd");
  places.push_back(dir + "/selfplay_openings_wide.epd");
  for (const std::string& p : places)
    if (access(p.c_str(), R_OK) == 0) return p;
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
  // The default openings are many more than a run plays: each run takes
  // another slice of them unless --start fixes it.
  if (s.start_opening < 0 && s.openings.empty())
    s.start_opening = (long long)(std::random_device{}() % 1000000000u);
  size_t first = FirstOpening(s.start_opening, match.openings.size());
  std::rotate(match.openings.begin(), match.openings.begin() + (long)first, match.openings.end());
  match.max_games = s.games ? s.games : s.sprt ? INT_MAX : 2 * (int)match.openings.size();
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
  // be used stops the run at once.
  int slots = std::max(1, std::min(s.concurrency, match.max_games));
  std::vector<Player> players(2 * (size_t)slots);
  for (size_t i = 0; i < players.size() && match.fatal.empty() && !abort_games; i++) {
    players[i].index = (int)(i % 2);
    players[i].settings = &s.engines[i % 2];
    if (!players[i].Start(s.wait_s, &why)) match.fatal = why;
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
                     ", " + std::to_string(slots) + " games at once";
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
