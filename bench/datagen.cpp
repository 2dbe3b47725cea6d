// Training data for the evaluation network: the engine plays itself at a
// small fixed node count a move, from the rig's openings and a few random
// plies, and keeps the quiet positions with the search's score and the
// game's result (records described in eval/net_record.h).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/tables.h"
#include "core/mix_random.h"
#include "core/settings.h"
#include "eval/network.h"
#include "core/score.h"
#include "core/stats.h"
#include "movegen/attacks.h"
#include "eval/net_record.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/limits.h"
#include "search/search_memory.h"
#include "search/threads.h"
#include "game/game_record.h"
#include "selfplay_rules.h"

using namespace selfplay;

namespace {

// The engine plays games against itself here, and the quiet positions of each finished game are
// written as fixed-size records. main reads the options, the network and the openings once, then
// runs RunJob in its own process for one job or in a forked child for each of several. RunJob sets
// up the search and repeats PlayGame, which holds a game's samples back until its result is known
// and only then hands them to the ChunkWriter. Every part works on the global position pos, which
// the search and the referee share, so referee calls during play go through PlayBoth or
// CheckEnding. A signal only sets stop_asked, which is read between moves and between games.
const char* const USAGE = R"(Usage: datagen --out PREFIX [options]

Plays the engine against itself and writes quiet positions (not in check,
best move neither a capture nor a promotion) with the search's score and the
game's result, 32 bytes a position (format in src/eval/net_record.h), into chunk
files PREFIX-SERIES-JOB-NNNN.bin. A chunk is written whole, under a temporary
name first, so an interrupted run keeps every chunk it finished; Ctrl-C or
SIGTERM writes the chunk in progress and stops.

  --out PREFIX      where the chunks go (required)
  --openings FILE   start positions (default bench/selfplay_openings_wide.epd)
  --nodes N         nodes a move (default 5000)
  --random N        at most N random plies after the opening, at least 2
                    (default 8)
  --jobs N          games played side by side, one process each (default 1)
  --games N         games each job plays (default: until stopped)
  --chunk N         positions a chunk file (default 100000)
  --series N        first job's random series (default: from the clock); job j
                    uses N + j
  --hash MB         table size each job (default 16)
  --evalfile FILE   the evaluation network the games are played with
                    (default: the one built in); "tuned" for the tuned
                    hand-written evaluation
)";

// Zero in games means no limit. The series is replaced from the clock in main unless series_given
// is set, because 0 is itself a series the user may ask for.
struct Arguments {
  std::string out;
  std::string openings = "bench/selfplay_openings_wide.epd";
  long long nodes = 5000;
  int random_plies = 8;
  int jobs = 1;
  long long games = 0;
  long long chunk = 100000;
  unsigned long long series = 0;
  bool series_given = false;
  int hash_mb = 16;
  std::string evalfile;
};

// Accepts only a complete decimal number within lo..hi: "12x" fails on *end, an empty string on
// end == text, and an overflow on errno, which is cleared first because strtoll leaves it alone on
// success. On failure *out keeps its old value.
bool ParseCount(const char* text, long long lo, long long hi, long long* out) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (errno || end == text || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ParseArguments(int argc, char** argv, Arguments* a, std::string* why) {
  for (int i = 1; i < argc; i++) {
    std::string name = argv[i];
    // Every option takes a value, so the arguments are read in pairs. Help is not known here; main
    // handles it when it is the sole argument.
    if (i + 1 >= argc) {
      *why = name + " needs a value";
      return false;
    }
    const char* value = argv[++i];
    long long v = 0;
    auto count = [&](long long lo, long long hi) {
      if (ParseCount(value, lo, hi, &v)) return true;
      *why = name + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
      return false;
    };
    if (name == "--out") {
      a->out = value;
    } else if (name == "--openings") {
      a->openings = value;
    } else if (name == "--nodes") {
      if (!count(100, 100000000)) return false;
      a->nodes = v;
    } else if (name == "--random") {
      if (!count(2, 40)) return false;
      a->random_plies = (int)v;
    } else if (name == "--jobs") {
      if (!count(1, 256)) return false;
      a->jobs = (int)v;
    } else if (name == "--games") {
      if (!count(1, 1000000000)) return false;
      a->games = v;
    } else if (name == "--chunk") {
      if (!count(1, 100000000)) return false;
      a->chunk = v;
    } else if (name == "--series") {
      if (!count(0, LLONG_MAX)) return false;
      a->series = (unsigned long long)v;
      a->series_given = true;
    } else if (name == "--evalfile") {
      a->evalfile = value;
    } else if (name == "--hash") {
      if (!count(1, 4096)) return false;
      a->hash_mb = (int)v;
    } else {
      *why = "unknown option " + name;
      return false;
    }
  }
  if (a->out.empty()) {
    *why = "--out is required";
    return false;
  }
  return true;
}

// A handler may safely do little more than set a flag of this type; volatile makes the loops read
// it afresh each time.
volatile sig_atomic_t stop_asked = 0;
void AskStop(int) { stop_asked = 1; }

// The chunk in progress of one job, written whole to a temporary name and
// then renamed, so that no reader ever sees part of a chunk.
class ChunkWriter {
 public:
  ChunkWriter(const std::string& prefix, unsigned long long series, int job, long long size)
      : prefix_(prefix), series_(series), job_(job), size_(size) {}

  // Returns true while the chunk has room, otherwise whatever Flush returns. With a size of
  // 100000, the 100000th record makes the comparison false and the chunk is written at once.
  bool Add(const netdata::Sample& s) {
    uint8_t record[netdata::RECORD_BYTES];
    netdata::Pack(s, record);
    buffer_.insert(buffer_.end(), record, record + netdata::RECORD_BYTES);
    return (long long)(buffer_.size() / netdata::RECORD_BYTES) < size_ || Flush();
  }

  // Prefix "a", series 7, job 0 and number 3 give a-7-0-0003.bin. An empty buffer writes no file
  // and uses up no number. On failure the buffer and the number stay as they were and the
  // temporary file is removed. Numbering starts at 0 in each run, and rename replaces a file that
  // already has the name.
  bool Flush() {
    if (buffer_.empty()) return true;
    char tail[64];
    std::snprintf(tail, sizeof tail, "-%llu-%d-%04d.bin", series_, job_, number_);
    std::string name = prefix_ + tail, temp = name + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f && std::fwrite(buffer_.data(), 1, buffer_.size(), f) == buffer_.size();
    // Buffered bytes may reach the disk only at fclose, so its failure counts as a failed write.
    // It stands before "&& ok" so that the file is closed even after a short write.
    if (f) ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), name.c_str()) != 0) {
      std::fprintf(stderr, "datagen: cannot write %s: %s\n", name.c_str(), std::strerror(errno));
      std::remove(temp.c_str());
      return false;
    }
    written_ += (long long)(buffer_.size() / netdata::RECORD_BYTES);
    buffer_.clear();
    number_++;
    return true;
  }

  long long Written() const { return written_; }

 private:
  std::string prefix_;
  unsigned long long series_;
  int job_;
  long long size_;
  int number_ = 0;
  long long written_ = 0;
  // Packed records back to back; the length is always a multiple of RECORD_BYTES.
  std::vector<uint8_t> buffer_;
};

bool InCheck(int wtm) { return Attacked(wtm ? pos.w_king_sq : pos.b_king_sq, 1 - wtm) != 0; }

// The referee keeps its own board and leaves `pos` at it; the engine's
// position (and its age, which the table's replacement reads) is put back.
void PlayBoth(Referee& referee, Move m) {
  // The engine's move comes before the copy, so what is restored afterwards is the position with m
  // already played.
  PlayGivenMove(m);
  Position kept = pos;
  referee.Play(m);
  pos = kept;
}

Ending CheckEnding(Referee& referee) {
  Position kept = pos;
  Ending e = referee.Check(0);
  pos = kept;
  return e;
}

// Scores, side to move's view, beyond which a game is given to the side ahead
// once they have held for a few plies, and within which a long game is drawn.
constexpr int WIN_SCORE = 4000;
constexpr int WIN_PLIES = 6;
constexpr int DRAW_SCORE = 150;
constexpr int DRAW_PLIES = 20;
constexpr int DRAW_FROM_PLY = 120;
// Counts searched moves only, unlike DRAW_FROM_PLY, which is compared with the referee's plies and
// so takes in the opening and random moves too.
constexpr int MAX_GAME_PLIES = 600;
// Openings the random plies left more than this far from balance are dropped.
constexpr int OPENING_SCORE = 1500;
// Positions further from balance than this teach little and are not kept.
constexpr int KEEP_SCORE = 10000;

struct JobTotals {
  long long games = 0, positions = 0;
};

// One game; its kept positions go to the writer. False when writing failed.
bool PlayGame(const std::vector<Opening>& openings, const Arguments& args, MixRandom& rng, ChunkWriter& writer,
              JobTotals& totals) {
  // Returning true without raising totals.games means the game was dropped; RunJob then simply
  // starts another, so dropped games do not use up the --games count.
  const Opening& o = openings[rng.Next() % openings.size()];
  Referee referee;
  std::string why;
  if (!referee.Setup(o.fen, &why)) return true;
  ReadEpd(referee.StartFen().c_str());
  ResetGame(pos.wtm);
  for (const std::string& text : o.moves) {
    Move m = FindCoordinateMove(pos.wtm, text.c_str());
    if (!m) return true;
    PlayBoth(referee, m);
  }
  // With --random 8 this is 2 + (0..6), so 2 to 8 plies. The option's minimum of 2 keeps the
  // divisor at 1 or more.
  int random_plies = 2 + (int)(rng.Next() % (uint64_t)(args.random_plies - 1));
  for (int i = 0; i < random_plies; i++) {
    Move list[MAX_MOVES];
    Move* end = GenerateLegalMoves(list, pos.wtm);
    if (end == list) return true;
    PlayBoth(referee, list[rng.Next() % (uint64_t)(end - list)]);
  }
  if (CheckEnding(referee) != Ending::NONE) return true;

  SearchLimits limits;
  limits.nodes = args.nodes;
  std::vector<netdata::Sample> kept;
  int result = -1;  // White's: 0, 1, 2
  int win_run = 0, draw_run = 0, last_sign = 0;
  for (int ply = 0;; ply++) {
    Ending e = CheckEnding(referee);
    // The side to move is the one mated, so White to move means White lost.
    if (e == Ending::CHECKMATE) result = pos.wtm ? 0 : 2;
    else if (e != Ending::NONE) result = 1;
    if (result >= 0) break;
    if (ply >= MAX_GAME_PLIES) {
      result = 1;
      break;
    }
    Move ponder = 0;
    Move m = Think(pos.wtm, limits, &ponder);
    if (!m) return true;
    int score = root_score;
    // Tested only on the first search, which judges the position the random plies led to.
    if (ply == 0 && std::abs(score) > OPENING_SCORE) return true;
    // The sample is taken before the move is played, while pos is still the position that was
    // searched. Its result is filled in after the game.
    if (!InCheck(pos.wtm) && !Captured(m) && !Promotion(m) && std::abs(score) < KEEP_SCORE) {
      netdata::Sample s = netdata::SampleOfPosition();
      s.score = score;
      s.ply = referee.Plies();
      kept.push_back(s);
    }
    int white_score = pos.wtm ? score : -score;
    int sign = white_score >= WIN_SCORE ? 1 : white_score <= -WIN_SCORE ? -1 : 0;
    // Counts plies in a row with the same side winning. White at +4200, then Black to move at
    // -4100, are both sign 1, so the run reaches 2. A change of side starts again at 1, and a
    // score inside the limits resets it to 0.
    win_run = sign && sign == last_sign ? win_run + 1 : sign ? 1 : 0;
    last_sign = sign;
    if (win_run >= WIN_PLIES) {
      result = sign > 0 ? 2 : 0;
      break;
    }
    // The run builds up from the first searched move, so a level game can be drawn as soon as it
    // reaches DRAW_FROM_PLY.
    draw_run = std::abs(score) <= DRAW_SCORE ? draw_run + 1 : 0;
    if (referee.Plies() >= DRAW_FROM_PLY && draw_run >= DRAW_PLIES) {
      result = 1;
      break;
    }
    PlayBoth(referee, m);
    if (stop_asked) return true;  // an unfinished game has no result to label with
  }
  totals.games++;
  // The result is from White's side for every sample, while the score stays in the view of the
  // side to move.
  for (netdata::Sample& s : kept) {
    s.result = result;
    if (!writer.Add(s)) return false;
    totals.positions++;
  }
  return true;
}

int RunJob(const Arguments& args, const std::vector<Opening>& openings, unsigned long long series, int job) {
  // The search writes its report of each position to standard output.
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  InitSearch();
  // A table of b bits is counted as 2^(b-16) MB, and the loop takes the largest that fits within
  // the bounds. For 16 MB it goes up to 20 bits, as 21 would need 32 MB; a request for 20 MB also
  // gives 20 bits.
  int bits = MIN_HASH_BITS;
  while (bits < MAX_HASH_BITS && (1LL << (bits + 1 - 16)) <= args.hash_mb) bits++;
  InitHT(bits);
  InitTables();
  SetSearchThreads(1);
  iteration_output = ITERATION_SILENT;
  MixRandom rng;
  // The series alone seeds the choice of openings and random moves, so jobs need different series
  // to play different games.
  rng.Start(series);
  ChunkWriter writer(args.out, series, job, args.chunk);
  JobTotals totals;
  auto start = std::chrono::steady_clock::now();
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  while (!stop_asked && (args.games == 0 || totals.games < args.games)) {
    if (!PlayGame(openings, args, rng, writer, totals)) return 1;
    if (totals.games % 200 == 0 && totals.games) {
      double s = seconds();
      std::fprintf(stderr, "datagen job %d: %lld games, %lld positions, %.0f positions an hour\n", job, totals.games,
                   totals.positions, totals.positions / s * 3600);
    }
  }
  // Writes the last, partly filled chunk, also after a stop; it holds positions of finished games
  // only.
  if (!writer.Flush()) return 1;
  double s = seconds();
  std::fprintf(stderr, "datagen job %d: done, %lld games, %lld positions in %.0f s (%.0f an hour)\n", job,
               totals.games, totals.positions, s, s > 0 ? totals.positions / s * 3600 : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  std::string why;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (!ParseArguments(argc, argv, &args, &why)) {
    std::fprintf(stderr, "datagen: %s\n%s", why.c_str(), USAGE);
    return 1;
  }
  InitTables();
  // Chosen before any fork, so every job inherits the same evaluation.
  if (args.evalfile == "tuned") {
    use_network = 0;
  } else if (!args.evalfile.empty() && !LoadNetworkFile(args.evalfile, &why)) {
    std::fprintf(stderr, "datagen: %s\n", why.c_str());
    return 1;
  }
  std::ifstream in(args.openings);
  if (!in) {
    std::fprintf(stderr, "datagen: cannot read %s\n", args.openings.c_str());
    return 1;
  }
  std::vector<Opening> openings;
  if (!ReadOpenings(in, args.openings, &openings, &why)) {
    std::fprintf(stderr, "datagen: %s\n", why.c_str());
    return 1;
  }
  if (!args.series_given) args.series = (unsigned long long)std::chrono::system_clock::now().time_since_epoch().count() % 1000000007ULL;
  std::fprintf(stderr, "datagen: %zu openings, %lld nodes a move, %d jobs, series %llu, evaluation %s\n",
               openings.size(), args.nodes, args.jobs, args.series,
               use_network ? ("network " + NetworkSource()).c_str() : "tuned");
  // Installed before the forks so that each child inherits the handlers and can finish its own
  // chunk.
  signal(SIGINT, AskStop);
  signal(SIGTERM, AskStop);
  if (args.jobs == 1) return RunJob(args, openings, args.series, 0);
  std::vector<pid_t> children;
  for (int j = 0; j < args.jobs; j++) {
    pid_t pid = fork();
    if (pid < 0) {
      std::fprintf(stderr, "datagen: cannot start job %d: %s\n", j, std::strerror(errno));
      stop_asked = 1;
      break;
    }
    // The child must never return into this loop, or it would start jobs itself. _exit also skips
    // the exit handlers and stdio buffers copied from the parent; the chunks are already closed by
    // then.
    if (pid == 0) _exit(RunJob(args, openings, args.series + j, j));
    children.push_back(pid);
  }
  int status = 0;
  for (pid_t pid : children) {
    int s = 0;
    // A signal can interrupt the wait, which is then repeated so that the parent outlasts the
    // child's final write.
    while (waitpid(pid, &s, 0) < 0 && errno == EINTR) {
    }
    // A job killed by a signal counts as failed, just like one that returned nonzero.
    if (!WIFEXITED(s) || WEXITSTATUS(s) != 0) status = 1;
  }
  return status;
}
