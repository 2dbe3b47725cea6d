#include "driver/xboard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "board/epd.h"
#include "game/game_record.h"
#include "driver/edit_mode.h"
#include "driver/input.h"
#include "board/move_text.h"
#include "core/output.h"
#include "core/settings.h"
#include "driver/options.h"
#include "driver/protocol_options.h"
#include "movegen/attacks.h"
#include "movegen/make.h"
#include "movegen/position_check.h"
#include "driver/engine_move.h"
#include "search/iterate.h"
#include "search/limits.h"
#include "eval/pawn_hash.h"
#include "search/hash.h"
#include "search/rootmove.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/time_control.h"
#include "search/threads.h"

int game_wtm = 1;
int engine_side = 0;
int white_clock = 6000;
int black_clock = 6000;
int level_moves;
int level_base;
double level_increment;
int post_mode = 1;
int ponder_enabled;
int sd_depth;
int st_hundredths;
bool level_given;

namespace {

// Largest number a command takes; larger ones are clipped to it.
constexpr int MAX_NUMBER = 1000000000;
// Largest number a command's argument may have at all (15 digits).
constexpr long long MAX_WHOLE = 999999999999999LL;

bool Equal(const char* line, const char* word) { return std::strcmp(line, word) == 0; }

int CountLegalMoves(int wtm) {
  Move list[MAX_MOVES];
  return (int)(GenerateLegalMoves(list, wtm) - list);
}

Move FirstLegalMove(int wtm) {
  Move list[MAX_MOVES];
  return GenerateLegalMoves(list, wtm) > list ? list[0] : 0;
}

// A position that cannot be searched (a king missing or doubled, the side not
// to move in check, ...) is reported and never given to the search.
bool SearchablePosition(int wtm) {
  const char* problem = PositionProblem(wtm);
  if (!problem) return true;
  std::cout << "Illegal position : " << problem << std::endl;
  return false;
}

// The limits every search of the interpreter shares: the depth of "sd" and
// the lines of the MultiPV option. Pondering and analysis end on input.
SearchLimits OpenEndedLimits() {
  SearchLimits limits;
  if (sd_depth > 0) limits.depth = sd_depth;
  limits.lines = multi_pv_option;
  limits.analysis = analyze_mode != 0;
  return limits;
}

Move RunThink(const SearchLimits& limits) {
  Move ponder_move = 0;
  // GUIs that speak protocol 2 read the standard thinking output, and only
  // when asked for it ("post"); the diagnostic line would be misread.
  iteration_output = protocol_version < 2 ? ITERATION_DIAGNOSTIC : post_mode ? ITERATION_STANDARD : ITERATION_SILENT;
  return GameMove(game_wtm, limits, &ponder_move);
}

void PrintGameResult() {
  int king = game_wtm ? pos.w_king_sq : pos.b_king_sq;
  if (Attacked(king, 1 - game_wtm))
    std::cout << (game_wtm ? "0-1 {Black Mates}" : "1-0 {White Mates}") << std::endl;
  else if (PopCount(pos.occupied) <= 2)
    std::cout << "1/2-1/2 {Insufficient material}" << std::endl;
  else
    std::cout << "1/2-1/2 {Stalemate}" << std::endl;
}

// A new game or position: nothing of the last search's result may answer for
// it (a draw offer reads the root list).
void ForgetLastSearch() { root_info.n_moves = 0; }

// Set when an analysis search was stopped only because the input queue was
// full; see ResumeAnalysis.
bool analysis_interrupted;

void AnalysisSearch() {
  analysis_interrupted = false;
  stopped_for_room = 0;
  if (!SearchablePosition(game_wtm)) return;
  thinking = 1;
  // Analysis looks at the position itself, never at a book.
  int saved_books = use_books;
  use_books = 0;
  RunThink(OpenEndedLimits());
  use_books = saved_books;
  thinking = 0;
  analysis_interrupted = stopped_for_room && analyze_mode;
}

void Ponder() {
  std::cout << std::endl;
  std::cout << "Starting pondering :" << std::endl;
  std::cout << std::endl;
  PrintBoard();
  thinking = 1;
  pondering = 1;
  RunThink(OpenEndedLimits());
  pondering = 0;
  thinking = 0;
}

// After the engine was asked to move: the result when the game is over,
// otherwise pondering when it is on.
void AfterReply() {
  // Under protocol 2 a "force" during the search leaves the move unplayed.
  if (force_mode || !PositionIsValid(game_wtm)) return;
  if (CountLegalMoves(game_wtm) == 0) {
    PrintGameResult();
    return;
  }
  // Lines that came during the search go first. A ping at the front has
  // nothing left before it, and the GUI may wait for its pong before it
  // moves; anything else waiting means the GUI has gone on without the
  // ponder search, so the main loop runs it and none starts.
  while (protocol_version >= 2 && !input_queue.empty() && input_queue.front().compare(0, 5, "ping ") == 0)
    ProcessQueueLine();
  if (!input_queue.empty()) return;
  // A weaker level thinks no further on the opponent's time than on its own.
  if (ponder_enabled && !PlayingElo()) Ponder();
}

// "time" and "otim" give the engine's and the opponent's clock, assigned to
// colours by the side the engine plays when they arrive; a later change of
// side takes the two values along.
void SetEngineSide(int side) {
  if (side != engine_side) {
    int t = white_clock;
    white_clock = black_clock;
    black_clock = t;
  }
  engine_side = side;
}

void UserMove(const char* line) {
  // Pseudo-legal moves that leave the own king in check, and texts that
  // match no move, are refused: the game stays as it was.
  Move m = 0;
  if (PositionIsValid(game_wtm)) {
    const int castling = CastlingTextSide(line);
    m = castling ? FindCastling(game_wtm, castling > 0) : FindCoordinateMove(game_wtm, line);
  }
  if (!m) {
    const char* end = std::strchr(line, ' ');
    std::cout << "Illegal move: " << std::string(line, end ? end - line : std::strlen(line)) << std::endl;
    return;
  }
  std::cout << "The board looks like this :" << std::endl;
  PrintBoard();
  PlayGivenMove(m);
  game_wtm = 1 - game_wtm;
  if (analyze_mode) {
    AnalysisSearch();
    return;
  }
  if (force_mode) return;
  ReplyMove();
  AfterReply();
}

void NewGame() {
  // "new" also sets the variant back to the usual game.
  fischer_random = 0;
  ClearHT();
  ClearPawnHash();
  SetInitialPosition();
  engine_side = 0;
  post_mode = 1;
  game_wtm = 1;
  white_clock = black_clock = 6000;
  pondering = 0;
  position_edited = 0;
  force_mode = 0;
  ResetGame(1);
  // The GUI's "new" also ends the depth limit of the last game.
  sd_depth = 0;
  ForgetLastSearch();
}

void SendFeatures() {
  std::cout << "feature myname=\"Quelm " << QUELM_VERSION << "\" setboard=1 ping=1 sigint=0 sigterm=0 reuse=1 analyze=1 colors=1"
               " usermove=0 san=0 time=1 draw=1 smp=1 memory=1 variants=\"normal,fischerandom\""
            << std::endl;
  for (const ProtocolOption& o : ProtocolOptions())
    if (o.protocols & FOR_XBOARD) std::cout << XboardFeatureLine(o) << std::endl;
  std::cout << "feature done=1" << std::endl;
}

// "option NAME=VALUE", the GUI's setting of an option announced with the
// features ("option NAME" presses a button). False for a name the engine
// does not offer, or a value missing; a value out of range is answered here.
bool SetOption(const char* text) {
  const char* eq = std::strchr(text, '=');
  std::string name = eq ? std::string(text, eq - text) : std::string(text);
  const ProtocolOption* o = FindProtocolOption(name, FOR_XBOARD);
  if (!o || (!eq && o->kind != OPTION_BUTTON)) return false;
  std::string value = eq ? eq + 1 : "";
  std::vector<std::string> notes;
  if (!SetProtocolOption(*o, value, &notes)) {
    std::cout << XboardBadValue(*o, value) << std::endl;
    return true;
  }
  for (const std::string& n : notes) std::cout << n << std::endl;
  return true;
}

// "cores N": the GUI's limit on the processors the engine may use; the
// search runs that many threads.
void SetCores(const char* text) {
  while (*text == ' ') text++;
  long long n;
  if (!ParseNumber(text, &n) || n < 1 || n > MAX_SEARCH_THREADS) {
    std::cout << "Invalid number of cores (1.." << MAX_SEARCH_THREADS << "), kept at " << SearchThreads() << " : ["
              << text << "]" << std::endl;
    return;
  }
  std::vector<std::string> messages;
  SetSearchThreads((int)n, &messages);
  PrintLines(messages);
}

void SetBoard(const char* fen) {
  ReadEpd(fen);
  ClearHT();
  ClearPawnHash();
  game_wtm = pos.wtm;
  position_edited = 1;
  ResetGame(game_wtm);
  ForgetLastSearch();
  if (!SearchablePosition(game_wtm)) {
    std::cout << "tellusererror Illegal position" << std::endl;
    return;
  }
  if (analyze_mode) AnalysisSearch();
}

// Reads a decimal number with an optional fraction ("12", "0.1") from the
// first digit on; nullptr when no digit follows.
const char* NextNumber(const char* p, double* value) {
  while (*p && !(*p >= '0' && *p <= '9')) p++;
  if (!*p) return nullptr;
  double v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
  if (*p == '.' && p[1] >= '0' && p[1] <= '9') {
    p++;
    double scale = 0.1;
    while (*p >= '0' && *p <= '9') {
      v += (*p++ - '0') * scale;
      scale /= 10;
    }
  }
  *value = v;
  return p;
}

}  // namespace

void ResumeAnalysis() {
  if (!analysis_interrupted) return;
  analysis_interrupted = false;
  if (analyze_mode && input_queue.empty()) AnalysisSearch();
}

bool ParseLevel(const char* text) {
  // Base times beyond this (over 100 days) are clipped so clocks stay in range.
  constexpr double MAX_BASE = 10000000;
  bool colon_form = std::strchr(text, ':') != nullptr;
  double moves, minutes, seconds = 0, increment;
  const char* p = NextNumber(text, &moves);
  if (!p) return false;
  const char* after_moves = p;
  p = NextNumber(p, &minutes);
  if (!p) return false;
  // Nothing but blanks may stand before the numbers: "level abc 5 0" is no level.
  for (const char* c = text; c < after_moves; c++)
    if (!(*c == ' ' || *c == '\t' || (*c >= '0' && *c <= '9'))) return false;
  level_moves = moves > MAX_NUMBER ? MAX_NUMBER : (int)moves;
  if (colon_form) {
    const char* q = NextNumber(p, &seconds);
    p = q;
  }
  double base = minutes * 60 + seconds;
  level_base = (int)std::lround(base > MAX_BASE ? MAX_BASE : base);
  if (!p) return true;
  p = NextNumber(p, &increment);
  if (!p) return true;
  level_increment = increment > MAX_BASE ? MAX_BASE : increment;
  return true;
}

TimeBudget SetupTime() {
  ClockState clock;
  clock.own_clock = engine_side ? white_clock : black_clock;
  clock.increment = level_increment;
  // With "level 40 ..." each side gets the base time again after every 40
  // of its moves, counted from the start of the game.
  clock.moves_to_go = 0;
  if (level_moves > 0) {
    int n = GameLength();
    int first_to_move = n % 2 ? 1 - game.wtm : game.wtm;
    int own_moves = first_to_move == engine_side ? (n + 1) / 2 : n / 2;
    clock.moves_to_go = level_moves - own_moves % level_moves;
  }
  clock.game_length = GameLength();
  std::cout << "Setup Time : " << level_increment << std::endl;
  return MoveBudget(clock);
}

void SendMove(Move m, int castling) {
  // In Fischer random castling is sent as O-O or O-O-O.
  if (fischer_random && castling) std::cout << "move " << (castling > 0 ? "O-O" : "O-O-O") << std::endl;
  else std::cout << "move " << CoordinateText(m) << std::endl;
}

void AnswerDraw() {
  bool drawn = root_info.n_moves > 0 && root_info.moves[0].score == 0;
  // A protocol 2 GUI reads an acceptance only as a draw offer of the
  // engine's own, and a refusal as silence.
  if (protocol_version >= 2) {
    if (drawn) std::cout << "offer draw" << std::endl;
    return;
  }
  std::cout << (drawn ? "I accept" : "I decline") << std::endl;
}

SearchLimits MoveLimits() {
  SearchLimits limits = OpenEndedLimits();
  if (st_hundredths > 0) {
    // A fixed time a move; a clock that holds less still caps it.
    limits.time = FixedBudget(st_hundredths);
    if (level_given) {
      int own = engine_side ? white_clock : black_clock;
      int cap = std::max(own - (move_overhead_ms + 9) / 10, 2) / 2;
      if (cap < st_hundredths) limits.time = TimeBudget{cap, true};
    }
  } else if (sd_depth == 0 || level_given) {
    // A depth limit alone searches to its depth; with a clock the clock
    // still decides how long.
    limits.time = SetupTime();
  }
  return limits;
}

bool ReplyMove() {
  SearchLimits limits = MoveLimits();
  // A game move under the clock alone (no st, no sd): what a weaker level
  // paces itself by.
  if (limits.time.fits_clock && st_hundredths == 0 && sd_depth == 0)
    limits.game_time_ms = (int64_t)limits.time.hundredths * 10;
  if (!SearchablePosition(game_wtm)) return false;
  thinking = 1;
  Move m = RunThink(limits);
  thinking = 0;
  if (analyze_mode) return false;
  // "force" under protocol 2 stopped the search: the GUI has taken the move
  // back from the engine, so it is neither played nor sent.
  if (force_mode && protocol_version >= 2) return false;
  if (!m && CountLegalMoves(game_wtm) > 0 && PopCount(pos.occupied) > 2) {
    // Stopped before its first iteration ended ("?" at once): any legal move
    // beats a false claim that the game is over.
    m = FirstLegalMove(game_wtm);
  }
  if (m && !IsLegalMove(m, game_wtm)) {
    std::cout << "Search move not legal here, playing the first legal move" << std::endl;
    m = FirstLegalMove(game_wtm);
  }
  if (m) {
    const int castling = CastlingSide(m);
    PlayGivenMove(m);
    game_wtm = 1 - game_wtm;
    SendMove(m, castling);
    return true;
  }
  PrintGameResult();
  return false;
}

void ShowHint() {
  SearchLimits limits = MoveLimits();
  if (!SearchablePosition(game_wtm)) return;
  thinking = 1;
  Move m = RunThink(limits);
  thinking = 0;
  if (m) std::cout << "Hint: " << CoordinateText(m) << std::endl;
}

namespace {

// The protocol's answers to a line it cannot use; the state stays as it was.
void UnknownCommand(const std::string& word) { std::cout << "Error (unknown command): " << word << std::endl; }
void BadArgument(const char* line) { std::cout << "Error (bad argument): " << line << std::endl; }

// The argument as a whole number in low..high, blanks around it allowed.
bool NumberArgument(const char* text, long long low, long long high, long long* n) {
  std::string t = text;
  t.erase(0, t.find_first_not_of(" \t"));
  t.erase(t.find_last_not_of(" \t") + 1);
  return ParseNumber(t, n) && *n >= low && *n <= high;
}

// Commands a GUI sends that need no answer and change nothing here.
bool QuietlyAccepted(const std::string& word) {
  static const char* const words[] = {"xboard", "accepted", "rejected", "result", "name", "computer",
                                      "random", "ics",      "rating",   "."};
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

bool KnownCommand(const std::string& word, bool v2) {
  static const char* const words[] = {"level", "new",   "hash", "cores", "draw",   "books",   "time", "otim",
                                      "sd",    "st",    "post", "nopost", "force", "white",   "black", "hard",
                                      "easy",  "go",    "hint", "edit",  "undo",   "remove",  "print", "analyze",
                                      "exit",  "help",  "protover"};
  static const char* const v2_words[] = {"memory", "ping", "setboard", "option"};
  for (const char* w : words)
    if (word == w) return true;
  if (v2)
    for (const char* w : v2_words)
      if (word == w) return true;
  return false;
}

void PrintCommandHelp() {
  static const char* const lines[] = {
      "Commands (xboard protocol; moves in coordinates, e2e4, e7e8q):",
      "  new, force, go, white, black, hint, undo, remove, edit, setboard FEN (protocol 2)",
      "  level MOVES MINUTES[:SECONDS] INCREMENT, time T, otim T (hundredths), st SECONDS, sd PLIES",
      "  analyze, exit, post, nopost, hard, easy, draw, books on, books off, print",
      "  protover N, ping N, option NAME=VALUE, memory MB, cores N, hash MB, ?, ., quit",
  };
  for (const char* l : lines) std::cout << l << std::endl;
}

}  // namespace

void ExecuteCommand(const char* line) {
  bool v2 = protocol_version >= 2;
  if (CoordinateMoveLength(line) > 0 || CastlingTextSide(line)) {
    UserMove(line);
    return;
  }
  // The command word, and the text after it.
  const char* blank = std::strchr(line, ' ');
  std::string word = blank ? std::string(line, blank - line) : std::string(line);
  const char* rest = blank ? blank + 1 : line + std::strlen(line);
  long long n = 0;
  if (word == "level") {
    if (!ParseLevel(rest)) return BadArgument(line);
    white_clock = black_clock = level_base * 100;
    level_given = true;
  } else if (word == "new") {
    NewGame();
  } else if (word == "variant") {
    // Fischer random starts from the setboard the GUI sends next.
    std::string v = rest;
    v.erase(v.find_last_not_of(" \t") + 1);
    if (v == "fischerandom") fischer_random = 1;
    else if (v == "normal") fischer_random = 0;
    else return BadArgument(line);
  } else if (word == "hash" || (v2 && word == "memory")) {
    // "memory" is the GUI's share of memory for the engine: its tables are sized to it.
    if (!NumberArgument(rest, 0, MAX_WHOLE, &n)) return BadArgument(line);
    SetHashMemory((long)std::min(n, (long long)MAX_NUMBER));
    // The GUI's option dialog shows the size in force, not the one announced.
    if (v2)
      if (const ProtocolOption* o = FindProtocolOption("Hash", FOR_XBOARD)) std::cout << XboardFeatureLine(*o) << std::endl;
  } else if (word == "cores") {
    SetCores(rest);
  } else if (word == "draw") {
    AnswerDraw();
  } else if (word == "books") {
    if (Equal(rest, "on")) use_books = 1;
    else if (Equal(rest, "off")) use_books = 0;
    else return BadArgument(line);
  } else if (word == "time" || word == "otim") {
    if (!NumberArgument(rest, -MAX_WHOLE, MAX_WHOLE, &n)) return BadArgument(line);
    // A clock below zero (the GUI lets it run on past the flag) has no time left.
    int clock = (int)std::clamp(n, 0LL, (long long)MAX_NUMBER);
    if (word == "time") white_clock = black_clock = clock;
    else (engine_side ? black_clock : white_clock) = clock;
  } else if (word == "sd") {
    if (!NumberArgument(rest, 0, MAX_WHOLE, &n)) return BadArgument(line);
    std::cout << "search depth mode sd = " << (n > MAX_NUMBER ? MAX_NUMBER : n) << std::endl;
    sd_depth = n > MAX_DEPTH ? MAX_DEPTH : (int)n;
  } else if (word == "st") {
    if (!NumberArgument(rest, 0, MAX_WHOLE, &n)) return BadArgument(line);
    std::cout << "search time mode st = " << (n > MAX_NUMBER ? MAX_NUMBER : n) << std::endl;
    // Seconds on the wire, hundredths in the search.
    st_hundredths = n > MAX_NUMBER / 100 ? MAX_NUMBER : (int)n * 100;
  } else if (word == "post" && !*rest) {
    post_mode = 1;
  } else if (word == "nopost" && !*rest) {
    post_mode = 0;
  } else if (word == "force" && !*rest) {
    force_mode = 1;
  } else if (word == "white" && !*rest) {
    SetEngineSide(1);
  } else if (word == "black" && !*rest) {
    SetEngineSide(0);
  } else if (word == "hard" && !*rest) {
    ponder_enabled = 1;
  } else if (word == "easy" && !*rest) {
    ponder_enabled = 0;
  } else if (word == "go" && !*rest) {
    force_mode = 0;
    if (v2) {
      // The engine takes the side to move, whatever it played before.
      SetEngineSide(game_wtm);
      if (ReplyMove()) AfterReply();
    } else if (game_wtm == engine_side) {
      ReplyMove();
    }
  } else if (word == "hint" && !*rest) {
    force_mode = 0;
    ShowHint();
  } else if (word == "edit" && !*rest) {
    EditMode();
    position_edited = 1;
    ForgetLastSearch();
    if (analyze_mode) AnalysisSearch();
  } else if (word == "undo" && !*rest) {
    if (GameLength() > 0) {
      TakeBack();
      game_wtm = 1 - game_wtm;
      if (analyze_mode) AnalysisSearch();
    }
  } else if (word == "remove" && !*rest) {
    if (GameLength() >= 2) {
      TakeBack();
      TakeBack();
      if (analyze_mode) AnalysisSearch();
    }
  } else if (word == "print" && !*rest) {
    PrintBoard();
  } else if (word == "analyze" && !*rest) {
    analyze_mode = 1;
    AnalysisSearch();
  } else if (word == "exit" && !*rest) {
    analyze_mode = 0;
  } else if (word == "help") {
    PrintCommandHelp();
  } else if (word == "protover") {
    if (!NumberArgument(rest, 0, MAX_NUMBER, &n)) return BadArgument(line);
    protocol_version = n >= 2 ? (int)n : 1;
    if (protocol_version >= 2) SendFeatures();
  } else if (v2 && word == "ping") {
    std::cout << "pong" << (line + 4) << std::endl;
  } else if (v2 && word == "setboard" && blank) {
    SetBoard(rest);
  } else if (v2 && word == "option" && blank) {
    if (!SetOption(rest)) BadArgument(line);
  } else if (QuietlyAccepted(word)) {
    // Said for the GUI's own sake ("result", "name", "computer", ...).
  } else if (KnownCommand(word, v2)) {
    BadArgument(line);  // a command of ours with an argument it cannot use
  } else if (!word.empty()) {
    UnknownCommand(word);
  }
}

