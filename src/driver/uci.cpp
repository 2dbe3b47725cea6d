#include "driver/uci.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

#include "board/epd.h"
#include "board/move_text.h"
#include "core/clock.h"
#include "book/book.h"
#include "book/polyglot.h"
#include "core/output.h"
#include "core/score.h"
#include "core/settings.h"
#include "core/stats.h"
#include "driver/input.h"
#include "driver/options.h"
#include "driver/protocol_options.h"
#include "game/game_record.h"
#include "movegen/make.h"
#include "movegen/position_check.h"
#include "search/hash.h"
#include "driver/engine_move.h"
#include "search/iterate.h"
#include "search/limits.h"
#include "search/rootmove.h"
#include "search/search.h"
#include "search/search_memory.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "tablebases/tablebases.h"

namespace {

// A "position" line of a long game runs to a few thousand characters; far
// longer lines are refused rather than kept in memory.
constexpr size_t MAX_LINE = 1 << 20;
// Lines kept while a search runs; more than a GUI ever sends at once.
constexpr size_t MAX_WAITING = 1000;
// Times beyond this (about eleven days) are clipped, so budgets stay in range.
constexpr long long MAX_MS = 1000000000;
// Progress lines (the root move being searched, a score outside the
// window) come only after this long, when a GUI has time to show them.
constexpr long long PROGRESS_AFTER_MS = 1000;
// The longest mate "go mate" looks for, in moves.
constexpr long long MAX_MATE_MOVES = 100;

// ---- Position ----------------------------------------------------------

bool have_position;
bool setup_needed;              // "ucinewgame": the next position is set up afresh
std::string current_base;       // "startpos" or the normalised FEN
std::vector<std::string> current_moves;
int side_to_move = 1;

// ---- Search ------------------------------------------------------------

struct SearchState {
  bool running;
  bool pondering;        // "go ponder" and no "ponderhit" yet
  bool infinite;         // bestmove only after "stop"
  bool stop;
  long long start_ms;
  long long deadline_ms;  // -1 = none
  long long budget_ms;    // from the clocks or movetime; -1 = none
  int material;           // of the root position, in pawns (for the chances shown)
  int lines;              // best lines shown
  bool quit;              // "quit" came during the search: answer, then end
};
SearchState search;

void Info(const std::string& text) { ProtocolLine("info string " + text); }

// Messages about bad input show this much of it, so each stays one short line.
constexpr size_t EXCERPT = 60;

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// In Fischer random mode castling is sent as the king taking its own rook.
std::string MoveString(Move m) { return fischer_random ? KingTakesRookText(m) : CoordinateText(m); }

// A move of the protocol: coordinates and an optional promotion letter, nothing more.
bool MoveTextOk(const std::string& t) { return (size_t)CoordinateMoveLength(t.c_str()) == t.size(); }

// ---- Search control, also from inside the search -------------------------

void StopSearch() {
  search.stop = true;
  time_budget = -1;
}

void PonderHit() {
  if (!search.pondering) return;
  search.pondering = false;
  if (search.budget_ms < 0) return;
  // The clock runs from now on; time already spent pondering on the right
  // move counts, but a quarter of the budget is always left to finish.
  long long now = NowMs();
  search.deadline_ms = std::max(search.start_ms + search.budget_ms, now + search.budget_ms / 4);
}

// Lines that take effect at once while a search runs; the rest wait. A line
// behind a "position", "go" or "ucinewgame" belongs to the search that one
// starts, not to the one running now.
void ServiceImmediate() {
  for (auto it = input_queue.begin(); it != input_queue.end();) {
    std::string w = UciCommandWord(*it);
    if (w == "position" || w == "go" || w == "ucinewgame") return;
    if (w == "quit") {
      // The running search answers first; the main loop then ends the program.
      search.quit = true;
      StopSearch();
      return;
    }
    if (w == "isready") {
      ProtocolLine("readyok");
    } else if (w == "stop") {
      StopSearch();
    } else if (w == "ponderhit") {
      PonderHit();
    } else {
      ++it;
      continue;
    }
    it = input_queue.erase(it);
  }
}

void Deliver(const std::string& line) {
  if (UciCommandWord(line).empty()) return;
  // While idle every line is executed before more input is read; during a
  // search lines pile up, and a flood of them is refused rather than kept.
  if (search.running && input_queue.size() >= MAX_WAITING) {
    Info("too many lines waiting, line ignored: " + Excerpt(line, EXCERPT));
    return;
  }
  input_queue.push_back(line);
  if (search.running) ServiceImmediate();
}

void OverlongLine(const std::string&) {
  Info("input line longer than " + std::to_string(MAX_LINE) + " characters ignored");
}

const LineRules UCI_LINES = {MAX_LINE, false, Deliver, OverlongLine, nullptr};

// The search calls this every 2048 nodes.
void PollDuringSearch() {
  ReadInput(0);
  // Nothing could end an open-ended search once input has ended.
  if (input_eof && (search.pondering || search.infinite)) StopSearch();
  if (search.stop) time_budget = -1;
  if (search.deadline_ms >= 0 && NowMs() >= search.deadline_ms) time_budget = -1;
}

// Nodes, speed, table use and time, as every progress line ends before its variation.
std::string Counters(long long ms) {
  long long nodes = TotalNodes() + TotalQNodes();
  return " nodes " + std::to_string(nodes) + " nps " + std::to_string(ms > 0 ? nodes * 1000 / ms : 0) +
         " hashfull " + std::to_string(HashFullPermille()) + " time " + std::to_string(ms);
}

// " wdl W D L" when the GUI asked for it, from the root position's material.
std::string WdlText(int score) {
  if (!show_wdl_option) return "";
  WdlChances c = WdlFromScore(score, search.material);
  return " wdl " + std::to_string(c.win) + " " + std::to_string(c.draw) + " " + std::to_string(c.loss);
}

std::string DepthText() { return "info depth " + std::to_string(iteration) + " seldepth " + std::to_string(sel_depth); }

void ReportIteration() {
  long long ms = NowMs() - search.start_ms;
  for (int i = 0; i < ShownLines(); i++) {
    const RootMove& r = root_info.moves[i];
    std::string line = DepthText();
    if (search.lines > 1) line += " multipv " + std::to_string(i + 1);
    line += " score " + UciScore(r.score) + WdlText(r.score) + Counters(ms);
    if (r.pv_length > 0) {
      line += " pv";
      for (int k = 0; k < r.pv_length; k++) line += " " + MoveString(r.pv[k]);
    } else if (r.move) {
      line += " pv " + MoveString(r.move);
    }
    ProtocolLine(line);
  }
}

void ReportRootMove(Move m, int number) {
  if (NowMs() - search.start_ms < PROGRESS_AFTER_MS) return;
  ProtocolLine("info depth " + std::to_string(iteration) + " currmove " + MoveString(m) + " currmovenumber " +
               std::to_string(number));
}

// The first move of an iteration (of a line) fell outside its window and is
// searched again: its score so far is a bound.
void ReportBound(Move m, int score, int flag) {
  long long ms = NowMs() - search.start_ms;
  if (ms < PROGRESS_AFTER_MS || root_info.searching >= ShownLines()) return;
  std::string line = DepthText();
  if (search.lines > 1) line += " multipv " + std::to_string(root_info.searching + 1);
  line += " score " + UciScore(score) + (flag == FAIL_HIGH ? " lowerbound" : " upperbound") + WdlText(score) + Counters(ms) +
          " pv " + MoveString(m);
  ProtocolLine(line);
}

void InstallReports() {
  SetPollHook(PollDuringSearch);
  SetIterationHook(ReportIteration);
  SetRootMoveHook(ReportRootMove);
  SetRootBoundHook(ReportBound);
}

// ---- Position ------------------------------------------------------------

// Plays moves[first..] into the game record up to the first illegal one;
// returns how many of the list stand played (moves.size() when all).
size_t PlayMoves(const std::vector<std::string>& moves, size_t first) {
  for (size_t i = first; i < moves.size(); i++) {
    Move m = FindCoordinateMove(side_to_move, moves[i].c_str());
    if (!m) return i;
    // Beyond the record's room the oldest moves are forgotten, as in xboard play.
    PlayGivenMove(m);
    side_to_move = 1 - side_to_move;
  }
  return moves.size();
}

// Sets up the base position; an empty text, or why it cannot be searched.
std::string SetUp(const std::string& base) {
  if (base == "startpos")
    SetInitialPosition();
  else
    ReadEpd(base.c_str());
  side_to_move = pos.wtm;
  // The master opening book follows games from the initial position only.
  position_edited = base != "startpos";
  ResetGame(side_to_move);
  if (const char* problem = PositionProblem(side_to_move)) return std::string("illegal position: ") + problem;
  return "";
}

// A position line that names no position the engine can set up leaves it
// without one: a "go" never answers for a position the GUI did not send.
void RefusePosition(const std::string& why) {
  Info(why + ", no position: go answers bestmove 0000 until a good one comes");
  have_position = false;
}

void PositionCommand(const std::string& line) {
  std::vector<std::string> w = Words(line);
  size_t i = 1;
  std::string base;
  if (i < w.size() && w[i] == "startpos") {
    base = "startpos";
    i++;
  } else if (i < w.size() && w[i] == "fen") {
    std::string text;
    for (i++; i < w.size() && w[i] != "moves"; i++) text += (text.empty() ? "" : " ") + w[i];
    std::string why;
    if (!NormalizeFen(text, &base, &why)) {
      RefusePosition("bad fen (" + why + "): " + Excerpt(text, EXCERPT));
      return;
    }
  } else {
    RefusePosition("position needs startpos or fen: " + Excerpt(line, EXCERPT));
    return;
  }
  std::vector<std::string> moves;
  if (i < w.size()) {
    if (w[i] != "moves") {
      RefusePosition("position: unexpected word " + Excerpt(w[i], EXCERPT));
      return;
    }
    moves.assign(w.begin() + (long)i + 1, w.end());
  }
  // A bad move ends the list: the moves before it are played, as far as the
  // game is known.
  std::string bad;
  for (size_t k = 0; k < moves.size(); k++) {
    if (!MoveTextOk(moves[k])) {
      bad = "malformed move " + Excerpt(moves[k], EXCERPT) + " (move " + std::to_string(k + 1) + " of the list)";
      moves.resize(k);
      break;
    }
  }

  // A GUI repeats the whole game before every search: when it only adds
  // moves to the current position, just those are played, and what the
  // search learned about the game stays in its tables.
  bool extends = have_position && !setup_needed && base == current_base && moves.size() >= current_moves.size() &&
                 std::equal(current_moves.begin(), current_moves.end(), moves.begin());
  if (!extends) {
    std::string problem = SetUp(base);
    if (!problem.empty()) {
      RefusePosition(problem);
      return;
    }
  }
  size_t played = PlayMoves(moves, extends ? current_moves.size() : 0);
  if (played < moves.size() && bad.empty())
    bad = "illegal move " + moves[played] + " (move " + std::to_string(played + 1) + " of the list)";
  moves.resize(played);
  if (!bad.empty()) Info(bad + ", the moves before it are played");
  have_position = true;
  setup_needed = false;
  current_base = base;
  current_moves = std::move(moves);
}

// ---- Options -------------------------------------------------------------

void SendHandshake() {
  ProtocolLine(std::string("id name Quelm ") + QUELM_VERSION);
  ProtocolLine("id author the Quelm developers");
  for (const ProtocolOption& o : ProtocolOptions())
    if (o.protocols & FOR_UCI) ProtocolLine(UciOptionLine(o));
  ProtocolLine("uciok");
  std::string book = DefaultBookInUse();
  if (!book.empty()) Info("opening book " + book + " (polyglot, found in the standard places)");
}

void SetOptionCommand(const std::string& line) {
  std::vector<std::string> w = Words(line);
  if (w.size() < 3 || w[1] != "name") {
    Info("setoption needs: setoption name <id> [value <x>]");
    return;
  }
  size_t i = 2;
  std::string name;
  for (; i < w.size() && w[i] != "value"; i++) name += (name.empty() ? "" : " ") + w[i];
  std::string value;
  bool has_value = i < w.size();
  if (has_value) {
    // The value keeps its inner spaces (a folder name may have them).
    size_t at = line.find(" value");
    value = at == std::string::npos ? "" : line.substr(at + 6);
    size_t b = value.find_first_not_of(" \t"), e = value.find_last_not_of(" \t");
    value = b == std::string::npos ? "" : value.substr(b, e - b + 1);
  }
  const ProtocolOption* o = FindProtocolOption(name, FOR_UCI);
  if (!o) {
    Info("unknown option: " + Excerpt(name, EXCERPT));
    return;
  }
  if ((o->kind == OPTION_SPIN || o->kind == OPTION_CHECK) && value.empty()) {
    Info("option " + name + " needs a value");
    return;
  }
  std::vector<std::string> notes;
  if (!SetProtocolOption(*o, value, &notes)) {
    Info(UciBadValue(*o, Excerpt(value, EXCERPT)));
    return;
  }
  for (const std::string& n : notes) Info(n);
}

// ---- Go ------------------------------------------------------------------

struct GoCommand {
  long long wtime = -1, btime = -1, winc = 0, binc = 0, movetime = -1, nodes = 0;
  int movestogo = 0, depth = 0, mate = 0;
  bool infinite = false, ponder = false;
  std::vector<std::string> searchmoves;
};

// Reads "go"'s words; a bad or missing number is reported and its word ignored.
GoCommand ParseGo(const std::string& line) {
  GoCommand go;
  std::vector<std::string> w = Words(line);
  for (size_t i = 1; i < w.size(); i++) {
    const std::string& k = w[i];
    if (k == "infinite") {
      go.infinite = true;
      continue;
    }
    if (k == "ponder") {
      go.ponder = true;
      continue;
    }
    if (k == "searchmoves") {
      while (i + 1 < w.size() && MoveTextOk(w[i + 1])) go.searchmoves.push_back(w[++i]);
      continue;
    }
    static const char* const numeric[] = {"wtime", "btime",    "winc",  "binc", "movestogo",
                                          "movetime", "depth", "nodes", "mate"};
    auto is_numeric = [&](const std::string& t) {
      return std::find(std::begin(numeric), std::end(numeric), t) != std::end(numeric);
    };
    if (!is_numeric(k)) {
      Info("go: unknown word " + Excerpt(k, EXCERPT) + " ignored");
      continue;
    }
    long long v;
    if (i + 1 >= w.size() || !ParseNumber(w[i + 1], &v)) {
      Info("go: " + k + " needs a whole number, ignored");
      // A malformed value goes with its word; a following keyword stays.
      if (i + 1 < w.size() && !is_numeric(w[i + 1]) && w[i + 1] != "infinite" && w[i + 1] != "ponder" &&
          w[i + 1] != "searchmoves")
        i++;
      continue;
    }
    i++;
    if (k == "mate") {
      if (v < 1)
        Info("go: mate " + std::to_string(v) + " below 1, ignored");
      else
        go.mate = (int)std::min(v, MAX_MATE_MOVES);
    } else if (k == "wtime" || k == "btime") {
      if (v < 0) Info("go: " + k + " " + std::to_string(v) + " below 0, taken as 0");
      (k == "wtime" ? go.wtime : go.btime) = std::min(std::max(v, 0LL), MAX_MS);
    } else if (k == "winc" || k == "binc") {
      if (v < 0) Info("go: " + k + " " + std::to_string(v) + " below 0, taken as 0");
      (k == "winc" ? go.winc : go.binc) = std::min(std::max(v, 0LL), MAX_MS);
    } else if (k == "movestogo") {
      if (v < 1)
        Info("go: movestogo " + std::to_string(v) + " below 1, ignored");
      else
        go.movestogo = (int)std::min(v, 10000LL);
    } else if (k == "movetime") {
      if (v < 0)
        Info("go: movetime " + std::to_string(v) + " below 0, ignored");
      else
        go.movetime = std::min(v, MAX_MS);
    } else if (k == "depth") {
      if (v < 1) {
        Info("go: depth " + std::to_string(v) + " below 1, ignored");
      } else if (v > MAX_DEPTH) {
        Info("go: depth " + std::to_string(v) + " beyond the deepest search, " + std::to_string(MAX_DEPTH) + " used");
        go.depth = MAX_DEPTH;
      } else {
        go.depth = (int)v;
      }
    } else {  // nodes
      if (v < 1)
        Info("go: nodes " + std::to_string(v) + " below 1, ignored");
      else
        go.nodes = v;
    }
  }
  return go;
}

// The ponder move is sent only when it is legal after the best move: a line
// from the tables is not trusted blindly, since the GUI would play it.
Move CheckedPonderMove(Move best, Move ponder, int wtm) {
  if (!ponder) return 0;
  SaveState(0);
  MakeMove(best, 0, wtm);
  bool legal = IsLegalMove(ponder, 1 - wtm);
  UnmakeMove(best, 0, wtm);
  return legal ? ponder : 0;
}

void SendBestMove(Move m, Move ponder, int wtm) {
  Move list[MAX_MOVES];
  Move* end = GenerateLegalMoves(list, wtm);
  if (list == end) {
    Info(KingCapturePossible(1 - wtm) ? "no legal move: checkmate" : "no legal move: stalemate");
    ProtocolLine("bestmove 0000");
    return;
  }
  if (!m || std::find(list, end, m) == end) {
    // Stopped before anything was found, or only the two kings are left:
    // a legal move beats none.
    m = list[0];
    ponder = FirstLegalReply(m, wtm);
  }
  if (book_move_found)
    Info("book move " + MoveString(m) + " from " +
         (BookMoveFromPolyglot() ? PolyglotBookName() : std::string("the opening book (book.bin)")));
  ponder = CheckedPonderMove(m, ponder, wtm);
  std::string line = "bestmove " + MoveString(m);
  if (ponder) line += " ponder " + MoveString(ponder);
  ProtocolLine(line);
}

// The legal moves of a "searchmoves" list; each other one is reported, and a
// list without a legal move is reported once and leaves every move.
std::vector<Move> LegalSearchMoves(const std::vector<std::string>& texts, int wtm) {
  std::vector<Move> moves;
  std::vector<std::string> illegal;
  for (const std::string& t : texts) {
    Move m = FindCoordinateMove(wtm, t.c_str());
    if (m)
      moves.push_back(m);
    else
      illegal.push_back(t);
  }
  if (moves.empty() && !illegal.empty()) {
    Info("go: searchmoves names no legal move, every move is searched");
    return moves;
  }
  for (const std::string& t : illegal) Info("go: searchmoves " + Excerpt(t, EXCERPT) + " is not legal here, left out");
  return moves;
}

void GoCommandRun(const std::string& line) {
  GoCommand go = ParseGo(line);
  if (!have_position) {
    Info("go before any position: send position startpos or position fen first");
    ProtocolLine("bestmove 0000");
    return;
  }
  int wtm = side_to_move;
  long long own = wtm ? go.wtime : go.btime;
  long long inc = wtm ? go.winc : go.binc;
  // A clock given for the other side only is no analysis: the side to move
  // has no time left but what the move brings.
  if (own < 0 && (wtm ? go.btime : go.wtime) >= 0) {
    Info(std::string("go: no ") + (wtm ? "wtime" : "btime") + " for the side to move, its clock taken as 0");
    own = inc;
  }
  search = SearchState();
  search.budget_ms = -1;
  search.deadline_ms = -1;
  if (own >= 0) search.budget_ms = ClockBudgetMs(own, inc, go.movestogo, GameLength());
  if (go.movetime >= 0) search.budget_ms = search.budget_ms < 0 ? go.movetime : std::min(search.budget_ms, go.movetime);
  // A mate search ends when it has its mate: no analysis that waits for "stop".
  search.infinite = go.infinite || (search.budget_ms < 0 && go.depth == 0 && go.nodes == 0 && go.mate == 0);
  search.pondering = go.ponder;
  search.lines = multi_pv_option;
  search.running = true;
  search.start_ms = NowMs();
  search.material = MaterialInPawns(pos);
  // A game move under the clock alone: what a weaker level paces itself by,
  // and what the default search scales by its progress up to a hard limit.
  const bool clock_move = own >= 0 && go.movetime < 0 && go.depth == 0 && go.nodes == 0 && go.mate == 0 &&
                          !search.infinite && !search.pondering;
  if (!search.pondering && search.budget_ms >= 0) {
    long long most = search.budget_ms;
    if (clock_move && !classic_search) most = MoveHardLimit(search.budget_ms, own, 1000);
    search.deadline_ms = search.start_ms + most;
  }

  // The driver keeps the clock and the deadline (a stop that came with the
  // "go" takes effect at the first poll); the search's own budget only has
  // to last.
  SearchLimits limits;
  if (go.depth > 0) limits.depth = go.depth;
  limits.nodes = go.nodes;
  limits.mate = go.mate;
  limits.moves = LegalSearchMoves(go.searchmoves, wtm);
  limits.lines = multi_pv_option;
  if (clock_move) limits.game_time_ms = search.budget_ms;
  // Analysis looks at the position itself, not at the book, and searches
  // even a single legal move. A fixed depth, node count or mate goal asks for
  // a search too: only a game move (under a clock or a move time) may come
  // from a book.
  limits.analysis = search.infinite;
  int saved_books = use_books;
  if ((search.infinite && !search.pondering) || go.depth > 0 || go.nodes > 0 || go.mate > 0) use_books = 0;
  ServiceImmediate();  // a "stop", "quit" or "isready" that came with the "go"

  Move ponder = 0;
  Move m = GameMove(wtm, limits, &ponder);
  use_books = saved_books;
  // The search may end on its own (a mate found, a single reply, a book
  // move), but a ponder search or an analysis answers only when released.
  while (!search.stop && (search.pondering || search.infinite) && !input_eof) ReadInput(-1);

  search.running = false;
  SendBestMove(m, ponder, wtm);
  if (search.quit) std::exit(0);
}

// ---- Commands ------------------------------------------------------------

void Execute(const std::string& line) {
  std::string cmd = UciCommandWord(line);
  if (cmd.empty()) return;
  if (cmd == "uci") {
    SendHandshake();
  } else if (cmd == "isready") {
    ProtocolLine("readyok");
  } else if (cmd == "ucinewgame") {
    ResetSearchMemory();
    setup_needed = true;
  } else if (cmd == "setoption") {
    SetOptionCommand(line);
  } else if (cmd == "position") {
    PositionCommand(line);
  } else if (cmd == "go") {
    GoCommandRun(line);
  } else if (cmd == "quit") {
    std::exit(0);
  } else if (cmd == "stop" || cmd == "ponderhit" || cmd == "debug" || cmd == "register") {
    // No search to stop or release; no debug output or registration here.
  } else {
    Info("unknown command: " + Excerpt(line, EXCERPT));
  }
}

}  // namespace

std::string UciCommandWord(const std::string& line) {
  // Found in place: a long line is not split into words just for its first
  // one, and a word is never cut short (so "gobble" is not "go").
  size_t start = 0;
  while (start < line.size() && std::isspace((unsigned char)line[start])) start++;
  size_t end = start;
  while (end < line.size() && !std::isspace((unsigned char)line[end])) end++;
  return line.substr(start, end - start);
}

bool IsUciGreeting(const char* line) {
  std::vector<std::string> w = Words(line);
  return w.size() == 1 && w[0] == "uci";
}

long long ClockBudgetMs(long long own_ms, long long inc_ms, int moves_to_go, int game_length) {
  // The one time rule of the engine, shared with xboard play, counted on
  // the GUI's millisecond clock.
  return MoveBudgetMs(own_ms, inc_ms / 1000.0, moves_to_go, game_length);
}

std::string UciScore(int score) {
  if (score >= MATE_BOUND || score <= -MATE_BOUND) return "mate " + std::to_string(MateInMoves(score));
  return "cp " + std::to_string(score / 10);
}

bool NormalizeFen(const std::string& text, std::string* epd, std::string* why) {
  std::vector<std::string> f = Words(text);
  if (f.size() < 2) {
    *why = f.empty() ? "no fen" : "no side to move";
    return false;
  }
  if (f.size() > 6) {
    *why = "more than six fields";
    return false;
  }
  int rank = 0, file = 0;
  for (char c : f[0]) {
    if (c == '/') {
      if (file != 8) break;
      rank++;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else if (std::strchr("pnbrqkPNBRQK", c)) {
      if ((c == 'p' || c == 'P') && (rank == 0 || rank == 7)) {
        *why = "a pawn on the first or last rank";
        return false;
      }
      file++;
    } else {
      *why = std::string("unexpected character '") + (std::isprint((unsigned char)c) ? c : '?') + "' in the board";
      return false;
    }
    if (file > 8 || rank > 7) break;
  }
  if (rank != 7 || file != 8) {
    *why = "the board needs 8 ranks of 8 squares";
    return false;
  }
  if (f[1] != "w" && f[1] != "b") {
    *why = "the side to move must be w or b";
    return false;
  }
  std::string castle = "-";
  if (f.size() > 2 && f[2] != "-") {
    castle.clear();
    // KQkq, or the rooks' files (Shredder-FEN and X-FEN), each at most once,
    // put in the order the position reader takes: White's K, files, Q, then
    // Black's.
    for (char c : f[2]) {
      if (!std::strchr("KQkqABCDEFGHabcdefgh", c) || castle.find(c) != std::string::npos) {
        *why = "castling rights must be - or letters of KQkq or of the rooks' files";
        return false;
      }
      castle += c;
    }
    auto order = [](char c) { return c == 'K' ? 0 : c == 'Q' ? 2 : c == 'k' ? 3 : c == 'q' ? 5 : c < 'a' ? 1 : 4; };
    std::stable_sort(castle.begin(), castle.end(), [&](char a, char b) { return order(a) < order(b); });
  }
  std::string ep = "-";
  if (f.size() > 3 && f[3] != "-") {
    const std::string& e = f[3];
    if (e.size() != 2 || e[0] < 'a' || e[0] > 'h' || (e[1] != '3' && e[1] != '6')) {
      *why = "the en-passant square must be - or a square on rank 3 or 6";
      return false;
    }
    ep = e;
  }
  for (size_t i = 4; i < f.size(); i++) {
    long long v;
    if (!ParseNumber(f[i], &v) || v < 0) {
      *why = "the move counters must be whole numbers";
      return false;
    }
  }
  *epd = f[0] + " " + f[1] + " " + castle + " " + ep;
  return true;
}

void RunUci() {
  // From here on a GUI that accepts UCI lines only reads standard output.
  SilenceDiagnostics(true);
  InstallReports();
  // What was read beyond the greeting follows the UCI rules.
  SetLineRules(UCI_LINES);
  analyze_mode = 0;
  SendHandshake();
  for (;;) {
    while (!input_queue.empty()) {
      std::string line = input_queue.front();
      input_queue.pop_front();
      Execute(line);
    }
    if (input_eof) std::exit(0);
    ReadInput(-1);
  }
}

void RunUciText(const std::string& input) {
  InstallReports();
  have_position = false;
  setup_needed = false;
  current_base.clear();
  current_moves.clear();
  side_to_move = 1;
  search = SearchState();
  ponder_option = false;
  multi_pv_option = 1;
  analyze_mode = 0;
  // All of the input is there and ends after it, as after the last line of a pipe.
  LoadInput(input);
  SetLineRules(UCI_LINES);
  for (;;) {
    while (!input_queue.empty()) {
      std::string line = input_queue.front();
      input_queue.pop_front();
      Execute(line);
    }
    if (input_eof) break;
    ReadInput(-1);
  }
  ResetInput();
}
