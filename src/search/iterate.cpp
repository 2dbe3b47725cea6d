#include "search/iterate.h"

#include <algorithm>
#include <iostream>

#include "board/epd.h"
#include "game/game_record.h"
#include "board/move_text.h"
#include "core/clock.h"
#include "core/report.h"
#include "core/score.h"
#include "core/settings.h"
#include "movegen/make.h"
#include "movegen/movegen.h"
#include "game/notation.h"
#include "eval/psq.h"
#include "movegen/attacks.h"
#include "movegen/position_check.h"
#include "search/hash.h"
#include "search/order.h"
#include "search/rootmove.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/time_control.h"

int iteration;
int completed_iteration;
int root_score;
Move best_move;
int64_t search_start;
Move expected_move;
int iteration_output = ITERATION_DIAGNOSTIC;
// The lines the running search finds, and of them the lines its thinking
// output shows.
static int search_lines = 1;
static int output_lines = 1;
// The lines of the deepest finished iteration.
static FinishedLine finished_lines[MAX_MULTI_PV];
static int n_finished_lines = 0;

int RootLines() { return search_lines < root_info.n_moves ? search_lines : root_info.n_moves; }

int ShownLines() { return std::min(RootLines(), output_lines); }

int StandardScore(int score) {
  if (score >= MATE_BOUND) return 100000 + MateInMoves(score);
  if (score <= -MATE_BOUND) return -100000 + MateInMoves(score);
  return score / 10;
}

void ReportPosition() {
  if (report_open && !epd_mode) report << WriteEpd() << "\n" << BoardDiagram() << std::flush;
}

void PrintIteration() {
  int64_t elapsed = ReadClock() - search_start;
  int seconds = (int)(elapsed / 100);
  const RootMove& r = root_info.moves[0];
  if (iteration_output == ITERATION_DIAGNOSTIC) {
    std::cout << iteration << ".\t" << root_score / 10 << "\t" << seconds << "\t" << TotalNodes() << "\t"
              << TotalQNodes() << "\t";
    for (int i = 0; i < r.pv_length; i++) PrintMove(r.pv[i]);
    std::cout << std::endl;
  } else if (iteration_output == ITERATION_STANDARD) {
    // Several lines: one each, best first, as GUIs list them.
    for (int line = 0; line < ShownLines(); line++) {
      const RootMove& l = root_info.moves[line];
      std::cout << iteration << " " << StandardScore(l.score) << " " << elapsed << " " << TotalNodes() + TotalQNodes();
      for (int i = 0; i < l.pv_length; i++) std::cout << " " << CoordinateText(l.pv[i]);
      std::cout << std::endl;
    }
  }
  if (!epd_mode && report_open) {
    report << iteration << ".\t" << root_score / 10 << "\t" << seconds << "\t" << TotalNodes() << "\t"
           << TotalQNodes() << "\t";
    for (int i = 0; i < r.pv_length; i++) report << MoveText(r.pv[i]);
    report << std::endl;
  }
}

void PrintResult(int wtm) {
  int e = (int)(ReadClock() - search_start);
  double t = e * 0.01;
  if (!epd_mode && report_open) report << "Time to analyse position : " << t << " seconds" << std::endl;
  if (epd_mode && report_open) {
    report << WriteEpd() << " acd " << completed_iteration << "; acn " << stats.nodes << "; acs " << e / 100;
    if (expected_move) report << "; bm " << MoveText(expected_move);
    report << "; ce " << root_score / 10 << "; pv ";
    const RootMove& r = root_info.moves[0];
    WritePv(r.pv, r.pv_length, wtm);
    report << ";" << std::endl;
  }
  std::cout << "Time to analyse position : " << t << " seconds" << std::endl;
}

static void (*iteration_hook)() = nullptr;

void SetIterationHook(void (*hook)()) { iteration_hook = hook; }

// A position without a legal move still gets its report: the suite's result
// file keeps one line per position.
static void ReportNoLegalMove(int wtm) {
  int king = wtm ? pos.w_king_sq : pos.b_king_sq;
  bool mated = Attacked(king, 1 - wtm);
  root_score = mated ? -MATE : 0;
  if (!report_open) return;
  if (epd_mode) {
    report << WriteEpd() << " acd 0; acn 0; acs 0";
    if (expected_move) report << "; bm " << MoveText(expected_move);
    report << "; ce " << root_score / 10 << ";" << std::endl;
  } else {
    report << "No legal move : " << (mated ? "checkmate" : "stalemate") << std::endl;
  }
}

static void ExtendLine(RootMove* r, int wtm);

// A helper that finished a deeper iteration than the main thread knows the
// better move; the depth reported stays the main thread's. A mate the main
// thread proved stands.
static void UseDeeperHelperResult(int wtm) {
  RootMove deeper;
  int depth = DeepestHelperResult(&deeper);
  if (depth <= completed_iteration || root_score >= MATE_BOUND) return;
  for (int k = 0; k < root_info.n_moves; k++)
    if (root_info.moves[k].move == deeper.move) {
      root_info.moves[k] = deeper;
      ExtendLine(&root_info.moves[k], wtm);
      MoveToFront(k);
      root_score = deeper.score;
      best_move = deeper.move;
      return;
    }
}

static void SearchIteration(int wtm, int lines) {
  if (lines > 1) {
    MultiLineRootSearch(lines, 100 * iteration, wtm);
    return;
  }
  pv_length[0] = 0;
  RootSearch(-INF_SCORE, INF_SCORE, 100 * iteration, wtm);
}

// A mate found for the side to move ends the deepening once every line shown
// has a mate score; a mate goal ends it only with a mate that short for the
// side to move.
static bool MateEndsSearch(int mate_goal) {
  if (mate_goal > 0) return root_score >= MATE_BOUND && MateInMoves(root_score) <= mate_goal;
  // Being mated ends nothing: a deeper search may still find a defence, or
  // the longest one.
  if (root_info.moves[0].score <= -MATE_BOUND) return false;
  for (int i = 0; i < RootLines(); i++) {
    int s = root_info.moves[i].score;
    if (s > -MATE_BOUND && s < MATE_BOUND) return false;
  }
  return true;
}

// Lines end early where the search took a result from the table or from a
// helper. They go on along the table's moves, each checked for legality,
// until the table has none, the position repeats or the line is full.
static void ExtendLine(RootMove* r, int wtm) {
  if (r->pv_length < 1) return;
  uint64_t seen[ROOT_PV_SIZE + 1];
  int n = 0, side = wtm;
  seen[0] = pos.hash_key;
  for (; n < r->pv_length && n < MAX_SEARCH_PLY; n++) {
    if (!IsLegalMove(r->pv[n], side)) break;  // a stale line is cut, never shown
    SaveState(n);
    MakeMove(r->pv[n], n, side);
    side = 1 - side;
    seen[n + 1] = pos.hash_key;
  }
  r->pv_length = n;
  while (n < ROOT_PV_SIZE - 1 && n < MAX_SEARCH_PLY) {
    Move m = TableMove();
    if (!m || !IsLegalMove(m, side)) break;
    SaveState(n);
    MakeMove(m, n, side);
    bool repeated = false;
    for (int k = n - 1; k >= 0 && !repeated; k -= 2) repeated = seen[k] == pos.hash_key;
    UnmakeMove(m, n, side);
    if (repeated) break;
    SaveState(n);
    MakeMove(m, n, side);
    r->pv[n++] = m;
    side = 1 - side;
    seen[n] = pos.hash_key;
  }
  r->pv_length = n;
  while (n > 0) {
    n--;
    side = 1 - side;
    UnmakeMove(r->pv[n], n, side);
  }
}

// The reply to expect after the best move: the line's second move, else
// any legal reply, so that a GUI can always ponder.
static Move PonderMove(const RootMove& r, int wtm) {
  if (r.pv_length >= 2) return r.pv[1];
  return r.move ? FirstLegalReply(r.move, wtm) : 0;
}

void ShowChosenLine(Move move, int score) {
  for (int k = 0; k < root_info.n_moves; k++)
    if (root_info.moves[k].move == move) {
      MoveToFront(k);
      RootMove& r = root_info.moves[0];
      r.score = score;
      // A line cut off before the move itself still names it.
      if (r.pv_length < 1 || r.pv[0] != move) {
        r.pv[0] = move;
        r.pv_length = 1;
      }
      root_score = score;
      best_move = move;
      // Shown at the depth of the iteration the line comes from.
      int shown = output_lines, current = iteration;
      output_lines = 1;
      if (completed_iteration > 0) iteration = completed_iteration;
      PrintIteration();
      if (iteration_hook) iteration_hook();
      output_lines = shown;
      iteration = current;
      return;
    }
}

int FinishedLines(FinishedLine* out, int max) {
  int n = std::min(max, n_finished_lines);
  for (int i = 0; i < n; i++) out[i] = finished_lines[i];
  return n;
}

// The part of the last iteration's root nodes that went to its best move.
static double BestNodeShare() {
  double all = 0;
  for (int i = 0; i < root_info.n_moves; i++) all += root_info.moves[i].nodes;
  return all > 0 ? root_info.moves[0].nodes / all : 1;
}

Move Think(int wtm, const SearchLimits& limits, Move* ponder_move, Move expected) {
  completed_iteration = 0;
  n_finished_lines = 0;
  *ponder_move = 0;
  // Only the kings: nothing to think about.
  if (PopCount(pos.occupied) <= 2) return 0;
  // A position where the side to move could take the king cannot be searched.
  if (const char* problem = PositionProblem(wtm)) {
    std::cout << "Illegal position : " << problem << std::endl;
    return 0;
  }
  ClearCounterMoves();
  std::cout << "epd diagram : " << WriteEpd() << std::endl;
  expected_move = expected;

  PrepareEval();
  ComputePsqScore();
  ClearAllKillers();
  stats.nodes = stats.qnodes = 0;
  sel_depth = 0;
  ReportPosition();
  best_move = 0;

  int budget = limits.time.hundredths;
  // A budget made from the clock already fits it; the floor is for the rest.
  if (budget <= 50 && !limits.time.fits_clock) budget = 20;
  // A game move under the clock: the default search stops when its best
  // move looks settled and may run on to the hard limit when it does not.
  const bool paced = !classic_search && limits.game_time_ms > 0;
  MovePacer pacer(limits.game_time_ms / 10);
  if (paced && limits.time.fits_clock) budget = std::max(budget, limits.time.most);
  search_start = ReadClock();
  StartSearchClock(budget, limits.nodes);

  BuildRootList(wtm);
  int legal_moves = root_info.n_moves;
  if (!limits.moves.empty()) KeepRootMoves(limits.moves.data(), (int)limits.moves.size());
  if (root_info.n_moves == 0) {
    ReportNoLegalMove(wtm);
    return 0;
  }
  // Only a position with one legal move goes unsearched: a chosen move is
  // searched for its score.
  if (legal_moves == 1 && !limits.analysis) return root_info.moves[0].move;

  search_lines = limits.lines < 1 ? 1 : limits.lines;
  output_lines = limits.shown_lines > 0 ? std::min(limits.shown_lines, search_lines) : search_lines;
  int last = limits.depth < 1 ? 1 : limits.depth > MAX_DEPTH ? MAX_DEPTH : limits.depth;
  if (limits.mate > 0) last = std::min(last, MateGoalDepth(limits.mate, classic_search));

  StartHelpers(wtm, limits.moves);
  iteration = last == 1 ? 1 : 2;
  while (iteration <= last && time_budget >= 1) {
    EnterDepth(iteration);
    SearchIteration(wtm, search_lines);
    LeaveDepth(iteration);
    // A best move that the stopped iteration established still stands, but
    // only a finished iteration is shown with its depth.
    root_score = root_info.moves[0].score;
    best_move = root_info.moves[0].move;
    if (time_budget < 1) break;
    completed_iteration = iteration;
    for (int i = 0; i < RootLines(); i++) ExtendLine(&root_info.moves[i], wtm);
    n_finished_lines = std::min(RootLines(), MAX_MULTI_PV);
    for (int i = 0; i < n_finished_lines; i++) {
      const RootMove& r = root_info.moves[i];
      finished_lines[i] = FinishedLine{r.move, r.score, PonderMove(r, wtm)};
    }
    PrintIteration();
    if (iteration_hook) iteration_hook();
    if (MateEndsSearch(limits.mate)) break;
    if (paced) {
      long long more = pacer.AfterIteration(best_move, root_score, BestNodeShare(), ReadClock() - search_start);
      if (more <= 0) break;
      if (more < time_budget) time_budget = (int)more;
    }
    iteration++;
  }
  StopHelpers();
  if (SearchThreads() > 1 && search_lines == 1) UseDeeperHelperResult(wtm);

  PrintResult(wtm);
  *ponder_move = PonderMove(root_info.moves[0], wtm);
  if (best_move == 0) std::cout << "Problem : zero time !" << std::endl;
  return best_move;
}
