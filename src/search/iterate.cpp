#include "search/iterate.h"

#include <iostream>

#include "board/epd.h"
#include "game/game_record.h"
#include "book/book.h"
#include "board/move_text.h"
#include "core/clock.h"
#include "core/report.h"
#include "core/score.h"
#include "core/settings.h"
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
int multi_pv = 1;
std::vector<Move> search_moves;
int mate_goal;

int RootLines() { return multi_pv < root_info.n_moves ? multi_pv : root_info.n_moves; }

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
    for (int line = 0; line < RootLines(); line++) {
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

int book_move_found;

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

// A helper that finished a deeper iteration than the main thread knows the
// better move; the depth reported stays the main thread's. A mate the main
// thread proved stands.
static void UseDeeperHelperResult() {
  RootMove deeper;
  int depth = DeepestHelperResult(&deeper);
  if (depth <= completed_iteration || root_score >= MATE_BOUND) return;
  for (int k = 0; k < root_info.n_moves; k++)
    if (root_info.moves[k].move == deeper.move) {
      root_info.moves[k] = deeper;
      MoveToFront(k);
      root_score = deeper.score;
      best_move = deeper.move;
      return;
    }
}

// Several lines or a chosen set of moves are an analysis: a book move would
// be one line of all moves.
static bool BooksAnswer() { return use_books && multi_pv == 1 && search_moves.empty(); }

static void SearchIteration(int wtm) {
  if (multi_pv > 1) {
    MultiLineRootSearch(multi_pv, 100 * iteration, wtm);
    return;
  }
  pv_length[0] = 0;
  RootSearch(-INF_SCORE, INF_SCORE, 100 * iteration, wtm);
}

// A mate found ends the deepening once every line shown has one; a mate goal
// ends it only with a mate that short for the side to move.
static bool MateEndsSearch() {
  if (mate_goal > 0) return root_score >= MATE_BOUND && MateInMoves(root_score) <= mate_goal;
  for (int i = 0; i < RootLines(); i++) {
    int s = root_info.moves[i].score;
    if (s > -MATE_BOUND && s < MATE_BOUND) return false;
  }
  return true;
}

Move Think(int wtm, Move* ponder_move, int max_iteration, Move expected, TimeBudget budget) {
  completed_iteration = 0;
  // Only the kings: nothing to think about.
  if (PopCount(pos.occupied) <= 2) return 0;
  // A position where the side to move could take the king cannot be searched.
  if (const char* problem = PositionProblem(wtm)) {
    std::cout << "Illegal position : " << problem << std::endl;
    return 0;
  }
  ClearCounterMoves();
  std::cout << "epd diagram : " << WriteEpd() << std::endl;
  *ponder_move = 0;
  expected_move = expected;
  book_move_found = 0;

  if (BooksAnswer()) {
    Move m = BookMove(wtm);
    if (m) {
      book_move_found = 1;
      return m;
    }
  }

  PrepareEval();
  ComputePsqScore();
  ClearAllKillers();
  stats.nodes = stats.qnodes = 0;
  sel_depth = 0;
  ReportPosition();
  best_move = 0;

  search_start = last_clock = ReadClock();
  time_budget = budget.hundredths;
  // A budget made from the clock already fits it; the floor is for the rest.
  if (time_budget <= 50 && !budget.fits_clock) time_budget = 20;

  BuildRootList(wtm);
  if (!search_moves.empty()) KeepRootMoves(search_moves.data(), (int)search_moves.size());
  if (root_info.n_moves == 0) {
    ReportNoLegalMove(wtm);
    return 0;
  }
  if (root_info.n_moves == 1 && !analyze_mode) return root_info.moves[0].move;

  // A depth limit of n searches n plies: the last iteration is n.
  if (search_depth > 0) {
    max_iteration = search_depth + 1;
    time_budget = 1000000000;
  }
  if (search_time != 0) time_budget = search_time;

  StartHelpers(wtm);
  iteration = search_depth == 1 ? 1 : 2;
  while (iteration < max_iteration && time_budget >= 1) {
    EnterDepth(iteration);
    SearchIteration(wtm);
    LeaveDepth(iteration);
    // A best move that the stopped iteration established still stands, but
    // only a finished iteration is shown with its depth.
    root_score = root_info.moves[0].score;
    best_move = root_info.moves[0].move;
    if (time_budget < 1) break;
    completed_iteration = iteration;
    PrintIteration();
    if (iteration_hook) iteration_hook();
    if (MateEndsSearch()) break;
    iteration++;
  }
  StopHelpers();
  if (SearchThreads() > 1 && multi_pv == 1) UseDeeperHelperResult();

  PrintResult(wtm);
  *ponder_move = root_info.moves[0].pv_length >= 2 ? root_info.moves[0].pv[1] : 0;
  if (best_move == 0) std::cout << "Problem : zero time !" << std::endl;
  return best_move;
}
